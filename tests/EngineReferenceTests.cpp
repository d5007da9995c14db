// A literal, unoptimised transcription of the per-sample chain, written out
// from the instrument's description with every single/double precision step
// as described. The engine must match it sample for sample, so the engine can
// be reorganised or optimised without its sound changing by even one bit.
#include "EngineTestRig.h"

#include <random>

namespace
{
    using namespace enginetest;

    constexpr double pi = 3.141592653589793;

    double saturate (double v)
    {
        if (v > 3.0) return 1.0;
        if (v < -3.0) return -1.0;
        return v * (27.0 + v * v) / (27.0 + 9.0 * v * v);
    }

    struct ReferenceVoice
    {
        explicit ReferenceVoice (uint32_t seed, double rate) : rng (seed), sampleRate (rate)
        {
            attackCoeff = 1.0f - std::exp (-1.0f / (float) (0.005 * sampleRate));
            chaosInterval = (int) (0.5 * sampleRate);
        }

        float bipolar() { return bipolarNoise (rng); }
        float unit() { return unitNoise (rng); }

        void noteOn (int note, int velocityByte)
        {
            currentNote = note;
            velocity = (float) std::min (std::max (velocityByte, 100), 127) / 127.0f;
            gate = keyHeld = true;
            keyUpUnderPedal = false;
            oscPhase = 0.0;
        }

        void noteOff (int note)
        {
            if (note != currentNote)
                return;
            if (pedalDown)
                keyUpUnderPedal = true;
            else
                gate = keyHeld = false;
        }

        void controller (int number, int value)
        {
            if (number == 120 || number == 123)
            {
                currentNote = -1;
                gate = keyHeld = false;
                envelope = 0.0f;
            }
            if (number == 1)
                wheelDepth = (float) value / 127.0f;
            if (number != 64)
                return;
            if (pedalDown && value < 64 && keyUpUnderPedal)
                gate = keyHeld = keyUpUnderPedal = false;
            pedalDown = value >= 64;
        }

        void pitchWheel (int value)
        {
            bend = value < 8192 ? 2.0 * (value - 8192) / 8192.0 : 2.0 * (value - 8192) / 8191.0;
        }

        void handle (const juce::MidiMessage& message)
        {
            if (message.isNoteOn())
                noteOn (message.getNoteNumber(), message.getVelocity());
            else if (message.isNoteOff())
                noteOff (message.getNoteNumber());
            else if (message.isController())
                controller (message.getControllerNumber(), message.getControllerValue());
            else if (message.isPitchWheel())
                pitchWheel (message.getPitchWheelValue());
        }

