#pragma once

#include <complex>
#include <utility>
#include <vector>

// An in-place radix-2 transform, for whatever judges or pictures a sound by
// its spectrum (the renderer's picture, the tests); the size is a power of two.
template <typename Real>
void fourierTransform (std::vector<std::complex<Real>>& x)
{
    constexpr auto pi = static_cast<Real> (3.141592653589793238L);
    const auto n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto turn = std::polar (Real (1), Real (-2) * pi / (Real) length);
        for (size_t start = 0; start < n; start += length)
        {
            std::complex<Real> w (1);
            for (size_t k = 0; k < length / 2; ++k, w *= turn)
            {
                const auto even = x[start + k], odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
}
