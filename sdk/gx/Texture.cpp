/*
 * Turns tiled texture images into plain rows of GXColor and samples them. Building a
 * GXHostTexSampler asks FindOrDecode for the image's levels; it reuses a cached decode while the
 * image bytes still match the copy kept with it, and otherwise decodes afresh through Fetch.
 * Sample then turns a level of detail into one or two levels and hands them to Filter. The cache
 * is one object shared by the whole process, guarded by its mutex and trimmed by last use to a
 * byte budget; samplers share ownership of their decode, so trimming can't pull texels from under
 * them.
 */
#include "sdk/gx/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr GXColor kBlack = {0, 0, 0, 255};

uint32_t LoadBE16(uint8_t const* p) { return uint32_t{p[0]} << 8 | p[1]; }

void StoreBE16(uint8_t* p, uint32_t n)
{
    p[0] = static_cast<uint8_t>(n >> 8);
    p[1] = static_cast<uint8_t>(n);
}

// The high bits are repeated in the low ones so that the ends of the range meet: 0 stays 0, 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }
// Times 17 is the same bit repetition for 4 bits: 15 gives 255.
uint8_t Widen4(uint32_t v) { return static_cast<uint8_t>(v * 17); }
// Three bits need two repeats and a part: 5 (101) gives 160 | 20 | 2 = 182.
uint8_t Widen3(uint32_t v) { return static_cast<uint8_t>(v << 5 | v << 2 | v >> 1); }

// Scales 0..255 to 0..nMax, rounded to nearest rather than cut: 132 with nMax 31 is (4092 + 127) /
// 255 = 16, the value Widen5 makes 132 from.
uint32_t Narrow(uint8_t v, uint32_t nMax) { return (uint32_t{v} * nMax + 127) / 255; }

GXColor FromRGB565(uint32_t n) { return GXColor{Widen5(n >> 11), Widen6(n >> 5 & 63), Widen5(n & 31), 255}; }

// The gate for the decoders: the switches below let CMPR take their default branch, so a format
// added here without a case of its own there would be read as CMPR blocks.
bool IsDecoded(uint32_t nFormat)
{
    return nFormat == GX_TF_I8 || nFormat == GX_TF_RGB565 || nFormat == GX_TF_RGB5A3 || nFormat == GX_TF_RGBA8 ||
        nFormat == GX_TF_CMPR || nFormat == GX_TF_Z24X8;
}

// The byte of texel (x, y)'s tile within a level, and the texel's index in
// the tile.
uint32_t TileStart(GXHostTexTile const& tile, uint32_t nLevelWidth, uint32_t x, uint32_t y)
{
    // A partial tile at the right edge still takes a whole tile: a width of 10 in tiles of 4 makes
    // 3 across.
    uint32_t const nTilesAcross = (nLevelWidth + tile.nWidth - 1) / tile.nWidth;
    return ((y / tile.nHeight) * nTilesAcross + x / tile.nWidth) * tile.nBytes;
}

// A weighted mean rounded to nearest. The weights must add up to nDiv, or the result can leave
// 0..255 and be cut by the cast.
uint8_t Mix(uint32_t a, uint32_t b, uint32_t nWa, uint32_t nWb, uint32_t nDiv)
{
    return static_cast<uint8_t>((a * nWa + b * nWb + nDiv / 2) / nDiv);
}

