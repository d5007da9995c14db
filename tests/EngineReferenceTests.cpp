// A literal, unoptimised transcription of the per-sample chain, written out
// from the instrument's description with every single/double precision step
// as described. The engine computes the per-sample sines and exponentials
// with polynomials, so it may differ from it in the last bits, but a listener
// must not be able to tell them apart: pitch, level and spectrum agree far
// inside what an ear can hear over whole seeded performances. The ladder's
// float output and the glitch quantiser are also held to the literal chain
// bit for bit.
#include "EngineTestRig.h"
#include "Analysis/FourierTransform.h"

#include "BinaryData.h"
#include "Recordings/RecordingDecoding.h"

#include <complex>
#include <random>

namespace
{
    using namespace enginetest;

    constexpr double pi = 3.141592653589793;

    // A rational curve that meets its limits without a step: at 3 it gives 3 * 36 / 108 = 1, just
    // where the clamp takes over. At 1 it gives 28 / 36, about 0.78.
    double saturate (double v)
    {
        if (v > 3.0) return 1.0;
        if (v < -3.0) return -1.0;
        return v * (27.0 + v * v) / (27.0 + 9.0 * v * v);
    }

    // One voice, computed sample by sample with all its randomness from one generator. The engine
    // is given the same seed, so the order and the number of draws matter as much as the formulas:
    // one draw more, or two swapped, and the noise, the drift and the chaos part for good.
    struct ReferenceVoice
    {
        ReferenceVoice (uint32_t seed, double rate, int blockSize) : rng (seed), sampleRate (rate)
        {
            // The order is that of the pads: the first name answers to key 36, the last to 39.
            const char* const names[] = { "ehyeh_wav", "yawhe_wav", "ahdonai_wav", "shadai_wav" };
            for (int pad = 0; pad < 4; ++pad)
            {
                int size = 0;
                const auto* data = BinaryData::getNamedResource (names[pad], size);
                pads.load (pad, decodeRecording (data, (size_t) size));
            }
            pads.prepare (rate, blockSize);

            // The share of the remaining way the envelope covers per sample, for a time constant
            // of 5 ms. At 44.1 kHz that is 220.5 samples and about 0.0045.
            attackCoeff = 1.0f - std::exp (-1.0f / (float) (0.005 * sampleRate));
            // The first chaos event is due after a fixed half second; the later intervals are
            // drawn at random.
            chaosInterval = (int) (0.5 * sampleRate);
        }

        // Each call moves the shared generator on, so neither helper may be called just to look at
        // a value.
        float bipolar() { return bipolarNoise (rng); }
        float unit() { return unitNoise (rng); }

        // The envelope is not reset, so a note struck over a sounding one rises from the level it
        // finds. Keys 36 to 39 start their recording and play the voice as well.
        void noteOn (int note, int velocityByte)
        {
            currentNote = note;
            if (note >= 36 && note <= 39)
                pads.restart (note - 36);
            // Soft notes are lifted to 100: a velocity of 90 plays at 100/127, about 0.79, and 127
            // at 1.
            velocity = (float) std::min (std::max (velocityByte, 100), 127) / 127.0f;
            gate = keyHeld = true;
            // Forgets a key-up that waited under the pedal, so lifting the pedal later cannot
            // close the new note's gate.
            keyUpUnderPedal = false;
            oscPhase = 0.0;
        }

        void noteOff (int note)
        {
            // Letting go of a key that has since been replaced changes nothing.
            if (note != currentNote)
                return;
            if (pedalDown)
                keyUpUnderPedal = true;
            else
                gate = keyHeld = false;
        }

        void controller (int number, int value)
        {
            // Clearing the note silences `sample` at once, with no release. The pedal and the mod
            // wheel keep their state.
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
            // `pedalDown` still holds the previous state here, so this acts only as the pedal
            // comes up, and only if the key went up beneath it. It therefore has to stand before
            // the update below.
            if (pedalDown && value < 64 && keyUpUnderPedal)
                gate = keyHeld = keyUpUnderPedal = false;
            // 64 counts as down and 63 as up.
            pedalDown = value >= 64;
        }

