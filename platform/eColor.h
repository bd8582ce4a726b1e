#pragma once
// The small value types every part of the engine passes around: a colour, a
// floating-point screen rectangle and an integer viewport.
//
// eColor is the 32-bit value 0xAARRGGBB (stored big-endian it reads alpha,
// red, green, blue). Its channels are always taken by shifts of that value,
// never by its bytes in memory, so the code means the same on any host.
// Files and streams store it as the 32-bit value; the graphics kit gets the
// channels as red, green, blue, alpha.
#include <cstdint>

struct mVec2;

class eColor {
public:
    // White opaque.
    static constexpr uint32_t s_nWhite = 0xFFFFFFFF;

    eColor() = default;
    constexpr eColor(unsigned int nValue) : m_nValue(nValue) {}
    constexpr eColor(eColor const& other) = default;
    constexpr eColor& operator=(eColor const& other) = default;

    // From four channels.
    static constexpr eColor FromRGBA(unsigned nRed, unsigned nGreen, unsigned nBlue, unsigned nAlpha)
    {
        return eColor(((nAlpha & 0xFF) << 24) | ((nRed & 0xFF) << 16) | ((nGreen & 0xFF) << 8) | (nBlue & 0xFF));
    }

    constexpr uint32_t GetValue() const { return m_nValue; }
    constexpr uint8_t GetAlpha() const { return static_cast<uint8_t>(m_nValue >> 24); }
    constexpr uint8_t GetRed() const { return static_cast<uint8_t>(m_nValue >> 16); }
    constexpr uint8_t GetGreen() const { return static_cast<uint8_t>(m_nValue >> 8); }
    constexpr uint8_t GetBlue() const { return static_cast<uint8_t>(m_nValue); }
    // The value packed 0xRRGGBBAA, the channel order the graphics kit takes.
    constexpr uint32_t GetRGBA() const { return (m_nValue << 8) | (m_nValue >> 24); }

    // Replaces the alpha channel.
    void SetAlpha(unsigned char nAlpha) { m_nValue = (m_nValue & 0x00FFFFFF) | (uint32_t{nAlpha} << 24); }
    // alpha = alpha * nModulate / 255, truncating.
    void ModulateAlpha(unsigned char nModulate);
    // Each channel of a and b scaled to 0..1, blended by t (not clamped) and
    // scaled back by 255, truncated; a result outside 0..255 saturates.
    void Lerp(eColor a, eColor b, float t);

    constexpr bool operator==(eColor const& other) const { return m_nValue == other.m_nValue; }

private:
    uint32_t m_nValue;
};

// A floating-point screen rectangle.
struct eRect {
    // Leaves the fields unset.
    eRect() {}
    constexpr eRect(float fX, float fY, float fWidth, float fHeight) : x(fX), y(fY), width(fWidth), height(fHeight) {}

    // x <= p.x < x + width and y <= p.y < y + height: the left and top edges
    // are inside, the right and bottom edges outside.
    bool Contains(mVec2 const& p) const;

    float x;
    float y;
    float width;
    float height;
};

// An integer rectangle in full-screen pixels (viewports and scissors).
struct eViewport {
    eViewport() = default;
    constexpr eViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight)
        : x(nX), y(nY), width(nWidth), height(nHeight)
    {
    }
    constexpr eViewport(eViewport const& other) = default;
    constexpr eViewport& operator=(eViewport const& other) = default;

    constexpr bool operator==(eViewport const& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