        float sample (const EngineParams& p)
        {
            if (currentNote < 0)
                return 0.0f;

            // Envelope.
            const float releaseTime = p.release * 1.95f + 0.05f;
            const float kr = 1.0f - std::exp (-1.0f / (float) ((double) releaseTime * sampleRate));
            if (gate)
                envelope = envelope + (1.0f - envelope) * attackCoeff;
            else
            {
                envelope = envelope - kr * envelope;
                if (envelope < 0.0001f)
                    envelope = 0.0f;
            }

            // Voice.
            float v = 0.0f;
            if (envelope > 0.0f)
            {
                float oscillator;
                if (p.waveSelect)
                    oscillator = bipolar();
                else
                {
                    const float w = std::min (std::max (p.pulseWidth, 0.05f), 0.95f);
                    oscillator = (double) w > oscPhase ? 1.0f : -1.0f;
                    const auto f0 = (float) (440.0 * std::pow (2.0, ((double) currentNote + 24.0 * (double) p.masterTune
                                                                     + (double) (float) drift + bend - 69.0) / 12.0));
                    lfoPhase += std::pow (10.0, 3.0 * (double) p.lfoRate - 1.0) / sampleRate;
                    lfoPhase -= std::floor (lfoPhase);
                    lfoValue = (float) std::sin (2.0 * pi * lfoPhase);
                    const float depth = 0.05f + 0.5f * p.lfoRate + wheelDepth;
                    const float vibrato = depth * lfoValue;
                    double f = (double) f0 * std::pow (2.0, (double) vibrato / 12.0);
                    if (p.chaosMode && pitchJumpActive)
                        f *= std::pow (2.0, (double) pitchJumpSemitones / 12.0);
                    oscPhase += f / sampleRate;
                    oscPhase -= std::floor (oscPhase);
                }
                v = (envelope * velocity) * oscillator;
            }

            // Hiss, hum and crackle.
            float x = v;
            float b = (float) std::sin (humPhase) * 0.002f + bipolar() * 0.004f;
            if (crackleLevel > 0.0f)
            {
                b = b + bipolar() * crackleLevel * 0.15f;
                crackleLevel = crackleLevel * 0.95f;
            }
            x = x + b;
            humPhase += 314.1592653589793 / sampleRate;
            if (humPhase >= 2.0 * pi)
                humPhase -= 2.0 * pi;

            // Ladder, with the feedback held below singing at half the sample rate.
            const float cut = std::min (std::max (lfoValue * p.lfoRate * 0.15f + p.filterCutoff, 0.0f), 1.0f);
            const double fc = std::min (std::max (100.0 * std::pow (180.0, (double) cut), 20.0), 19000.0);
            const double g = std::min (std::max (fc / sampleRate * pi, 0.001), 0.999);
            const double nyquistStageGain = g / (2.0 - g);
            const double k = std::min (3.99 * (double) p.resonance * (1.0 - 0.15 * g * g),
                                       0.85 / std::pow (nyquistStageGain, 4.0));
            const double in = saturate ((double) x - k * s[3]);
            s[0] = s[0] + g * (saturate (in) - saturate (s[0]));
            s[1] = s[1] + g * (saturate (s[0]) - saturate (s[1]));
            s[2] = s[2] + g * (saturate (s[1]) - saturate (s[2]));
            s[3] = s[3] + g * (saturate (s[2]) - saturate (s[3]));
            float y = (float) s[3];

            // Glitch.
            const float a = p.glitchAmount;
            if (a >= 0.001f)
            {
                const float q = std::pow (2.0f, 8.0f - 6.0f * a);
                const int h = (int) (a * a * 32.0f);
                const int counter = glitchCounter++;
                if (counter >= h)
                {
                    glitchHeld = std::round (q * y) / q;
                    glitchCounter = 0;
                }
                float z = glitchHeld;
                if (a > 0.6f && a * 0.002f > unit())
                {
                    const int m = (int) (unit() * 7.0f);
                    z = (float) (int8_t) (uint8_t) ((uint8_t) (int) (z * 127.0f) ^ (1 << m)) / 127.0f;
                }
                y = (1.0f - 0.7f * a) * y + 0.7f * a * z;
            }

            // Chaos.
            if (p.chaosMode)
                chaosStep (p);
            else if (stutterActive)
                gate = keyHeld;

            // Drift.
            driftLfoPhase += 0.3 / sampleRate;
            if (driftLfoPhase >= 1.0)
                driftLfoPhase -= 1.0;
            if ((double) unit() < 0.0001)
                driftTarget = (double) bipolar() * 0.15;
            driftDepth = driftDepth + (driftTarget - driftDepth) * 0.00005;
            double d = std::sin (2.0 * pi * driftLfoPhase) * driftDepth * 0.5;
            const float magnitude = std::abs (p.masterTune);
            if (magnitude > 0.8f)
                d = d * (double) ((magnitude - 0.8f) * 5.0f + 1.0f);
            drift = d;

            return y;
        }

        void chaosStep (const EngineParams& p)
        {
            const auto samplesFor = [this] (double spread, double minimum) {
                return (int) (((double) unit() * spread + minimum) * sampleRate);
            };

            if (++chaosCounter >= chaosInterval)
            {
                chaosCounter = 0;
                const float r = unit();
                if (r < 0.25f)
                {
                    pitchJumpSemitones = bipolar() * 12.0f;
                    pitchJumpActive = true;
                    chaosInterval = samplesFor (0.5, 0.1);
                }
                else if (r < 0.45f)
                {
                    pitchJumpActive = true;
                    chaosInterval = samplesFor (0.3, 0.05);
                }
                else if (r < 0.65f)
                {
                    stutterActive = true;
                    stutterLength = samplesFor (0.02, 0.005);
                    stutterCounter = 0;
                    chaosInterval = samplesFor (0.3, 0.05);
                }
                else
                {
                    pitchJumpActive = true;
                    chaosInterval = samplesFor (1.5, 0.5);
                }
            }

            if (p.masterTune != last.masterTune || p.pulseWidth != last.pulseWidth || p.filterCutoff != last.filterCutoff
                || p.resonance != last.resonance || p.lfoRate != last.lfoRate || p.glitchAmount != last.glitchAmount)
            {
                pitchJumpActive = false;
                if (stutterActive)
                    gate = keyHeld;
                stutterActive = false;
                chaosCounter = 0;
                chaosInterval = samplesFor (0.5, 0.1);
            }
            last = p;

            if (stutterActive && stutterCounter++ >= stutterLength)
            {
                stutterCounter = 0;
                gate = ! gate;
            }
        }

        std::mt19937 rng;
        std::uniform_real_distribution<float> bipolarNoise { -1.0f, 1.0f }, unitNoise { 0.0f, 1.0f };
        double sampleRate;

        int currentNote = -1;
        float velocity = 0.0f, envelope = 0.0f, attackCoeff, lfoValue = 0.0f, crackleLevel = 0.0f, glitchHeld = 0.0f;
        bool gate = false, keyHeld = false, pedalDown = false, keyUpUnderPedal = false;
        double bend = 0.0;
        float wheelDepth = 0.0f;
        double oscPhase = 0.0, lfoPhase = 0.0, driftLfoPhase = 0.0, driftTarget = 0.0, driftDepth = 0.0, drift = 0.0;
        double humPhase = 0.0;
        double s[4] {};
        int glitchCounter = 0;
        int chaosCounter = 0, chaosInterval, stutterCounter = 0, stutterLength = 0;
        bool pitchJumpActive = false, stutterActive = false;
        float pitchJumpSemitones = 0.0f;
        EngineParams last;
    };