        void pitchWheel (int value)
        {
            // There are 8192 steps below the centre and 8191 above. Dividing each side by its own
            // count makes both ends reach exactly 2 semitones: 0 gives -2, 8192 gives 0 and 16383
            // gives +2.
            bend = value < 8192 ? 2.0 * (value - 8192) / 8192.0 : 2.0 * (value - 8192) / 8191.0;
        }

        void handle (const juce::MidiMessage& message)
        {
            // JUCE reports a note-on of velocity 0 as a note-off, so it ends in the second branch.
            if (message.isNoteOn())
                noteOn (message.getNoteNumber(), message.getVelocity());
            else if (message.isNoteOff())
                noteOff (message.getNoteNumber());
            else if (message.isController())
                controller (message.getControllerNumber(), message.getControllerValue());
            else if (message.isPitchWheel())
                pitchWheel (message.getPitchWheelValue());
        }

        float sample (const EngineParams& p, float recording)
        {
            // With no note nothing is drawn and no phase moves: hum, drift and chaos stand still
            // until the next note-on.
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
                // The decay alone would creep towards zero. The cut lets the voice below stop, and
                // with it the oscillator, the LFO and the noise draws.
                if (envelope < 0.0001f)
                    envelope = 0.0f;
            }

            // Voice.
            float v = 0.0f;
            // When the envelope is at zero `lfoValue` keeps its last value, and the ladder goes on
            // using it for the cutoff.
            if (envelope > 0.0f)
            {
                float oscillator;
                // Noise takes one draw per sample and leaves both phases where they are, so the
                // LFO stands still too.
                if (p.waveSelect)
                    oscillator = bipolar();
                else
                {
                    const float w = std::min (std::max (p.pulseWidth, 0.05f), 0.95f);
                    // The phase is read before it advances, so a note starts on the high half. The
                    // width is kept between 5 and 95 percent so that the pulse cannot vanish.
                    oscillator = (double) w > oscPhase ? 1.0f : -1.0f;
                    // The drift is the one worked out at the end of the previous sample, rounded
                    // to float on the way in, and the finished frequency is rounded too. The tune
                    // knob spans 24 semitones either way.
                    const auto f0 = (float) (440.0 * std::pow (2.0, ((double) currentNote + 24.0 * (double) p.masterTune
                                                                     + (double) (float) drift + bend - 69.0) / 12.0));
                    // The rate is exponential: 0.1 Hz at 0, about 3.2 Hz at 0.5 and 100 Hz at 1.
                    lfoPhase += std::pow (10.0, 3.0 * (double) p.lfoRate - 1.0) / sampleRate;
                    lfoPhase -= std::floor (lfoPhase);
                    lfoValue = (float) std::sin (2.0 * pi * lfoPhase);
                    // In semitones: 0.05 with the knob at 0, 0.35 at 0.6, and up to one more from
                    // the mod wheel.
                    const float depth = 0.05f + 0.5f * p.lfoRate + wheelDepth;
                    const float vibrato = depth * lfoValue;
                    double f = (double) f0 * std::pow (2.0, (double) vibrato / 12.0);
                    if (p.chaosMode && pitchJumpActive)
                        f *= std::pow (2.0, (double) pitchJumpSemitones / 12.0);
                    oscPhase += f / sampleRate;
                    oscPhase -= std::floor (oscPhase);
                }
                // The brackets fix which product is rounded first, which decides the last bit of
                // the float.
                v = (envelope * velocity) * oscillator;
            }

            // Recordings, hiss, hum and crackle.
            float x = v + recording;
            // The hiss is drawn on each sample and before the crackle; swapping the two would hand
            // each the other's random number.
            float b = (float) std::sin (humPhase) * 0.002f + bipolar() * 0.004f;
            if (crackleLevel > 0.0f)
            {
                b = b + bipolar() * crackleLevel * 0.15f;
                // Loses 5 percent per sample, so it is halved after about 14. The extra draw goes
                // on until the level reaches zero, which depends on denormals being flushed;
                // `perform` sees to that.
                crackleLevel = crackleLevel * 0.95f;
            }
            x = x + b;
            // The constant is 2 pi times 50, a hum at 50 Hz.
            humPhase += 314.1592653589793 / sampleRate;
            if (humPhase >= 2.0 * pi)
                humPhase -= 2.0 * pi;

