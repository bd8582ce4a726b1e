// Seeds of the texture-copy target: each format with and without the box
// and vertical filters and the clear, over boxes inside the frame buffer,
// across its edges, wholly outside it, and destinations smaller and larger
// than the source.
#include "fuzz/support/FuzzSupport.h"

#include "fuzz/gx_tex_copy/Input.h"

#include <string>

using namespace gx_tex_copy_input;

namespace {

struct Box {
    char const* pName;
    uint16_t left, top, width, height, dw, dh;
    uint8_t nSizeFlags; // bits 3-6 of the flags byte
};

void PutBe16(FuzzBytes& b, uint16_t n)
{
    b.push_back(static_cast<uint8_t>(n >> 8));
    b.push_back(static_cast<uint8_t>(n));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    Box const boxes[] = {
        {"inside", 8, 4, 16, 12, 16, 12, 0},
        {"odd", 3, 5, 13, 7, 13, 7, 0},
        {"edge", 630, 450, 20, 20, 20, 20, 0},
        {"outside", 700, 0, 8, 8, 8, 8, 0},
        {"small-destination", 0, 0, 40, 40, 5, 3, 0},
        {"whole-width", 0, 0, 640, 456, 640, 100, 8 | 16 | 32 | 64},
        {"whole-height", 0, 0, 640, 456, 140, 456, 8 | 16 | 32 | 64},
        {"huge-source", 0, 0, 65535, 65535, 20, 20, 8 | 16},
        {"large-destination", 600, 400, 60, 50, 1000, 1000, 32 | 64},
    };
    uint8_t const weights[7] = {0, 0, 21, 22, 21, 0, 0};
    for (uint8_t nFormat = 0; nFormat < 4; ++nFormat) {
        for (Box const& box : boxes) {
            for (uint8_t nMode = 0; nMode < 8; ++nMode) {
                FuzzBytes b;
                for (uint16_t n : {box.left, box.top, box.width, box.height, box.dw, box.dh})
                    PutBe16(b, n);
                b.push_back(nFormat);
                b.push_back(static_cast<uint8_t>(nMode | box.nSizeFlags));
                b.insert(b.end(), weights, weights + 7);
                seeds.Add(std::string("format") + std::to_string(nFormat) + "-" + box.pName + "-mode" +
                              std::to_string(nMode),
                          b);
            }
        }
    }
}
