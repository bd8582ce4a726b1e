// Sprites: the file block, texture coordinates in texels, the layout
// helpers, and the plain, shadowed and tiled draws as the recorder sees them.
#include "effects/eSprite.h"

#include "core/cReferenceWalk.h"
#include "tests/effects/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Vertex {
    float x, y, z;
    float u, v;
    uint8_t r, g, b, a;
};

class SpriteTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        m_sprite.m_material = cHandleT<eSpriteMtl>(m_pMaterial);
    }

    // The vertices of every draw recorded since the last clear.
    static std::vector<std::vector<Vertex>> Draws()
    {
        std::vector<std::vector<Vertex>> draws;
        for (GXHostDraw const& draw : GXHostGetDraws()) {
            std::vector<Vertex>& out = draws.emplace_back();
            for (GXHostVertex const& v : draw.vertices)
                out.push_back(
                    {v.pos[0], v.pos[1], v.pos[2], v.tex[0], v.tex[1], v.clr[0], v.clr[1], v.clr[2], v.clr[3]});
        }
        return draws;
    }
    // Positions and texture coordinates of one quad, in the vertex order.
    static void ExpectQuad(Vertex const* q, float x0, float z0, float x1, float z1,
                           std::vector<std::pair<float, float>> const& uv)
    {
        float const xs[4] = {x0, x1, x1, x0}, zs[4] = {z0, z0, z1, z1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(q[i].x, xs[i]) << i;
            EXPECT_EQ(q[i].y, 0.0f) << i;
            EXPECT_FLOAT_EQ(q[i].z, zs[i]) << i;
            EXPECT_FLOAT_EQ(q[i].u, uv[i].first) << i;
            EXPECT_FLOAT_EQ(q[i].v, uv[i].second) << i;
        }
    }

    eSprite m_sprite{nullptr};
};

} // namespace

TEST_F(SpriteTest, RegistersTypeAndGroup)
{
    EXPECT_EQ(eSprite::Type()->GetTypeId(), 61u);
    EXPECT_EQ(eSprite::Type()->GetParentType(), cObject::Type());
    EXPECT_NE(eSprite::Type()->GetNewFunc(), nullptr);
    EXPECT_STREQ(eSprite::Type()->GetDataDir(), "Sprites");
    EXPECT_STREQ(eSprite::Type()->GetFileExt(), "spr");
    EXPECT_EQ(eSprite::Type()->GetFlags(), 5u);
    eSpriteGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 62u);
    EXPECT_EQ(group.GetManagedType(), eSprite::Type());
}

