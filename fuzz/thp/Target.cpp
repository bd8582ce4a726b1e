// The movie container and its frames, read as the kit's player reads them.
//
// Input: a movie file. The bounded readers take it from memory first: the
// header, every table entry and the record it names, the first pictures
// decoded into tiled planes (of sizes up to 256 x 256). Then the player
// takes it from the disc as a movie would be played: open, work memory of
// the size it asks for (with guard bytes after it), preload, every frame
// decoded in turn (at most eight), the texture set's planes swapped for the
// caller's after each, close. The guards must be untouched and the planes
// handed in are written only inside their sizes.
#include "fuzz/support/FuzzSupport.h"

#include "sdk/os.h"
#include "sdk/thp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char const* kInputPath = "Movies/fuzz.thp";
constexpr uint32_t kMaxDecodedPixels = 256 * 256;
constexpr uint32_t kMaxFrames = 8;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xC5;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Aligned = std::unique_ptr<uint8_t, AlignedFree>;

// nBytes of 32-byte aligned memory followed by guard bytes.
Aligned Guarded(size_t nBytes)
{
    size_t const nTotal = (nBytes + kGuard + 31) / 32 * 32;
    Aligned p(static_cast<uint8_t*>(std::aligned_alloc(32, nTotal)));
    FuzzCheck(p != nullptr, "no memory for the movie");
    std::memset(p.get(), 0, nBytes);
    std::memset(p.get() + nBytes, kGuardByte, nTotal - nBytes);
    return p;
}

void CheckGuard(uint8_t const* p, size_t nBytes, char const* pWhat)
{
    for (size_t i = 0; i < kGuard; ++i)
        FuzzCheck(p[nBytes + i] == kGuardByte, pWhat);
}

void ReadFromMemory(uint8_t const* pData, size_t nSize)
{
    THPHostHeader h{};
    if (!THPHostReadHeader(pData, nSize, nSize, &h))
        return;
    FuzzCheck(uint64_t(h.nTableOffset) + uint64_t(h.nFrames) * 8 <= nSize, "the table passes the file's end");
    uint32_t const nPlanePixels = h.nWidth * h.nHeight;
    bool const bDecode = nPlanePixels <= kMaxDecodedPixels;
    uint32_t const nY = THPHostPlaneBytes(h.nWidth, h.nHeight), nUV = THPHostPlaneBytes(h.nWidth / 2, h.nHeight / 2);
    std::vector<uint8_t> planes(bDecode ? nY + 2 * nUV + 3 * kGuard : 0, kGuardByte);
    uint32_t nDecoded = 0;
    for (uint32_t i = 0; i < std::min(h.nFrames, 64u); ++i) {
        THPHostFrameEntry e{};
        if (!THPHostReadFrameEntry(h, pData + h.nTableOffset, i, nSize, &e))
            continue;
        FuzzCheck(uint64_t(e.nOffset) + e.nSize <= nSize && e.nSize <= h.nLargestFrame, "an entry outside the file");
        THPHostFrameParts parts{};
        if (!THPHostReadFrameParts(h, pData + e.nOffset, e.nSize, &parts))
            continue;
        FuzzCheck(uint64_t(parts.nSamplesOffset) + uint64_t(parts.nSamplesPerChannel) * h.nChannels * 2 <= e.nSize &&
                      uint64_t(parts.nPictureOffset) + parts.nPictureSize <= parts.nSamplesOffset,
                  "record parts outside the record");
        if (bDecode && nDecoded < 4) {
            ++nDecoded;
            uint8_t* pY = planes.data();
            uint8_t* pU = pY + nY + kGuard;
            uint8_t* pV = pU + nUV + kGuard;
            THPHostDecodePicture(pData + e.nOffset + parts.nPictureOffset, parts.nPictureSize, h.nWidth, h.nHeight, pY,
                                 pU, pV);
            CheckGuard(pY, nY, "the Y plane overran");
            CheckGuard(pU, nUV, "the U plane overran");
            CheckGuard(pV, nUV, "the V plane overran");
        }
    }
}

void PlayFromDisc(uint8_t const* pData, size_t nSize)
{
    FuzzDisc::Put(kInputPath, pData, nSize);
    FuzzCheck(THPSimpleInit(THP_AUDIO_SYSTEM_NONE, nullptr), "the player is still up");
    if (THPSimpleOpen(kInputPath)) {
        THPVideoInfo video{};
        FuzzCheck(THPSimpleGetVideoInfo(&video), "no video information");
        // Too big for the auxiliary buffer: a movie would not play.
        uint32_t const nNeed = THPSimpleCalcNeedMemory();
        uint32_t const nPixels = video.xSize * video.ySize;
        if (nNeed + nPixels / 2 * 3 <= 2215936u && nPixels <= kMaxDecodedPixels) {
            Aligned work = Guarded(nNeed);
            uint32_t const nY = THPHostPlaneBytes(video.xSize, video.ySize);
            uint32_t const nUV = THPHostPlaneBytes(video.xSize / 2, video.ySize / 2);
            Aligned mine[3] = {Guarded(nY), Guarded(nUV), Guarded(nUV)};
            uint8_t* pMine[3] = {mine[0].get(), mine[1].get(), mine[2].get()};
            FuzzCheck(THPSimpleSetBuffer(work.get()) && THPSimplePreLoad(false), "the player refused its memory");
            for (uint32_t i = 0; i < kMaxFrames && THPSimpleDecode(0) == 0; ++i) {
                THPTextureSet* pSet = THPSimpleGetTextureSet();
                FuzzCheck(pSet && pSet->frameNumber >= 0 && pSet->frameNumber < THPSimpleGetTotalFrame(),
                          "a frame number outside the movie");
                std::swap(pSet->ytexture, pMine[0]);
                std::swap(pSet->utexture, pMine[1]);
                std::swap(pSet->vtexture, pMine[2]);
            }
            CheckGuard(work.get(), nNeed, "the work memory overran");
            CheckGuard(mine[0].get(), nY, "the caller's Y plane overran");
            CheckGuard(mine[1].get(), nUV, "the caller's U plane overran");
            CheckGuard(mine[2].get(), nUV, "the caller's V plane overran");
        }
        THPSimpleClose();
    }
    THPSimpleQuit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    static bool const s_bReady = [] {
        OSInit();
        THPHostSetPacing(false);
        FuzzDisc::Folder();
        return true;
    }();
    (void)s_bReady;
    ReadFromMemory(pData, nSize);
    PlayFromDisc(pData, nSize);
    return 0;
}
