/*
 * Tests the geometry trail material from registration to drawing and storage, through its concrete
 * class eStandardGeomTrailMtl. Drawing has two steps: Apply sets the state shared by all draws
 * (blend, depth, culling, texture and texture coordinates), and ApplyDynamic loads the frame and
 * the faded colour of one draw. The storage tests write a material to bytes, check or patch single
 * words, and read the result into a second material. The texture coordinate generator runs through
 * most tests, because the material owns it and has to create, replace, copy and delete it with
 * itself.
 */
#include "render/eGeomTrailMtl.h"

#include "tests/fixtures/TestRecords.h"
#include "tests/render/EffectMtlFixture.h"

#include <gtest/gtest.h>

namespace {

class GeomTrailMtlTest : public ModelMtlTest {
protected:
    Owned<eStandardGeomTrailMtl> NewTrail()
    {
        // The material comes from the type's own factory function, with the fixture's pool, so the
        // tests also cover the way the type system creates it. The cast is needed because New
        // returns a more general type.
        return Owned<eStandardGeomTrailMtl>(
            static_cast<eStandardGeomTrailMtl*>(eStandardGeomTrailMtl::New(&m_pool, nullptr)));
    }
    // The member hides the free function of the same name, so the call needs the leading :: to
    // reach it. It adds the fixture's pool, which the tests then need not pass.
    eTexCoordGen* GiveFlipBook(eStandardGeomTrailMtl& material) { return ::GiveFlipBook(material, &m_pool); }
};

} // namespace

TEST_F(GeomTrailMtlTest, RegistersWithItsDefaults)
{
    EXPECT_EQ(eGeomTrailMtl::Type()->GetTypeId(), 54u);
    EXPECT_EQ(eGeomTrailMtl::Type()->GetParentType(), eGeomMtl::Type());
    // With no factory function the base type cannot be created by its ID; it serves as the parent
    // of type 55.
    EXPECT_EQ(eGeomTrailMtl::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eStandardGeomTrailMtl::Type()->GetTypeId(), 55u);
    EXPECT_EQ(eStandardGeomTrailMtl::Type()->GetParentType(), eGeomTrailMtl::Type());
    Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
    EXPECT_EQ(pTrail->m_nModeFlags, 0);
    EXPECT_EQ(pTrail->m_nBinMask, 1);
    EXPECT_EQ(pTrail->m_nCullMode, 0);
    EXPECT_EQ(pTrail->m_nDrawLayer, 2);
    EXPECT_EQ(pTrail->m_color.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(pTrail->m_nTexCoordMode, 0);
    EXPECT_EQ(pTrail->m_pTexCoordGen, nullptr);
}

TEST_F(GeomTrailMtlTest, ApplyDrawsBothFacesWithDepthFromTheModeFlags)
{
    // The expected values are depth write, depth test, alpha test and cull mode. Flag 0x08 clears
    // the first, 0x10 the second, and 0x01 sets the third. The cull modes 0, 2 and 1 all end in
    // GX_CULL_NONE, so the material's own m_nCullMode has no effect on a trail.
    struct Case {
        uint8_t nModeFlags, nCullMode;
        EffectApplyState expected;
    } const cases[] = {
        // The defaults test and write depth.
        {0x00, 0, {true, true, false, GX_CULL_NONE}},
        {0x08, 2, {false, true, false, GX_CULL_NONE}},
        {0x11, 1, {true, false, true, GX_CULL_NONE}},
    };
    ModelMtlTestTexture* pTexture = Texture(1);
    for (Case const& c : cases) {
        // A uint8_t would be printed as a character; the cast makes the trace show the number.
        SCOPED_TRACE(static_cast<int>(c.nModeFlags));
        Restart();
        Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
        pTrail->m_nModeFlags = c.nModeFlags;
        pTrail->m_nCullMode = c.nCullMode;
        pTrail->m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
        pTrail->m_textures[0] = cHandleT<eTexture>(pTexture);
        pTrail->Apply(&m_camera, nullptr);
        ExpectEffectApplyState(c.expected, eMaterial::BLEND_SUBTRACTIVE, pTexture);
        // The compare function is the second argument of GXSetZMode. The last recorded call is the
        // one in force, and the assertion keeps back() from being used on an empty list.
        std::vector<std::vector<double>> const z = Args("GXSetZMode");
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(z.back()[1], GX_LEQUAL);
    }
}

TEST_F(GeomTrailMtlTest, TextureCoordinatesGoThroughTheGeneratorInMode1Only)
{
    // The flip book takes its frame from the engine time, so the time is fixed to make its matrix
    // predictable.
    eVideo::s_engineTime = 150;
    // The generator is used when the mode is 1 and a generator is present; either one alone leaves
    // the coordinates as they are.
    struct Case {
        char const* pName;
        int32_t nMode;
        bool bGenerator, bGenerated;
    } const cases[] = {
        {"mode 1", 1, true, true},
        {"mode 0 with a generator", 0, true, false},
        {"mode 1 without a generator", 1, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Restart();
        Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
        pTrail->m_nTexCoordMode = c.nMode;
        if (c.bGenerator)
            GiveFlipBook(*pTrail);
        pTrail->Apply(&m_camera, nullptr);
        ExpectFlipBookTexCoord0(c.bGenerated);
    }
}

TEST_F(GeomTrailMtlTest, ApplyDynamicScalesTheFrameAndFadesTheColour)
{
    Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
    pTrail->m_color = eColor(0xC8102030);
    // The loaded matrix combines frame and view, so an identity view leaves the scaled frame to be
    // read directly.
    IdentityView();
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(1.0f, 2.0f, 3.0f);
    struct Case {
        float fScale, fOpacity;
        uint32_t nColour;
    } const cases[] = {
        {2.0f, 1.0f, 0xC8102030},
        {0.5f, 0.5f, 0x64102030}, // trunc(255 x (200/255) x 0.5) = 100
        {1.0f, 3.0f, 0xFF102030}, // held at 255
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fScale);
        pTrail->ApplyDynamic(m_camera, frame, c.fScale, c.fOpacity);
        // In GX's 3x4 form the translation stands in the last column. It stays at 1 and 3 for each
        // scale: the scale applies to the axes and not to the position.
        float const(&m)[3][4] = GXHostGetState().posMtx[0];
        EXPECT_EQ(m[0][0], c.fScale);
        EXPECT_EQ(m[1][1], c.fScale);
        EXPECT_EQ(m[2][2], c.fScale);
        EXPECT_EQ(m[0][3], 1.0f);
        EXPECT_EQ(m[2][3], 3.0f);
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), c.nColour);
    }
}

