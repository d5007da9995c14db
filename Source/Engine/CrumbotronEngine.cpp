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

    // Each half of a 14-bit wheel is scaled by its own length, so the centre,
    // 8192, is exactly no bend and both ends reach the whole range.
    double wheelFraction (int value)
    {
        const int fromCentre = value - 8192;
        return (double) fromCentre / (fromCentre < 0 ? 8192.0 : 8191.0);
    }

    // What an MPE member channel bends by until the player's RPN 0 says otherwise.
    constexpr double mpeMemberBendRange = 48.0;

    // Full pressure at full amount opens the cutoff by half the knob's travel.
    constexpr float pressureCutoffTravel = 0.5f;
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
    heldKeys.clear();
    voice.glideSemitones = 0.0;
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
    voice.glideSemitones = 0.0;
    gate = keyHeld = false;
    heldKeys.clear();
    publishGate();
    voiceActive.store (false);
    restControllers();
}

//==============================================================================
void CrumbotronEngine::handleMidi (const juce::MidiMessage& message)
{
    const int channel = std::clamp (message.getChannel() - 1, 0, 15);
    if (message.isNoteOn())
        playNoteOn (message.getNoteNumber(), message.getVelocity(), channel);
    else if (message.isNoteOff())
        playNoteOff (message.getNoteNumber(), channel);
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        silenceVoice();
    else if (message.isController())
        handleController (message.getControllerNumber(), message.getControllerValue(), channel);
    else if (message.isPitchWheel())
        movePitchWheel (message.getPitchWheelValue(), channel);
    else if (message.isChannelPressure())
        channelPressures[(size_t) channel] = lastChannelPressure = (float) message.getChannelPressureValue() / 127.0f;
    else if (message.isAftertouch())
        movePolyPressure (message.getNoteNumber(), channel, message.getAfterTouchValue());

    publishGate();
}

NotePriority CrumbotronEngine::priority() const
{
    switch (params.noteMemory)
    {
        case 2:  return NotePriority::lowest;
        case 3:  return NotePriority::highest;
        default: return NotePriority::last;
    }
}

// Every key is remembered; with memory on, the voice plays the held key the
// priority chooses, so a new key below a held one under "Highest" waits.
// Joined: the voice was still held, by a key or the pedal, as the note began.
void CrumbotronEngine::playNoteOn (int note, int velocityValue, int channel)
{
    const bool joined = gate;
    heldKeys.press (note, memoryChannel (channel));
    keyTunings[(size_t) note] = 0.0f;

    auto chosen = HeldKeys::Key { note, memoryChannel (channel) };
    if (params.noteMemory != 0)
        chosen = *heldKeys.chosen (priority());

    if (chosen.note == note)
    {
        // Soft playing never gets quieter than velocity 100; a legato note
        // carries on at the level of the one it joins.
        if (! (params.legato && joined))
            velocity = (float) std::clamp (velocityValue, 100, 127) / 127.0f;
        soundNote (note, channel, joined);
    }
    else if (! joined)
    {
        soundNote (chosen.note, chosen.channel, false);
    }

    if (note >= 36 && note <= 39)
        hitPad (note - 36);
}

// Without memory only releasing the note playing lets go of the voice; with
// it, the voice returns to the held key the priority chooses, joined to it.
void CrumbotronEngine::playNoteOff (int note, int channel)
{
    heldKeys.release (note, memoryChannel (channel));
    if (note != getCurrentNote() || (params.mpe && channel != noteChannel))
        return;

    if (params.noteMemory != 0)
        if (const auto next = heldKeys.chosen (priority()))
        {
            soundNote (next->note, next->channel, true);
            return;
        }

    releaseKey();
}

// Retrigger restarts the oscillator's phase; legato, between joined notes,
// changes the pitch alone. A glide starts from wherever the pitch stands.
void CrumbotronEngine::soundNote (int note, int channel, bool joined)
{
    const int previous = getCurrentNote();
    const bool glides = params.glide && previous >= 0 && (params.glideAlways || joined)
                     && ! GlideTimes::isNone (params.glideTime);
    if (glides)
        startGlide (previous, note);
    else
        voice.glideSemitones = 0.0;

    if (note != previous || channel != noteChannel)
        keyPressure = 0.0f;
    currentNote.store (note, std::memory_order_relaxed);
    noteChannel = channel;

    gate = keyHeld = true;
    keyUpUnderPedal = false;
    voiceActive.store (true, std::memory_order_relaxed);
    if (! (params.legato && joined))
        voice.oscPhase = 0.0;
}

// A glide takes its set time whatever the interval: a straight line in
// semitones from the pitch sounding to the new note's.
void CrumbotronEngine::startGlide (int fromNote, int toNote)
{
    voice.glideSemitones += (double) (fromNote - toNote);
    const double samples = std::max (1.0, GlideTimes::seconds (params.glideTime) * sampleRate);
    voice.glideStep = voice.glideSemitones / samples;
}

void CrumbotronEngine::tuneKey (int note, double semitones)
{
    if (note >= 0 && note < 128 && std::isfinite (semitones))
        keyTunings[(size_t) note] = (float) semitones;
}

void CrumbotronEngine::pressKey (int note, float pressure)
{
    if (note == getCurrentNote() && std::isfinite (pressure))
        keyPressure = std::clamp (pressure, 0.0f, 1.0f);
}

