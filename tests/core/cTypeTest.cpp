#include "core/cType.h"

#include "core/cBase.h"
#include "tests/fixtures/AssertCatcher.h"

#include <gtest/gtest.h>

#include <string_view>

// Records registered here stay for the whole test binary, so every test uses
// ids of its own (990 to 999) from the range the class table leaves free, or
// a table record whose class is not part of this build.

namespace {

cBase* FakeNew(cMemPool*, cBase*) { return nullptr; }

cBase* OtherNew(cMemPool*, cBase* pOwner) { return pOwner; }

std::string_view Text(char const* p) { return p ? std::string_view(p) : std::string_view("<null>"); }

} // namespace

TEST(cType, BaseRecordSurvivesStartUp)
{
    cType const& record = cType::s_types[1];
    EXPECT_EQ(cBase::Type(), &record);
    EXPECT_TRUE(cType::s_bInitialized);
    EXPECT_EQ(record.GetTypeId(), 1u);
    EXPECT_EQ(Text(record.GetClassName()), "cBase");
    EXPECT_EQ(Text(record.GetShortName()), "Base");
    EXPECT_EQ(record.GetParentType(), nullptr);
    EXPECT_EQ(record.GetNewFunc(), nullptr);
    EXPECT_EQ(record.GetDataDir(), nullptr);
    EXPECT_EQ(record.GetFileExt(), nullptr);
    EXPECT_EQ(record.GetFlags(), 0u);
}

TEST(cType, FirstRegistrationOfAnIdWins)
{
    cType const* pFirst = cType::InitializeType(nullptr, nullptr, 990, cBase::Type(), FakeNew, "Textures", "txr", 5);
    // The same class registering again (its Type() from another path) is
    // quiet; another class with the same id is a programmer error.
    EXPECT_EQ(cType::InitializeType(nullptr, nullptr, 990, cBase::Type(), nullptr, "Textures", "txr", 5), pFirst);
    AssertCatcher asserts;
    cType const* pSecond = cType::InitializeType("other", "o", 990, nullptr, OtherNew, "Meshes", "msh", 2);
    EXPECT_EQ(asserts.Count(), 1);
    ASSERT_EQ(pFirst, pSecond);
    EXPECT_EQ(pFirst, &cType::s_types[990]);
    EXPECT_EQ(pFirst->GetTypeId(), 990u);
    EXPECT_EQ(pFirst->GetClassName(), nullptr);
    EXPECT_EQ(pFirst->GetParentType(), cBase::Type());
    EXPECT_EQ(pFirst->GetNewFunc(), &FakeNew);
    EXPECT_EQ(Text(pFirst->GetDataDir()), "Textures");
    EXPECT_EQ(Text(pFirst->GetFileExt()), "txr");
    EXPECT_EQ(pFirst->GetFlags(), 5u);
}

// eHeightmapShape (743) is a class of the table under eShape (551); its code
// is not part of this build, so no registration has reached it before.
TEST(cType, ATableRecordGainsItsCreationFunctionAndNothingElse)
{
    cType const* pShape = &cType::s_types[551];
    cType const& record = cType::s_types[743];
    // The registry is global: give the record back as the table made it, so
    // the test can run again in the same process.
    struct Restore {
        cType saved = cType::s_types[743];
        ~Restore() { cType::s_types[743] = saved; }
    } restore;
    ASSERT_EQ(record.GetTypeId(), 743u);
    ASSERT_EQ(record.GetNewFunc(), nullptr);

    cType const* pRecord = cType::InitializeType(nullptr, nullptr, 743, pShape, FakeNew, nullptr, nullptr, 0);
    EXPECT_EQ(pRecord, &record);
    EXPECT_EQ(record.GetNewFunc(), &FakeNew);
    // The first creation function stays.
    cType::InitializeType(nullptr, nullptr, 743, pShape, OtherNew, nullptr, nullptr, 0);
    EXPECT_EQ(record.GetNewFunc(), &FakeNew);
    EXPECT_EQ(record.GetParentType(), pShape);
    EXPECT_EQ(record.GetDataDir(), nullptr);
    EXPECT_EQ(record.GetFlags(), 0u);
}

