#include "core/cTypedGroup.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cReadBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The texture group of the engine (render/eTextureGroup.h).
using TextureGroup = cTypedGroup<11>;
// The geometry-template group of the engine (models/eGeomTemplate.h).
using GeomTemplateGroup = cTypedGroup<31>;

std::string Text(char const* p) { return p ? p : "<null>"; }

// The group type ids, managed type ids and external flags of the 43 group
// classes, as the group table of the type registry gives them: the typed
// group rows must agree with the registry's records of both classes.
TEST(cTypedGroup, EveryGroupClassIsRegisteredAndAgreesWithItsManagedClass)
{
    ASSERT_EQ(s_nNumTypedGroups, 43);
    cDynamicMemPool pool("cTypedGroupTest", 64 * 1024, 0);
    for (cTypedGroupInfo const& row : s_typedGroupTable) {
        SCOPED_TRACE(row.m_nTypeId);
        cType const& record = cType::s_types[row.m_nTypeId];
        EXPECT_EQ(record.GetTypeId(), row.m_nTypeId);
        EXPECT_EQ(record.GetParentType(), cGroup::Type());
        EXPECT_EQ(record.GetFlags(), 8u);
        EXPECT_EQ(record.GetDataDir(), nullptr);
        ASSERT_NE(record.GetNewFunc(), nullptr);

        cType const& managed = cType::s_types[row.m_nManagedTypeId];
        EXPECT_EQ(managed.GetTypeId(), row.m_nManagedTypeId);
        EXPECT_EQ(managed.GetParentType(), cObject::Type());
        EXPECT_EQ(Text(managed.GetDataDir()), Text(row.m_pDataDirectory));
        EXPECT_EQ(Text(managed.GetFileExt()), Text(row.m_pFileExtension));
        EXPECT_EQ((managed.GetFlags() & cType::s_nExternalFlag) != 0, row.m_bExternal);

        // Created through its record, as a factory file names it.
        auto pGroup = Own(static_cast<cGroup*>(record.GetNewFunc()(&pool, nullptr)));
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->GetType(), &record);
        EXPECT_EQ(pGroup->GetManagedType(), &managed);
        EXPECT_EQ(pGroup->IsInternal(), !row.m_bExternal);
        EXPECT_EQ(pGroup->IsManagedTypeExternal(), row.m_bExternal);
        EXPECT_EQ(pGroup->GetMembers(), nullptr);
        pGroup.reset();
    }
}

TEST(cTypedGroup, NamedClassesCarryTheirRows)
{
    EXPECT_TRUE(TextureGroup::IsManagedTypeExternalStatic());
    EXPECT_FALSE(gcEntityGroup::IsManagedTypeExternalStatic());
    EXPECT_EQ(TextureGroup::Type()->GetTypeId(), 11u);
    EXPECT_EQ(GeomTemplateGroup::Type()->GetTypeId(), 31u);
    EXPECT_EQ(gcStringTableGroup::Type()->GetTypeId(), 136u);

    gcCinematicGroup cinematics(nullptr);
    gcExternalCinematicGroup externalCinematics(nullptr);
    EXPECT_EQ(Text(cinematics.GetDataDirectory()), "Cinematics");
    EXPECT_EQ(Text(externalCinematics.GetDataDirectory()), "Cinematics");
    EXPECT_EQ(Text(cinematics.GetFileExtension()), "cin");
    EXPECT_EQ(Text(externalCinematics.GetFileExtension()), "ecn");
    EXPECT_EQ(Text(cTypedGroup<80>(nullptr).GetDataDirectory()), "StaticLight");
    EXPECT_EQ(Text(gcExternalVariableGroup(nullptr).GetDataDirectory()), "External Variables");

    // The managed record of an abstract class, though members are of its
    // subclasses.
    TextureGroup textures(nullptr);
    EXPECT_EQ(textures.GetManagedType(), &cType::s_types[10]);
    EXPECT_EQ(textures.GetManagedType(), TestTextureBase::Type());
    EXPECT_FALSE(textures.IsInternal());
    EXPECT_TRUE(gcEntityGroup(nullptr).IsInternal());
}

