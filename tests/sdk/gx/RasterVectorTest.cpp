// The span loops' vector paths (SSE2, and AVX2 where the CPU has it)
// against the scalar loop: the same frame, colour and depth, bit for bit,
// over a table of seeded random states (blends, alpha compares, fog, depth
// modes, pixel formats) and triangles, each path forced; and the triangles
// each path takes.
#include "sdk/gx.h"
#include "tests/fixtures/FrameBufferCapture.h"
#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct TextureSize {
    uint16_t nWidth, nHeight;
};
// Powers of two (which every wrap folds by bits), an odd size (whose repeat
// and mirror keep the scalar loop) and a texture of one texel.
constexpr TextureSize kSizes[] = {{32, 16}, {64, 64}, {37, 23}, {1, 1}};

std::vector<uint8_t> const& Image(size_t nSize)
{
    static std::vector<uint8_t> s_images[std::size(kSizes)];
    std::vector<uint8_t>& image = s_images[nSize];
    if (image.empty())
        image = texture_encoder::Encode(GX_TF_RGBA8, kSizes[nSize].nWidth, kSizes[nSize].nHeight,
                                        [](uint32_t x, uint32_t y) {
                                            return GXColor{uint8_t(x * 37 + y * 11), uint8_t(y * 53 + x),
                                                           uint8_t((x ^ y) * 29), uint8_t(x * 13 + y * 71)};
                                        });
    return image;
}

// One case of the table: the state and the triangles, drawn from its seed.
struct VectorCase {
    uint32_t nSeed;
    bool bVector; // the state has a vector path (so its triangles take it)
};

uint8_t Byte(std::mt19937& rng) { return static_cast<uint8_t>(rng() & 255); }

float Uniform(std::mt19937& rng, float fLow, float fHigh)
{
    return std::uniform_real_distribution<float>(fLow, fHigh)(rng);
}

// A background that differs from pixel to pixel in colour and depth.
void Background()
{
    GXScreenSpaceSetUpVertexColours(false);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0, 0, -0.1f);
    GXColor4u8(200, 10, 90, 30);
    GXPosition3f32(640, 0, -0.6f);
    GXColor4u8(20, 220, 40, 250);
    GXPosition3f32(640, 456, -0.9f);
    GXColor4u8(90, 60, 250, 120);
    GXPosition3f32(0, 456, -0.3f);
    GXColor4u8(10, 130, 20, 200);
    GXEnd();
}

