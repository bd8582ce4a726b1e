/*
 * Checks that eStandardShaderModelMtl draws what eOnePassModelMtl draws, and that the fields it
 * adds to eModelMtl survive storage and copying. The drawing test takes both materials through the
 * same steps and compares the recorded calls. The storage tests write a material to bytes, then
 * compare them with a fixed layout, read them back, or alter them to see the read refused. A
 * texture coordinate generator belongs to the material that holds it, so a test gives a material
 * its own, or lends one and takes it back before the material is destroyed.
 */
#include "render/eStandardShaderModelMtl.h"

#include "core/cEndian.h"
#include "core/cWriteBlock.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A block opens with a begin marker, the offset of its end marker and a version, four bytes each.
// The outer block starts at 8, after the file header, so its version lies at 8 + 8 = 16 and its
// content, which opens with the model material's own block, at 20.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

class StandardShaderModelMtlTest : public ModelMtlTest {
protected:
    // The material comes from the fixture's pool and has no owner, so the caller must hold the
    // result in an Owned for it to be freed.
    eStandardShaderModelMtl* NewMaterial() { return new (&m_pool) eStandardShaderModelMtl(nullptr); }
};

TEST(StandardShaderModelMtlType, RegistrationAndDefaults)
{
    EXPECT_EQ(eStandardShaderModelMtl::Type()->GetTypeId(), 631u);
    EXPECT_EQ(eStandardShaderModelMtl::Type()->GetParentType(), eModelMtl::Type());
    EXPECT_NE(eStandardShaderModelMtl::Type()->GetNewFunc(), nullptr);
    eStandardShaderModelMtl material(nullptr);
    EXPECT_EQ(material.m_nTexCoordMode, 0);
    EXPECT_EQ(material.m_pTexCoordGen, nullptr);
    EXPECT_FALSE(material.m_bShaderFlag);
    EXPECT_EQ((std::vector<float>(material.m_shaderParams, material.m_shaderParams + 5)),
              (std::vector<float>{0.5f, 25.0f, 0.75f, 4.8f, 0.1f}));
    EXPECT_EQ(material.m_nShaderWord, 0u);
}

// Apply and ApplyDynamic send exactly what the one-pass material sends for
// the same attributes, in every coordinate mode.
TEST_F(StandardShaderModelMtlTest, DrawsAsTheOnePassMaterial)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    // A turned camera and a turned frame keep both rotations away from identity, so a transform
    // that one material left out could not pass by matching the identity.
    m_camera.m_cameraToWorld.SetH(60.0f);
    mOCS frame = mOCS::Identity();
    frame.SetHPR(15.0f, 25.0f, 35.0f);
    eVideo::s_engineTime = 150;
    // Mode 1 runs with and without a generator, because a null generator is a valid state that the
    // stored form also allows. 7 tries a mode number well outside the 0 to 2 used elsewhere here.
    struct Case {
        int nMode;
        bool bGenerator;
    } const cases[] = {{0, true}, {1, true}, {1, false}, {2, true}, {7, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.nMode) + (c.bGenerator ? " with a generator" : " without"));
        eTexCoordGen generator(nullptr);
        MakeFlipBook(generator);
        auto const run = [&](eModelMtl& material, int32_t& rnMode, eTexCoordGen*& rpGenerator) {
            Restart();
            material.m_nModeFlags = 0x01;
            material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
            material.m_nCullMode = 1;
            material.m_color = eColor(0xC0112233u);
            material.m_textures[0] = cHandleT<eTexture>(pTexture);
            rnMode = c.nMode;
            rpGenerator = c.bGenerator ? &generator : nullptr;
            material.Apply(&m_camera, nullptr);
            material.ApplyDynamic(Record(0.75f), frame, 0.5f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
            // The generator is a local lent to the material. A material frees the generator it
            // holds, so the pointer must be cleared before the material goes out of scope.
            rpGenerator = nullptr;
            return Calls();
        };
        eOnePassModelMtl onePass(nullptr);
        eStandardShaderModelMtl standard(nullptr);
        std::vector<Call> const expected = run(onePass, onePass.m_nTexCoordMode, onePass.m_pTexCoordGen);
        // The render state is one static object that the second run overwrites, so the first run's
        // state is copied here.
        eVideoPlatform::eRenderState const onePassState = eVideoPlatform::s_rstate;
        EXPECT_EQ(run(standard, standard.m_nTexCoordMode, standard.m_pTexCoordGen), expected);
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(eVideoPlatform::s_rstate.texGenSource[n], onePassState.texGenSource[n]);
            EXPECT_EQ(eVideoPlatform::s_rstate.texGenMatrix[n], onePassState.texGenMatrix[n]);
        }
    }
}