TEST(cTypedGroup, NewOnAFullPoolGivesNull)
{
    cStaticMemPool pool("cTypedGroupTest.full", 1024, 0);
    cMemAllocator* pAllocator = pool.GetAllocator();
    while (pAllocator->Malloc(16, 4, __FILE__, __LINE__)) {}
    EXPECT_EQ(TextureGroup::New(&pool, nullptr), nullptr);
    EXPECT_EQ(gcEntityGroup::GetNewFunc()(&pool, nullptr), nullptr);
}

class TypedGroupFileTest : public testing::Test {
protected:
    TestDisc m_disc;
    cDynamicMemPool m_pool{"TypedGroupFileTest", 256 * 1024, 0};
};

TEST_F(TypedGroupFileTest, BlockOfAnEmptyGroup)
{
    {
        TextureGroup group(nullptr);
        cFile file;
        ASSERT_TRUE(file.Create("g.bin"));
        group.Write(file);
        file.Close(false);
    }
    // The typed block (version 1) around the group record (version 2),
    // which holds the closing byte 0 only.
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(40, 1).BlockBegin(36, 2).Bytes({0, 0, 0, 0}).BlockEnd().BlockEnd().FileTrailer();
    EXPECT_EQ(m_disc.GetFile("g.bin"), expected.Get());
}

// A typed block of another version, or one whose group record has another
// version, is refused: the reader ends behind it and the group keeps its
// members.
TEST_F(TypedGroupFileTest, OtherVersionsAreRefusedAndPassedOver)
{
    struct Case {
        uint32_t nTypedVersion;
        uint32_t nGroupVersion;
    };
    for (Case c : {Case{0, 2}, Case{2, 2}, Case{1, 1}, Case{1, 3}}) {
        SCOPED_TRACE(testing::Message() << c.nTypedVersion << "/" << c.nGroupVersion);
        BigEndianBytes bytes;
        bytes.FileHeader()
            .BlockBegin(40, c.nTypedVersion)
            .BlockBegin(36, c.nGroupVersion)
            .Bytes({0, 0, 0, 0})
            .BlockEnd()
            .BlockEnd()
            .U32(0x5EE5EE5E);
        m_disc.PutFile("g.bin", bytes);

        auto pFactory = Own(TestFactory::Create(&m_pool, {141}));
        cObject* pMember = pFactory->CreateObject(TestEntity::Type(), cGUID(0x31, 1), false, 0, false);
        ASSERT_NE(pMember, nullptr);
        cFile file;
        ASSERT_TRUE(file.Open("g.bin"));
        EXPECT_FALSE(pFactory->Group(0)->Read(file, &m_pool));
        EXPECT_EQ(file.GetCurrentPos(), 44u);
        EXPECT_FALSE(file.HasFailed());
        EXPECT_EQ(pFactory->Group(0)->GetMembers(), pMember);
        file.Close(false);
        pFactory.reset();
    }
}

// A group and its copy do not share members: each deletes its own.
TEST_F(TypedGroupFileTest, CopyStartsEmpty)
{
    auto pFactory = Own(TestFactory::Create(&m_pool, {141}));
    cGroup* pGroup = pFactory->Group(0);
    ASSERT_NE(pFactory->CreateObject(TestEntity::Type(), cGUID(0x41, 1), false, 0, false), nullptr);
    ASSERT_NE(pFactory->CreateObject(TestEntity::Type(), cGUID(0x42, 1), false, 0, false), nullptr);

    auto pCopy = Own(static_cast<cGroup*>(pGroup->Copy(&m_pool, pFactory.get())));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetType(), pGroup->GetType());
    EXPECT_EQ(pCopy->GetMembers(), nullptr);
    EXPECT_TRUE(pCopy->IsInternal());

    int const nDestroyed = TestEntity::s_nDestroyed;
    pCopy.reset();
    EXPECT_EQ(TestEntity::s_nDestroyed, nDestroyed);
    pFactory.reset();
    EXPECT_EQ(TestEntity::s_nDestroyed, nDestroyed + 2);
}

} // namespace
