/*
 * Reads single-image RGB5A3 texture files from memory or from disc with one shared header check.
 * ParseHeaders follows the offsets from file header to table entry to image header and fetches
 * only ranges it has found inside the file. ReadFile chains the disc steps: open, parse, compare
 * the size, read the pixels, close.
 */
#include "platform/eTPL.h"

#include "core/cEndian.h"
#include "core/cFileSystem.h"

#include <cstring>

namespace {

constexpr uint32_t kFileHeaderSize = 12;
constexpr uint32_t kTableEntrySize = 4;
// Height, width, format and the pixel offset: the fields read of the image
// header.
constexpr uint32_t kImageFieldsSize = 12;

// Walks the headers through fetch(offset, bytes, count), which is called only
// for ranges that lie inside a file of nFileSize bytes. Offsets are added in
// 64 bits, so an offset near 4 GiB cannot wrap round into the file.
template <class tFetch>
bool ParseHeaders(uint64_t nFileSize, tFetch const& fetch, eTPL::eImage* pImage)
{
    // The offset is tested first so that the subtraction cannot wrap. In a file of 100 bytes, 4
    // bytes at 96 pass, but 4 at 97 fail because only 3 are left.
    auto const inside = [nFileSize](uint64_t nOffset, uint64_t nCount) {
        return nOffset <= nFileSize && nCount <= nFileSize - nOffset;
    };
    uint8_t header[kFileHeaderSize];
    if (!inside(0, kFileHeaderSize) || !fetch(0, header, kFileHeaderSize))
        return false;
    // Exactly one image is accepted, so only the first table entry is needed.
    if (cLoadBigEndian<uint32_t>(header + 4) != 1)
        return false;
    uint32_t const nTable = cLoadBigEndian<uint32_t>(header + 8);
    uint8_t entry[kTableEntrySize];
    if (!inside(nTable, kTableEntrySize) || !fetch(nTable, entry, kTableEntrySize))
        return false;
    uint32_t const nImageHeader = cLoadBigEndian<uint32_t>(entry);
    uint8_t fields[kImageFieldsSize];
    if (!inside(nImageHeader, kImageFieldsSize) || !fetch(nImageHeader, fields, kImageFieldsSize))
        return false;
    // The height is stored before the width.
    uint32_t const nHeight = cLoadBigEndian<uint16_t>(fields);
    uint32_t const nWidth = cLoadBigEndian<uint16_t>(fields + 2);
    uint32_t const nFormat = cLoadBigEndian<uint32_t>(fields + 4);
    uint32_t const nData = cLoadBigEndian<uint32_t>(fields + 8);
    if (nFormat != eTPL::s_nFormatRGB5A3 || nWidth == 0 || nHeight == 0)
        return false;
    // The product is formed in 64 bits, since 65535 by 65535 texels of two bytes exceed 32 bits.
    uint64_t const nDataSize = uint64_t{nWidth} * nHeight * eTPL::s_nBytesPerPixel;
    if (!inside(nData, nDataSize))
        return false;
    // The result is written only after every check has passed; on failure the caller's structure
    // is untouched.
    pImage->m_nWidth = nWidth;
    pImage->m_nHeight = nHeight;
    pImage->m_nDataOffset = nData;
    pImage->m_nDataSize = static_cast<uint32_t>(nDataSize);
    return true;
}

// nCount bytes at nOffset of an open disc file, all of them or false.
bool ReadAt(cFileHandle* pHandle, uint32_t nOffset, void* pDest, uint32_t nCount)
{
    cFileSystem::SetCurrentPos(pHandle, nOffset);
    // A short read counts as a failure, even if the handle reports none.
    return cFileSystem::Read(pHandle, pDest, nCount) == nCount && !cFileSystem::HasFailed(pHandle);
}

} // namespace

bool eTPL::ReadHeader(uint8_t const* pFile, size_t nFileSize, eImage* pImage)
{
    auto const fetch = [pFile](uint64_t nOffset, uint8_t* pDest, uint32_t nCount) {
        std::memcpy(pDest, pFile + nOffset, nCount);
        return true;
    };
    return pFile && ParseHeaders(nFileSize, fetch, pImage);
}

bool eTPL::ReadHeader(cFileHandle* pHandle, eImage* pImage)
{
    if (!pHandle || cFileSystem::HasFailed(pHandle))
        return false;
    auto const fetch = [pHandle](uint64_t nOffset, uint8_t* pDest, uint32_t nCount) {
        // The cast loses nothing: each offset is 0 or came from a 32-bit field.
        return ReadAt(pHandle, static_cast<uint32_t>(nOffset), pDest, nCount);
    };
    return ParseHeaders(cFileSystem::GetSize(pHandle), fetch, pImage);
}

bool eTPL::ReadPixels(cFileHandle* pHandle, eImage const& image, void* pBuffer, size_t nBufferSize)
{
    if (!pHandle || !pBuffer || image.m_nDataSize > nBufferSize)
        return false;
    // The range is checked again because the image description comes from the caller and need not
    // belong to this file.
    uint64_t const nSize = cFileSystem::GetSize(pHandle);
    if (image.m_nDataOffset > nSize || image.m_nDataSize > nSize - image.m_nDataOffset)
        return false;
    return ReadAt(pHandle, image.m_nDataOffset, pBuffer, image.m_nDataSize);
}

bool eTPL::ReadFile(char const* pPath, int nWidth, int nHeight, void* pBuffer, size_t nBufferSize)
{
    cFileHandle* pHandle = cFileSystem::Open(pPath);
    eImage image;
    // The order matters: image has no values until ReadHeader succeeds. A negative expected size
    // becomes a huge unsigned number and matches no 16-bit dimension.
    bool const bRead = pHandle && ReadHeader(pHandle, &image) && image.m_nWidth == static_cast<uint32_t>(nWidth) &&
        image.m_nHeight == static_cast<uint32_t>(nHeight) && ReadPixels(pHandle, image, pBuffer, nBufferSize);
    if (pHandle)
        cFileSystem::Close(pHandle);
    // Clears the whole buffer, so no partly read picture remains; zero texels are transparent
    // black in RGB5A3.
    if (!bRead && pBuffer)
        std::memset(pBuffer, 0, nBufferSize);
    return bRead;
}
