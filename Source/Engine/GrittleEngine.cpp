#include "GrittleEngine.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Whole cycles are dropped, not just one, so a pitch at or above the sample
    // rate keeps aliasing audibly instead of sticking at one level.
    double wrapCycles (double phase)
    {
        return phase - std::floor (phase);
    }

    double wrapRadians (double phase)
    {
        return phase < twoPi ? phase : phase - twoPi * std::floor (phase / twoPi);
    }

    // Only channel messages matter here, and they fit in three bytes; longer
    // ones (sysex) are skipped before a message object would have to allocate.
    constexpr int longestHandledMessage = 3;

    const char* const slotResources[SampleSlots::numSlots] = { "ehyeh_wav", "yawhe_wav", "ahdonai_wav", "shadai_wav" };
}

GrittleEngine::GrittleEngine()
{
    recordingsScratch.setSize (1, preparedBlockSize);

    for (int slot = 0; slot < SampleSlots::numSlots; ++slot)
        loadSample (slot, slotResources[slot]);
}

void GrittleEngine::setSeed (uint32_t seed)
{
    random.seed (seed);
}

void GrittleEngine::loadSample (int slot, const juce::String& resourceName)
{
    int numBytes = 0;
    const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), numBytes);

    if (data != nullptr && numBytes > 0)
        sampleSlots.load (slot, data, (size_t) numBytes);
}

void GrittleEngine::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    preparedBlockSize = std::max (512, maxBlockSize);

    ladder.reset();
    filterCoefficientsCutoff = -1.0f;
    oscPhase = humPhase = lfoPhase = driftLfoPhase = driftDepth = drift = 0.0;
    envelope = 0.0f;
    gate = keyHeld = false;
    voiceActive.store (false);
    currentNote.store (-1);
    restControllers();

    attackCoeff = 1.0f - std::exp (-1.0f / (float) (0.005 * sampleRate));
    chaos.prepare (sampleRate);

    recordingsScratch.setSize (1, preparedBlockSize);
    sampleSlots.prepare (sampleRate, preparedBlockSize);
}

void GrittleEngine::reset()
{
    ladder.reset();
    oscPhase = lfoPhase = 0.0;
    envelope = 0.0f;
    gate = keyHeld = false;
    voiceActive.store (false);
    restControllers();
}

//==============================================================================
void GrittleEngine::handleMidi (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        const int note = message.getNoteNumber();
        currentNote.store (note, std::memory_order_relaxed);

        if (note >= 36 && note <= 39)
            triggerSample (note - 36);

        // Soft playing never gets quieter than velocity 100.
        velocity = (float) std::clamp ((int) message.getVelocity(), 100, 127) / 127.0f;
        gate = keyHeld = true;
        keyUpUnderPedal = false;
        voiceActive.store (true, std::memory_order_relaxed);
        oscPhase = 0.0;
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
}

void GrittleEngine::releaseKey()
{
    if (sustainPedalDown)
        keyUpUnderPedal = true;
    else
        gate = keyHeld = false;
}

void GrittleEngine::handleController (int number, int value)
{
    if (number == 1)
        moveModWheel (value);
    else if (number == 64)
        moveSustainPedal (value >= 64);
}

void GrittleEngine::moveSustainPedal (bool down)
{
    const bool lifted = sustainPedalDown && ! down;
    sustainPedalDown = down;

    if (lifted && keyUpUnderPedal)
    {
        keyUpUnderPedal = false;
        gate = keyHeld = false;
    }
}

void GrittleEngine::moveModWheel (int value)
{
    // The full wheel adds a semitone of vibrato on top of the LFO's own depth.
    modWheelVibratoDepth = (float) value / 127.0f;
}

void GrittleEngine::movePitchWheel (int value)
{
    // Two semitones each way. The centre, 8192, is exactly no bend, and each
    // half is scaled by its own length so both ends reach the full two.
    const int fromCentre = value - 8192;
    pitchBendSemitones = 2.0 * (double) fromCentre / (fromCentre < 0 ? 8192.0 : 8191.0);
}

void GrittleEngine::restControllers()
{
    pitchBendSemitones = 0.0;
    modWheelVibratoDepth = 0.0f;
    sustainPedalDown = keyUpUnderPedal = false;
}

void GrittleEngine::silenceVoice()
{
    gate = keyHeld = false;
    voiceActive.store (false, std::memory_order_relaxed);
    currentNote.store (-1, std::memory_order_relaxed);
    envelope = 0.0f;
}