    struct Change
    {
        int block;
        std::function<void (EngineParams&)> apply;
    };

    struct Performance
    {
        const char* name;
        double sampleRate;
        EngineParams start;
        std::vector<std::pair<int, juce::MidiMessage>> events;   // at absolute sample positions
        std::vector<Change> changes;                              // at block starts
        int crackleAtBlock = -1;
    };

    void PrintTo (const Performance& row, std::ostream* os) { *os << row.name; }

    EngineParams with (std::function<void (EngineParams&)> change)
    {
        EngineParams params;
        change (params);
        return params;
    }

    class EngineReference : public ::testing::TestWithParam<Performance> {};
}

TEST_P (EngineReference, MatchesTheLiteralChainSampleForSample)
{
    const auto& performance = GetParam();
    constexpr int blockSize = 256, blocks = 260;
    constexpr uint32_t seed = 2024;

    GrittleEngine engine;
    engine.setSeed (seed);
    engine.prepare (performance.sampleRate, blockSize);
    engine.params = performance.start;
    ReferenceVoice reference (seed, performance.sampleRate);
    EngineParams params = performance.start;

    // The crackle's decay ends where denormals flush to zero, as in any block.
    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> buffer (1, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        for (const auto& change : performance.changes)
            if (change.block == block)
                change.apply (params);
        engine.params = params;

        if (block == performance.crackleAtBlock)
        {
            engine.crackleLevel = 0.9f;
            reference.crackleLevel = 0.9f;
        }

        juce::MidiBuffer midi;
        const int blockStart = block * blockSize;
        for (const auto& [position, message] : performance.events)
            if (position >= blockStart && position < blockStart + blockSize)
                midi.addEvent (message, position - blockStart);
        engine.renderBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            for (const auto& [position, message] : performance.events)
                if (position == blockStart + i)
                    reference.handle (message);

            const float expected = reference.sample (params);
            ASSERT_EQ (buffer.getSample (0, i), expected) << "block " << block << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Engine, EngineReference,
    ::testing::Values (
        Performance { "PulseLeadWithVibratoAndRelease", 44100.0,
                      with ([] (EngineParams& p) { p.lfoRate = 0.6f; p.resonance = 0.7f; p.filterCutoff = 0.55f; p.pulseWidth = 0.3f; }),
                      { { 100, noteOn (57, 90) }, { 20000, noteOn (64, 127) }, { 30000, noteOff (64) }, { 40000, noteOn (45) }, { 60001, noteOff (45) } },
                      { { 150, [] (EngineParams& p) { p.release = 0.0f; } } } },
        Performance { "CrushedNoiseAtTheTopOfTheFilter", 48000.0,
                      with ([] (EngineParams& p) { p.waveSelect = true; p.glitchAmount = 1.0f; p.filterCutoff = 1.0f; p.resonance = 1.0f; }),
                      { { 0, noteOn (60) }, { 30000, noteOff (60) } },
                      { { 100, [] (EngineParams& p) { p.glitchAmount = 0.45f; p.waveSelect = false; } } }, 40 },
        Performance { "ChaosWithExtremeTuneAndKnobMoves", 44100.0,
                      with ([] (EngineParams& p) { p.chaosMode = true; p.masterTune = 0.95f; p.glitchAmount = 0.7f; p.lfoRate = 0.2f; }),
                      { { 50, noteOn (48, 110) }, { 50000, noteOff (48) } },
                      { { 120, [] (EngineParams& p) { p.filterCutoff = 0.4f; } },
                        { 180, [] (EngineParams& p) { p.chaosMode = false; } },
                        { 200, [] (EngineParams& p) { p.chaosMode = true; } } } },
        Performance { "BendModWheelAndSustainPedal", 48000.0,
                      with ([] (EngineParams& p) { p.lfoRate = 0.4f; p.masterTune = -0.3f; p.release = 0.1f; }),
                      { { 10, noteOn (62) }, { 3000, pitchWheel (16383) }, { 9001, controllerValue (1, 127) }, { 15000, pitchWheel (0, 5) },
                        { 20000, controllerValue (64, 100) }, { 21000, noteOff (62) }, { 26000, pitchWheel (11000) },
                        { 30000, controllerValue (1, 40) }, { 33333, controllerValue (64, 63) }, { 40000, noteOn (50) },
                        { 41000, controllerValue (64, 64) }, { 42000, noteOn (52) }, { 43000, noteOff (52) },
                        { 46000, controllerValue (123, 0) }, { 47000, noteOn (55) }, { 52000, pitchWheel (8192) } },
                      {} }),
    RowName());
