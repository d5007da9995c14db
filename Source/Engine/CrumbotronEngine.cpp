#include "CrumbotronEngine.h"

#include "DenormalFlush.h"
#include "FastMath.h"
#include "MidiBytes.h"
#include "Parameters/KnobFrequencies.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Whole cycles are dropped, not just one, so a pitch at or above the sample
    // rate keeps aliasing audibly instead of sticking at one level.
    double wrapCycles (double phase)
    {
        return phase < 1.0 ? phase : phase - std::floor (phase);
    }

    double wrapRadians (double phase)
    {
        return phase < twoPi ? phase : phase - twoPi * std::floor (phase / twoPi);
    }
}

CrumbotronEngine::CrumbotronEngine()
{
    recordingsScratch.setSize (1, preparedBlockSize);
}

void CrumbotronEngine::setSeed (uint32_t seed)
{
    random.seed (seed);
}

void CrumbotronEngine::loadRecording (int pad, std::shared_ptr<const DecodedRecording> recording)
{
    pads.load (pad, std::move (recording));
}

void CrumbotronEngine::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    preparedBlockSize = std::max (512, maxBlockSize);

    ladder.reset();
    voice.oscPhase = voice.humPhase = voice.lfoPhase = voice.driftLfoPhase = voice.driftDepth = voice.drift = 0.0;
    voice.envelope = 0.0f;
    settingsValid = false;
    incrementNote = -1;
    gate = keyHeld = false;
    publishGate();
    voiceActive.store (false);
    currentNote.store (-1);
    restControllers();

    attackCoeff = 1.0f - std::exp (-1.0f / (float) (0.005 * sampleRate));
    chaos.prepare (sampleRate);
    song.prepare (sampleRate);

    recordingsScratch.setSize (1, preparedBlockSize);
    pads.prepare (sampleRate, preparedBlockSize);
}

void CrumbotronEngine::reset()
{
    ladder.reset();
    voice.oscPhase = voice.lfoPhase = 0.0;
    voice.envelope = 0.0f;
    gate = keyHeld = false;
    publishGate();
    voiceActive.store (false);
    restControllers();
}

//==============================================================================
void CrumbotronEngine::handleMidi (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        const int note = message.getNoteNumber();
        currentNote.store (note, std::memory_order_relaxed);

        if (note >= 36 && note <= 39)
            hitPad (note - 36);

        // Soft playing never gets quieter than velocity 100.
        velocity = (float) std::clamp ((int) message.getVelocity(), 100, 127) / 127.0f;
        gate = keyHeld = true;
        keyUpUnderPedal = false;
        voiceActive.store (true, std::memory_order_relaxed);
        voice.oscPhase = 0.0;
    }
    else if (message.isNoteOff())
    {
        // No note memory: only releasing the last note played lets go of the voice.
        if (message.getNoteNumber() == getCurrentNote())
            releaseKey();
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        silenceVoice();
    }
    else if (message.isController())
    {
        handleController (message.getControllerNumber(), message.getControllerValue());
    }
    else if (message.isPitchWheel())
    {
        movePitchWheel (message.getPitchWheelValue());
    }

    publishGate();
}

void CrumbotronEngine::publishGate()
{
    gateOpen.store (gate, std::memory_order_relaxed);
}

void CrumbotronEngine::releaseKey()
{
    if (sustainPedalDown)
        keyUpUnderPedal = true;
    else
        gate = keyHeld = false;
}

void CrumbotronEngine::handleController (int number, int value)
{
    if (number == 1)
        moveModWheel (value);
    else if (number == 64)
        moveSustainPedal (value >= 64);
    else if (number == 121)
        resetControllers();
}

void CrumbotronEngine::moveSustainPedal (bool down)
{
    const bool lifted = sustainPedalDown && ! down;
    sustainPedalDown = down;

    if (lifted && keyUpUnderPedal)
    {
        keyUpUnderPedal = false;
        gate = keyHeld = false;
    }
}

void CrumbotronEngine::moveModWheel (int value)
{
    // The full wheel adds a semitone of vibrato on top of the LFO's own depth.
    modWheelVibratoDepth = (float) value / 127.0f;
}

void CrumbotronEngine::movePitchWheel (int value)
{
    // Two semitones each way. The centre, 8192, is exactly no bend, and each
    // half is scaled by its own length so both ends reach the full two.
    const int fromCentre = value - 8192;
    pitchBendSemitones = 2.0 * (double) fromCentre / (fromCentre < 0 ? 8192.0 : 8191.0);
}