void GrittleEngine::triggerSample (int slot)
{
    // Pads stay silent until the first note wakes the engine.
    if (getCurrentNote() < 0)
        return;

    sampleSlots.restart (slot);
}

void GrittleEngine::postMidi (const juce::MidiMessage& message)
{
    const int numBytes = message.getRawDataSize();

    if (numBytes <= 0 || numBytes > longestHandledMessage)
        return;

    EditorEventQueue::Event event;
    event.kind = EditorEventQueue::Event::Kind::midi;
    event.numBytes = (uint8_t) numBytes;
    std::copy_n (message.getRawData(), numBytes, event.bytes.begin());
    editorEvents.push (event);
}

void GrittleEngine::postSampleTrigger (int slot)
{
    EditorEventQueue::Event event;
    event.kind = EditorEventQueue::Event::Kind::sampleTrigger;
    event.slot = slot;
    editorEvents.push (event);
}

void GrittleEngine::drainEditorEvents()
{
    editorEvents.drain ([this] (const EditorEventQueue::Event& event)
    {
        if (event.kind == EditorEventQueue::Event::Kind::sampleTrigger)
            triggerSample (event.slot);
        else
            handleMidi (juce::MidiMessage (event.bytes.data(), event.numBytes));
    });
}

//==============================================================================
void GrittleEngine::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // The envelope, crackle and filter tails decay towards zero and rely on
    // denormals being flushed, whoever calls us.
    const juce::ScopedNoDenormals noDenormals;

    drainEditorEvents();

    const int numSamples = buffer.getNumSamples();
    buffer.clear();

    const BlockSettings settings = settingsForBlock();
    filterCoefficientsCutoff = -1.0f;

    // Each event lands on its own sample: the block is rendered in segments
    // between events, so short notes inside one block are heard, and on time.
    int position = 0;

    for (const auto event : midi)
    {
        const int eventPosition = std::clamp (event.samplePosition, position, numSamples);
        renderSpan (buffer, position, eventPosition - position, settings);
        position = eventPosition;

        if (event.numBytes <= longestHandledMessage)
            handleMidi (juce::MidiMessage (event.data, event.numBytes));
    }

    renderSpan (buffer, position, numSamples - position, settings);
}

GrittleEngine::BlockSettings GrittleEngine::settingsForBlock() const
{
    BlockSettings settings;

    const float releaseSeconds = params.release * 1.95f + 0.05f;
    const auto releaseSamples = (float) ((double) releaseSeconds * sampleRate);
    settings.releaseCoefficient = 1.0f - std::exp (-1.0f / releaseSamples);

    settings.pulseWidth = std::clamp (params.pulseWidth, 0.05f, 0.95f);
    settings.tuneSemitones = 24.0 * (double) params.masterTune;
    settings.lfoIncrement = std::pow (10.0, 3.0 * (double) params.lfoRate - 1.0) / sampleRate;
    settings.vibratoDepth = 0.05f + 0.5f * params.lfoRate;

    // The drift widens towards the extreme tune settings.
    const float tuneMagnitude = std::abs (params.masterTune);
    settings.driftScale = tuneMagnitude > 0.8f ? (tuneMagnitude - 0.8f) * 5.0f + 1.0f : 1.0f;

    settings.glitch = GlitchStage::settingsFor (params.glitchAmount);
    return settings;
}

void GrittleEngine::renderSpan (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockSettings& settings)
{
    // A block longer than prepared is worked through in prepared-size pieces
    // rather than growing buffers on the audio thread.
    while (numSamples > 0)
    {
        const int pieceLength = std::min (numSamples, preparedBlockSize);
        renderSegment (buffer, start, pieceLength, settings);
        start += pieceLength;
        numSamples -= pieceLength;
    }
}

void GrittleEngine::renderSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockSettings& settings)
{
    // Idle: nothing renders and nothing moves, so paused recordings, the LFO,
    // drift, hum and chaos timer all resume where they stopped.
    if (getCurrentNote() < 0)
        return;

    if (! params.chaosMode)
        chaos.letGoOfGate (gate, keyHeld);

    float* recordings = recordingsScratch.getWritePointer (0);
    juce::FloatVectorOperations::clear (recordings, numSamples);
    const bool anySlotPlayed = sampleSlots.renderAdding (recordings, numSamples);

    float* left = buffer.getWritePointer (0, start);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float y = renderSample (recordings[i], anySlotPlayed, settings);
        left[i] = y;

        if (right != nullptr)
            right[i] = y;
    }
}

