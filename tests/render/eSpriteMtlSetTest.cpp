/*
 * Checks a set of sprite materials: its registration, its file block and its copies. The sprites
 * come from the fixture's factory under fixed ids and the sets from the class's own New. The
 * expected handles are compared by pointer, so a read has to find the very objects created before
 * it.
 */
#include "render/eSpriteMtlSet.h"

#include "render/eStandardSpriteMtl.h"
#include "tests/render/EffectMtlFixture.h"

#include <gtest/gtest.h>

namespace {

class SpriteMtlSetTest : public ModelMtlTest {
protected:
    // Each id gives its own GUID, 0x53530001 for id 1, so sprites with different ids can be told
    // apart after a read.
    eStandardSpriteMtl* Sprite(uint32_t nId)
    {
        return static_cast<eStandardSpriteMtl*>(
            m_pFactory->CreateObject(eStandardSpriteMtl::Type(), cGUID(0x53530000 + nId, 5), false, 0, true));
    }
    Owned<eSpriteMtlSet> NewSet()
    {
        return Owned<eSpriteMtlSet>(static_cast<eSpriteMtlSet*>(eSpriteMtlSet::New(&m_pool, nullptr)));
    }
};

} // namespace

TEST_F(SpriteMtlSetTest, RegistersUnderTheMaterialSets)
{
    cType const* pType = eSpriteMtlSet::Type();
    EXPECT_EQ(pType->GetTypeId(), 41u);
    EXPECT_EQ(pType->GetParentType(), eMaterialSet::Type());
    EXPECT_STREQ(pType->GetDataDir(), "MaterialSets");
    EXPECT_STREQ(pType->GetFileExt(), "ms");
    EXPECT_EQ(NewSet()->m_materials.GetSize(), 0);
}

TEST_F(SpriteMtlSetTest, WritesReadsBackAndRefusesOtherVersions)
{
    eStandardSpriteMtl* a = Sprite(1);
    eStandardSpriteMtl* b = Sprite(2);
    Owned<eSpriteMtlSet> pSet = NewSet();
    // Slot 1 stays a null handle: an empty entry must keep its place, and b before a shows that
    // the order is kept.
    pSet->m_materials.SetSize(3, cHandleT<eMaterial>());
    pSet->m_materials[0] = cHandleT<eMaterial>(b);
    pSet->m_materials[2] = cHandleT<eMaterial>(a);
    FileBytes const bytes = Write([&](cFile& file) { pSet->Write(file); });
    // The set's block at 8 holds the material set's block at 20.
    EXPECT_EQ(Load32(bytes, 16), 1u);
    EXPECT_EQ(Load32(bytes, 20), kBlockBeginMarker);
    EXPECT_EQ(Load32(bytes, 28), 1u);
    // The words at 12 and 24 hold the offsets of the two blocks' end markers. A difference of 4,
    // one marker, means the outer block closes right after the inner one.
    EXPECT_EQ(Load32(bytes, 12), Load32(bytes, 24) + 4) << "nothing of its own after the inner block";

    Owned<eSpriteMtlSet> pBack = NewSet();
    ASSERT_TRUE(Read(bytes, *pBack));
    ASSERT_EQ(pBack->m_materials.GetSize(), 3);
    EXPECT_EQ(pBack->m_materials[0].Get(), b);
    EXPECT_EQ(pBack->m_materials[1].Get(), nullptr);
    EXPECT_EQ(pBack->m_materials[2].Get(), a);

    // Byte 16 is the outer version and 28 the inner. Each pass spoils one in a fresh copy of the
    // bytes, so either alone must fail the read.
    for (size_t nAt : {16u, 28u}) {
        SCOPED_TRACE(nAt);
        FileBytes bad = bytes;
        Store32(bad, nAt, 2);
        Owned<eSpriteMtlSet> pRefused = NewSet();
        EXPECT_FALSE(Read(bad, *pRefused));
    }
}

TEST_F(SpriteMtlSetTest, CopiesTheHandlesOfASpriteSetOnly)
{
    eStandardSpriteMtl* a = Sprite(3);
    Owned<eSpriteMtlSet> pSource = NewSet();
    pSource->m_materials.SetSize(2, cHandleT<eMaterial>(a));
    Owned<eSpriteMtlSet> pCopy = NewSet();
    pCopy->AssignCopy(pSource.get());
    ASSERT_EQ(pCopy->m_materials.GetSize(), 2);
    EXPECT_EQ(pCopy->m_materials[1].Get(), a);

    eModelMtlSet other(nullptr);
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_materials.GetSize(), 2) << "another class is refused";
}
