#pragma once

#include <complex>
#include <utility>
#include <vector>

// An in-place radix-2 transform, for the tests that judge a sound by its
// spectrum; the size is a power of two.
inline void fourierTransform (std::vector<std::complex<double>>& x)
{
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
        const auto turn = std::polar (1.0, -2.0 * 3.141592653589793 / (double) length);
        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < length / 2; ++k, w *= turn)
            {
                const auto even = x[start + k], odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
}