TEST_F(GeomTrailMtlTest, WritesItsFieldsInTheStoredLayout)
{
    Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
    pTrail->m_color = eColor(0x80112233);
    pTrail->m_nTexCoordMode = 1;
    GiveFlipBook(*pTrail);
    FileBytes const bytes = Write([&](cFile& file) { pTrail->Write(file); });
    EffectLayout const at(bytes);
    EXPECT_EQ(Load32(bytes, at.nConcreteVersion), 2u);
    EXPECT_EQ(Load32(bytes, at.nBaseVersion), 1u);
    EXPECT_EQ(Load32(bytes, at.nGeomVersion), 7u);
    EXPECT_EQ(Load32(bytes, at.nGeomEnd), kBlockEndMarker);
    EXPECT_EQ(Load32(bytes, at.nColour), 0x80112233u);
    EXPECT_EQ(Load32(bytes, at.nBaseEnd), kBlockEndMarker);
    // The fields follow one another in 4-byte words: the texture handle, the coordinate mode, then
    // the generator as its type ID, 71, and its block.
    EXPECT_EQ(Load32(bytes, at.nFields), 0xFFFFFFFFu) << "an empty texture handle";
    EXPECT_EQ(Load32(bytes, at.nFields + 4), 1u);
    EXPECT_EQ(Load32(bytes, at.nFields + 8), 71u);
    EXPECT_EQ(Load32(bytes, at.nFields + 12), kBlockBeginMarker);
    // No platform block after the generator.
    EXPECT_EQ(Load32(bytes, at.nFields + 16) + 4, Load32(bytes, 12));
}