            // Ladder, with the feedback held below singing at half the sample rate.
            const float cut = std::min (std::max (lfoValue * p.lfoRate * 0.15f + p.filterCutoff, 0.0f), 1.0f);
            const double fc = std::min (std::max (100.0 * std::pow (180.0, (double) cut), 20.0), 19000.0);
            const double g = std::min (std::max (fc / sampleRate * pi, 0.001), 0.999);
            // This is what one stage lets through at half the sample rate. Four stages give its
            // fourth power, and the feedback is held to 0.85 of what would make that loop gain 1.
            // At full cutoff and resonance, 48 kHz, g is 0.999 and the limit of about 0.857 wins
            // over 3.39; at low cutoffs the limit is far out of reach.
            const double nyquistStageGain = g / (2.0 - g);
            const double k = std::min (3.99 * (double) p.resonance * (1.0 - 0.15 * g * g),
                                       0.85 / std::pow (nyquistStageGain, 4.0));
            // The feedback takes the last stage as the previous sample left it. The input is
            // saturated here and again in the first stage.
            const double in = saturate ((double) x - k * s[3]);
            s[0] = s[0] + g * (saturate (in) - saturate (s[0]));
            // Each stage reads the new value of the one before it, so the four lines cannot change
            // places.
            s[1] = s[1] + g * (saturate (s[0]) - saturate (s[1]));
            s[2] = s[2] + g * (saturate (s[1]) - saturate (s[2]));
            s[3] = s[3] + g * (saturate (s[2]) - saturate (s[3]));
            float y = (float) s[3];

            // Glitch.
            const float a = p.glitchAmount;
            // Below this the stage is passed over entirely: nothing is drawn and the counter
            // stands still.
            if (a >= 0.001f)
            {
                // The number of steps per unit falls from 256 towards 4 as the amount goes to 1;
                // at 0.5 it is 32.
                const float q = std::pow (2.0f, 8.0f - 6.0f * a);
                // With an amount of 0.5 this is 8. The counter runs from 0 to 8 before a new value
                // is taken, so each value is held for nine samples; below about 0.177 it is 0 and
                // each sample is taken anew.
                const int h = (int) (a * a * 32.0f);
                const int counter = glitchCounter++;
                if (counter >= h)
                {
                    glitchHeld = std::round (q * y) / q;
                    glitchCounter = 0;
                }
                float z = glitchHeld;
                // The first test shields the second: at 0.6 or below no number is drawn. Above it
                // the chance per sample is 0.2 percent times the amount.
                if (a > 0.6f && a * 0.002f > unit())
                {
                    const int m = (int) (unit() * 7.0f);
                    // Flips one bit of the value as a signed byte. 0.5 becomes 63, and with bit 5
                    // flipped 31, about 0.244. The casts by way of the unsigned byte carry
                    // negative values over as two's complement.
                    z = (float) (int8_t) (uint8_t) ((uint8_t) (int) (z * 127.0f) ^ (1 << m)) / 127.0f;
                }
                // Even at full amount 0.3 of the clean signal remains.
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
            // One draw per sample, and a second when it hits, on average once in 10000 samples.
            // The depth then creeps to the new target with a time constant of 20000 samples.
            if ((double) unit() < 0.0001)
                driftTarget = (double) bipolar() * 0.15;
            driftDepth = driftDepth + (driftTarget - driftDepth) * 0.00005;
            double d = std::sin (2.0 * pi * driftLfoPhase) * driftDepth * 0.5;
            const float magnitude = std::abs (p.masterTune);
            // Near the ends of the tune knob the drift grows: at 0.95 it is 1.75 times as wide, at
            // 1 twice.
            if (magnitude > 0.8f)
                d = d * (double) ((magnitude - 0.8f) * 5.0f + 1.0f);
            drift = d;

            return y;
        }