// Sets up the case's state and draws its triangles (the same for the same
// seed); returns whether the state has a vector path.
bool DrawCase(uint32_t nSeed, GXTexObj& obj)
{
    std::mt19937 rng(nSeed);
    size_t const nSize = rng() % std::size(kSizes);
    TextureSize const size = kSizes[nSize];
    GXTexWrapMode const wrapS = static_cast<GXTexWrapMode>(rng() % 3), wrapT = static_cast<GXTexWrapMode>(rng() % 3);
    GXTexFilter const filter = rng() % 2 ? GX_LINEAR : GX_NEAR;
    GXScreenSpaceSetUpTextured(obj, const_cast<uint8_t*>(Image(nSize).data()), size.nWidth, size.nHeight, wrapS, wrapT,
                               filter);
    // The stage: its colour and its alpha each the texel times the vertex
    // colour, the texel or the vertex colour; without a texture when neither
    // reads it; now and then a decal, which the vector loop leaves to the
    // scalar one.
    bool bGeneral = false;
    uint32_t const nColorIn = rng() % 3, nAlphaIn = rng() % 3;
    if (nColorIn == 0)
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    else
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, nColorIn == 1 ? GX_CC_TEXC : GX_CC_RASC);
    if (nAlphaIn == 0)
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    else
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, nAlphaIn == 1 ? GX_CA_TEXA : GX_CA_RASA);
    GXBool const bClamp = rng() % 2 ? GX_TRUE : GX_FALSE;
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, bClamp, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, bClamp, GX_TEVPREV);
    if (nColorIn == 2 && nAlphaIn == 2 && rng() % 2)
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    if (rng() % 8 == 0) {
        GXSetTevOp(GX_TEVSTAGE0, GX_DECAL);
        bGeneral = true;
    }
    // RGBA6, or the RGBA8 a reset leaves.
    if (rng() % 2)
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetDither(rng() % 2 ? GX_TRUE : GX_FALSE);
    GXSetZMode(rng() % 4 ? GX_TRUE : GX_FALSE, static_cast<GXCompare>(rng() % 8), rng() % 2 ? GX_TRUE : GX_FALSE);
    GXSetZCompLoc(rng() % 2 ? GX_TRUE : GX_FALSE);
    GXSetColorUpdate(rng() % 4 ? GX_TRUE : GX_FALSE);
    GXSetAlphaUpdate(rng() % 4 ? GX_TRUE : GX_FALSE);
    GXSetDstAlpha(rng() % 4 ? GX_FALSE : GX_TRUE, Byte(rng));
    // Blended by any factors now and then; subtracted (which the vector loop
    // leaves to the scalar one) rarely.
    switch (rng() % 8) {
    case 0:
    case 1:
    case 2:
        GXSetBlendMode(GX_BM_BLEND, static_cast<GXBlendFactor>(rng() % 8), static_cast<GXBlendFactor>(rng() % 8),
                       GX_LO_CLEAR);
        break;
    case 3:
        GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
        bGeneral = true;
        break;
    default: break;
    }
    // An alpha compare now and then (any functions, references and op), and
    // fog (perspective or orthographic; now and then of an empty range,
    // which steps from none to all at its end).
    if (rng() % 3 == 0) {
        GXCompare const comp0 = static_cast<GXCompare>(rng() % 8);
        uint8_t const nRef0 = Byte(rng);
        GXAlphaOp const op = static_cast<GXAlphaOp>(rng() % 4);
        GXCompare const comp1 = static_cast<GXCompare>(rng() % 8);
        GXSetAlphaCompare(comp0, nRef0, op, comp1, Byte(rng));
    }
    if (rng() % 3 == 0) {
        GXFogType const type = rng() % 2 ? GX_FOG_PERSP_LIN : GX_FOG_ORTHO_LIN;
        float const fStart = Uniform(rng, 0.0f, 6.0f);
        float const fEnd = rng() % 4 ? fStart + Uniform(rng, 0.5f, 8.0f) : fStart;
        GXColor const color{Byte(rng), Byte(rng), Byte(rng), 255};
        GXSetFog(type, fStart, fEnd, 1.0f, 10.0f, color);
    }
    // A projected coordinate now and then: q from a matrix of its own.
    bool const bProjected = rng() % 4 == 0;
    if (bProjected) {
        Mtx m = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
        m[2][0] = Uniform(rng, -0.5f, 0.5f);
        m[2][1] = Uniform(rng, -0.5f, 0.5f);
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
    }
    // Perspective (a floor in front of the eye) or the screen's own space.
    bool const bPerspective = rng() % 2;
    if (bPerspective) {
        Mtx44 proj;
        C_MTXFrustum(proj, 0.5f, -0.5f, -0.7f, 0.7f, 1.0f, 10.0f);
        GXSetProjection(proj, GX_PERSPECTIVE);
    }
    // Texture coordinates near the texture, far beyond it now and then (a
    // repeat's seam at every texel), and past what 32-bit fixed point holds
    // (the scalar loop shades those groups).
    float const fRange = rng() % 5 == 0 ? (rng() % 2 ? 3e5f : 3e7f) : Uniform(rng, 0.5f, 12.0f);
    int const nTriangles = 2 + static_cast<int>(rng() % 6);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(3 * nTriangles));
    for (int i = 0; i < 3 * nTriangles; ++i) {
        if (bPerspective)
            GXPosition3f32(Uniform(rng, -5.0f, 5.0f), Uniform(rng, -1.5f, 0.5f), Uniform(rng, -9.5f, -1.1f));
        else
            GXPosition3f32(Uniform(rng, -20.0f, 660.0f), Uniform(rng, -20.0f, 476.0f), Uniform(rng, -1.0f, 0.0f));
        GXColor4u8(Byte(rng), Byte(rng), Byte(rng), Byte(rng));
        GXTexCoord2f32(Uniform(rng, -fRange, fRange), Uniform(rng, -fRange, fRange));
    }
    GXEnd();
    auto const foldsByBits = [](uint16_t n, GXTexWrapMode mode) { return mode == GX_CLAMP || (n & (n - 1)) == 0; };
    bool const bTexture = nColorIn != 2 || nAlphaIn != 2;
    return !bGeneral && (!bTexture || (foldsByBits(size.nWidth, wrapS) && foldsByBits(size.nHeight, wrapT)));
}