// Reset All Controllers, which hosts send in their panic and on stop: the
// wheels and the pedal go back to rest as if the player had moved them, so a
// note the pedal held is let go while a note a key holds keeps sounding.
void CrumbotronEngine::resetControllers()
{
    movePitchWheel (8192);
    moveModWheel (0);
    moveSustainPedal (false);
}

void CrumbotronEngine::restControllers()
{
    pitchBendSemitones = 0.0;
    modWheelVibratoDepth = 0.0f;
    sustainPedalDown = keyUpUnderPedal = false;
}

void CrumbotronEngine::silenceVoice()
{
    gate = keyHeld = false;
    voiceActive.store (false, std::memory_order_relaxed);
    currentNote.store (-1, std::memory_order_relaxed);
    voice.envelope = 0.0f;
}

void CrumbotronEngine::hitPad (int pad)
{
    // Pads stay silent until the first note wakes the engine.
    if (getCurrentNote() < 0)
        return;

    pads.restart (pad);
}

//==============================================================================
// The song runs on whether the voice sounds or not.
void CrumbotronEngine::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    renderVoice (buffer, midi);
    song.advance (buffer.getNumSamples());
}

void CrumbotronEngine::renderVoice (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    buffer.clear();

    // Idle and nothing to wake it: the block stays silent at the cost of the
    // clear, without even touching the floating-point control register.
    if (getCurrentNote() < 0 && midi.isEmpty())
        return;

    // The envelope, crackle and filter tails decay towards zero and rely on
    // denormals being flushed, whoever calls us.
    const ScopedDenormalFlush flushDenormals;

    // Each event lands on its own sample: the block is rendered in segments
    // between events, so short notes inside one block are heard, and on time.
    int position = 0;

    for (const auto event : midi)
    {
        const int eventPosition = std::clamp (event.samplePosition, position, numSamples);
        renderSpan (buffer, position, eventPosition - position);
        position = eventPosition;

        if (const int length = MidiBytes::wholeChannelMessageLength (event.data, event.numBytes))
            handleMidi (juce::MidiMessage (event.data, length));
    }

    renderSpan (buffer, position, numSamples - position);
    publishGate();
}

const CrumbotronEngine::BlockSettings& CrumbotronEngine::settingsForBlock()
{
    const auto& p = params;
    const auto& q = settingsParams;
    const bool unchanged = settingsValid
        && p.masterTune == q.masterTune && p.pulseWidth == q.pulseWidth && p.filterCutoff == q.filterCutoff
        && p.resonance == q.resonance && p.lfoRate == q.lfoRate && p.glitchAmount == q.glitchAmount
        && p.release == q.release && p.lfoSync == q.lfoSync && p.lfoNote == q.lfoNote
        && (! p.lfoSync || song.tempo() == settingsTempo);

    if (! unchanged)
        computeBlockSettings();

    return settings;
}

void CrumbotronEngine::computeBlockSettings()
{
    settingsParams = params;
    settingsTempo = song.tempo();
    settingsValid = true;

    const float releaseSeconds = params.release * 1.95f + 0.05f;
    const auto releaseSamples = (float) ((double) releaseSeconds * sampleRate);
    settings.releaseCoefficient = 1.0f - std::exp (-1.0f / releaseSamples);

    settings.pulseWidth = std::clamp (params.pulseWidth, 0.05f, 0.95f);
    settings.tuneSemitones = 24.0 * (double) params.masterTune;
    // In time with the song the LFO Rate still sets how deep the LFO goes.
    settings.lfoIncrement = params.lfoSync ? song.quartersPerSample() / noteValueQuarters (params.lfoNote)
                                           : KnobFrequencies::lfoRateHz (params.lfoRate) / sampleRate;
    settings.vibratoDepth = 0.05f + 0.5f * params.lfoRate;
    settings.cutoffSweepDepth = params.lfoRate * 0.15f;

    // 50 Hz mains hum, and the 0.3 Hz drift sine.
    settings.humIncrement = 314.1592653589793 / sampleRate;
    settings.driftIncrement = 0.3 / sampleRate;
    settings.lfoTurnCos = std::cos (twoPi * settings.lfoIncrement);
    settings.lfoTurnSin = std::sin (twoPi * settings.lfoIncrement);
    settings.humTurnCos = std::cos (settings.humIncrement);
    settings.humTurnSin = std::sin (settings.humIncrement);
    settings.driftTurnCos = std::cos (twoPi * settings.driftIncrement);
    settings.driftTurnSin = std::sin (twoPi * settings.driftIncrement);

    // The drift widens towards the extreme tune settings.
    const float tuneMagnitude = std::abs (params.masterTune);
    settings.driftScale = tuneMagnitude > 0.8f ? (tuneMagnitude - 0.8f) * 5.0f + 1.0f : 1.0f;

    settings.fixedFilter = LadderFilter::coefficientsFor (std::clamp (params.filterCutoff, 0.0f, 1.0f), params.resonance, sampleRate);
    settings.filterSweep = LadderFilter::sweepFor (params.resonance, sampleRate);

    settings.glitch = GlitchStage::settingsFor (params.glitchAmount);
}

