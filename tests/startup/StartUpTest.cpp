#include "core/cBase.h"
#include "core/cType.h"
#include "core/cTypeTable.h"
#include "core/nwMsgType.h"
#include "net/nwMsg.h"
#include "net/nwMsgBuffer.h"
#include "platform/eConfigBase.h"
#include "platform/eDynamicVertCache.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eIVideoRegisterInit.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

// This binary links every library and registers no class of its own: the
// registry is what the program finds when its entry point runs.

namespace {

// Classes whose code is not part of the build yet. Take a class off the list
// when its code arrives: the test then wants its creation function, which a
// registration dropped by the linker would not bring.
std::set<std::string_view> const s_notBuiltYet = {
    "eDynamicGeomTemplate", "gcExpression", "gcAction", "gcValue", "gcLValue", "gcStringValue", "gcStringLValue",
};

TEST(StartUp, VideoStartValuesAndTheRingOfVideoServices)
{
    // The frame step that animation start values derive from.
    EXPECT_EQ(int(eConfigBase::s_updateTime), 20);
    EXPECT_EQ(eConfigBase::s_fMaxFrameTime, 1.0 / 29.97);
    EXPECT_EQ(eConfigBase::s_pInstance, nullptr);
    EXPECT_EQ(int(eVideo::s_engineTime), 0);
    EXPECT_EQ(eVideo::s_nCurFrame, 1);
    EXPECT_EQ(eVideo::s_fullscreenViewport, eViewport(0, 0, 0, 0));
    char const* const names[] = {"eDynamicVertCacheInit", "eRenderTargetInit", "eDisplayListInit"};
    eIVideoRegisterInit const* p = eVideo::s_pRegisterInit;
    ASSERT_NE(p, nullptr);
    for (char const* pName : names) {
        EXPECT_STREQ(p->GetName(), pName);
        p = p->m_pNext;
    }
    EXPECT_EQ(p, eVideo::s_pRegisterInit);
    EXPECT_STREQ(eVideoPlatform::GetPool().GetName(), "Fifo/FrameBuffers");
    EXPECT_STREQ(eDynamicVertCache::GetPool().GetName(), "Physique Cache");
    EXPECT_STREQ(eDisplayList::GetPool().GetName(), "Dynamic Display List");
}

} // namespace

TEST(StartUp, ExactlyTheClassTableIsRegistered)
{
    unsigned int nRegistered = 0;
    for (unsigned int nId = 1; nId < cType::s_nNumTypes; ++nId)
        nRegistered += cType::s_types[nId].GetTypeId() == nId;
    EXPECT_EQ(nRegistered, 582u);
    EXPECT_EQ(nRegistered, cGetTypeTableRows().size());
    for (unsigned int nId = 744; nId < cType::s_nNumTypes; ++nId)
        EXPECT_EQ(cType::s_types[nId].GetTypeId(), 0u) << nId;

    cType const& blank = cType::s_types[0];
    EXPECT_EQ(blank.GetTypeId(), 0u);
    EXPECT_EQ(blank.GetParentType(), nullptr);
    EXPECT_EQ(blank.GetNewFunc(), nullptr);
    EXPECT_EQ(blank.GetDataDir(), nullptr);
    EXPECT_EQ(blank.GetFlags(), 0u);

    cType const& root = cType::s_types[1];
    EXPECT_EQ(cBase::Type(), &root);
    EXPECT_STREQ(root.GetClassName(), "cBase");
    EXPECT_STREQ(root.GetShortName(), "Base");
    EXPECT_EQ(root.GetParentType(), nullptr);
    EXPECT_EQ(root.GetNewFunc(), nullptr);
}

TEST(StartUp, EveryBuiltClassHasRegisteredItsCreationFunction)
{
    std::set<std::string_view> listed;
    for (cTypeTableRow const& row : cGetTypeTableRows()) {
        SCOPED_TRACE(row.m_pClassName);
        bool const bNotBuilt = s_notBuiltYet.count(row.m_pClassName) != 0;
        if (bNotBuilt)
            listed.insert(row.m_pClassName);
        cNewFunc const pNew = cType::s_types[row.m_nTypeId].GetNewFunc();
        if (!row.m_bNew)
            EXPECT_EQ(pNew, nullptr) << "the class passes a creation function it has not";
        else if (bNotBuilt)
            EXPECT_EQ(pNew, nullptr) << "the class is built: take it off the list";
        else
            EXPECT_NE(pNew, nullptr) << "the class did not register (dropped by the linker?)";
    }
    // Every name of the list is a class of the table.
    EXPECT_EQ(listed, s_notBuiltYet);
}

TEST(StartUp, TheMessageRegistryHoldsTheNetworkAndGameTypes)
{
    // The network layer's own messages and the game's 27 are registered
    // and received before the first packet; the game's flag byte is 1 for
    // the entity state, spawn and acknowledgement types.
    std::map<unsigned int, std::string_view> const network{
        {1, "nwMsgConnectionAccepted"}, {3, "nwMsgVoice"}, {4, "nwMsgVoiceUpdateStatus"}};
    unsigned int nGameEntries = 0;
    EXPECT_EQ(nwMsgType::FindReceivable(0), nullptr);
    for (unsigned int nId = 1; nId < nwMsgType::s_nNumTypes; ++nId) {
        nwMsgType const& entry = nwMsgType::s_types[nId];
        if (entry.GetId() != nId)
            continue;
        if (auto const found = network.find(nId); found != network.end()) {
            EXPECT_EQ(entry.GetName(), found->second) << nId;
            EXPECT_EQ(nwMsgType::FindReceivable(nId), &entry) << nId;
            continue;
        }
        ++nGameEntries;
        EXPECT_TRUE(std::string_view(entry.GetName()).starts_with("gcMsg")) << nId;
        EXPECT_EQ(nwMsgType::FindReceivable(nId), &entry) << nId;
        bool const bFlagged = nId == 6 || nId == 7 || nId == 8 || nId == 17 || nId == 23;
        EXPECT_EQ(entry.GetFlag(), bFlagged ? 1 : 0) << nId;
        // Its creation function builds a message of that very type.
        nwMsgBuffer buffer;
        nwMsg const* const pMsg = entry.GetNewFunc()(buffer);
        ASSERT_NE(pMsg, nullptr) << nId;
        EXPECT_EQ(&pMsg->GetType(), &entry) << nId;
    }
    EXPECT_EQ(nGameEntries, 27u);
}