// After the model material's block: three empty handles, mode, flag, the
// five parameters, the word and no generator, against bytes spelled out
// here.
TEST_F(StandardShaderModelMtlTest, BlockLayout)
{
    eStandardShaderModelMtl material(nullptr);
    material.m_nTexCoordMode = 2;
    material.m_bShaderFlag = true;
    material.m_nShaderWord = 0x12345678;
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 8u);
    // The second word of the model material's block is the offset of its end marker. The tail
    // starts after that four-byte marker and takes 52 bytes: 12 + 4 + 1 + 20 + 4 + 4 = 45 for the
    // fields, 3 of padding to reach a multiple of 4, and 4 for the outer end marker.
    uint32_t const nInnerEnd = Load32(bytes, kModelMtlAt + 4);
    FileBytes const tail(bytes.begin() + nInnerEnd + 4, bytes.begin() + nInnerEnd + 4 + 52);
    FileBytes const expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // texture handles
        0x00, 0x00, 0x00, 0x02,                                                 // mode
        0x01,                                                                   // flag
        0x3F, 0x00, 0x00, 0x00, 0x41, 0xC8, 0x00, 0x00, 0x3F, 0x40, 0x00, 0x00, // 0.5, 25, 0.75
        0x40, 0x99, 0x99, 0x9A, 0x3D, 0xCC, 0xCC, 0xCD,                         // 4.8, 0.1
        0x12, 0x34, 0x56, 0x78,                                                 // word
        0xFF, 0xFF, 0xFF, 0xFF,                                                 // no generator
        0x00, 0x00, 0x00,                                                       // padding
        0xBE, 0xBE, 0xBE, 0xBE,
    };
    EXPECT_EQ(tail, expected);
}

TEST_F(StandardShaderModelMtlTest, WrittenAndReadBack)
{
    ModelMtlTestTexture* textures[3] = {Texture(1), Texture(2), Texture(3)};
    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "platform block" : "no platform block");
        Owned<eStandardShaderModelMtl> pSource(NewMaterial());
        FillModelMtl(*pSource);
        for (int i = 0; i < 3; ++i)
            pSource->m_textures[i] = cHandleT<eTexture>(textures[i]);
        pSource->m_nTexCoordMode = 1;
        pSource->m_bShaderFlag = true;
        for (int i = 0; i < 5; ++i)
            pSource->m_shaderParams[i] = -1.5f * float(i + 1);
        pSource->m_nShaderWord = 0xDEADBEEF;
        pSource->m_pTexCoordGen = new (&m_pool) eTexCoordGen(pSource.get());
        MakeFlipBook(*pSource->m_pTexCoordGen);
        Owned<eStandardShaderModelMtl> pTarget(NewMaterial());
        ASSERT_TRUE(RoundTrip(*pSource, *pTarget, bPlatform));
        ExpectSameModelMtl(*pSource, *pTarget);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pTarget->m_textures[i].Get(), textures[i]);
        EXPECT_EQ(pTarget->m_nTexCoordMode, 1);
        EXPECT_TRUE(pTarget->m_bShaderFlag);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(pTarget->m_shaderParams[i], pSource->m_shaderParams[i]);
        EXPECT_EQ(pTarget->m_nShaderWord, 0xDEADBEEFu);
        ASSERT_NE(pTarget->m_pTexCoordGen, nullptr);
        // The generator made during the read must name the new material as its owner, not the
        // source it was written from.
        EXPECT_EQ(pTarget->m_pTexCoordGen->GetOwner(), pTarget.get());
        ExpectSameGenerator(*pSource->m_pTexCoordGen, *pTarget->m_pTexCoordGen);
    }
}