TEST_F(SpriteTest, BlockPutsTheSizeBeforeTheMaterial)
{
    eSprite sprite(nullptr);
    sprite.m_nTexRotation = 2;
    sprite.m_size = mVec2(64.0f, 16.0f);
    sprite.m_texCoord1 = mVec2(0.25f, 0.5f);
    sprite.m_texCoord2 = mVec2(0.75f, 1.0f);
    sprite.m_centreOffset = mVec2(-2.0f, 3.0f);

    // The object part is the object block's own business: take its bytes
    // from a bare object and spell out the sprite's fields around them.
    std::vector<uint8_t> const object = [&] {
        eSprite bare(nullptr);
        std::vector<uint8_t> all = Write(bare);
        // header (8), sprite block header (12), then the object block up to
        // the sprite's first field: everything but the sprite's fields
        // (4 + 8 + 4 + 24 bytes) and its end marker.
        return std::vector<uint8_t>(all.begin() + 20, all.end() - 44);
    }();
    BigEndianBytes expected;
    expected.FileHeader();
    uint32_t const nEnd = static_cast<uint32_t>(8 + 12 + object.size() + 40);
    expected.BlockBegin(nEnd, 4);
    for (uint8_t n : object)
        expected.U8(n);
    expected.U32(2)
        .U32(0x42800000u) // 64
        .U32(0x41800000u) // 16
        .U32(0xFFFFFFFFu) // the empty handle
        .U32(0x3E800000u)
        .U32(0x3F000000u)
        .U32(0x3F400000u)
        .U32(0x3F800000u)
        .U32(0xC0000000u)
        .U32(0x40400000u)
        .BlockEnd();
    std::vector<uint8_t> const bytes = Write(sprite);
    EXPECT_EQ(bytes, expected.Get());

    eSprite back(nullptr);
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.m_nTexRotation, 2);
    EXPECT_EQ(back.m_size.x, 64.0f);
    EXPECT_EQ(back.m_size.y, 16.0f);
    EXPECT_EQ(back.m_material.Get(), nullptr);
    EXPECT_EQ(back.m_texCoord1.x, 0.25f);
    EXPECT_EQ(back.m_texCoord2.y, 1.0f);
    EXPECT_EQ(back.m_centreOffset.x, -2.0f);
    EXPECT_EQ(back.m_centreOffset.y, 3.0f);

    // A block that ends before its last field is damage: false, at the
    // block's end.
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 12);
        BigEndianBytes tail;
        tail.BlockEnd().FileTrailer();
        cut.insert(cut.end(), tail.Get().begin(), tail.Get().end());
        uint32_t const nEnd = static_cast<uint32_t>(cut.size() - 8);
        cut[12] = static_cast<uint8_t>(nEnd >> 24), cut[13] = static_cast<uint8_t>(nEnd >> 16);
        cut[14] = static_cast<uint8_t>(nEnd >> 8), cut[15] = static_cast<uint8_t>(nEnd);
        m_disc.PutFile(s_pFile, cut);
        cFile file;
        ASSERT_TRUE(file.Open(s_pFile));
        eSprite damaged(nullptr);
        EXPECT_FALSE(damaged.Read(file, &m_pool));
        EXPECT_EQ(file.GetCurrentPos(), nEnd + 4);
        file.Close(false);
    }

    // Only versions 3 and 4 are read; others leave the sprite as it was.
    for (uint32_t nVersion : {2u, 5u}) {
        std::vector<uint8_t> other = bytes;
        other[16] = static_cast<uint8_t>(nVersion >> 24);
        other[17] = static_cast<uint8_t>(nVersion >> 16);
        other[18] = static_cast<uint8_t>(nVersion >> 8);
        other[19] = static_cast<uint8_t>(nVersion);
        eSprite refused(nullptr);
        EXPECT_FALSE(Read(other, refused)) << nVersion;
        EXPECT_EQ(refused.m_size.x, 32.0f);
    }
}

TEST_F(SpriteTest, VersionThreeConvertsTexelsOnlyWhenTheTextureResolves)
{
    m_pTexture->m_nWidth = 100;
    m_pTexture->m_nHeight = 10;
    eSprite source(nullptr);
    source.m_texCoord1 = mVec2(50.0f, 5.0f);
    source.m_texCoord2 = mVec2(100.0f, 10.0f);
    auto asVersion3 = [&](eSprite const& sprite) {
        std::vector<uint8_t> bytes = Write(sprite);
        bytes[19] = 3;
        return bytes;
    };

    // With the material loaded the texels become normalised coordinates.
    source.m_material = cHandleT<eSpriteMtl>(m_pMaterial);
    eSprite converted(nullptr);
    ASSERT_TRUE(Read(asVersion3(source), converted));
    EXPECT_EQ(converted.m_material.Get(), m_pMaterial);
    EXPECT_FLOAT_EQ(converted.m_texCoord1.x, 0.5f);
    EXPECT_FLOAT_EQ(converted.m_texCoord1.y, 0.5f);
    EXPECT_FLOAT_EQ(converted.m_texCoord2.x, 1.0f);

    // Without one they stay in texels.
    source.m_material = cHandleT<eSpriteMtl>();
    eSprite kept(nullptr);
    ASSERT_TRUE(Read(asVersion3(source), kept));
    EXPECT_EQ(kept.m_texCoord1.x, 50.0f);
    EXPECT_EQ(kept.m_texCoord2.y, 10.0f);

    // Version 4 keeps what it reads even with a texture.
    source.m_material = cHandleT<eSpriteMtl>(m_pMaterial);
    eSprite plain(nullptr);
    ASSERT_TRUE(Read(Write(source), plain));
    EXPECT_EQ(plain.m_texCoord1.x, 50.0f);
}

TEST_F(SpriteTest, CopiesAndVisitsItsMaterial)
{
    m_sprite.m_nTexRotation = 1;
    m_sprite.m_size = mVec2(5.0f, 6.0f);
    m_sprite.m_centreOffset = mVec2(1.0f, 2.0f);
    eSprite copy(nullptr);
    copy.AssignCopy(&m_sprite);
    EXPECT_EQ(copy.m_nTexRotation, 1);
    EXPECT_EQ(copy.m_material.Get(), m_pMaterial);
    EXPECT_EQ(copy.m_size.y, 6.0f);
    EXPECT_EQ(copy.m_centreOffset.y, 2.0f);
    // A source of another class changes nothing.
    eSprite other(nullptr);
    other.AssignCopy(m_pTexture);
    EXPECT_EQ(other.m_size.x, 32.0f);

    std::vector<cBase*> visited;
    m_sprite.VisitReferences(
        0xFFFFFFFFu, nullptr,
        [](cBase*, cBase* pTo, void* pData) { static_cast<std::vector<cBase*>*>(pData)->push_back(pTo); }, &visited, 0);
    EXPECT_NE(std::find(visited.begin(), visited.end(), m_pMaterial), visited.end());
}

