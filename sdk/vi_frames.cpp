// The video interface's saved frames: external frame buffers converted to
// RGB and written as PNG files.
#include "sdk/vi.h"

#include "sdk/gx/DisplayCopy.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

// Works in steps of two pixels, since a 4:2:2 pair shares one U and one V across its four bytes.
void VIHostConvertFrame(void const* pBuffer, uint32_t nWidth, uint32_t nLines, uint8_t* pRgb)
{
    uint32_t const nStride = GXHostGetXfbStride(nWidth);
    for (uint32_t y = 0; y < nLines; ++y) {
        uint8_t const* pLine = static_cast<uint8_t const*>(pBuffer) + size_t{y} * nStride;
        // Output rows are packed while input lines are padded: at width 630 a line takes 1280
        // bytes in and 1890 out.
        uint8_t* pOut = pRgb + size_t{y} * nWidth * 3;
        for (uint32_t x = 0; x < nWidth; x += 2) {
            GXColor pair[2];
            GXHostYuv422ToRgb(pLine + 2 * x, &pair[0], &pair[1]);
            // The bound on x + i drops the second half of the last pair: at width 5, x = 4 writes
            // pair[0] alone.
            for (uint32_t i = 0; i < 2 && x + i < nWidth; ++i) {
                *pOut++ = pair[i].r;
                *pOut++ = pair[i].g;
                *pOut++ = pair[i].b;
            }
        }
    }
}

bool VIHostSaveFrame(void const* pBuffer, uint32_t nWidth, uint32_t nLines, char const* pHostPath)
{
    if (!pBuffer || nWidth == 0 || nLines == 0 || !pHostPath)
        return false;
    std::vector<uint8_t> rgb(size_t{nWidth} * nLines * 3);
    VIHostConvertFrame(pBuffer, nWidth, nLines, rgb.data());

    // Owns the file, so each return below closes it.
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(pHostPath, "wb"), &std::fclose);
    if (!pFile)
        return false;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    if (!pInfo) {
        png_destroy_write_struct(&pPng, nullptr);
        return false;
    }
    // Built before setjmp so that a jump back skips no destructor; the rows point into rgb, which
    // must keep its size until the image is written.
    std::vector<png_bytep> rows(nLines);
    for (uint32_t y = 0; y < nLines; ++y)
        rows[y] = rgb.data() + size_t{y} * nWidth * 3;
    // libpng reports a failure by jumping back here, into this frame: only
    // libpng's own C frames are skipped.
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_write_struct(&pPng, &pInfo);
        return false;
    }
    png_init_io(pPng, pFile.get());
    png_set_IHDR(pPng, pInfo, nWidth, nLines, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    png_write_image(pPng, rows.data());
    png_write_end(pPng, nullptr);
    png_destroy_write_struct(&pPng, &pInfo);
    // Buffered bytes may fail to reach the disk only now, and the result of the closing fclose is
    // dropped, so the flush decides success.
    return std::fflush(pFile.get()) == 0;
}