// A block is 8 bytes for 4 x 4 texels: two big-endian RGB565 colours, then one byte of 2-bit
// indices a row. x and y are within the block, 0..3.
GXColor DecodeCmpr(uint8_t const* pBlock, uint32_t x, uint32_t y)
{
    uint32_t const n0 = LoadBE16(pBlock), n1 = LoadBE16(pBlock + 2);
    // The leftmost texel has the top two bits: x = 0 shifts by 6, x = 3 by 0.
    uint32_t const nIndex = pBlock[4 + y] >> (6 - 2 * x) & 3;
    GXColor const c0 = FromRGB565(n0), c1 = FromRGB565(n1);
    switch (nIndex) {
    case 0: return c0;
    case 1: return c1;
    default: break;
    }
    // The order of the two raw words selects the palette: the first larger gives four opaque
    // colours, otherwise (equal words included) index 2 is the midpoint and index 3 is
    // transparent.
    if (n0 > n1) {
        // Index 2 lies two thirds towards c0 and index 3 one third: with reds 255 and 0 they give
        // 170 and 85.
        uint32_t const w0 = nIndex == 2 ? 2 : 1;
        return GXColor{Mix(c0.r, c1.r, w0, 3 - w0, 3), Mix(c0.g, c1.g, w0, 3 - w0, 3), Mix(c0.b, c1.b, w0, 3 - w0, 3),
                       255};
    }
    if (nIndex == 2)
        return GXColor{Mix(c0.r, c1.r, 1, 1, 2), Mix(c0.g, c1.g, 1, 1, 2), Mix(c0.b, c1.b, 1, 1, 2), 255};
    return GXColor{0, 0, 0, 0};
}

// The tile layout of each decoded format as constants, so that a texel's
// address is shifts and masks: texels across and down, as powers of two, and
// bytes a tile.
struct TileShape {
    uint32_t nShiftX, nShiftY, nBytes;
};
// Must agree with GXHostGetTexTile, from which the callers take the tiles across and the level
// sizes. Z24X8 has no case because it is fetched as RGBA8.
constexpr TileShape TileOf(uint32_t nFormat)
{
    switch (nFormat) {
    case GX_TF_I8: return {3, 2, 32};
    case GX_TF_RGBA8: return {2, 2, 64};
    case GX_TF_CMPR: return {3, 3, 32};
    default: return {2, 2, 32}; // RGB565, RGB5A3
    }
}

// Decodes texel (x, y) of a level of nTilesAcross tiles a row.
template <uint32_t kFormat>
GXColor Fetch(uint8_t const* pLevel, uint32_t nTilesAcross, uint32_t x, uint32_t y)
{
    constexpr TileShape kTile = TileOf(kFormat);
    // For RGB565 with 3 tiles across, texel (5, 6) is in tile 1 x 3 + 1 = 4, at byte 128; within
    // it tx = 1 and ty = 2 make texel 9, so its word is at byte 146.
    uint8_t const* pTile = pLevel + ((y >> kTile.nShiftY) * nTilesAcross + (x >> kTile.nShiftX)) * kTile.nBytes;
    uint32_t const tx = x & ((1u << kTile.nShiftX) - 1), ty = y & ((1u << kTile.nShiftY) - 1);
    uint32_t const nTexel = ty << kTile.nShiftX | tx;
    if constexpr (kFormat == GX_TF_I8) {
        uint8_t const i = pTile[nTexel];
        return GXColor{i, i, i, i};
    } else if constexpr (kFormat == GX_TF_RGB565) {
        return FromRGB565(LoadBE16(pTile + 2 * nTexel));
    } else if constexpr (kFormat == GX_TF_RGB5A3) {
        uint32_t const n = LoadBE16(pTile + 2 * nTexel);
        // The top bit chooses the layout texel by texel: set, three 5-bit channels and opaque;
        // clear, 3 bits of alpha above three 4-bit channels.
        if (n & 0x8000)
            return GXColor{Widen5(n >> 10 & 31), Widen5(n >> 5 & 31), Widen5(n & 31), 255};
        return GXColor{Widen4(n >> 8 & 15), Widen4(n >> 4 & 15), Widen4(n & 15), Widen3(n >> 12 & 7)};
    } else if constexpr (kFormat == GX_TF_RGBA8) {
        // The tile's first 32 bytes hold alpha and red, the next 32 green and blue. For Z24X8 this
        // puts depth bits 23-16 in red, 15-8 in green and 7-0 in blue.
        uint8_t const* pAR = pTile + 2 * nTexel;
        uint8_t const* pGB = pAR + 32;
        return GXColor{pAR[1], pGB[0], pGB[1], pAR[0]};
    } else {
        // An 8 x 8 tile holds four 8-byte blocks in row order: texel (2, 6) is in block 2, at byte
        // 16, as that block's (2, 2).
        return DecodeCmpr(pTile + ((ty >> 2) * 2 + (tx >> 2)) * 8, tx & 3, ty & 3);
    }
}

} // namespace