        // Rolls an event when the interval is over, cancels events when a knob moves, then runs
        // the stutter. The order matters: a knob moved on the very sample of a roll still cancels
        // what was rolled, after its draws have been spent.
        void chaosStep (const EngineParams& p)
        {
            // Each call takes one draw. With a spread of 0.5 and a minimum of 0.1, a draw of 0.5
            // gives 0.35 s, or 15435 samples at 44.1 kHz.
            const auto samplesFor = [this] (double spread, double minimum) {
                return (int) (((double) unit() * spread + minimum) * sampleRate);
            };

            if (++chaosCounter >= chaosInterval)
            {
                chaosCounter = 0;
                const float r = unit();
                // One roll shares out the events: a quarter for a new jump, a fifth for the last
                // jump again, a fifth for a stutter, and the remaining 35 percent for the last
                // jump with a longer wait.
                if (r < 0.25f)
                {
                    // The jump is drawn before the interval, up to an octave either way.
                    pitchJumpSemitones = bipolar() * 12.0f;
                    pitchJumpActive = true;
                    chaosInterval = samplesFor (0.5, 0.1);
                }
                else if (r < 0.45f)
                {
                    // Keeps the semitones of the last new jump, which are 0 until there has been
                    // one.
                    pitchJumpActive = true;
                    chaosInterval = samplesFor (0.3, 0.05);
                }
                else if (r < 0.65f)
                {
                    stutterActive = true;
                    // Between 5 and 25 ms from one flip of the gate to the next. A pitch jump
                    // already running is left on.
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

            // `last` is updated only while chaos is on, so a knob moved in the meantime counts on
            // the first step after it returns. It starts with the default settings, so a patch
            // that differs in one of these six knobs resets the interval on its first step.
            if (p.masterTune != last.masterTune || p.pulseWidth != last.pulseWidth || p.filterCutoff != last.filterCutoff
                || p.resonance != last.resonance || p.lfoRate != last.lfoRate || p.glitchAmount != last.glitchAmount)
            {
                pitchJumpActive = false;
                // The stutter may have left the gate either way round, so it is put back to what
                // the key says before the stutter ends.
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

        PadRecordings pads;
        // The one source for oscillator noise, hiss, crackle, glitch, chaos and drift.
        std::mt19937 rng;
        std::uniform_real_distribution<float> bipolarNoise { -1.0f, 1.0f }, unitNoise { 0.0f, 1.0f };
        double sampleRate;

        int currentNote = -1;
        float velocity = 0.0f, envelope = 0.0f, attackCoeff, lfoValue = 0.0f, crackleLevel = 0.0f, glitchHeld = 0.0f;
        // `gate` drives the envelope and is flipped by the stutter; `keyHeld` keeps the state to
        // go back to afterwards.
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
        bool pitched = true;                                      // a pulse voice whose pitch can be read
    };

    // GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
    void PrintTo (const Performance& row, std::ostream* os) { *os << row.name; }

    // Starts from the defaults, so a row states only the settings in which it differs.
    EngineParams with (std::function<void (EngineParams&)> change)
    {
        EngineParams params;
        change (params);
        return params;
    }

    // 66560 samples, about 1.4 s at 48 kHz. An event placed at or beyond that would never be
    // played.
    constexpr int blockSize = 256, blocks = 260;

    // The engine and the literal chain, fed the same seed, MIDI and knob moves.
    std::pair<Samples, Samples> perform (const Performance& performance)
    {
        constexpr uint32_t seed = 2024;

        CrumbotronEngine engine;
        loadEmbeddedRecordings (engine);
        engine.setSeed (seed);
        engine.prepare (performance.sampleRate, blockSize);
        engine.params = performance.start;
        ReferenceVoice reference (seed, performance.sampleRate, blockSize);
        EngineParams params = performance.start;

        // The crackle's decay ends where denormals flush to zero, as in any block.
        const juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer (1, blockSize);
        std::vector<float> recordings ((size_t) blockSize);
        Samples fromEngine, fromReference;

        for (int block = 0; block < blocks; ++block)
        {
            // Changes go into one copy of the settings that both sides read, so a knob moves at
            // the same sample for both.
            for (const auto& change : performance.changes)
                if (change.block == block)
                    change.apply (params);
            engine.params = params;

            if (block == performance.crackleAtBlock)
            {
                engine.touchReleaseSlider();
                // Stands for the touch of the slider on the reference's side, as the reference has
                // no slider of its own.
                reference.crackleLevel = 0.9f;
            }

            juce::MidiBuffer midi;
            const int blockStart = block * blockSize;
            // The events carry positions in the whole performance, the MIDI buffer positions
            // within the block: 20000 falls in block 78 at 32.
            for (const auto& [position, message] : performance.events)
                if (position >= blockStart && position < blockStart + blockSize)
                    midi.addEvent (message, position - blockStart);
            engine.renderBlock (buffer, midi);
            fromEngine.insert (fromEngine.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);

            const auto applyEventsAt = [&] (int position) {
                for (const auto& [at, message] : performance.events)
                    if (at == position)
                        reference.handle (message);
            };

            // Recordings start on block boundaries, so a whole block of them is known up front.
            applyEventsAt (blockStart);
            std::fill (recordings.begin(), recordings.end(), 0.0f);
            if (reference.currentNote >= 0)
                reference.pads.renderAdding (recordings.data(), blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                // The events at the block's first sample are already done; handling them again
                // would restart a pad whose block has just been rendered.
                if (i > 0)
                    applyEventsAt (blockStart + i);
                fromReference.push_back (reference.sample (params, recordings[(size_t) i]));
            }
        }

        return { fromEngine, fromReference };
    }

    //==========================================================================
    // Energy per third-octave band (25 Hz to 20 kHz) from Hann-windowed,
    // half-overlapping frames; bands too narrow to hold a bin come out empty.
    std::vector<double> thirdOctaveBands (const Samples& y, double sampleRate)
    {
        // At 48 kHz a bin is about 5.9 Hz wide. The sums are not normalised, as they are only used
        // as ratios between two sounds of equal length.
        constexpr size_t frame = 8192;
        std::vector<double> power (frame / 2, 0.0);
        std::vector<std::complex<double>> spectrum (frame);

        for (size_t start = 0; start + frame <= y.size(); start += frame / 2)
        {
            for (size_t i = 0; i < frame; ++i)
                spectrum[i] = (double) y[start + i] * (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / frame));
            fourierTransform (spectrum);
            for (size_t bin = 0; bin < frame / 2; ++bin)
                power[bin] += std::norm (spectrum[bin]);
        }

        std::vector<double> bands;
        for (int k = -16; k <= 13; ++k)
        {
            const double centre = 1000.0 * std::pow (2.0, k / 3.0);
            double sum = 0.0;
            for (size_t bin = 1; bin < frame / 2; ++bin)
            {
                const double hz = (double) bin * sampleRate / frame;
                if (hz >= centre * std::pow (2.0, -1.0 / 6.0) && hz < centre * std::pow (2.0, 1.0 / 6.0))
                    sum += power[bin];
            }
            bands.push_back (sum);
        }
        return bands;
    }

    // For ratios of power. A ratio of levels has to be doubled, as the level check below does.
    double decibels (double ratio) { return 10.0 * std::log10 (ratio); }

    class EngineReference : public ::testing::TestWithParam<Performance> {};
}

// What a listener compares: the pitch of the voice, its level moment by
// moment, and its spectrum band by band.
TEST_P (EngineReference, SoundsTheSameAsTheLiteralChain)
{
    const auto& performance = GetParam();
    const auto [engine, reference] = perform (performance);
    const double rate = performance.sampleRate;
    constexpr int window = 4096;
    double worstCents = 0.0, worstLevel = 0.0, worstBand = 0.0;

    for (int begin = 0; begin + window <= (int) reference.size(); begin += window)
    {
        const double referenceLevel = rms (reference, begin, begin + window);
        // Passes over near silence, which also keeps the division below away from zero.
        if (referenceLevel < 1.0e-4)
            continue;

        const double levelDifference = std::abs (2.0 * decibels (rms (engine, begin, begin + window) / referenceLevel));
        worstLevel = std::max (worstLevel, levelDifference);
        EXPECT_LT (levelDifference, 0.05) << "RMS in dB, window at " << begin;

        // Quiet windows are left out because hum and hiss would disturb the zero crossings there.
        if (performance.pitched && referenceLevel > 0.05)
        {
            const double cents = 100.0 * std::abs (semitonesBetween (frequencyOf (engine, begin, begin + window, rate),
                                                                     frequencyOf (reference, begin, begin + window, rate)));
            worstCents = std::max (worstCents, cents);
            EXPECT_LT (cents, 0.05) << "pitch in cents, window at " << begin;
        }
    }

    const auto engineBands = thirdOctaveBands (engine, rate), referenceBands = thirdOctaveBands (reference, rate);
    for (size_t band = 0; band < referenceBands.size(); ++band)
    {
        // A band without a bin, or without energy, has no ratio to compare.
        if (referenceBands[band] == 0.0)
            continue;
        const double difference = std::abs (decibels (engineBands[band] / referenceBands[band]));
        worstBand = std::max (worstBand, difference);
        EXPECT_LT (difference, 0.2) << "third-octave band " << band << " in dB";
    }

    std::cout << performance.name << ": worst pitch " << worstCents << " cent, level " << worstLevel
              << " dB, band " << worstBand << " dB\n";
}

// The rows aim at the edges of the chain: a velocity below the floor of 100, pedal values of 63
// and 64, the wheel at both ends, chaos switched off and on again. The noise row is marked as not
// pitched, because no pitch can be read from it until it turns to the pulse at block 100.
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
                      { { 100, [] (EngineParams& p) { p.glitchAmount = 0.45f; p.waveSelect = false; } } }, 40, false },
        Performance { "ChaosWithExtremeTuneAndKnobMoves", 44100.0,
                      with ([] (EngineParams& p) { p.chaosMode = true; p.masterTune = 0.95f; p.glitchAmount = 0.7f; p.lfoRate = 0.2f; }),
                      { { 50, noteOn (48, 110) }, { 50000, noteOff (48) } },
                      { { 120, [] (EngineParams& p) { p.filterCutoff = 0.4f; } },
                        { 180, [] (EngineParams& p) { p.chaosMode = false; } },
                        { 200, [] (EngineParams& p) { p.chaosMode = true; } } } },
        Performance { "TheFourRecordingsOverASweptVoice", 48000.0,
                      with ([] (EngineParams& p) { p.lfoRate = 0.4f; p.filterCutoff = 0.7f; p.resonance = 0.4f; p.glitchAmount = 0.2f; }),
                      { { 0, noteOn (36) }, { 40 * blockSize, noteOn (37) }, { 90 * blockSize, noteOn (38) },
                        { 160 * blockSize, noteOn (39) }, { 230 * blockSize, noteOff (39) } },
                      {} },
        Performance { "BendModWheelAndSustainPedal", 48000.0,
                      with ([] (EngineParams& p) { p.lfoRate = 0.4f; p.masterTune = -0.3f; p.release = 0.1f; }),
                      { { 10, noteOn (62) }, { 3000, pitchWheel (16383) }, { 9001, controllerValue (1, 127) }, { 15000, pitchWheel (0, 5) },
                        { 20000, controllerValue (64, 100) }, { 21000, noteOff (62) }, { 26000, pitchWheel (11000) },
                        { 30000, controllerValue (1, 40) }, { 33333, controllerValue (64, 63) }, { 40000, noteOn (50) },
                        { 41000, controllerValue (64, 64) }, { 42000, noteOn (52) }, { 43000, noteOff (52) },
                        { 46000, controllerValue (123, 0) }, { 47000, noteOn (55) }, { 52000, pitchWheel (8192) } },
                      {} }),
    RowName());

