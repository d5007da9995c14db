#pragma once

#include "ChaosMode.h"
#include "EngineParams.h"
#include "FastMath.h"
#include "GlitchStage.h"
#include "HeldKeys.h"
#include "LadderFilter.h"
#include "RegisteredParameters.h"
#include "RandomSource.h"
#include "PadRecordings.h"
#include "SongClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The monophonic lo-fi voice: pulse or noise with a one-pole envelope, four
// recordings, hiss and hum, the saturating ladder, the glitch stage, chaos and
// drift, all rendered to one mono signal.
class CrumbotronEngine
{
public:
    // Threads: the thread that renders (the audio thread) calls everything
    // here unless a member says otherwise; prepare, reset, setSeed and
    // loadRecording also come from it, or from another thread while no block
    // is rendering. Members marked "any thread" may be called at any time,
    // from any thread, while blocks render.
    CrumbotronEngine();

    // Reseeds the one generator behind all noise and chance, for exact reproducibility.
    void setSeed (uint32_t seed);

    void prepare (double sampleRate, int maxBlockSize = 512);
    void reset();

    // Each MIDI event takes effect at its own sample position.
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    // Where the host's song stands at the next sample rendered: the LFO and
    // chaos follow it while the LFO's sync is on.
    void followSong (const SongTransport& transport) { song.follow (transport); }

    // Apply at once.
    void handleMidi (const juce::MidiMessage& message);
    void hitPad (int pad);

    // A host's expressions for one held key (CLAP's note expressions): its
    // tuning in semitones on top of the bend, and its pressure from 0 to 1,
    // which moves what polyphonic key pressure moves.
    void tuneKey (int note, double semitones);
    void pressKey (int note, float pressure);

    // Any thread: a touch of the worn release slider crackles, dying away by
    // itself. Touches are only counted here; the audio thread alone keeps
    // the crackle's level and starts a burst when the next block the voice
    // renders begins, so a touch made while a burst decays is never lost.
    void touchReleaseSlider() { releaseSliderTouches.fetch_add (1, std::memory_order_relaxed); }

    // Replaces a pad's recording. Not while rendering.
    void loadRecording (int pad, std::shared_ptr<const DecodedRecording> recording);

    // Any thread: the note last played (-1 before any).
    int getCurrentNote() const { return currentNote.load (std::memory_order_relaxed); }

    // Whether the note's own voice still sounds (held or in its release), as
    // the last block left it; a recording can keep the engine active after it.
    bool isNoteSounding() const { return voice.envelope > 0.0f; }

    // Filled by whoever drives the engine before each block, on the audio thread.
    EngineParams params;

    // Any thread may read it: the voice or a recording still sounds.
    std::atomic<bool> voiceActive { false };

private:
    // The tests' window on what the engine keeps to itself.
    friend struct EngineInspector;

    // How loud the crackle of a touch starts.
    static constexpr float touchCrackle = 0.9f;

    // What depends only on the parameters and the rate, worked out once per
    // block (and only again when one of them has moved).
    struct BlockSettings
    {
        float releaseCoefficient = 0.0f;
        float pulseWidth = 0.5f;
        double tuneSemitones = 0.0;
        double lfoIncrement = 0.0;
        float vibratoDepth = 0.05f;
        float cutoffSweepDepth = 0.0f;   // how far the LFO moves the normalised cutoff
        float driftScale = 1.0f;
        double humIncrement = 0.0;
        double driftIncrement = 0.0;
        double lfoTurnCos = 1.0, lfoTurnSin = 0.0;       // one sample's turn of each sine, for its rotor
        double humTurnCos = 1.0, humTurnSin = 0.0;
        double driftTurnCos = 1.0, driftTurnSin = 0.0;
        LadderFilter::Coefficients fixedFilter;   // the coefficients while the LFO leaves the cutoff alone
        LadderFilter::Sweep filterSweep;
        GlitchStage::Settings glitch;
    };

    // The voice's running state. A segment works on a local copy so the
    // compiler can keep it in registers across the per-sample loop.
    struct VoiceState
    {
        float envelope = 0.0f;
        double oscPhase = 0.0, lfoPhase = 0.0, driftLfoPhase = 0.0;
        double driftTarget = 0.0, driftDepth = 0.0, drift = 0.0;
        float lfoValue = 0.0f;
        double humPhase = 0.0;
        float crackle = 0.0f;
        double glideSemitones = 0.0;   // how far the pitch still lies from the note's, gliding towards it
        double glideStep = 0.0;        // what the glide closes each sample
    };