TEST_F(StandardShaderModelMtlTest, RefusedBlocks)
{
    eStandardShaderModelMtl source(nullptr);
    FileBytes const good = Write([&](cFile& file) { source.Write(file); });
    FileBytes version7 = good;
    Store32(version7, kOuterVersionAt, 7);
    eOnePassModelMtl other(nullptr);
    // This block repeats the layout by hand at the accepted version 8 and departs from it only in
    // the last member, where a whole material stands in the generator's place. The argument types
    // set the stored sizes: 1 and 0u take four bytes, false takes one.
    FileBytes const wrongClass = Write([&](cFile& file) {
        cWriteBlock block(file, 8);
        source.eModelMtl::Write(file);
        for (cHandleT<eTexture> const& texture : source.m_textures)
            texture.Write(block);
        block.Write(1);
        block.Write(false);
        block.Write(5, source.m_shaderParams);
        block.Write(0u);
        block.WriteBase(&other);
        block.End();
    });
    for (FileBytes const* pBytes : {static_cast<FileBytes const*>(&version7), &wrongClass}) {
        SCOPED_TRACE(pBytes == &version7 ? "version 7" : "a generator member of another class");
        Owned<eStandardShaderModelMtl> pTarget(NewMaterial());
        EXPECT_FALSE(Read(*pBytes, *pTarget));
        EXPECT_EQ(pTarget->m_pTexCoordGen, nullptr);
    }
    // The unaltered bytes must load, or the refusals above would prove nothing about the altered
    // part.
    Owned<eStandardShaderModelMtl> pTarget(NewMaterial());
    EXPECT_TRUE(Read(good, *pTarget));
}

TEST_F(StandardShaderModelMtlTest, CopyKeepsTheShaderFieldsAndOwnsItsGenerator)
{
    // The pool's use is noted before the inner scope. Both materials and their generators are
    // freed at its end, so an equal figure afterwards shows that nothing they took from the pool
    // is still held.
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    {
        Owned<eStandardShaderModelMtl> pSource(NewMaterial());
        FillModelMtl(*pSource);
        pSource->m_nTexCoordMode = 2;
        pSource->m_bShaderFlag = true;
        pSource->m_shaderParams[3] = 9.0f;
        pSource->m_nShaderWord = 42;
        pSource->m_pTexCoordGen = new (&m_pool) eTexCoordGen(pSource.get());
        MakeFlipBook(*pSource->m_pTexCoordGen);
        Owned<eStandardShaderModelMtl> pCopy(static_cast<eStandardShaderModelMtl*>(pSource->Copy(&m_pool, nullptr)));
        ASSERT_NE(pCopy, nullptr);
        ExpectSameModelMtl(*pSource, *pCopy);
        EXPECT_EQ(pCopy->m_nTexCoordMode, 2);
        EXPECT_TRUE(pCopy->m_bShaderFlag);
        EXPECT_EQ(pCopy->m_shaderParams[3], 9.0f);
        EXPECT_EQ(pCopy->m_shaderParams[0], 0.5f);
        EXPECT_EQ(pCopy->m_nShaderWord, 42u);
        ASSERT_NE(pCopy->m_pTexCoordGen, nullptr);
        EXPECT_NE(pCopy->m_pTexCoordGen, pSource->m_pTexCoordGen);
        ExpectSameGenerator(*pSource->m_pTexCoordGen, *pCopy->m_pTexCoordGen);

        eOnePassModelMtl other(nullptr);
        pCopy->AssignCopy(&other);
        EXPECT_EQ(pCopy->m_nShaderWord, 42u) << "another class is refused";
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}

} // namespace
