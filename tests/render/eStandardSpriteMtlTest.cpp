/*
 * Checks the standard sprite material from registration to pixels. The tests set its fields
 * directly, call Apply for the state that holds for the material and ApplyDynamic for the colour
 * and transform of one draw, then read the results from the cached render state or the GX host.
 * Storage tests write a material to bytes and find the fields through SpriteLayout, which works
 * out offsets from the bytes themselves; the copy test follows who owns the texture coordinate
 * generator. The last test draws a textured eSprite into the frame buffer and compares pixels with
 * colours worked out by hand.
 */
#include "render/eStandardSpriteMtl.h"

#include "core/cManager.h"
#include "effects/eSprite.h"
#include "platform/eDynamicVertChunk.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/render/EffectMtlFixture.h"

#include <gtest/gtest.h>

namespace {

// The sprite materials share the material tests' factory, file helpers and
// recorder.
class StandardSpriteMtlTest : public ModelMtlTest {
protected:
    Owned<eStandardSpriteMtl> NewSprite()
    {
        return Owned<eStandardSpriteMtl>(static_cast<eStandardSpriteMtl*>(eStandardSpriteMtl::New(&m_pool, nullptr)));
    }
    // The leading :: is needed: inside the class the member's name hides the free function, and
    // the call would look for a two-argument member.
    eTexCoordGen* GiveFlipBook(eStandardSpriteMtl& material) { return ::GiveFlipBook(material, &m_pool); }
};

// Where the fields of a written standard sprite lie: its block at 8, the
// sprite block at 20, the material block at 32; after the material block's
// end marker the flags and the colour, the sprite block's end marker, then
// the texture handle and the rest.
struct SpriteLayout {
    size_t nSpriteVersion = 28;
    size_t nMaterialEnd; // the material block's end marker
    size_t nFlags, nColour, nSpriteEnd, nTexture;
    explicit SpriteLayout(FileBytes const& bytes)
    {
        // The material block opens at 32, so its second word, at 36, gives the offset of its end
        // marker. The fields after it follow at four-byte steps: with the marker at 60, the flags
        // are at 64, the colour at 68, the sprite block's end marker at 72 and the texture handle
        // at 76.
        nMaterialEnd = Load32(bytes, 36);
        nFlags = nMaterialEnd + 4;
        nColour = nFlags + 4;
        nSpriteEnd = nColour + 4;
        nTexture = nSpriteEnd + 4;
    }
};

} // namespace

TEST_F(StandardSpriteMtlTest, RegistersItsClasses)
{
    // eSpriteMtl is registered without a creation function, as a parent type that can't be built
    // through the registry by itself.
    struct Case {
        cType const* pType;
        unsigned int nId;
        cType const* pParent;
        bool bCreatable;
    } const cases[] = {
        {eSpriteMtl::Type(), 63, eMaterial::Type(), false},
        {eStandardSpriteMtl::Type(), 66, eSpriteMtl::Type(), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), c.pParent);
        EXPECT_EQ(c.pType->GetNewFunc() != nullptr, c.bCreatable);
    }
    Owned<eStandardSpriteMtl> pSprite = NewSprite();
    EXPECT_EQ(pSprite->m_nBlendMode, eMaterial::BLEND_ALPHA);
    EXPECT_EQ(pSprite->m_nSpriteFlags, 0x18u);
    EXPECT_EQ(pSprite->m_colour.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(pSprite->m_nTexCoordMode, 0);
    EXPECT_EQ(pSprite->m_pTexCoordGen, nullptr);
}

