#pragma once
// Golden images of the software pipeline: each test computes the image it
// expects pixel by pixel and compares the whole 640 x 456 frame buffer.
#include "sdk/gx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace frame_image {

constexpr int kWidth = 640, kHeight = 456;

struct Rgba {
    int r, g, b, a;
};
// An expectation with a negative red skips the pixel.
constexpr Rgba kSkip{-1, 0, 0, 0};

inline Rgba Pixel(int x, int y)
{
    GXColor const c = GXHostGetFrameBufferPixel(uint32_t(x), uint32_t(y));
    return {c.r, c.g, c.b, c.a};
}

// Every pixel against the image, each channel within nTolerance; the first
// five mismatches are reported.
inline void ExpectImage(std::function<Rgba(int, int)> const& expected, int nTolerance = 0)
{
    int nBad = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba const e = expected(x, y);
            if (e.r < 0)
                continue;
            Rgba const p = Pixel(x, y);
            bool const bOk = std::abs(p.r - e.r) <= nTolerance && std::abs(p.g - e.g) <= nTolerance &&
                std::abs(p.b - e.b) <= nTolerance && std::abs(p.a - e.a) <= nTolerance;
            if (!bOk && nBad++ < 5)
                ADD_FAILURE() << "pixel " << x << ',' << y << " is " << p.r << ',' << p.g << ',' << p.b << ',' << p.a
                              << " not " << e.r << ',' << e.g << ',' << e.b << ',' << e.a;
        }
    EXPECT_EQ(nBad, 0);
}

} // namespace frame_image