TEST_F(GeomTrailMtlTest, ReadsBackWhatItWrote)
{
    ModelMtlTestTexture* pTexture = Texture(2);
    for (bool bPlatform : {false, true}) {
        for (bool bGenerator : {false, true}) {
            SCOPED_TRACE(testing::Message() << "platform block " << bPlatform << ", generator " << bGenerator);
            Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
            FillGeomFields(*pTrail);
            pTrail->m_color = eColor(0x7F102030);
            pTrail->m_nTexCoordMode = 1;
            pTrail->m_textures[0] = cHandleT<eTexture>(pTexture);
            if (bGenerator)
                GiveFlipBook(*pTrail);
            Owned<eStandardGeomTrailMtl> pBack = NewTrail();
            // The target starts with a generator of its own. When the stored material has none,
            // the read has to remove this one, which a fresh target would not show.
            GiveFlipBook(*pBack);
            ASSERT_TRUE(RoundTrip(*pTrail, *pBack, bPlatform));
            ExpectSameGeomFields(*pBack, *pTrail);
            EXPECT_EQ(pBack->m_color.GetValue(), 0x7F102030u);
            EXPECT_EQ(pBack->m_nTexCoordMode, 1);
            EXPECT_EQ(pBack->m_textures[0].Get(), pTexture);
            ASSERT_EQ(pBack->m_pTexCoordGen != nullptr, bGenerator);
            if (bGenerator)
                ExpectSameGenerator(*pBack->m_pTexCoordGen, *pTrail->m_pTexCoordGen);
        }
    }
}

TEST_F(GeomTrailMtlTest, RefusesOtherVersionsAndForeignGenerators)
{
    Owned<eStandardGeomTrailMtl> pTrail = NewTrail();
    GiveFlipBook(*pTrail);
    // Each case changes one word of these valid bytes, so a refusal can come only from that word.
    // The trail writes version 2, so 1 and 3 test both neighbours.
    FileBytes const good = Write([&](cFile& file) { pTrail->Write(file); });
    EffectLayout const at(good);
    struct Case {
        char const* pName;
        size_t nAt;
        uint32_t nValue;
    } const cases[] = {
        {"trail version 1", at.nConcreteVersion, 1},
        {"trail version 3", at.nConcreteVersion, 3},
        {"base version 2", at.nBaseVersion, 2},
        {"geometry material version 5", at.nGeomVersion, 5},
        {"a generator member of another class", at.nFields + 8, TestRecord::s_nTypeId},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Owned<eStandardGeomTrailMtl> pBack = NewTrail();
        EXPECT_FALSE(ReadPatched(good, c.nAt, c.nValue, *pBack));
    }
}

TEST_F(GeomTrailMtlTest, CopiesOwnTheirGenerators)
{
    Owned<eStandardGeomTrailMtl> pSource = NewTrail();
    FillGeomFields(*pSource);
    pSource->m_color = eColor(0x11223344);
    pSource->m_nTexCoordMode = 1;
    GiveFlipBook(*pSource);
    // The owner holds the copy as cBase; pCopy only borrows it and is valid as long as pMade
    // lives.
    Owned<cBase> pMade(pSource->Copy(&m_pool, nullptr));
    auto* pCopy = dcast<eStandardGeomTrailMtl*>(pMade.get());
    ASSERT_NE(pCopy, nullptr);
    ExpectSameGeomFields(*pCopy, *pSource);
    EXPECT_EQ(pCopy->m_color.GetValue(), 0x11223344u);
    EXPECT_EQ(pCopy->m_nTexCoordMode, 1);
    ASSERT_NE(pCopy->m_pTexCoordGen, nullptr);
    EXPECT_NE(pCopy->m_pTexCoordGen, pSource->m_pTexCoordGen) << "never shared";
    ExpectSameGenerator(*pCopy->m_pTexCoordGen, *pSource->m_pTexCoordGen);

    // Each deletes its own: the copy outlives the source.
    pSource.reset();
    // At time 150 the flip book shifts the first coordinate by 0.5. Getting that value after the
    // source is gone shows that the copy's generator still works.
    eVideo::s_engineTime = 150;
    pCopy->Apply(&m_camera, nullptr);
    EXPECT_EQ(eVideoPlatform::s_rstate.texMatrix[0].m[3][0], 0.5f);

    TestGeomMtl other(nullptr);
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_nModeFlags, 0x29) << "another class is refused";
    EXPECT_NE(pCopy->m_pTexCoordGen, nullptr);
}
