#pragma once

#include "ChaosMode.h"
#include "EditorEventQueue.h"
#include "EngineParams.h"
#include "GlitchStage.h"
#include "LadderFilter.h"
#include "RandomSource.h"
#include "SampleSlots.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The monophonic lo-fi voice: pulse or noise with a one-pole envelope, four
// recordings, hiss and hum, the saturating ladder, the glitch stage, chaos and
// drift, all rendered to one mono signal.
class GrittleEngine
{
public:
    GrittleEngine();

    // Reseeds the one generator behind all noise and chance, for exact reproducibility.
    void setSeed (uint32_t seed);

    void prepare (double sampleRate, int maxBlockSize = 512);
    void reset();

    // Audio thread. Each MIDI event takes effect at its own sample position.
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    // Audio thread only: apply at once.
    void handleMidi (const juce::MidiMessage& message);
    void triggerSample (int slot);

    // Message thread only: queued without waiting, applied at the start of the next block.
    void postMidi (const juce::MidiMessage& message);
    void postSampleTrigger (int slot);

    void loadSample (int slot, const juce::String& resourceName);

    int getCurrentNote() const { return currentNote.load (std::memory_order_relaxed); }
    bool isGateOpen() const { return gate; }
    bool isSamplePlaying (int slot) const { return sampleSlots.isPlaying (slot); }

    EngineParams params;
    std::atomic<float> crackleLevel { 0.0f };
    std::atomic<bool> voiceActive { false };

private:
    // What depends only on the parameters and the rate, worked out once per block.
    struct BlockSettings
    {
        float releaseCoefficient = 0.0f;
        float pulseWidth = 0.5f;
        double tuneSemitones = 0.0;
        double lfoIncrement = 0.0;
        float vibratoDepth = 0.05f;
        float driftScale = 1.0f;
        GlitchStage::Settings glitch;
    };

    BlockSettings settingsForBlock() const;
    void drainEditorEvents();
    void renderSpan (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockSettings& settings);
    void renderSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockSettings& settings);
    float renderSample (float recordings, bool anySlotPlayed, const BlockSettings& settings);

    bool stepEnvelope (bool anySlotPlayed, const BlockSettings& settings);
    float voiceValue (const BlockSettings& settings);
    float pulse (const BlockSettings& settings);
    float backgroundNoise();
    float filter (float input);
    void stepDrift (const BlockSettings& settings);
    void silenceVoice();

    void releaseKey();
    void handleController (int number, int value);
    void moveSustainPedal (bool down);
    void moveModWheel (int value);
    void movePitchWheel (int value);
    void restControllers();

    double sampleRate = 44100.0;
    int preparedBlockSize = 512;

    std::atomic<int> currentNote { -1 };
    float velocity = 0.0f;
    bool gate = false;
    bool keyHeld = false;   // the key, or the sustain pedal, still holds the voice

    // The player's controllers. At rest (wheel centred, mod wheel down, pedal
    // up) each adds exactly nothing, so the sound is as it is without them.
    double pitchBendSemitones = 0.0;
    float modWheelVibratoDepth = 0.0f;
    bool sustainPedalDown = false;
    bool keyUpUnderPedal = false;

    float envelope = 0.0f;
    float attackCoeff = 0.001f;
    double oscPhase = 0.0, lfoPhase = 0.0, driftLfoPhase = 0.0;
    double driftTarget = 0.0, driftDepth = 0.0, drift = 0.0;
    float lfoValue = 0.0f;

    double humPhase = 0.0;
    LadderFilter ladder;
    LadderFilter::Coefficients filterCoefficients;
    float filterCoefficientsCutoff = -1.0f;
    GlitchStage glitch;
    ChaosMode chaos;

    RandomSource random;
    SampleSlots sampleSlots;
    juce::AudioBuffer<float> recordingsScratch;
    EditorEventQueue editorEvents;
};