    // The LFO, hum and drift sines, rotating from where their phases stand.
    struct Sines
    {
        fastmath::Rotor lfo, hum, drift;
    };

    const BlockSettings& settingsForBlock();
    void computeBlockSettings();
    void renderVoice (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void renderSpan (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void followSongFrom (int start);
    double lfoPhaseOnSong (double quarters) const;
    void renderSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    double pulseIncrementForNote();

    bool stepEnvelope (VoiceState& state, bool anySlotPlayed) const;
    Sines sinesAt (const VoiceState& state) const;
    float voiceValue (VoiceState& state, Sines& sines, double pitchIncrement);
    float pulse (VoiceState& state, Sines& sines, double pitchIncrement) const;
    float backgroundNoise (VoiceState& state, Sines& sines);
    LadderFilter::Coefficients filterCoefficients (const VoiceState& state) const;
    void stepDrift (VoiceState& state, Sines& sines);
    void silenceVoice();
    void hearReleaseSliderTouches();
    void publishGate();

    void advanceGlide (VoiceState& state) const;
    void playNoteOn (int note, int velocityValue, int channel);
    void playNoteOff (int note, int channel);
    void soundNote (int note, int channel, bool joined);
    void startGlide (int fromNote, int toNote);
    int memoryChannel (int channel) const { return params.mpe ? channel : 0; }
    bool isMemberChannel (int channel) const { return params.mpe && channel >= 1 && channel <= mpeMemberChannels; }
    NotePriority priority() const;
    double bendSemitones() const;
    void hearPressure();
    void movePolyPressure (int note, int channel, int value);
    void hearRegisteredParameter (int channel, const RegisteredParameters::Entry& entry);

    void releaseKey();
    void handleController (int number, int value, int channel);
    void moveSustainPedal (bool down);
    void moveModWheel (int value);
    void movePitchWheel (int value, int channel);
    void resetControllers();
    void restControllers();

    double sampleRate = 44100.0;
    int preparedBlockSize = 512;

    std::atomic<int> currentNote { -1 };
    int noteChannel = 0;   // the sounding note's MIDI channel, 0-15
    HeldKeys heldKeys;
    RegisteredParameters registeredParameters;
    float velocity = 0.0f;
    bool gate = false;
    std::atomic<bool> gateOpen { false };   // the gate as the last block or message left it, for other threads
    bool keyHeld = false;   // the key, or the sustain pedal, still holds the voice

    // The player's controllers. At rest (wheel centred, mod wheel down, pedal
    // up, no pressure) each adds exactly nothing, so the sound is as it is
    // without them. Bends are kept as fractions of the range, -1 to 1.
    double wheelBend = 0.0;                  // the last wheel on any channel
    std::array<double, 16> channelBends {};  // each channel's own, for MPE
    std::array<double, 16> memberBendRanges {};
    int mpeMemberChannels = 15;
    std::array<float, 16> channelPressures {};
    float lastChannelPressure = 0.0f;
    float keyPressure = 0.0f;                // the sounding key's own
    std::array<float, 128> keyTunings {};
    float modWheelVibratoDepth = 0.0f;
    float extraVibratoDepth = 0.0f;          // the mod wheel's and the pressure's, for the block
    float pressureCutoff = 0.0f;             // how far pressure opens the normalised cutoff
    bool sustainPedalDown = false;
    bool keyUpUnderPedal = false;

    VoiceState voice;
    std::atomic<uint32_t> releaseSliderTouches { 0 };
    uint32_t releaseSliderTouchesHeard = 0;
    float attackCoeff = 0.001f;

    BlockSettings settings;
    EngineParams settingsParams;
    double settingsTempo = 0.0;
    bool settingsValid = false;

    // The note's pitch before vibrato, drift and chaos, kept while the note, tune and bend stay.
    int incrementNote = -1;
    float incrementTune = 0.0f;
    double incrementBend = 0.0;
    double noteIncrement = 0.0;

    LadderFilter ladder;
    GlitchStage glitch;
    ChaosMode chaos;
    SongClock song;

    RandomSource random;
    PadRecordings pads;
    juce::AudioBuffer<float> recordingsScratch;
};