TEST_F(StandardSpriteMtlTest, ApplySetsThePipelineFromTheSpriteFlags)
{
    // The two depth bits are negative: 0x08 turns depth writes off and 0x10 turns the depth test
    // off, so 0x00 has both on. Bit 0x01 is positive and turns the alpha test on. Each bit is also
    // tried without the others, so a mix-up between them shows.
    struct Case {
        uint32_t nFlags;
        bool bDepthWrite, bDepthTest, bAlphaTest;
    } const cases[] = {
        {0x18, false, false, false}, // the default: depth untouched
        {0x00, true, true, false},   {0x08, false, true, false}, {0x10, true, false, false}, {0x01, true, true, true},
    };
    ModelMtlTestTexture* pTexture = Texture(1);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nFlags);
        Restart();
        eStandardSpriteMtl sprite(nullptr);
        sprite.m_nSpriteFlags = c.nFlags;
        sprite.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
        sprite.m_textures[0] = cHandleT<eTexture>(pTexture);
        sprite.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.bDepthWrite != 0, c.bDepthWrite);
        EXPECT_EQ(rs.bDepthTest != 0, c.bDepthTest);
        EXPECT_EQ(rs.depthCompare, GX_LESS);
        EXPECT_EQ(rs.bAlphaTest != 0, c.bAlphaTest);
        // The reference value is set even when the alpha test is off, as the cases without 0x01
        // show.
        EXPECT_EQ(rs.nAlphaRef, 63);
        EXPECT_NE(rs.bAlphaBlend, 0);
        EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
        EXPECT_EQ(rs.bLighting, 0);
        EXPECT_EQ(rs.ambientColor.GetValue(), 0u);
        EXPECT_EQ(rs.cullMode, GX_CULL_NONE);
        EXPECT_EQ(rs.pTextures[0], pTexture);
        EXPECT_EQ(rs.pTextures[1], nullptr);
        EXPECT_EQ(rs.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
    }
}

TEST_F(StandardSpriteMtlTest, TextureCoordinatesGoThroughTheGeneratorInMode1Only)
{
    // At this time the flip book moves u by 0.5, as the copy test below reads back, so generated
    // coordinates can't be taken for unchanged ones.
    eVideo::s_engineTime = 150;
    struct Case {
        char const* pName;
        int32_t nMode;
        bool bGenerator;
        bool bGenerated;
    } const cases[] = {
        {"mode 1 with a generator", 1, true, true},
        {"mode 0 ignores the generator", 0, true, false},
        {"another mode ignores it too", 2, true, false},
        {"mode 1 without a generator passes coordinates unchanged", 1, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Restart();
        eStandardSpriteMtl sprite(nullptr);
        sprite.m_nTexCoordMode = c.nMode;
        if (c.bGenerator)
            GiveFlipBook(sprite);
        sprite.m_textures[0] = cHandleT<eTexture>(Texture(2));
        sprite.Apply(&m_camera, nullptr);
        // The test texture opens no stage, so the route is read from the
        // cache.
        ExpectFlipBookTexCoord0(c.bGenerated);
    }
}

TEST_F(StandardSpriteMtlTest, TheDrawColourIsTheChannelProductsWithTheOpacityOnAlpha)
{
    // The channels lie as alpha, red, green, blue from the top byte down. The opacity scales alpha
    // alone, and the limit applies after the product: 0xC8 is 200, 200 x 1.5 = 300, and that stops
    // at 255. With 0x80 and 0.5 the result is 64, or 0x40.
    struct Case {
        uint32_t nDraw, nMaterial;
        float fOpacity;
        uint32_t nExpected;
    } const cases[] = {
        // 255 x 128 / 255 = 128; 1 x 128 / 255 truncates to 0.
        {0xFFFF01FF, 0xFF808080, 1.0f, 0xFF800080},
        {0xFFFFFFFF, 0x80FFFFFF, 1.0f, 0x80FFFFFF},
        {0xFFFFFFFF, 0x80FFFFFF, 0.5f, 0x40FFFFFF},
        // a = 128 x 128 / 255 = 64 in integers, then trunc(255 x 64/255 x 0.75) = 48.
        {0x80FFFFFF, 0x80FFFFFF, 0.75f, 0x30FFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, 0.0f, 0x00FFFFFF},
        // An opacity past 1 stops at 255 rather than wrap; below 0 at 0.
        {0xFFFFFFFF, 0xFFFFFFFF, 2.0f, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xC8FFFFFF, 1.5f, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, -1.0f, 0x00FFFFFF},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nDraw << " " << c.nMaterial << " " << c.fOpacity);
        eStandardSpriteMtl sprite(nullptr);
        sprite.m_colour = eColor(c.nMaterial);
        mOCS frame = mOCS::Identity();
        frame.position = mVec3(5.0f, 6.0f, 7.0f);
        sprite.ApplyDynamic(m_camera, frame, eColor(c.nDraw), c.fOpacity);
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), c.nExpected);
    }
}