void CrumbotronEngine::movePolyPressure (int note, int channel, int value)
{
    if (! params.mpe || channel == noteChannel)
        pressKey (note, (float) value / 127.0f);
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

void CrumbotronEngine::handleController (int number, int value, int channel)
{
    if (number == 1)
        moveModWheel (value);
    else if (number == 64)
        moveSustainPedal (value >= 64);
    else if (number == 121)
        resetControllers();
    else if (const auto entry = registeredParameters.hear (channel, number, value))
        hearRegisteredParameter (channel, *entry);
}

// The engine keeps what belongs to MPE's channels: a member channel's own
// bend range (RPN 0) and how many members the zone has (RPN 6 on the
// manager channel). RPN 0 elsewhere is the Bend Range parameter, which
// whoever drives the engine moves.
void CrumbotronEngine::hearRegisteredParameter (int channel, const RegisteredParameters::Entry& entry)
{
    if (entry.number == 0 && isMemberChannel (channel))
        memberBendRanges[(size_t) channel] = (double) entry.coarse + (double) entry.fine / 100.0;
    else if (entry.number == 6 && channel == 0)
    {
        mpeMemberChannels = std::clamp (entry.coarse, 0, 15);
        memberBendRanges.fill (mpeMemberBendRange);
    }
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

void CrumbotronEngine::movePitchWheel (int value, int channel)
{
    channelBends[(size_t) channel] = wheelBend = wheelFraction (value);
}

// Without MPE any channel's wheel bends the voice by the Bend Range. With
// it the manager channel's does, and the note's own member channel adds its
// own. A host's tuning of the key comes on top.
double CrumbotronEngine::bendSemitones() const
{
    const int note = getCurrentNote();
    const double tuning = note >= 0 ? (double) keyTunings[(size_t) note] : 0.0;
    double bend = (params.mpe ? channelBends[0] : wheelBend) * (double) params.bendRange;
    if (isMemberChannel (noteChannel))
        bend += channelBends[(size_t) noteChannel] * memberBendRanges[(size_t) noteChannel];
    return tuning != 0.0 ? bend + tuning : bend;
}

// Channel pressure (the note's own channel's under MPE) or the sounding
// key's own, whichever presses harder, moves what Pressure To chooses.
void CrumbotronEngine::hearPressure()
{
    const float channelPressure = params.mpe ? channelPressures[(size_t) noteChannel] : lastChannelPressure;
    const float pressure = std::max (channelPressure, keyPressure) * params.pressureAmount;
    extraVibratoDepth = params.pressureMovesVibrato() ? modWheelVibratoDepth + pressure : modWheelVibratoDepth;
    pressureCutoff = params.pressureMovesCutoff() ? pressure * pressureCutoffTravel : 0.0f;
}

// Reset All Controllers, which hosts send in their panic and on stop: the
// wheels and the pedal go back to rest as if the player had moved them, so a
// note the pedal held is let go while a note a key holds keeps sounding.
void CrumbotronEngine::resetControllers()
{
    wheelBend = 0.0;
    channelBends.fill (0.0);
    channelPressures.fill (0.0f);
    lastChannelPressure = keyPressure = 0.0f;
    moveModWheel (0);
    moveSustainPedal (false);
}

void CrumbotronEngine::restControllers()
{
    wheelBend = 0.0;
    channelBends.fill (0.0);
    memberBendRanges.fill (mpeMemberBendRange);
    mpeMemberChannels = 15;
    channelPressures.fill (0.0f);
    lastChannelPressure = keyPressure = 0.0f;
    keyTunings.fill (0.0f);
    registeredParameters.reset();
    modWheelVibratoDepth = 0.0f;
    sustainPedalDown = keyUpUnderPedal = false;
}

void CrumbotronEngine::silenceVoice()
{
    heldKeys.clear();
    voice.glideSemitones = 0.0;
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
    const double bend = bendSemitones();

    if (note != incrementNote || params.masterTune != incrementTune || bend != incrementBend)
    {
        incrementNote = note;
        incrementTune = params.masterTune;
        incrementBend = bend;
        const double semitonesFromA4 = (double) note + settings.tuneSemitones + bend - 69.0;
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
    hearPressure();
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

    if (state.glideSemitones != 0.0)
        advanceGlide (state);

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
    const float vibratoSemitones = (settings.vibratoDepth + extraVibratoDepth) * state.lfoValue;
    double semitones = (double) (float) state.drift + (double) vibratoSemitones;

    if (params.chaosMode && chaos.isPitchJumpActive())
        semitones += (double) chaos.getPitchJumpSemitones();

    if (state.glideSemitones != 0.0)
        semitones += state.glideSemitones;

    state.oscPhase = wrapCycles (state.oscPhase + pitchIncrement * fastmath::exp2 (semitones * (1.0 / 12.0)));
    return output;
}

// The glide ends exactly on the note, never past it.
inline void CrumbotronEngine::advanceGlide (VoiceState& state) const
{
    const double next = state.glideSemitones - state.glideStep;
    state.glideSemitones = next * state.glideSemitones > 0.0 ? next : 0.0;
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
    // With the LFO at rest and no pressure the cutoff never moves within the block.
    if (settings.cutoffSweepDepth == 0.0f && pressureCutoff == 0.0f)
        return settings.fixedFilter;

    const float cutoff = std::clamp (state.lfoValue * settings.cutoffSweepDepth + params.filterCutoff + pressureCutoff, 0.0f, 1.0f);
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
