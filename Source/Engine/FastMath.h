#pragma once

#include <cstdint>
#include <cstring>

// Stand-ins for the sines and the exponential the per-sample chain needs
// every sample, all accurate beyond single precision, which is all the sound
// ever keeps of them: the LFO, hum and drift values are rounded to float, and
// a pitch error of 1e-8 is a hundred-thousandth of a cent. No library call,
// no branch, no table.
namespace fastmath
{
    namespace detail
    {
        // Adding and removing 1.5 * 2^52 rounds any |x| < 2^51 to the nearest
        // integer in the current rounding mode (to nearest), without SSE4.1.
        inline double nearestInteger (double x)
        {
            constexpr double shifter = 6755399441055744.0;
            return (x + shifter) - shifter;
        }

        // scale^power / power!, one coefficient of a Taylor series.
        constexpr double taylorTerm (double scale, int power)
        {
            double value = 1.0;
            for (int i = 1; i <= power; ++i)
                value *= scale / i;
            return value;
        }

        constexpr double twoPi = 6.283185307179586;
        constexpr double ln2 = 0.6931471805599453;
    }

    // sin (2 pi x) for a phase x in cycles, any value.
    inline double sineOfCycles (double cycles)
    {
        using namespace detail;

        // Fold to [-0.5, 0.5], then mirror about +-0.25 (sin (pi - a) = sin a)
        // so the series only ever sees a quarter wave.
        double x = cycles - nearestInteger (cycles);
        const double half = x < 0.0 ? -0.5 : 0.5;
        x = (x > 0.25 || x < -0.25) ? half - x : x;

        constexpr double c1 = taylorTerm (twoPi, 1);
        constexpr double c3 = -taylorTerm (twoPi, 3);
        constexpr double c5 = taylorTerm (twoPi, 5);
        constexpr double c7 = -taylorTerm (twoPi, 7);
        constexpr double c9 = taylorTerm (twoPi, 9);
        constexpr double c11 = -taylorTerm (twoPi, 11);
        constexpr double c13 = taylorTerm (twoPi, 13);
        constexpr double c15 = -taylorTerm (twoPi, 15);

        const double x2 = x * x;
        return x * (c1 + x2 * (c3 + x2 * (c5 + x2 * (c7 + x2 * (c9 + x2 * (c11 + x2 * (c13 + x2 * c15)))))));
    }

    // 2^t for |t| below about 1000, within 1e-8 relative.
    inline double exp2 (double t)
    {
        using namespace detail;

        const double whole = nearestInteger (t);
        const double f = t - whole;   // [-0.5, 0.5]

        constexpr double c1 = taylorTerm (ln2, 1), c2 = taylorTerm (ln2, 2), c3 = taylorTerm (ln2, 3);
        constexpr double c4 = taylorTerm (ln2, 4), c5 = taylorTerm (ln2, 5), c6 = taylorTerm (ln2, 6);
        constexpr double c7 = taylorTerm (ln2, 7);
        const double fraction = 1.0 + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * c7))))));

        const auto exponentBits = (uint64_t) ((int64_t) whole + 1023) << 52;
        double scale;
        std::memcpy (&scale, &exponentBits, sizeof scale);
        return fraction * scale;
    }

    // A sine at a steady rate by rotation: each step turns the (cos, sin)
    // pair by the increment, four multiplications instead of a polynomial.
    // It is set from the phase it stands for at the start of every segment,
    // so the rounding of a few thousand steps never adds up to anything.
    class Rotor
    {
    public:
        Rotor() = default;

        Rotor (double cycles, double stepCos, double stepSin)
            : cosine (sineOfCycles (cycles + 0.25)), sine (sineOfCycles (cycles)), turnCos (stepCos), turnSin (stepSin)
        {
        }

        double value() const { return sine; }

        void advance()
        {
            const double nextCos = cosine * turnCos - sine * turnSin;
            sine = sine * turnCos + cosine * turnSin;
            cosine = nextCos;
        }

    private:
        double cosine = 1.0, sine = 0.0, turnCos = 1.0, turnSin = 0.0;
    };
}