//==============================================================================
// The ladder's rearranged sums and its one-fraction input saturation part
// from the literal formulas only around the last bits of a double, far below
// what the float output keeps, so that output must agree with them to the
// last bit; the glitch quantiser is computed exactly as written.
TEST (EngineReferenceStages, LadderMatchesTheLiteralStagesBitForBit)
{
    struct Row { float cutoff, resonance, inputScale; };
    const Row rows[] = { { 0.0f, 0.0f, 0.5f }, { 0.5f, 1.0f, 1.0f }, { 1.0f, 0.3f, 4.0f }, { 0.8f, 0.9f, 40.0f } };

    for (const auto& row : rows)
    {
        // The coefficients come from the engine itself, so this test compares the stages'
        // arithmetic alone.
        const auto coefficients = LadderFilter::coefficientsFor (row.cutoff, row.resonance, 48000.0);
        LadderFilter ladder;
        double s[4] {};
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> input (-row.inputScale, row.inputScale);

        for (int i = 0; i < 5000; ++i)
        {
            const float x = input (rng);
            const double in = saturate ((double) x - coefficients.feedback * s[3]);
            s[0] = s[0] + coefficients.g * (saturate (in) - saturate (s[0]));
            s[1] = s[1] + coefficients.g * (saturate (s[0]) - saturate (s[1]));
            s[2] = s[2] + coefficients.g * (saturate (s[1]) - saturate (s[2]));
            s[3] = s[3] + coefficients.g * (saturate (s[2]) - saturate (s[3]));
            // Stops at the first difference, because both filters carry their state on and all
            // later samples would build on it.
            ASSERT_EQ (ladder.process (x, coefficients), (float) s[3]) << "cutoff " << row.cutoff << ", sample " << i;
        }
    }
}

