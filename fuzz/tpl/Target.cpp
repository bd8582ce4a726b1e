// The texture files of the system screens, read by the shared reader as the
// save banner, the home-button icon and the safety pages read them.
//
// Input: the file. The header is read from memory and from the disc, and the
// two must agree; an accepted image must lie inside the file and be
// width x height x 2 bytes. Its pixels are then read from the disc into a
// buffer of exactly their size (they must be the file's bytes there) and,
// for a 48 x 48 picture, through the known-size read that the banner uses.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFileSystem.h"
#include "platform/eTPL.h"

#include <cstring>
#include <vector>

namespace {

constexpr char const* kInputPath = "fuzz.tpl";
// The largest pixel buffer the target allocates; larger pictures are only
// checked for their bounds.
constexpr uint32_t kMaxPixels = 1u << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzDisc::Put(kInputPath, pData, nSize);
    eTPL::eImage fromMemory{}, fromDisc{};
    bool const bMemory = eTPL::ReadHeader(pData, nSize, &fromMemory);
    cFileHandle* pHandle = cFileSystem::Open(kInputPath);
    FuzzCheck(pHandle != nullptr, "the input cannot be opened");
    bool const bDisc = eTPL::ReadHeader(pHandle, &fromDisc);
    FuzzCheck(bMemory == bDisc, "the memory and disc readers disagree");
    if (bMemory) {
        FuzzCheck(std::memcmp(&fromMemory, &fromDisc, sizeof fromMemory) == 0, "the readers find other images");
        FuzzCheck(uint64_t{fromMemory.m_nWidth} * fromMemory.m_nHeight * 2 == fromMemory.m_nDataSize,
                  "the pixel size is not width x height x 2");
        FuzzCheck(fromMemory.m_nDataOffset <= nSize && fromMemory.m_nDataSize <= nSize - fromMemory.m_nDataOffset,
                  "the pixels lie outside the file");
        if (fromMemory.m_nDataSize <= kMaxPixels) {
            std::vector<uint8_t> pixels(fromMemory.m_nDataSize);
            FuzzCheck(eTPL::ReadPixels(pHandle, fromDisc, pixels.data(), pixels.size()), "the pixels cannot be read");
            FuzzCheck(std::memcmp(pixels.data(), pData + fromMemory.m_nDataOffset, pixels.size()) == 0,
                      "the pixels are not the file's bytes");
            if (!pixels.empty())
                FuzzCheck(!eTPL::ReadPixels(pHandle, fromDisc, pixels.data(), pixels.size() - 1),
                          "the pixels overflow a buffer one byte short");
        }
    }
    cFileSystem::Close(pHandle);
    static uint8_t s_icon[48 * 48 * 2];
    bool const bIcon = eTPL::ReadFile(kInputPath, 48, 48, s_icon, sizeof s_icon);
    FuzzCheck(bIcon == (bMemory && fromMemory.m_nWidth == 48 && fromMemory.m_nHeight == 48),
              "the known-size read disagrees with the header");
    if (!bIcon)
        for (uint8_t b : s_icon)
            FuzzCheck(b == 0, "a failed read leaves pixels in the buffer");
    return 0;
}
