// The saved-game streams of run-time object loading: the entity templates
// loaded at run time and the request still queued, their bytes, what a
// damaged stream gives, and whether the templates differ from the queue.
#include "core/cGroup.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cTypedGroup.h"
#include "game/gcMap.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/MapObjects.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class MapObjectStreamsTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        ClearObjectQueue();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_Regions);
        int nGroups = 0;
        cGroup** ppGroups = m_pMap->GetGroups(&nGroups);
        for (int i = 0; i < nGroups && !m_pTemplates; ++i)
            m_pTemplates = dcast<gcEntityTemplateGroup*>(ppGroups[i]);
        ASSERT_NE(m_pTemplates, nullptr);
    }
    void TearDown() override
    {
        ClearObjectQueue();
        GameWithMaps::TearDown();
    }
    // A member of the map's entity-template group with the GUID and flags
    // (the entity templates' own class stands in as a state machine).
    cObject* Template(cGUID const& guid, uint16_t nFlags)
    {
        cObject* pObject = new (&Game().m_mapPool) gcStateMachine(nullptr);
        EXPECT_TRUE(m_pTemplates->AddObject(pObject, guid, false, true));
        pObject->SetFlags(pObject->GetFlags() | nFlags);
        return pObject;
    }
    static Bytes Written(cOutStream const& out)
    {
        return Bytes(out.m_pBuffer, out.m_pBuffer + (out.m_nBitPos + 7) / 8);
    }

    gcMap* m_pMap = nullptr;
    cGroup* m_pTemplates = nullptr;
};

constexpr uint16_t kStored = cObject::FLAG_MAP_RECORD;

TEST_F(MapObjectStreamsTest, TheLoadedTemplatesAreWrittenInGroupOrderWithTheirGroupMarks)
{
    uint32_t const nType = gcStateMachine::Type()->GetTypeId();
    ASSERT_EQ(nType, 182u);
    Template({0, 1}, 0x400 | 0x800 | kStored);
    Template({5, 5}, 0x200);           // not a stored object
    Template({6, 6}, 0x800 | kStored); // the map's own
    Template({0x12345678, 0}, 0x600 | kStored);

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    m_pMap->WriteDynamicallyLoadedObjects(out);
    // Count 2; type 182, GUID {0, 1} (two short words), marks 0x400; type
    // 182, GUID {0x12345678, 0}, marks 0x600. Bits least significant first.
    Bytes const expected = {
        0x02, 0x00, 0x00, 0x00,                   // count
        0xB6, 0x00, 0x00, 0x00,                   // type 182
        0x0D,                                     // GUID: 1,0 then 1,1
        0x40, 0x00, 0x00, 0x60, 0x0B, 0x00, 0x00, // marks 0x400 from bit 68; type from bit 100
        0x00, 0xCF, 0x8A, 0x46, 0x22,             // GUID: a long first word from bit 132
        0x00, 0x03, 0x00, 0x00,                   // a short 0 at bit 165; marks 0x600 from bit 167
    };
    EXPECT_EQ(out.m_nBitPos, 199);
    EXPECT_EQ(Written(out), expected);

    // Read back as the queue, before any map: records with no object.
    cInStream in(buffer, sizeof buffer);
    gcMap::ReadDynamicallyLoadedObjects(in);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    ASSERT_EQ(gcMap::s_nObjectsToLoad, 2);
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_pType, gcStateMachine::Type());
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_guid, (cGUID{0, 1}));
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_nMarks, 0x400u);
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_guid, (cGUID{0x12345678, 0}));
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_nMarks, 0x600u);
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_pObject, nullptr);
}

TEST_F(MapObjectStreamsTest, AtMostAHundredTemplatesAreWritten)
{
    for (uint32_t i = 0; i < 101; ++i)
        Template({3, i + 1}, 0x200 | kStored);
    std::vector<uint8_t> buffer(2048);
    cOutStream out(buffer.data(), int(buffer.size()));
    m_pMap->WriteDynamicallyLoadedObjects(out);
    cInStream in(buffer.data(), int(buffer.size()));
    int nCount = 0;
    in.Read(nCount, 32, false);
    EXPECT_EQ(nCount, 100);
}

TEST_F(MapObjectStreamsTest, TheQueuedRequestResumesWithItsRequesterAfterARead)
{
    auto* pEntity = static_cast<gcTestMessageEntity*>(
        m_pMap->CreateObject(gcTestMessageEntity::Type(), cGUID{0x70, 3}, false, 0, true));
    ASSERT_NE(pEntity, nullptr);
    // As the entities of a loaded map are, so that its key resolves.
    pEntity->SetFlags(pEntity->GetFlags() | cObject::FLAG_LOADED);
    m_pMap->BeginObjectLoad(pEntity);
    gcMap::LoadObjectBackgroundAdd(1, gcStateMachine::Type(), {0, 1});
    gcMap::LoadObjectBackgroundAdd(0, gcTestLoadedMachine::Type(), {9, 9});

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    m_pMap->WriteDynamicallyLoadedObjectsToLoad(out);
    // The requester's key (GUID words XORed), then the records.
    uint8_t expectedBuffer[64] = {};
    cOutStream expected(expectedBuffer, sizeof expectedBuffer);
    expected.Write(0x73u, 32, true);
    expected.Write(2, 32, false);
    for (auto [nType, guid, nMarks] : {std::tuple{182u, cGUID{0, 1}, 0x400u}, std::tuple{958u, cGUID{9, 9}, 0x200u}}) {
        expected.Write(nType, 32, false);
        expected.Write(guid.m_nFirst, 32, true);
        expected.Write(guid.m_nSecond, 32, true);
        expected.Write(nMarks, 32, false);
    }
    ASSERT_EQ(out.m_nBitPos, expected.m_nBitPos);
    EXPECT_EQ(Written(out), Written(expected));

    ClearObjectQueue();
    m_pMap->ClearStateBits(gcMap::STATE_OBJECT_LOAD_REQUESTED);
    m_pMap->m_objectLoadRequester = {};
    cInStream in(buffer, sizeof buffer);
    m_pMap->ReadDynamicallyLoadedObjectsToLoad(in);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(m_pMap->m_objectLoadRequester.Get(), pEntity);
    EXPECT_TRUE(m_pMap->GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED);
    ASSERT_EQ(gcMap::s_nObjectsToLoad, 2);
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_pType, gcTestLoadedMachine::Type());
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_guid, (cGUID{9, 9}));
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_nMarks, 0x200u);
}