TEST (EngineReferenceStages, InputSaturatedTwiceAsOneFractionMatchesTheTwoSaturations)
{
    // Across the knee at +-3, far beyond it, and down to tiny inputs.
    for (double v = -40.0; v <= 40.0; v += 0.0137)
        for (const double scale : { 1.0, 1.0e-3, 1.0e-9 })
        {
            const double expected = LadderFilter::saturate (LadderFilter::saturate (v * scale));
            EXPECT_NEAR (LadderFilter::saturateTwice (v * scale), expected, 2.0e-16 + 4.0e-16 * std::abs (expected)) << v * scale;
        }

    // Past the knee the inner curve sits at exactly +-1, so the pair gives exactly saturate (+-1).
    EXPECT_EQ (LadderFilter::saturateTwice (1.0e6), LadderFilter::saturate (1.0));
    EXPECT_EQ (LadderFilter::saturateTwice (-1.0e6), LadderFilter::saturate (-1.0));
}

TEST (EngineReferenceStages, QuantiserRoundsExactlyLikeTheLibrary)
{
    // Ties of both signs, a value just under a tie, and numbers around 8388608, from where on a
    // float has no fraction left to round.
    const float values[] = { 0.0f, -0.0f, 0.3f, -0.3f, 0.5f, -0.5f, 1.5f, -2.5f, 2.4999998f, 127.5f, -128.49f,
                             8388607.5f, 8388608.0f, -16777216.0f, 1.0e30f, std::numeric_limits<float>::infinity() };

    for (const float x : values)
    {
        const float rounded = GlitchStage::roundHalfAwayFromZero (x);
        EXPECT_EQ (rounded, std::round (x)) << x;
        // Zero and minus zero compare as equal, so the sign is checked apart: -0.3 has to round to
        // minus zero.
        EXPECT_EQ (std::signbit (rounded), std::signbit (std::round (x))) << x;
    }

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> wide (-300.0f, 300.0f);
    for (int i = 0; i < 100000; ++i)
    {
        const float x = wide (rng);
        ASSERT_EQ (GlitchStage::roundHalfAwayFromZero (x), std::round (x)) << x;
    }
}