TEST_F(SpriteTest, TextureCoordinatesInTexels)
{
    m_pTexture->m_nWidth = 100;
    m_pTexture->m_nHeight = 10;
    mVec2 size;
    ASSERT_TRUE(m_sprite.GetTextureSize(size));
    EXPECT_EQ(size.x, 100.0f);
    EXPECT_EQ(size.y, 10.0f);

    m_sprite.m_texCoord1 = mVec2(0.5f, 0.25f);
    mVec2 const t1 = m_sprite.GetTexCoord1();
    EXPECT_EQ(t1.x, 50.0f);
    EXPECT_EQ(t1.y, 3.0f); // 2.5 rounds up

    ASSERT_TRUE(m_sprite.SetTexCoord2(mVec2(25.0f, 5.0f)));
    EXPECT_FLOAT_EQ(m_sprite.m_texCoord2.x, 0.25f);
    EXPECT_FLOAT_EQ(m_sprite.m_texCoord2.y, 0.5f);

    // Halves go away from zero on both sides.
    m_pTexture->m_nWidth = 2;
    m_sprite.m_texCoord1 = mVec2(-0.25f, 0.0f);
    EXPECT_EQ(m_sprite.GetTexCoord1().x, -1.0f);
    m_sprite.m_texCoord1 = mVec2(0.25f, 0.0f);
    EXPECT_EQ(m_sprite.GetTexCoord1().x, 1.0f);

    // Without a texture: no size, setters refuse, getters give the stored
    // normalised values.
    m_pMaterial->m_textures[0] = cHandleT<eTexture>();
    EXPECT_FALSE(m_sprite.GetTextureSize(size));
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_FALSE(m_sprite.SetTexCoord1(mVec2(7.0f, 7.0f)));
    EXPECT_EQ(m_sprite.m_texCoord1.x, 0.25f);
    EXPECT_EQ(m_sprite.GetTexCoord1().x, 0.25f);
}

TEST(SpriteLayoutTest, AnchorsByOrigin)
{
    struct Case {
        int nOrigin;
        float x, y;
    };
    // A 20 x 10 box in (100, 200, 60, 40).
    Case const cases[] = {{0, 100, 200}, {1, 100, 230}, {2, 120, 230}, {3, 140, 230}, {4, 100, 215},  {5, 120, 215},
                          {6, 140, 215}, {7, 100, 200}, {8, 120, 200}, {9, 140, 200}, {10, 100, 200}, {-1, 100, 200}};
    for (Case const& c : cases) {
        mVec2 out;
        eSprite::CalcAnchoredPos(static_cast<eSprite::eOrigin>(c.nOrigin), mVec2(20, 10), eRect(100, 200, 60, 40), out);
        EXPECT_EQ(out.x, c.x) << c.nOrigin;
        EXPECT_EQ(out.y, c.y) << c.nOrigin;
    }
}