TEST_F(StandardSpriteMtlTest, ApplyDynamicLoadsTheFrameUnscaled)
{
    eStandardSpriteMtl sprite(nullptr);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(5.0f, 6.0f, 7.0f);
    // With the view at identity, the loaded position matrix is the frame itself, so the position
    // appears unchanged in the fourth column.
    IdentityView();
    sprite.ApplyDynamic(m_camera, frame, eColor(eColor::s_nWhite), 1.0f);
    float const(&m)[3][4] = GXHostGetState().posMtx[0];
    // Ones on the diagonal show that the material adds no scale of its own; the size of a sprite
    // is a field of eSprite.
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[1][1], 1.0f);
    EXPECT_EQ(m[2][2], 1.0f);
    EXPECT_EQ(m[0][3], 5.0f);
    EXPECT_EQ(m[1][3], 6.0f);
    EXPECT_EQ(m[2][3], 7.0f);
}

TEST_F(StandardSpriteMtlTest, WritesItsFieldsInTheStoredLayout)
{
    eStandardSpriteMtl sprite(nullptr);
    sprite.m_nSpriteFlags = 0x01020309;
    sprite.m_colour = eColor(0x80112233);
    // -2 is stored as 0xFFFFFFFE, so the check below also shows that the sign fills all 32 bits.
    sprite.m_nTexCoordMode = -2;
    GiveFlipBook(sprite);
    FileBytes const bytes = Write([&](cFile& file) { sprite.Write(file); });
    SpriteLayout const at(bytes);
    EXPECT_EQ(Load32(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(Load32(bytes, 16), 2u) << "the standard sprite's version";
    EXPECT_EQ(Load32(bytes, 20), kBlockBeginMarker);
    EXPECT_EQ(Load32(bytes, 28), 2u) << "the sprite's version";
    EXPECT_EQ(Load32(bytes, 40), 1u) << "the material block's version";
    EXPECT_EQ(Load32(bytes, at.nMaterialEnd), kBlockEndMarker);
    EXPECT_EQ(Load32(bytes, at.nFlags), 0x01020309u);
    EXPECT_EQ(Load32(bytes, at.nColour), 0x80112233u);
    EXPECT_EQ(Load32(bytes, at.nSpriteEnd), kBlockEndMarker);
    EXPECT_EQ(Load32(bytes, 24), at.nSpriteEnd) << "the sprite block ends after the colour";
    // An empty texture handle, the mode, the generator's class and block.
    EXPECT_EQ(Load32(bytes, at.nTexture), 0xFFFFFFFFu);
    EXPECT_EQ(Load32(bytes, at.nTexture + 4), 0xFFFFFFFEu);
    // 71 is the type id of eTexCoordGen. The class id comes before the member's block, so that the
    // read can tell what to create.
    EXPECT_EQ(Load32(bytes, at.nTexture + 8), 71u);
    EXPECT_EQ(Load32(bytes, at.nTexture + 12), kBlockBeginMarker);
    EXPECT_EQ(Load32(bytes, at.nTexture + 20), 2u) << "the generator's version";
    // No platform block: the generator's end marker is the last thing
    // before the standard sprite's end marker.
    uint32_t const nEnd = Load32(bytes, 12);
    // Offset nTexture + 16 is the second word of the generator's block, the position of its end
    // marker. Four bytes past it must be nEnd, which leaves no room for padding or another field.
    EXPECT_EQ(Load32(bytes, at.nTexture + 16) + 4, nEnd);

    // No generator: all ones.
    eStandardSpriteMtl plain(nullptr);
    FileBytes const plainBytes = Write([&](cFile& file) { plain.Write(file); });
    SpriteLayout const plainAt(plainBytes);
    // Without a generator the member is this one word, with no block after it. The outer end
    // marker therefore sits at nTexture + 12, after the handle, the mode and the empty member.
    EXPECT_EQ(Load32(plainBytes, plainAt.nTexture + 8), 0xFFFFFFFFu);
    EXPECT_EQ(Load32(plainBytes, 12), plainAt.nTexture + 12);
}

TEST_F(StandardSpriteMtlTest, ReadsBackWhatItWrote)
{
    ModelMtlTestTexture* pTexture = Texture(3);
    for (bool bPlatform : {false, true}) {
        for (bool bGenerator : {false, true}) {
            SCOPED_TRACE(testing::Message() << "platform block " << bPlatform << ", generator " << bGenerator);
            eStandardSpriteMtl sprite(nullptr);
            sprite.m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
            sprite.m_nSpriteFlags = 0x09;
            sprite.m_colour = eColor(0x7F102030);
            sprite.m_nTexCoordMode = 1;
            sprite.m_textures[0] = cHandleT<eTexture>(pTexture);
            if (bGenerator)
                GiveFlipBook(sprite);
            Owned<eStandardSpriteMtl> pBack = NewSprite();
            // A generator held before the read goes when the file has none.
            GiveFlipBook(*pBack)->m_nColumns = 9;
            ASSERT_TRUE(RoundTrip(sprite, *pBack, bPlatform));
            EXPECT_EQ(pBack->m_nBlendMode, eMaterial::BLEND_SUBTRACTIVE);
            EXPECT_EQ(pBack->m_nSpriteFlags, 0x09u);
            EXPECT_EQ(pBack->m_colour.GetValue(), 0x7F102030u);
            EXPECT_EQ(pBack->m_nTexCoordMode, 1);
            EXPECT_EQ(pBack->m_textures[0].Get(), pTexture);
            ASSERT_EQ(pBack->m_pTexCoordGen != nullptr, bGenerator);
            if (bGenerator)
                ExpectSameGenerator(*pBack->m_pTexCoordGen, *sprite.m_pTexCoordGen);
        }
    }
}

TEST_F(StandardSpriteMtlTest, RefusesOtherVersionsAndForeignGenerators)
{
    eStandardSpriteMtl sprite(nullptr);
    GiveFlipBook(sprite);
    FileBytes const good = Write([&](cFile& file) { sprite.Write(file); });
    SpriteLayout const at(good);
    // Each case changes one 32-bit word of the good bytes, which are const, so that word alone
    // explains the refusal. Versions are tried on both sides of the stored 2, since neither a
    // lower nor a higher number is accepted.
    struct Case {
        char const* pName;
        size_t nAt;
        uint32_t nValue;
    } const cases[] = {
        {"standard sprite version 1", 16, 1},
        {"standard sprite version 3", 16, 3},
        {"inner sprite version 1", at.nSpriteVersion, 1},
        {"inner sprite version 3", at.nSpriteVersion, 3},
        {"inner material version 2", 40, 2},
        // A creatable class that is not a generator names the member.
        {"a generator member of another class", at.nTexture + 8, TestRecord::s_nTypeId},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Owned<eStandardSpriteMtl> pBack = NewSprite();
        EXPECT_FALSE(ReadPatched(good, c.nAt, c.nValue, *pBack));
        // The bytes do name a generator, so a null pointer here shows that a failed read leaves
        // none behind.
        EXPECT_EQ(pBack->m_pTexCoordGen, nullptr);
    }
}

TEST_F(StandardSpriteMtlTest, CopiesOwnTheirGenerators)
{
    ModelMtlTestTexture* pTexture = Texture(4);
    Owned<eStandardSpriteMtl> pSource = NewSprite();
    pSource->m_nSpriteFlags = 0x01;
    pSource->m_colour = eColor(0x11223344);
    pSource->m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    pSource->m_nTexCoordMode = 1;
    pSource->m_textures[0] = cHandleT<eTexture>(pTexture);
    GiveFlipBook(*pSource);

    // Into a material without a generator, and through the registry's Copy.
    Owned<eStandardSpriteMtl> pCopy = NewSprite();
    pCopy->AssignCopy(pSource.get());
    Owned<cBase> pMade(pSource->Copy(&m_pool, nullptr));
    // The list needs one pointer type, so the base pointer from Copy goes through dcast. The
    // ASSERT stops the test if the copy turns out not to be a standard sprite material.
    for (auto* p : {pCopy.get(), dcast<eStandardSpriteMtl*>(pMade.get())}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nSpriteFlags, 0x01u);
        EXPECT_EQ(p->m_colour.GetValue(), 0x11223344u);
        EXPECT_EQ(p->m_nBlendMode, eMaterial::BLEND_ADDITIVE);
        EXPECT_EQ(p->m_nTexCoordMode, 1);
        EXPECT_EQ(p->m_textures[0].Get(), pTexture);
        ASSERT_NE(p->m_pTexCoordGen, nullptr);
        EXPECT_NE(p->m_pTexCoordGen, pSource->m_pTexCoordGen) << "never shared";
        ExpectSameGenerator(*p->m_pTexCoordGen, *pSource->m_pTexCoordGen);
    }
    // Into a material that has one: it is assigned in place.
    Owned<eStandardSpriteMtl> pHolder = NewSprite();
    eTexCoordGen* pHeld = GiveFlipBook(*pHolder);
    // 7 differs from the source's 2 rows, so the value read after the assignment must come from
    // the source, while the unchanged address shows that no new generator took the held one's
    // place.
    pHeld->m_nRows = 7;
    pHolder->AssignCopy(pSource.get());
    EXPECT_EQ(pHolder->m_pTexCoordGen, pHeld);
    EXPECT_EQ(pHeld->m_nRows, 2);

    // The source goes; every copy still draws with its own generator.
    pSource.reset();
    eVideo::s_engineTime = 150;
    pCopy->Apply(&m_camera, nullptr);
    EXPECT_EQ(eVideoPlatform::s_rstate.texMatrix[0].m[3][0], 0.5f);

    // A source without a generator takes the copy's away.
    eStandardSpriteMtl plain(nullptr);
    pCopy->AssignCopy(&plain);
    EXPECT_EQ(pCopy->m_pTexCoordGen, nullptr);
    EXPECT_EQ(pCopy->m_nTexCoordMode, 0);

    // Another class is refused.
    TestGeomMtl other(nullptr);
    pHolder->AssignCopy(&other);
    EXPECT_EQ(pHolder->m_nSpriteFlags, 0x01u);
    EXPECT_EQ(pHolder->m_pTexCoordGen, pHeld);
}

namespace {

// A 4 x 4 RGB565 texture (one tile, texels row by row, big-endian) of four
// 2 x 2 quadrants: red, green on top, blue, white below.
class QuadrantTexture : public eTexture {
public:
    QuadrantTexture() : eTexture(nullptr)
    {
        uint16_t const quadrant[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Integer division picks the quadrant: texel (2, 1) gives (1 / 2) * 2 + 2 / 2 = 1,
                // green, and its two bytes go to offsets 12 and 13, high byte first as GX reads
                // them.
                uint16_t const c = quadrant[(y / 2) * 2 + x / 2];
                m_texels[(y * 4 + x) * 2] = static_cast<uint8_t>(c >> 8);
                m_texels[(y * 4 + x) * 2 + 1] = static_cast<uint8_t>(c);
            }
        GXInitTexObj(&m_obj, m_texels, 4, 4, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
        // Nearest filtering keeps the colours of neighbouring quadrants from mixing, so a probe
        // reads one pure colour. The call must follow GXInitTexObj, which sets up the whole
        // object, filter included.
        GXInitTexObjLOD(&m_obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    void AssignCopy(cBase const*) override {}
    void Apply(int nSlot, eCamera const*, eWorld const*) const override
    {
        eVideoPlatform::SetTevStages(nSlot, &m_obj, false);
    }

private:
    // GX wants texture data aligned to 32 bytes, and sixteen texels of two bytes fill 32 exactly.
    // The texture object refers to this array instead of copying it, so the texture must stay
    // alive until drawing is done.
    alignas(32) uint8_t m_texels[32];
    GXTexObj m_obj;
};

} // namespace

TEST_F(StandardSpriteMtlTest, ATintedSpriteAtHalfOpacityBlendsOverTheFrame)
{
    ASSERT_TRUE(eDisplayList::Initialize());
    // The frame buffer in pixels, y down; the sprite's x-z plane faces the
    // view (world z up is view y down the screen's rows reversed).
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, 640.0f, 456.0f, 0.0f, 1.0f);
    GXSetScissor(0, 0, 640, 456);
    mMatrix4& view = eVideoPlatform::s_rstate.viewMatrix;
    // The matrix maps world (x, y, z) to view (x, -z, -y). The frame at (320, 0, -228) below lands
    // on (320, 228, 0), the centre of the 640 x 456 screen.
    view = mMatrix4{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    ClearFrameBuffer(GXColor{40, 80, 160, 255});

    QuadrantTexture texture;
    texture.SetGUID(cGUID(0x53540001, 5));
    ASSERT_TRUE(cManager::Add(&texture));
    eStandardSpriteMtl sprite(nullptr);
    sprite.SetGUID(cGUID(0x53540002, 5));
    ASSERT_TRUE(cManager::Add(&sprite));
    sprite.m_colour = eColor(0xFFFFC040);
    sprite.m_textures[0] = cHandleT<eTexture>(&texture);
    eSprite image(nullptr);
    image.m_material = cHandleT<eSpriteMtl>(&sprite);
    image.m_size = mVec2(256.0f, 128.0f);

    mOCS frame = mOCS::Identity();
    frame.position = mVec3(320.0f, 0.0f, -228.0f);
    image.Draw(m_camera, frame, nullptr, nullptr, 0.5f);
    eMaterial::Flip();
    // Half of texel x tint over half of the background, as the buffer's six
    // bits per channel keep it: white gives (255, 192, 64) x 0.5 + (40, 80,
    // 160) x 0.5, red (255, 0, 0) x 0.5 + the same.
    struct Probe {
        // The sprite is centred on (320, 228) and covers x 192 to 448 and y 164 to 292. (384, 260)
        // is the middle of its lower right quadrant, white; (256, 196) is the middle of the upper
        // left one, red; (20, 20) lies outside and must keep the background.
        uint32_t x, y;
        int r, g, b;
    } const probes[] = {{384, 260, 147, 136, 112}, {256, 196, 147, 40, 80}, {20, 20, 40, 80, 160}};
    for (Probe const& p : probes) {
        GXColor const c = GXHostGetFrameBufferPixel(p.x, p.y);
        // Six bits per channel give steps of about 4, hence the tolerance.
        EXPECT_NEAR(c.r, p.r, 4) << p.x << ", " << p.y;
        EXPECT_NEAR(c.g, p.g, 4) << p.x << ", " << p.y;
        EXPECT_NEAR(c.b, p.b, 4) << p.x << ", " << p.y;
    }
    // The golden frame covers what the probes skip, such as the green and blue quadrants and the
    // sprite's edges.
    EXPECT_GOLDEN_FRAME("tinted_sprite_half_opacity");
    eDisplayList::Uninitialize();
}
