#include "core/nwMsgType.h"

#include "core/cAssert.h"

#include <cstring>
#include <type_traits>

namespace {

// The game's message types: id, flag byte and class name. Their classes
// register their creation functions into these entries.
constexpr nwMsgType s_gameTypes[] = {
    {5, 0, "gcMsgPlayMovie"},
    {6, 1, "gcMsgEntitySpawn"},
    {7, 1, "gcMsgAckEntityState"},
    {8, 1, "gcMsgAckPlayerState"},
    {9, 0, "gcMsgUpdatePlayerState"},
    {10, 0, "gcMsgRequestPlayerId"},
    {11, 0, "gcMsgAssignPlayerId"},
    {12, 0, "gcMsgLoadMap"},
    {13, 0, "gcMsgLoadedState"},
    {14, 0, "gcMsgUpdateGameState"},
    {15, 0, "gcMsgUpdateMapState"},
    {16, 0, "gcMsgUpdateRegionState"},
    {17, 1, "gcMsgUpdateEntityState"},
    {19, 0, "gcMsgConnected"},
    {20, 0, "gcMsgAssignEntityControl"},
    {22, 0, "gcMsgEntityDestroy"},
    {23, 1, "gcMsgUpdateEntityStateSimulated"},
    {24, 0, "gcMsgEntitySendMessage"},
    {25, 0, "gcMsgEntityMoveTo"},
    {26, 0, "gcMsgAttachEntity"},
    {27, 0, "gcMsgLoadRegions"},
    {29, 0, "gcMsgPlayCinematic"},
    {30, 0, "gcMsgCinematicEnded"},
    {31, 0, "gcMsgRequestLoadedState"},
    {34, 0, "gcMsgSynchronize"},
    {35, 0, "gcMsgCheckSynchronization"},
    {46, 0, "gcMsgPlaySound"},
};

struct nwMsgTypes {
    nwMsgType m_entries[nwMsgType::s_nNumTypes];
};

static_assert(std::is_trivially_destructible_v<nwMsgTypes>, "the entries need no exit code");

constexpr nwMsgTypes BuildEntries()
{
    nwMsgTypes table{};
    for (nwMsgType const& entry : s_gameTypes)
        table.m_entries[entry.GetId()] = entry;
    return table;
}

// Built by the compiler, like the type registry's records.
constinit nwMsgTypes s_typesList = BuildEntries();

} // namespace

constinit nwMsgType* nwMsgType::s_types = s_typesList.m_entries;
constinit bool nwMsgType::s_bInitialized = true;

nwMsgType const* nwMsgType::InitializeType(unsigned char nId, unsigned char nFlag, char const* pName,
                                           nwMsg* (*pNew)(nwMsgBuffer&))
{
    cAssert(nId < s_nNumTypes);
    if (nId >= s_nNumTypes || nId == 0)
        return &s_types[0];
    nwMsgType& entry = s_types[nId];
    if (entry.m_nId != nId) {
        entry.Initialize(nId, nFlag, pName, pNew);
        return &entry;
    }
    // Fails for two classes with one id, or a class that differs from the
    // table; every message class passes its name.
    cAssert(entry.m_nFlag == nFlag && pName && entry.m_pName && std::strcmp(entry.m_pName, pName) == 0);
    if (!entry.m_pNew)
        entry.m_pNew = pNew;
    return &entry;
}

void nwMsgType::Initialize(unsigned char nId, unsigned char nFlag, char const* pName, nwMsg* (*pNew)(nwMsgBuffer&))
{
    m_nId = nId;
    m_nFlag = nFlag;
    m_pName = pName;
    m_pNew = pNew;
}

nwMsgType const* nwMsgType::FindReceivable(unsigned int nId)
{
    if (nId >= s_nNumTypes)
        return nullptr;
    nwMsgType const& entry = s_types[nId];
    // Id 0 is the message base: never a class of its own, never received.
    if (nId == 0 || entry.m_nId != nId || !entry.m_pNew)
        return nullptr;
    return &entry;
}