float GrittleEngine::renderSample (float recordings, bool anySlotPlayed, const BlockSettings& settings)
{
    const bool active = stepEnvelope (anySlotPlayed, settings);

    float x = voiceValue (settings) + recordings;
    x += backgroundNoise();

    float y = filter (x);
    y = glitch.process (y, settings.glitch, random);

    if (params.chaosMode)
        chaos.step (params, gate, keyHeld, random);

    stepDrift (settings);

    voiceActive.store (active, std::memory_order_relaxed);
    return y;
}

//==============================================================================
bool GrittleEngine::stepEnvelope (bool anySlotPlayed, const BlockSettings& settings)
{
    if (gate)
    {
        envelope += (1.0f - envelope) * attackCoeff;
        return true;
    }

    envelope -= settings.releaseCoefficient * envelope;

    // -80 dB is silence: snap to zero so the voice really ends.
    if (envelope < 0.0001f)
        envelope = 0.0f;

    return anySlotPlayed || envelope > 0.0f;
}

float GrittleEngine::voiceValue (const BlockSettings& settings)
{
    if (! (envelope > 0.0f))
        return 0.0f;

    const float oscillator = params.waveSelect ? random.bipolar() : pulse (settings);
    return (envelope * velocity) * oscillator;
}

float GrittleEngine::pulse (const BlockSettings& settings)
{
    const float output = (double) settings.pulseWidth > oscPhase ? 1.0f : -1.0f;

    const double semitonesFromA4 = (double) getCurrentNote() + settings.tuneSemitones + (double) (float) drift
                                   + pitchBendSemitones - 69.0;
    const auto baseFrequency = (float) (440.0 * std::pow (2.0, semitonesFromA4 / 12.0));

    lfoPhase = wrapCycles (lfoPhase + settings.lfoIncrement);
    lfoValue = (float) std::sin (twoPi * lfoPhase);

    const float vibratoSemitones = (settings.vibratoDepth + modWheelVibratoDepth) * lfoValue;
    double frequency = (double) baseFrequency * std::pow (2.0, (double) vibratoSemitones / 12.0);

    if (params.chaosMode && chaos.isPitchJumpActive())
        frequency *= std::pow (2.0, (double) chaos.getPitchJumpSemitones() / 12.0);

    oscPhase = wrapCycles (oscPhase + frequency / sampleRate);
    return output;
}

float GrittleEngine::backgroundNoise()
{
    const float hiss = random.bipolar() * 0.004f;
    const float hum = (float) std::sin (humPhase) * 0.002f;
    float noise = hum + hiss;

    const float crackle = crackleLevel.load (std::memory_order_relaxed);

    if (crackle > 0.0f)
    {
        noise += random.bipolar() * crackle * 0.15f;
        crackleLevel.store (crackle * 0.95f, std::memory_order_relaxed);
    }

    // 50 Hz mains hum.
    humPhase = wrapRadians (humPhase + 314.1592653589793 / sampleRate);
    return noise;
}

float GrittleEngine::filter (float input)
{
    // The LFO sweeps the cutoff by up to +-0.15; coefficients only need
    // recomputing when the swept position has actually moved.
    const float cutoff = std::clamp (lfoValue * params.lfoRate * 0.15f + params.filterCutoff, 0.0f, 1.0f);

    if (cutoff != filterCoefficientsCutoff)
    {
        filterCoefficients = LadderFilter::coefficientsFor (cutoff, params.resonance, sampleRate);
        filterCoefficientsCutoff = cutoff;
    }

    return ladder.process (input, filterCoefficients);
}

void GrittleEngine::stepDrift (const BlockSettings& settings)
{
    driftLfoPhase = wrapCycles (driftLfoPhase + 0.3 / sampleRate);

    // On average a new drift target every 10000 samples, approached with a
    // 20000-sample smoother: a slow, wandering detune.
    if ((double) random.unit() < 0.0001)
        driftTarget = (double) random.bipolar() * 0.15;

    driftDepth += (driftTarget - driftDepth) * 0.00005;
    drift = std::sin (twoPi * driftLfoPhase) * driftDepth * 0.5 * (double) settings.driftScale;
}