// A registration that disagrees with the table asserts, and the record keeps
// the table's values. Table rows: gcLValue 109 under gcValue 108 (flags 128,
// inherited), eTextureMap 12 under eTexture 10 ("Textures", "txr", 5).
TEST(cType, ARegistrationThatDiffersFromTheTableAsserts)
{
    cType const* pValue = &cType::s_types[108];
    cType const* pTexture = &cType::s_types[10];
    struct Case {
        char const* pWhat;
        unsigned int nId;
        cType const* pParent;
        char const* pDir;
        char const* pExt;
        unsigned int nFlags;
        int nAsserts;
    };
    Case const cases[] = {
        {"inherits everything", 109, pValue, nullptr, nullptr, 0, 0},
        {"passes the inherited values itself", 12, pTexture, "Textures", "txr", 5, 0},
        {"another parent", 109, cBase::Type(), nullptr, nullptr, 0, 1},
        {"other flags", 109, pValue, nullptr, nullptr, 4, 1},
        {"another folder", 12, pTexture, "Meshes", nullptr, 0, 1},
        {"an empty extension, not none", 12, pTexture, nullptr, "", 0, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        AssertCatcher asserts;
        cType const* pRecord =
            cType::InitializeType(nullptr, nullptr, c.nId, c.pParent, nullptr, c.pDir, c.pExt, c.nFlags);
        EXPECT_EQ(asserts.Count(), c.nAsserts);
        EXPECT_EQ(pRecord, &cType::s_types[c.nId]);
    }
    EXPECT_EQ(cType::s_types[109].GetParentType(), pValue);
    EXPECT_EQ(cType::s_types[109].GetFlags(), 128u);
    EXPECT_EQ(Text(cType::s_types[12].GetDataDir()), "Textures");
    EXPECT_EQ(Text(cType::s_types[12].GetFileExt()), "txr");
}

TEST(cType, IdZeroIsNeverRegistered)
{
    cType const* pRecord = cType::InitializeType(nullptr, nullptr, 0, cBase::Type(), FakeNew, "Dir", "ext", 1);
    EXPECT_EQ(pRecord, &cType::s_types[0]);
    EXPECT_EQ(pRecord->GetTypeId(), 0u);
    EXPECT_EQ(pRecord->GetParentType(), nullptr);
    EXPECT_EQ(pRecord->GetNewFunc(), nullptr);
    EXPECT_EQ(pRecord->GetDataDir(), nullptr);
    EXPECT_EQ(pRecord->GetFlags(), 0u);
}

TEST(cType, IdBeyondTheTableAssertsAndStoresNothing)
{
    AssertCatcher asserts;
    cType const* pRecord = cType::InitializeType(nullptr, nullptr, 1024, cBase::Type(), FakeNew, "Dir", "ext", 1);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(pRecord, &cType::s_types[0]);
    EXPECT_EQ(pRecord->GetNewFunc(), nullptr);
}

TEST(cType, FolderExtensionAndFlagsAreInheritedWhenNotGiven)
{
    cType const* pBase = cBase::Type();
    cType const* pTextures = cType::InitializeType(nullptr, nullptr, 991, pBase, nullptr, "Textures", "txr", 5);
    cType const* pMap = cType::InitializeType(nullptr, nullptr, 992, pTextures, FakeNew, nullptr, nullptr, 0);
    cType const* pOwnFlags = cType::InitializeType(nullptr, nullptr, 993, pTextures, FakeNew, nullptr, "tx2", 2);
    cType const* pValue = cType::InitializeType(nullptr, nullptr, 994, pBase, nullptr, nullptr, nullptr, 0x80);
    cType const* pLValue = cType::InitializeType(nullptr, nullptr, 995, pValue, nullptr, nullptr, nullptr, 0);
    cType const* pEmpty = cType::InitializeType(nullptr, nullptr, 996, pTextures, nullptr, "", "", 0);

    struct Case {
        cType const* pType;
        char const* pDir;
        char const* pExt;
        uint32_t nFlags;
    };
    Case const cases[] = {
        {pMap, "Textures", "txr", 5},
        {pOwnFlags, "Textures", "tx2", 2}, // given flags replace the parent's, they are not merged
        {pValue, "<null>", "<null>", 0x80},
        {pLValue, "<null>", "<null>", 0x80},
        {pEmpty, "", "", 5}, // an empty text is given, not inherited
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pType->GetTypeId());
        EXPECT_EQ(Text(c.pType->GetDataDir()), c.pDir);
        EXPECT_EQ(Text(c.pType->GetFileExt()), c.pExt);
        EXPECT_EQ(c.pType->GetFlags(), c.nFlags);
    }
}

TEST(cType, IsDerivedFromWalksTheParentChain)
{
    cType const* pBase = cBase::Type();
    cType const* pA = cType::InitializeType(nullptr, nullptr, 997, pBase, nullptr, nullptr, nullptr, 0);
    cType const* pB = cType::InitializeType(nullptr, nullptr, 998, pA, nullptr, nullptr, nullptr, 0);
    cType const* pSibling = cType::InitializeType(nullptr, nullptr, 999, pBase, nullptr, nullptr, nullptr, 0);

    EXPECT_TRUE(pB->IsDerivedFrom(pB));
    EXPECT_TRUE(pB->IsDerivedFrom(pA));
    EXPECT_TRUE(pB->IsDerivedFrom(pBase));
    EXPECT_FALSE(pA->IsDerivedFrom(pB));
    EXPECT_FALSE(pB->IsDerivedFrom(pSibling));
    EXPECT_FALSE(pB->IsDerivedFrom(nullptr));
    EXPECT_FALSE(pBase->IsDerivedFrom(&cType::s_types[0]));
}