// A stored count, and records of the type id, then a marker that what
// follows the records must read as.
Bytes StoredQueue(int nCount, int nRecords, unsigned int nTypeId)
{
    Bytes bytes(8 + 20 * size_t(nRecords) + 8);
    cOutStream out(bytes.data(), int(bytes.size()));
    out.Write(nCount, 32, false);
    for (int i = 0; i < nRecords; ++i) {
        out.Write(nTypeId, 32, false);
        cGUID{7, uint32_t(i + 2)}.Write(out);
        out.Write(0x200u, 32, false);
    }
    out.Write(0xC0FFEEu, 24, false);
    EXPECT_FALSE(out.m_bOverflow);
    return bytes;
}

TEST_F(MapObjectStreamsTest, AStoredCountNeverWritesPastTheQueue)
{
    unsigned int const nMachine = gcStateMachine::Type()->GetTypeId();
    struct Case {
        int nCount, nRecords;
        unsigned int nTypeId;
        int nQueued;
        bool bMarkerFollows;
    } const kCases[] = {
        {3, 3, nMachine, 3, true},
        // More than a request holds: the first hundred are kept, the rest
        // read past.
        {101, 101, nMachine, 100, true},
        {250, 250, nMachine, 100, true},
        // A negative count reads as none.
        {-1, 0, nMachine, 0, true},
        {-5, 0, nMachine, 0, true},
        // A count running past the stream's end stops there.
        {0x7FFFFFFF, 3, nMachine, 3, false},
        // Ids without a registered type drop their records.
        {2, 2, 0, 0, true},
        {2, 2, 1024, 0, true},
        {2, 2, 0xFFFFFFFF, 0, true},
        {2, 2, 900, 0, true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nCount << " records of type " << c.nTypeId);
        gcMap::LoadObjectBackgroundAdd(0, gcStateMachine::Type(), {1, 1});
        Bytes const bytes = StoredQueue(c.nCount, c.nRecords, c.nTypeId);
        cInStream in(bytes.data(), int(bytes.size()));
        gcMap::ReadDynamicallyLoadedObjects(in);
        EXPECT_EQ(gcMap::s_nObjectsToLoad, c.nQueued);
        if (c.nQueued > 0) {
            gcMap::cObjectLoad const& last = gcMap::s_objectsToLoad[c.nQueued - 1];
            EXPECT_EQ(last.m_guid, (cGUID{7, uint32_t(c.nQueued + 1)}));
            EXPECT_EQ(last.m_pType, gcStateMachine::Type());
        }
        if (c.bMarkerFollows) {
            unsigned int nMarker = 0;
            in.Read(nMarker, 24, false);
            EXPECT_EQ(nMarker, 0xC0FFEEu);
        }
    }
    // A mixed list keeps the registered records in their order.
    Bytes bytes(64);
    cOutStream out(bytes.data(), int(bytes.size()));
    out.Write(3, 32, false);
    for (unsigned int nTypeId : {nMachine, 2000u, nMachine}) {
        out.Write(nTypeId, 32, false);
        cGUID{4, nTypeId}.Write(out);
        out.Write(0x400u, 32, false);
    }
    cInStream in(bytes.data(), int(bytes.size()));
    gcMap::ReadDynamicallyLoadedObjects(in);
    ASSERT_EQ(gcMap::s_nObjectsToLoad, 2);
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_guid, (cGUID{4, nMachine}));
}

TEST_F(MapObjectStreamsTest, TemplatesDifferFromTheQueueByGuidOrNumberNotByOrderOrMarks)
{
    Template({8, 1}, 0x200 | kStored);
    Template({8, 2}, 0x400 | kStored);
    Template({8, 3}, 0x800 | kStored); // not loaded at run time
    cType const* const pType = gcStateMachine::Type();
    struct Case {
        std::vector<cGUID> queued;
        bool bDiffer;
    } const kCases[] = {
        {{{8, 2}, {8, 1}}, false}, {{{8, 1}, {8, 2}}, false},        {{{8, 1}, {8, 4}}, true},
        {{{8, 1}}, true},          {{{8, 1}, {8, 2}, {8, 3}}, true}, {{}, true},
    };
    for (Case const& c : kCases) {
        ClearObjectQueue();
        for (cGUID const& guid : c.queued)
            gcMap::LoadObjectBackgroundAdd(1, pType, guid); // marks 0x400 for both
        EXPECT_EQ(m_pMap->DynamicallyLoadedObjectsSetToLoadDiffer(), c.bDiffer) << c.queued.size();
    }
}

} // namespace