TEST(SpriteLayoutTest, ScreenPositionDefaultsToTheVirtualScreenOrTheCamera)
{
    ResetVideoStatics();
    eConfigWii config(nullptr);
    config.m_bUseVirtualSize = true;
    config.m_bFitVirtualAspect = false;
    config.m_nVirtualWidth = 640;
    config.m_nVirtualHeight = 480;
    eConfigBase::s_pInstance = &config;
    mVec2 out;
    eSprite::GetScreenPos(nullptr, eSprite::ORIGIN_TOP_RIGHT, mVec2(0, 0), mVec2(100, 50), out);
    EXPECT_EQ(out.x, 220.0f);
    EXPECT_EQ(out.y, 190.0f);
    // Origin 0 returns the position, not the rectangle's corner.
    eSprite::GetScreenPos(nullptr, eSprite::ORIGIN_NONE, mVec2(7, 8), mVec2(100, 50), out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    // An origin past 9 adds nothing to the position.
    eSprite::GetScreenPos(nullptr, static_cast<eSprite::eOrigin>(12), mVec2(7, 8), mVec2(100, 50), out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    // A given rectangle wins, and the position is added.
    eRect const rect(0, 0, 200, 100);
    eSprite::GetScreenPos(nullptr, eSprite::ORIGIN_CENTRE, mVec2(1, 2), mVec2(100, 50), out, &rect);
    EXPECT_EQ(out.x, 51.0f);
    EXPECT_EQ(out.y, 27.0f);
    // With a camera, its orthographic extent.
    eCamera camera;
    camera.SetOrtho(300.0f);
    float n, f, l, r, t, b;
    camera.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
    eSprite::GetScreenPos(&camera, eSprite::ORIGIN_BOTTOM_LEFT, mVec2(0, 0), mVec2(10, 10), out);
    EXPECT_FLOAT_EQ(out.x, -0.5f * std::fabs(r - l));
    EXPECT_FLOAT_EQ(out.y, -0.5f * std::fabs(t - b));
    eConfigBase::s_pInstance = nullptr;
    ResetVideoStatics();
}

TEST(SpriteLayoutTest, PivotTransformScalesAndTurnsAboutThePivot)
{
    // A 20 x 10 box at (10, 20): centre (20, 0, 25).
    mOCS out;
    eSprite::CalcPivotTransform(mVec2(10, 20), mVec2(20, 10), 0.0f, 2.0f, nullptr, out);
    EXPECT_EQ(out.right.x, 2.0f);
    EXPECT_EQ(out.up.z, 2.0f);
    EXPECT_EQ(out.position.x, 20.0f);
    EXPECT_EQ(out.position.z, 25.0f);

    // Turned a half turn about a pivot 5 right of the centre at scale 1:
    // the pivot stays where it is, the centre lands 10 right of itself.
    mVec2 const pivot(5, 0);
    eSprite::CalcPivotTransform(mVec2(10, 20), mVec2(20, 10), 180.0f, 1.0f, &pivot, out);
    mVec3 pivotPoint, centre;
    pivotPoint.Xform(mVec3(5, 0, 0), out);
    centre.Xform(mVec3(0, 0, 0), out);
    EXPECT_NEAR(pivotPoint.x, 25.0f, 1e-4f);
    EXPECT_NEAR(pivotPoint.z, 25.0f, 1e-4f);
    EXPECT_NEAR(centre.x, 30.0f, 1e-4f);
    EXPECT_NEAR(centre.z, 25.0f, 1e-4f);
    // The same turn of a corner: (-10, -5) from the centre goes to (+10, +5).
    mVec3 corner;
    corner.Xform(mVec3(-10, 0, -5), out);
    EXPECT_NEAR(corner.x, 40.0f, 1e-4f);
    EXPECT_NEAR(corner.z, 30.0f, 1e-4f);
}

TEST_F(SpriteTest, DrawWritesOneQuadByRotation)
{
    mVec2 const size(64, 32);
    struct Case {
        int nRotation;
        std::vector<std::pair<float, float>> uv;
    };
    Case const cases[] = {
        {0, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {1, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}},
        {2, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {7, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}, // others lie upright
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nRotation);
        GXHostClearRecord();
        m_sprite.m_nTexRotation = c.nRotation;
        m_sprite.Draw(m_camera, mOCS::Identity(), &size, nullptr, 1.0f);
        auto const draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].size(), 4u);
        ExpectQuad(draws[0].data(), -32, -16, 32, 16, c.uv);
        EXPECT_EQ(draws[0][0].r, 255);
        EXPECT_EQ(draws[0][0].a, 255);
    }
    EXPECT_EQ(eMaterial::s_pLastMaterial, m_pMaterial);

    // Offsets move the quad; no material, no size or no alpha draw nothing.
    GXHostClearRecord();
    m_sprite.m_nTexRotation = 0;
    m_sprite.m_centreOffset = mVec2(1, 2);
    mVec2 const offset(10, 20);
    m_sprite.Draw(m_camera, mOCS::Identity(), nullptr, &offset, 1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    ExpectQuad(Draws()[0].data(), -5, 6, 27, 38, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    GXHostClearRecord();
    mVec2 const flat(10, 0);
    m_sprite.Draw(m_camera, mOCS::Identity(), &flat, nullptr, 1.0f);
    m_sprite.Draw(m_camera, mOCS::Identity(), nullptr, nullptr, 0.0f);
    eSprite bare(nullptr);
    bare.Draw(m_camera, mOCS::Identity(), nullptr, nullptr, 1.0f);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(SpriteTest, ShadowQuadComesFirstInBlack)
{
    mVec2 const size(64, 32);
    m_sprite.m_nTexRotation = 1;
    m_sprite.DrawShadowed(m_camera, mOCS::Identity(), &size, nullptr, 0.5f);
    auto const draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].size(), 8u);
    std::vector<std::pair<float, float>> const uv = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    ExpectQuad(&draws[0][0], -30.5f, -17.5f, 33.5f, 14.5f, uv);
    ExpectQuad(&draws[0][4], -32, -16, 32, 16, uv);
    EXPECT_EQ(draws[0][0].r, 0);
    EXPECT_EQ(draws[0][0].g, 0);
    EXPECT_EQ(draws[0][0].b, 0);
    EXPECT_EQ(draws[0][0].a, 255);
    EXPECT_EQ(draws[0][4].r, 255);
    EXPECT_EQ(draws[0][4].a, 255);
    // ApplyDynamic ran once, with white at the given opacity.
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetAlpha(), 127);
}

