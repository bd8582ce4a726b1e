#pragma once
// The texture files of the system screens (the save banner and icon, the
// home-button menu's icon, the health-and-safety pages). All big-endian:
//
//   0   first word (not checked)
//   4   image count (must be 1)
//   8   offset of the image table
//   table[0]      offset of the image header
//   image header  height (uint16), width (uint16), format (uint32, must be 5:
//                 RGB5A3), offset of the pixel data
//
// The file is outside data: every offset must leave the field it names
// inside the file, and the pixels (width x height x 2 bytes, counted in 64
// bits) must lie wholly inside the file after their offset. A picture with no
// pixels (width or height 0) is refused. Only the named fields are read; the
// rest of the headers and any bytes after the pixels are ignored.
#include <cstddef>
#include <cstdint>

class cFileHandle;

class eTPL {
public:
    // The one pixel format these screens draw: 16-bit RGB5A3.
    static constexpr uint32_t s_nFormatRGB5A3 = 5;
    // Bytes per RGB5A3 pixel.
    static constexpr uint32_t s_nBytesPerPixel = 2;

    // Where a file's one image lies and how large it is.
    struct eImage {
        uint32_t m_nWidth;      // pixels, 1 to 65,535
        uint32_t m_nHeight;     // pixels, 1 to 65,535
        uint32_t m_nDataOffset; // bytes from the file's start
        uint32_t m_nDataSize;   // width x height x 2 bytes, inside the file
    };

    // The image of a texture file held whole in memory (nFileSize bytes).
    // False, leaving *pImage unspecified, for a file that breaks any of the
    // rules above.
    static bool ReadHeader(uint8_t const* pFile, size_t nFileSize, eImage* pImage);
    // The same for an open disc file (cFileSystem::Open); the position moves.
    static bool ReadHeader(cFileHandle* pHandle, eImage* pImage);
    // Reads the image's pixels from the open disc file it was read from into
    // a buffer of nBufferSize bytes. False when they do not fit the buffer or
    // the file cannot give them.
    static bool ReadPixels(cFileHandle* pHandle, eImage const& image, void* pBuffer, size_t nBufferSize);

    // For a picture of a known size: opens the disc file, checks that its
    // image is nWidth x nHeight, reads its pixels into a buffer of
    // nBufferSize bytes and closes the file. On any failure (no file, a
    // damaged file, another size, a buffer too small) the whole buffer is
    // zeros and the result is false.
    static bool ReadFile(char const* pPath, int nWidth, int nHeight, void* pBuffer, size_t nBufferSize);
};