double CrumbotronEngine::pulseIncrementForNote()
{
    const int note = getCurrentNote();

    if (note != incrementNote || params.masterTune != incrementTune || pitchBendSemitones != incrementBend)
    {
        incrementNote = note;
        incrementTune = params.masterTune;
        incrementBend = pitchBendSemitones;
        const double semitonesFromA4 = (double) note + settings.tuneSemitones + pitchBendSemitones - 69.0;
        noteIncrement = 440.0 * std::pow (2.0, semitonesFromA4 / 12.0) / sampleRate;
    }

    return noteIncrement;
}

void CrumbotronEngine::renderSpan (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // A block longer than prepared is worked through in prepared-size pieces
    // rather than growing buffers on the audio thread.
    while (numSamples > 0)
    {
        const int pieceLength = std::min (numSamples, preparedBlockSize);
        renderSegment (buffer, start, pieceLength);
        start += pieceLength;
        numSamples -= pieceLength;
    }
}

void CrumbotronEngine::renderSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // Idle: nothing renders and nothing moves, so paused recordings, the LFO,
    // drift, hum and chaos timer all resume where they stopped.
    if (getCurrentNote() < 0)
        return;

    if (! params.chaosMode)
        chaos.letGoOfGate (gate, keyHeld);

    chaos.knobsMayHaveMoved();
    hearReleaseSliderTouches();

    settingsForBlock();
    const double pitchIncrement = pulseIncrementForNote();
    followSongFrom (start);

    float* recordings = recordingsScratch.getWritePointer (0);
    juce::FloatVectorOperations::clear (recordings, numSamples);
    const bool anySlotPlayed = pads.renderAdding (recordings, numSamples);

    float* left = buffer.getWritePointer (0, start);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr;

    // Local copies: nothing the loop writes can alias them, so they stay in registers.
    VoiceState state = voice;
    Sines sines = sinesAt (state);
    LadderFilter filter = ladder;
    bool active = voiceActive.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        active = stepEnvelope (state, anySlotPlayed);

        float x = voiceValue (state, sines, pitchIncrement) + recordings[i];
        x += backgroundNoise (state, sines);

        float y = filter.process (x, filterCoefficients (state));
        y = glitch.process (y, settings.glitch, random);

        if (params.chaosMode)
            chaos.step (params, gate, keyHeld, random);

        stepDrift (state, sines);

        left[i] = y;

        if (right != nullptr)
            right[i] = y;
    }

    voice = state;
    ladder = filter;
    voiceActive.store (active, std::memory_order_relaxed);
}

// In time with the song the LFO's phase is the song's, set afresh at every
// segment, so the same bars sweep the same however they were reached.
void CrumbotronEngine::followSongFrom (int start)
{
    if (! params.lfoSync)
    {
        chaos.leaveSong();
        return;
    }

    const double quarters = song.quartersAfter (start);
    voice.lfoPhase = lfoPhaseOnSong (quarters);
    chaos.followSong (quarters, song.quartersPerSample());
}

// A cycle of a bar or less starts again on every bar line; a longer one
// counts from the song's start.
double CrumbotronEngine::lfoPhaseOnSong (double quarters) const
{
    const double cycle = noteValueQuarters (params.lfoNote);
    const double counted = cycle <= 4.0 ? quarters - song.barStartQuarters() : quarters;
    const double cycles = counted / cycle;
    return cycles - std::floor (cycles);
}

// A touch restarts the burst at full strength, however many came since the
// last block and whatever is left of the one before.
void CrumbotronEngine::hearReleaseSliderTouches()
{
    const auto touches = releaseSliderTouches.load (std::memory_order_relaxed);

    if (touches != releaseSliderTouchesHeard)
    {
        releaseSliderTouchesHeard = touches;
        voice.crackle = touchCrackle;
    }
}