using Frame = CapturedFrame;

// The case drawn over the background on vector path nPath; counts gets the
// counts of the case's own triangles.
Frame Draw(uint32_t nSeed, GXHostRasterVector nPath, GXHostRasterCounts& counts, bool& bVector)
{
    GXHostReset();
    EXPECT_TRUE(GXHostSetRasterVector(nPath));
    Background();
    GXHostRasterCounts const before = GXHostGetRasterCounts();
    GXTexObj obj{};
    bVector = DrawCase(nSeed, obj);
    Frame f = CaptureFrameBuffer();
    GXHostRasterCounts const after = GXHostGetRasterCounts();
    counts = {after.nShaded - before.nShaded,     after.nCopied - before.nCopied,
              after.nFilled - before.nFilled,     after.nSpanned - before.nSpanned,
              after.nVectored - before.nVectored, after.nRowPassed - before.nRowPassed};
    return f;
}

std::vector<GXHostRasterVector> VectorPaths()
{
    std::vector<GXHostRasterVector> paths = {GX_HOST_VECTOR_SSE2};
    GXHostReset();
    if (GXHostSetRasterVector(GX_HOST_VECTOR_AVX2))
        paths.push_back(GX_HOST_VECTOR_AVX2);
    GXHostReset();
    return paths;
}

TEST(RasterVectorTest, EveryVectorPathGivesTheScalarLoopsFrameBitForBit)
{
    constexpr uint32_t kCases = 128;
    std::vector<GXHostRasterVector> const paths = VectorPaths();
    uint64_t nVectored = 0;
    for (uint32_t nSeed = 1; nSeed <= kCases; ++nSeed) {
        GXHostRasterCounts scalarCounts{};
        bool bVector = false;
        Frame const scalar = Draw(nSeed, GX_HOST_VECTOR_SCALAR, scalarCounts, bVector);
        EXPECT_EQ(scalarCounts.nVectored, 0u) << "seed " << nSeed;
        for (GXHostRasterVector nPath : paths) {
            std::string const name =
                "seed " + std::to_string(nSeed) + (nPath == GX_HOST_VECTOR_AVX2 ? " AVX2" : " SSE2");
            GXHostRasterCounts counts{};
            Frame const vector = Draw(nSeed, nPath, counts, bVector);
            // The paths differ in how they shade, not in what: every
            // triangle takes the same span loop, on lanes when its state has
            // them.
            EXPECT_EQ(counts.nSpanned, scalarCounts.nSpanned) << name;
            EXPECT_EQ(counts.nVectored, bVector ? counts.nSpanned : 0u) << name;
            nVectored += counts.nVectored;
            size_t nColor = 0, nDepth = 0;
            for (size_t i = 0; i < scalar.color.size(); ++i) {
                GXColor const p = scalar.color[i], q = vector.color[i];
                nColor += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
                nDepth += scalar.depth[i] != vector.depth[i];
            }
            EXPECT_EQ(nColor, 0u) << name;
            EXPECT_EQ(nDepth, 0u) << name;
        }
    }
    // The table reaches the vector paths at all.
    EXPECT_GT(nVectored, kCases);
    GXHostReset();
}

TEST(RasterVectorTest, APathTheCpuLacksIsRefusedAndResetChoosesTheBest)
{
    GXHostReset();
    GXHostRasterVector const best = GXHostGetRasterVector();
    EXPECT_NE(best, GX_HOST_VECTOR_SCALAR);
    EXPECT_TRUE(GXHostSetRasterVector(GX_HOST_VECTOR_SCALAR));
    EXPECT_EQ(GXHostGetRasterVector(), GX_HOST_VECTOR_SCALAR);
    EXPECT_FALSE(GXHostSetRasterVector(static_cast<GXHostRasterVector>(7)));
    EXPECT_EQ(GXHostGetRasterVector(), GX_HOST_VECTOR_SCALAR);
    EXPECT_EQ(GXHostSetRasterVector(GX_HOST_VECTOR_AVX2), best == GX_HOST_VECTOR_AVX2);
    GXHostReset();
    EXPECT_EQ(GXHostGetRasterVector(), best);
}

} // namespace