// A texture's levels decoded: texels row by row, level after level, and the
// image bytes they were decoded from (the stamp the next lookup compares).
// Immutable once in the cache.
struct GXHostDecodedTexture {
    std::vector<uint8_t> stamp;
    std::vector<GXColor> texels;
    // Indices into texels, not byte offsets.
    uint32_t levelStart[GXHostTexSampler::kMaxLevels] = {};

    uint64_t Bytes() const { return stamp.size() + texels.size() * sizeof(GXColor); }
};

namespace {

// What names a decoded texture: the same bytes read as another format, size
// or chain are another decode.
struct TexCacheKey {
    // The address alone doesn't prove the content: memory may be rewritten or reused for another
    // image, which the stamp comparison catches.
    void const* pImage;
    uint32_t nFormat, nWidth, nHeight, nLevels;

    bool operator==(TexCacheKey const&) const = default;
};

struct TexCacheKeyHash {
    size_t operator()(TexCacheKey const& k) const
    {
        uint64_t n = reinterpret_cast<uintptr_t>(k.pImage);
        // Fields may overlap the address bits here; a collision only costs a probe, since equality
        // compares every field.
        n ^= (uint64_t{k.nFormat} << 48) ^ (uint64_t{k.nLevels} << 40) ^ (uint64_t{k.nWidth} << 20) ^ k.nHeight;
        return std::hash<uint64_t>{}(n);
    }
};

// The mutex guards all the other members. nBytes must stay the sum of Bytes() over the slots, so
// whatever adds, replaces or erases a slot adjusts it under the same lock.
struct TexCache {
    struct Slot {
        std::shared_ptr<GXHostDecodedTexture const> pDecoded;
        // The value of nClock at the last lookup or store; the smallest is dropped first.
        uint64_t nLastUse;
    };
    std::mutex mutex;
    std::unordered_map<TexCacheKey, Slot, TexCacheKeyHash> slots;
    uint64_t nBytes = 0;
    uint64_t nClock = 0;
    uint64_t nBudget = kGXHostTexCacheBudget;
};

TexCache& Cache()
{
    static TexCache s_cache;
    return s_cache;
}

// Called with the cache's lock held: drops the entries used longest ago
// while over the budget, never pKeep (the decode a sampler is being built
// over).
void DropOverBudgetLocked(TexCache& cache, GXHostDecodedTexture const* pKeep)
{
    while (cache.nBytes > cache.nBudget) {
        auto oldest = cache.slots.end();
        for (auto it = cache.slots.begin(); it != cache.slots.end(); ++it)
            if (it->second.pDecoded.get() != pKeep &&
                (oldest == cache.slots.end() || it->second.nLastUse < oldest->second.nLastUse))
                oldest = it;
        // Nothing but pKeep is left, so the cache stays over budget rather than loop for ever.
        if (oldest == cache.slots.end())
            break;
        // Counted off before the erase, which may free the decode.
        cache.nBytes -= oldest->second.pDecoded->Bytes();
        cache.slots.erase(oldest);
    }
}

template <uint32_t kFormat>
void DecodeLevel(uint8_t const* pLevel, uint32_t nWidth, uint32_t nHeight, uint32_t nTilesAcross, GXColor* pOut)
{
    // Walks the level's real size, so the padding texels of partial tiles are left out of the
    // output.
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            *pOut++ = Fetch<kFormat>(pLevel, nTilesAcross, x, y);
}

// Decodes the first nLevels levels of a decoded format's image.
std::shared_ptr<GXHostDecodedTexture const> Decode(TexCacheKey const& key, uint32_t nStampBytes)
{
    auto pDecoded = std::make_shared<GXHostDecodedTexture>();
    uint8_t const* pImage = static_cast<uint8_t const*>(key.pImage);
    pDecoded->stamp.assign(pImage, pImage + nStampBytes);
    GXHostTexTile tile{};
    // The result needs no check: the sampler lets only formats that pass IsDecoded get here, and
    // each of them has a tile.
    GXHostGetTexTile(key.nFormat, &tile);
    uint32_t nTexels = 0;
    // A first pass finds where each level starts, so that texels is sized once. An 8 x 4 image of
    // 3 levels starts them at 0, 32 and 40, 42 texels in all.
    for (uint32_t i = 0, w = key.nWidth, h = key.nHeight; i < key.nLevels; ++i) {
        pDecoded->levelStart[i] = nTexels;
        nTexels += w * h;
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    pDecoded->texels.resize(nTexels);
    uint8_t const* p = pImage;
    for (uint32_t i = 0, w = key.nWidth, h = key.nHeight; i < key.nLevels; ++i) {
        GXColor* pOut = pDecoded->texels.data() + pDecoded->levelStart[i];
        uint32_t const nTilesAcross = (w + tile.nWidth - 1) / tile.nWidth;
        switch (key.nFormat) {
        case GX_TF_I8: DecodeLevel<GX_TF_I8>(p, w, h, nTilesAcross, pOut); break;
        case GX_TF_RGB565: DecodeLevel<GX_TF_RGB565>(p, w, h, nTilesAcross, pOut); break;
        case GX_TF_RGB5A3: DecodeLevel<GX_TF_RGB5A3>(p, w, h, nTilesAcross, pOut); break;
        case GX_TF_RGBA8:
        case GX_TF_Z24X8: DecodeLevel<GX_TF_RGBA8>(p, w, h, nTilesAcross, pOut); break;
        default: DecodeLevel<GX_TF_CMPR>(p, w, h, nTilesAcross, pOut); break;
        }
        // The source advances by whole tiles while the output is packed: a 4 x 2 RGB565 level is 8
        // texels out but a full 32-byte tile in.
        p += GXHostGetTexLevelSize(w, h, key.nFormat);
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    return pDecoded;
}

// The decoded levels of an image: the cached decode while the image's bytes
// still equal its stamp, else a fresh decode that takes its place. The
// comparison and the decode run outside the lock (a published entry never
// changes); two threads that decode the same image at once both publish, the
// later one staying.
std::shared_ptr<GXHostDecodedTexture const> FindOrDecode(TexCacheKey const& key, uint32_t nStampBytes)
{
    TexCache& cache = Cache();
    std::shared_ptr<GXHostDecodedTexture const> pFound;
    {
        // The shared pointer copied under the lock keeps the decode alive for the comparison even
        // if another thread drops its slot meanwhile.
        std::lock_guard lock(cache.mutex);
        auto it = cache.slots.find(key);
        if (it != cache.slots.end()) {
            pFound = it->second.pDecoded;
            it->second.nLastUse = ++cache.nClock;
        }
    }
    // Equal keys have equal stamp sizes, since format, size and level count fix it, so the
    // comparison stays within the stamp.
    if (pFound && std::memcmp(pFound->stamp.data(), key.pImage, nStampBytes) == 0)
        return pFound;
    std::shared_ptr<GXHostDecodedTexture const> pDecoded = Decode(key, nStampBytes);
    std::lock_guard lock(cache.mutex);
    // Creates an empty slot for a new key; for a stale or concurrent decode it finds the old one,
    // whose bytes must come off the total before it is replaced.
    TexCache::Slot& slot = cache.slots[key];
    if (slot.pDecoded)
        cache.nBytes -= slot.pDecoded->Bytes();
    slot = {pDecoded, ++cache.nClock};
    cache.nBytes += pDecoded->Bytes();
    // Passing the new decode as pKeep lets an image larger than the whole budget stay cached until
    // a later call drops it.
    DropOverBudgetLocked(cache, pDecoded.get());
    return pDecoded;
}

} // namespace

void GXHostSetTexCacheBudget(uint64_t nBytes)
{
    TexCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.nBudget = nBytes;
    // No entry is spared here, so a budget of 0 empties the cache.
    DropOverBudgetLocked(cache, nullptr);
}

uint64_t GXHostGetTexCacheBytes()
{
    TexCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    return cache.nBytes;
}

uint32_t GXHostGetTexCacheEntries()
{
    TexCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    return static_cast<uint32_t>(cache.slots.size());
}

// Also knows formats that have no decoder, for size calculations. *pTile is written only when the
// result is true.
bool GXHostGetTexTile(uint32_t nFormat, GXHostTexTile* pTile)
{
    switch (nFormat) {
    case GX_TF_I4:
    case GX_TF_CMPR: *pTile = {8, 8, 32}; return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_Z8: *pTile = {8, 4, 32}; return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_Z16: *pTile = {4, 4, 32}; return true;
    case GX_TF_RGBA8:
    case GX_TF_Z24X8: *pTile = {4, 4, 64}; return true;
    default: return false;
    }
}

uint32_t GXHostGetTexLevelSize(uint32_t nWidth, uint32_t nHeight, uint32_t nFormat)
{
    GXHostTexTile tile;
    if (!GXHostGetTexTile(nFormat, &tile))
        return 0;
    // Rounded up to whole tiles both ways: 10 x 5 in RGB565 is 3 x 2 tiles, 192 bytes. The product
    // is taken in 64 bits so that it saturates instead of wrapping.
    uint64_t const nBytes = uint64_t{(nWidth + tile.nWidth - 1) / tile.nWidth} *
        ((nHeight + tile.nHeight - 1) / tile.nHeight) * tile.nBytes;
    return static_cast<uint32_t>(std::min<uint64_t>(nBytes, UINT32_MAX));
}

// nMaxLod counts levels (as the kit's callers pass it): the chain stops there
// or at 1 x 1, whichever comes first. Sizes past 32 bits saturate.
uint32_t GXGetTexBufferSize(uint16_t nWidth, uint16_t nHeight, uint32_t nFormat, GXBool bMipmap, uint8_t nMaxLod)
{
    uint64_t nTotal = 0;
    uint32_t w = nWidth, h = nHeight;
    uint32_t const nLevels = bMipmap ? std::max<uint32_t>(nMaxLod, 1) : 1;
    // Small levels still cost a tile each: 8 x 8 in CMPR with 4 levels is 4 x 32 = 128 bytes.
    for (uint32_t i = 0; i < nLevels; ++i) {
        nTotal += GXHostGetTexLevelSize(w, h, nFormat);
        if (w <= 1 && h <= 1)
            break;
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(nTotal, UINT32_MAX));
}

uint32_t GXHostGetTexLevelCount(GXTexObj const& obj)
{
    if (!obj.bMipmap)
        return 1;
    // A NaN range counts as 0.
    float const fMax = obj.fMaxLod == obj.fMaxLod ? std::clamp(obj.fMaxLod, 0.0f, 10.0f) : 0.0f;
    // Rounded up because blending at a fractional level also reads the next one: a maximum of 2.5
    // needs levels 0 to 3, so 4.
    uint32_t const nByLod = static_cast<uint32_t>(std::ceil(fMax)) + 1;
    uint32_t nChain = 1;
    // One level for each halving of the longer side, plus the base: 64 x 16 has 7.
    for (uint32_t n = std::max(obj.nWidth, obj.nHeight); n > 1; n /= 2)
        ++nChain;
    return std::min(nByLod, nChain);
}

uint32_t GXHostGetTexObjBufferSize(GXTexObj const& obj)
{
    return GXGetTexBufferSize(obj.nWidth, obj.nHeight, obj.nFormat, obj.bMipmap,
                              static_cast<uint8_t>(GXHostGetTexLevelCount(obj)));
}

// Reads the image directly, without the cache. x and y aren't checked against the level's size.
GXColor GXHostDecodeTexel(uint8_t const* pLevel, uint32_t nLevelWidth, uint32_t nFormat, uint32_t x, uint32_t y)
{
    GXHostTexTile tile;
    if (!IsDecoded(nFormat) || !GXHostGetTexTile(nFormat, &tile))
        return kBlack;
    uint32_t const nTilesAcross = (nLevelWidth + tile.nWidth - 1) / tile.nWidth;
    switch (nFormat) {
    case GX_TF_I8: return Fetch<GX_TF_I8>(pLevel, nTilesAcross, x, y);
    case GX_TF_RGB565: return Fetch<GX_TF_RGB565>(pLevel, nTilesAcross, x, y);
    case GX_TF_RGB5A3: return Fetch<GX_TF_RGB5A3>(pLevel, nTilesAcross, x, y);
    case GX_TF_RGBA8:
    case GX_TF_Z24X8: return Fetch<GX_TF_RGBA8>(pLevel, nTilesAcross, x, y);
    default: return Fetch<GX_TF_CMPR>(pLevel, nTilesAcross, x, y);
    }
}

// The inverse of Fetch for three formats; for others it returns false and writes nothing.
bool GXHostEncodeTexel(uint8_t* pLevel, uint32_t nLevelWidth, uint32_t nFormat, uint32_t x, uint32_t y, GXColor color)
{
    GXHostTexTile tile;
    if ((nFormat != GX_TF_RGB565 && nFormat != GX_TF_RGB5A3 && nFormat != GX_TF_RGBA8) ||
        !GXHostGetTexTile(nFormat, &tile))
        return false;
    uint8_t* pTile = pLevel + TileStart(tile, nLevelWidth, x, y);
    uint32_t const nTexel = (y % tile.nHeight) * tile.nWidth + x % tile.nWidth;
    switch (nFormat) {
    case GX_TF_RGB565:
        StoreBE16(pTile + 2 * nTexel, Narrow(color.r, 31) << 11 | Narrow(color.g, 63) << 5 | Narrow(color.b, 31));
        break;
    case GX_TF_RGB5A3:
        // Only full alpha takes the opaque layout. Alpha 254 narrows to 7, which reads back as
        // 255, but its colours keep just 4 bits.
        if (color.a == 255)
            StoreBE16(pTile + 2 * nTexel,
                      0x8000 | Narrow(color.r, 31) << 10 | Narrow(color.g, 31) << 5 | Narrow(color.b, 31));
        else
            StoreBE16(pTile + 2 * nTexel,
                      Narrow(color.a, 7) << 12 | Narrow(color.r, 15) << 8 | Narrow(color.g, 15) << 4 |
                          Narrow(color.b, 15));
        break;
    default: // GX_TF_RGBA8
        pTile[2 * nTexel] = color.a;
        pTile[2 * nTexel + 1] = color.r;
        pTile[32 + 2 * nTexel] = color.g;
        pTile[32 + 2 * nTexel + 1] = color.b;
        break;
    }
    return true;
}

float GXHostTextureLod(GXTexObj const& obj, float dsdx, float dtdx, float dsdy, float dtdy)
{
    float const w = obj.nWidth, h = obj.nHeight;
    // The derivatives become texels per pixel along each screen axis, and the longer footprint
    // decides: ds/dx of 1/64 on a width of 256 covers 4 texels, level 2.
    float const fX = std::hypot(dsdx * w, dtdx * h), fY = std::hypot(dsdy * w, dtdy * h);
    float const fRho = std::max(fX, fY);
    // A footprint of zero has no finite logarithm; -32 stands for strong magnification.
    return fRho > 0.0f ? std::log2(fRho) : -32.0f;
}

GXHostTexSampler::GXHostTexSampler(GXTexObj const& obj)
    : m_nWrapS(obj.nWrapS), m_nWrapT(obj.nWrapT), m_nMinFilter(obj.nMinFilter), m_nMagFilter(obj.nMagFilter),
      m_fMinLod(obj.fMinLod), m_fMaxLod(obj.fMaxLod), m_fLodBias(obj.fLodBias)
{
    if (!obj.pImage || obj.nWidth == 0 || obj.nHeight == 0 || obj.nWidth > kMaxSize || obj.nHeight > kMaxSize ||
        !IsDecoded(obj.nFormat))
        return;
    // Capped because levelStart holds kMaxLevels entries. The stamp size below uses the capped
    // count too, so it covers just the levels decoded.
    uint32_t const nLevels = std::min(GXHostGetTexLevelCount(obj), kMaxLevels);
    TexCacheKey const key{obj.pImage, obj.nFormat, obj.nWidth, obj.nHeight, nLevels};
    m_pDecoded = FindOrDecode(
        key, GXGetTexBufferSize(obj.nWidth, obj.nHeight, obj.nFormat, obj.bMipmap, static_cast<uint8_t>(nLevels)));
    uint32_t w = obj.nWidth, h = obj.nHeight;
    for (uint32_t i = 0; i < nLevels; ++i) {
        // Plain pointers into the decode's texels, valid because m_pDecoded shares its ownership
        // for as long as the sampler holds it.
        m_levels[i] = {m_pDecoded->texels.data() + m_pDecoded->levelStart[i], w, h, static_cast<float>(w),
                       static_cast<float>(h)};
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    m_nLevels = nLevels;
    bool const bMipmapFilter = m_nMinFilter == GX_NEAR_MIP_NEAR || m_nMinFilter == GX_LIN_MIP_NEAR ||
        m_nMinFilter == GX_NEAR_MIP_LIN || m_nMinFilter == GX_LIN_MIP_LIN;
    // Without a mipmap filter level 0 is read on both sides of lod 0, so the lod matters only when
    // one of the two filters is linear and the other not.
    m_bLodSelects =
        (bMipmapFilter && nLevels > 1) || GXHostIsLinearFilter(m_nMinFilter) != GXHostIsLinearFilter(m_nMagFilter);
}

GXColor GXHostTexSampler::Sample(float s, float t, float lod) const
{
    if (m_nLevels == 0)
        return kBlack;
    // A NaN lod counts as 0 before the bias.
    float fLod = (lod == lod ? lod : 0.0f) + m_fLodBias;
    // The minimum is applied last, so it wins if the limits are crossed.
    fLod = std::max(std::min(fLod, m_fMaxLod), m_fMinLod);
    // Written as a negation so that a NaN left by the bias is magnified from level 0 instead of
    // reaching the integer conversions below.
    if (!(fLod > 0.0f))
        return Filter(0, s, t, GXHostIsLinearFilter(m_nMagFilter));
    bool const bLinear = GXHostIsLinearFilter(m_nMinFilter);
    switch (m_nMinFilter) {
    case GX_NEAR_MIP_NEAR:
    // Rounds to the nearest level: 1.4 reads level 1, 1.5 level 2. The cap keeps a huge lod within
    // what the conversion can hold.
    case GX_LIN_MIP_NEAR: return Filter(static_cast<uint32_t>(std::min(fLod + 0.5f, 16.0f)), s, t, bLinear);
    case GX_NEAR_MIP_LIN:
    case GX_LIN_MIP_LIN: {
        // The whole part names the finer level and the fraction, in 256ths, the share of the next:
        // with f = 64, a counts 192 parts and b 64.
        float const fBase = std::floor(std::min(fLod, 16.0f));
        uint32_t const nBase = static_cast<uint32_t>(fBase);
        uint32_t const f = static_cast<uint32_t>(gx::TexFixed8(std::min(fLod, 16.0f) - fBase));
        GXColor const a = Filter(nBase, s, t, bLinear);
        // No second fetch when it would weigh nothing or the chain ends here.
        if (f == 0 || nBase + 1 >= m_nLevels)
            return a;
        GXColor const b = Filter(nBase + 1, s, t, bLinear);
        return GXColor{Mix(a.r, b.r, 256 - f, f, 256), Mix(a.g, b.g, 256 - f, f, 256), Mix(a.b, b.b, 256 - f, f, 256),
                       Mix(a.a, b.a, 256 - f, f, 256)};
    }
    default: return Filter(0, s, t, bLinear);
    }
}

// Each call builds a sampler, cache lookup and image comparison included; for many samples of one
// texture, keep a sampler instead.
GXColor GXHostSampleTexture(GXTexObj const& obj, float s, float t, float lod)
{
    return GXHostTexSampler(obj).Sample(s, t, lod);
}