//==============================================================================
// The stages of one sample, inline so the per-sample loop is one body the
// compiler can schedule around the ladder.
inline bool CrumbotronEngine::stepEnvelope (VoiceState& state, bool anySlotPlayed) const
{
    if (gate)
    {
        state.envelope += (1.0f - state.envelope) * attackCoeff;
        return true;
    }

    state.envelope -= settings.releaseCoefficient * state.envelope;

    // -80 dB is silence: snap to zero so the voice really ends.
    if (state.envelope < 0.0001f)
        state.envelope = 0.0f;

    return anySlotPlayed || state.envelope > 0.0f;
}

CrumbotronEngine::Sines CrumbotronEngine::sinesAt (const VoiceState& state) const
{
    // The LFO and drift values follow their phase's advance; the hum's value
    // is its phase before the advance.
    Sines sines;
    sines.lfo = fastmath::Rotor (state.lfoPhase, settings.lfoTurnCos, settings.lfoTurnSin);
    sines.hum = fastmath::Rotor (state.humPhase * (1.0 / twoPi), settings.humTurnCos, settings.humTurnSin);
    sines.drift = fastmath::Rotor (state.driftLfoPhase, settings.driftTurnCos, settings.driftTurnSin);
    return sines;
}

inline float CrumbotronEngine::voiceValue (VoiceState& state, Sines& sines, double pitchIncrement)
{
    if (! (state.envelope > 0.0f))
        return 0.0f;

    const float oscillator = params.waveSelect ? random.bipolar() : pulse (state, sines, pitchIncrement);
    return (state.envelope * velocity) * oscillator;
}

inline float CrumbotronEngine::pulse (VoiceState& state, Sines& sines, double pitchIncrement) const
{
    const float output = (double) settings.pulseWidth > state.oscPhase ? 1.0f : -1.0f;

    state.lfoPhase = wrapCycles (state.lfoPhase + settings.lfoIncrement);
    sines.lfo.advance();
    state.lfoValue = (float) sines.lfo.value();

    // Drift, vibrato and a chaos jump are all small offsets in semitones from
    // the note (the pitch wheel's bend is part of the note's increment):
    // summed, they cost one exponential per sample.
    const float vibratoSemitones = (settings.vibratoDepth + modWheelVibratoDepth) * state.lfoValue;
    double semitones = (double) (float) state.drift + (double) vibratoSemitones;

    if (params.chaosMode && chaos.isPitchJumpActive())
        semitones += (double) chaos.getPitchJumpSemitones();

    state.oscPhase = wrapCycles (state.oscPhase + pitchIncrement * fastmath::exp2 (semitones * (1.0 / 12.0)));
    return output;
}

inline float CrumbotronEngine::backgroundNoise (VoiceState& state, Sines& sines)
{
    const float hiss = random.bipolar() * 0.004f;
    const float hum = (float) sines.hum.value() * 0.002f;
    float noise = hum + hiss;

    if (state.crackle > 0.0f)
    {
        noise += random.bipolar() * state.crackle * 0.15f;
        state.crackle *= 0.95f;
    }

    state.humPhase = wrapRadians (state.humPhase + settings.humIncrement);
    sines.hum.advance();
    return noise;
}

inline LadderFilter::Coefficients CrumbotronEngine::filterCoefficients (const VoiceState& state) const
{
    // With the LFO at rest the cutoff never moves within the block.
    if (settings.cutoffSweepDepth == 0.0f)
        return settings.fixedFilter;

    const float cutoff = std::clamp (state.lfoValue * settings.cutoffSweepDepth + params.filterCutoff, 0.0f, 1.0f);
    return LadderFilter::sweptCoefficientsFor (cutoff, settings.filterSweep);
}

inline void CrumbotronEngine::stepDrift (VoiceState& state, Sines& sines)
{
    state.driftLfoPhase = wrapCycles (state.driftLfoPhase + settings.driftIncrement);
    sines.drift.advance();

    // On average a new drift target every 10000 samples, approached with a
    // 20000-sample smoother: a slow, wandering detune.
    if ((double) random.unit() < 0.0001)
        state.driftTarget = (double) random.bipolar() * 0.15;

    state.driftDepth += (state.driftTarget - state.driftDepth) * 0.00005;
    state.drift = sines.drift.value() * state.driftDepth * 0.5 * (double) settings.driftScale;
}