TEST_F(SpriteTest, TiledCutsTheLastColumnAndRow)
{
    // 32 x 32 over (80, 40) from the corner (-40, -20): columns at -40, -8,
    // 24 (16 wide), rows at -20, 12 (8 high).
    mVec2 const size(80, 40);
    m_sprite.m_nTexRotation = 1; // ignored
    m_sprite.DrawTiled(m_camera, mOCS::Identity(), &size, nullptr, 1.0f);
    auto const draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].size(), 24u);
    ExpectQuad(&draws[0][0], -40, -20, -8, 12, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    ExpectQuad(&draws[0][8], 24, -20, 40, 12, {{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}});
    ExpectQuad(&draws[0][12], -40, 12, -8, 20, {{0, 1}, {1, 1}, {1, 0.75f}, {0, 0.75f}});
    ExpectQuad(&draws[0][20], 24, 12, 40, 20, {{0, 1}, {0.5f, 1}, {0.5f, 0.75f}, {0, 0.75f}});
}

TEST_F(SpriteTest, TiledDrawsNothingForBadRectanglesAndSteps)
{
    mVec2 const size(80, 40);
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const* pName;
        mVec2 step;
        mVec2 t1, t2;
    };
    Case const cases[] = {
        {"mirrored", {32, 32}, {1, 0}, {0, 1}},
        {"empty rectangle", {32, 32}, {0, 0.5f}, {1, 0.5f}},
        {"zero step", {0, 32}, {0, 0}, {1, 1}},
        {"negative step", {32, -1}, {0, 0}, {1, 1}},
        {"infinite step", {inf, 32}, {0, 0}, {1, 1}},
        {"NaN step", {32, nan}, {0, 0}, {1, 1}},
        // 80 / 0.001 x 40 / 0.001 tiles: far past one batch.
        {"tiny step", {0.001f, 0.001f}, {0, 0}, {1, 1}},
        {"just over a batch", {80.0f / 129.0f, 40.0f / 128.0f}, {0, 0}, {1, 1}},
    };
    for (Case const& c : cases) {
        GXHostClearRecord();
        m_sprite.m_size = c.step;
        m_sprite.m_texCoord1 = c.t1;
        m_sprite.m_texCoord2 = c.t2;
        m_sprite.DrawTiled(m_camera, mOCS::Identity(), &size, nullptr, 1.0f);
        EXPECT_TRUE(Draws().empty()) << c.pName;
    }
    // A fine step that fits one batch still draws: 60 x 30 tiles.
    GXHostClearRecord();
    m_sprite.m_size = mVec2(80.0f / 60.0f, 40.0f / 30.0f);
    m_sprite.m_texCoord1 = mVec2(0, 0);
    m_sprite.m_texCoord2 = mVec2(1, 1);
    m_sprite.DrawTiled(m_camera, mOCS::Identity(), &size, nullptr, 1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    size_t const nQuads = Draws()[0].size() / 4;
    EXPECT_GE(nQuads, 60u * 30u);
    EXPECT_LE(nQuads, 61u * 31u);
    // A mirrored rectangle still draws with Draw.
    GXHostClearRecord();
    m_sprite.m_size = mVec2(32, 32);
    m_sprite.m_texCoord1 = mVec2(1, 0);
    m_sprite.m_texCoord2 = mVec2(0, 1);
    m_sprite.Draw(m_camera, mOCS::Identity(), &size, nullptr, 1.0f);
    EXPECT_EQ(Draws().size(), 1u);
}
