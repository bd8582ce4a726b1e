#pragma once
// Golden images of the software pipeline: each test computes the image it
// expects pixel by pixel and compares the whole 640 x 456 frame buffer.
#include "sdk/gx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// A channel as the frame buffer's pixel format keeps it: the video set-up
// selects RGBA6_Z24, whose channels keep their top 6 bits, widened back by
// replication.
inline int Keep6(int v) { return (v & 0xFC) | (v >> 6); }

// Whether the buffer's channel p is the expected 8-bit value e, within the
// tolerance, as the pixel format keeps it.
inline bool Matches(int p, int e, int nTolerance)
{
    for (int d = -nTolerance; d <= nTolerance; ++d)
        if (p == Keep6(std::clamp(e + d, 0, 255)))
            return true;
    return false;
}

// Every pixel against the image (8-bit values, each channel narrowed to the
// pixel format, within nTolerance); the first five mismatches are reported.
inline void ExpectImage(std::function<Rgba(int, int)> const& expected, int nTolerance = 0)
{
    int nBad = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba const e = expected(x, y);
            if (e.r < 0)
                continue;
            Rgba const p = Pixel(x, y);
            bool const bOk = Matches(p.r, e.r, nTolerance) && Matches(p.g, e.g, nTolerance) &&
                Matches(p.b, e.b, nTolerance) && Matches(p.a, e.a, nTolerance);
            if (!bOk && nBad++ < 5)
                ADD_FAILURE() << "pixel " << x << ',' << y << " is " << p.r << ',' << p.g << ',' << p.b << ',' << p.a
                              << " not " << e.r << ',' << e.g << ',' << e.b << ',' << e.a;
        }
    EXPECT_EQ(nBad, 0);
}

} // namespace frame_image
