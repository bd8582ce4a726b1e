// The orthographic screen set-up and the textured quad, drawn through the
// software pipeline.
#include "math/mVec3.h"
#include "tests/platform/FullScreenFixture.h"

#include <cstring>

namespace {

using P = eVideoPlatform;

using FullScreenPassTest = FullScreenTest;

TEST_F(FullScreenPassTest, SetOrthoLoadsTheScreenViewAndProjection)
{
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    GXHostState const& state = GXHostGetState();
    Mtx44 expected;
    C_MTXOrtho(expected, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(state.projection[0], float(GX_ORTHOGRAPHIC));
    EXPECT_FLOAT_EQ(state.projection[1], expected[0][0]);
    EXPECT_FLOAT_EQ(state.projection[3], expected[1][1]);
    EXPECT_FLOAT_EQ(state.projection[5], expected[2][2]);
    EXPECT_EQ(std::memcmp(P::s_rstate.projection, state.projection, sizeof state.projection), 0);
    // The position matrix maps world (x, y, z) to view (x, -z, y).
    float const kView[3][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(state.posMtx[0][r][c], kView[r][c]) << r << ',' << c;
}

// World z runs up the screen: a quad over x -1..0 and z 0..1 covers the
// top-left quarter; the texture coordinates and the packed 0xRRGGBBAA
// colour reach the vertices in the documented order.
TEST_F(FullScreenPassTest, DrawQuadCoversItsScreenRectangle)
{
    Clear(0xFF000000u);
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    GXHostClearRecord();
    eVideo::DrawQuad(-1.0f, 0.0f, 0.0f, 1.0f, mVec4{0.25f, 0.5f, 0.75f, 1.0f}, 0x20406080u);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.primitive, GX_QUADS);
    EXPECT_EQ(draw.vtxFmt, GX_VTXFMT2);
    ASSERT_EQ(draw.vertices.size(), 4u);
    float const kPos[4][2] = {{-1, 0}, {0, 0}, {0, 1}, {-1, 1}};
    float const kTex[4][2] = {{0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        GXHostVertex const& v = draw.vertices[size_t(i)];
        EXPECT_EQ(v.pos[0], kPos[i][0]);
        EXPECT_EQ(v.pos[1], 0.0f);
        EXPECT_EQ(v.pos[2], kPos[i][1]);
        EXPECT_EQ(v.tex[0], kTex[i][0]);
        EXPECT_EQ(v.tex[1], kTex[i][1]);
        EXPECT_EQ((std::vector<int>{v.clr[0], v.clr[1], v.clr[2], v.clr[3]}),
                  (std::vector<int>{0x20, 0x40, 0x60, 0x80}));
    }
    ExpectImage([](int x, int y) -> Rgba {
        if (x == 319 || x == 320 || y == 227 || y == 228)
            return kSkip;
        // The stage takes its alpha from the colour register (white).
        return x < 320 && y < 228 ? Rgba{0x20, 0x40, 0x60, 0xFF} : Rgba{0, 0, 0, 0xFF};
    });
}

TEST_F(FullScreenPassTest, DrawQuadWithAFullDisplayListDrawsNothing)
{
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    FillDisplayList();
    uint8_t const* pCursor = eDisplayList::s_pCurDisplayList->m_pCursor;
    P::eRenderState const before = P::s_rstate;
    GXHostClearRecord();
    eVideo::DrawQuad(-1.0f, -1.0f, 1.0f, 1.0f, mVec4{0, 0, 1, 1}, 0xFFFFFFFFu);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_EQ(eDisplayList::s_pCurDisplayList->m_pCursor, pCursor);
    EXPECT_EQ(std::memcmp(&before, &P::s_rstate, sizeof before), 0);
}

} // namespace
