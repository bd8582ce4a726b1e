/*
 * Carries out the script actions that change maps, load region sets and load single objects. A map
 * change is not done on the spot: Evaluate posts a request in the game object, together with
 * gcMap's static initial region set, and flags the running map to end. Region sets and objects go
 * straight to the running map's background loading, and a host also tells its clients about a
 * region set. Both the map and the region-set action first ask gcMayLoadOnThisConsole, which turns
 * most client calls away; the object action does not ask.
 */
#include "actions/gcDoLoadMap.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cRand.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcGame.h"
#include "game/gcLoadingScreen.h"
#include "game/gcMap.h"
#include "game/gcRegionSet.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgLoadRegions.h"
#include "script/gcTableTemplate.h"
#include "script/values/gcValue.h"

#include <cstdio>

C_TYPE_DEFINE(gcDoLoadMap, gcAction, .m_nTypeId = 178);
C_TYPE_DEFINE(gcDoLoadRegionSet, gcAction, .m_nTypeId = 180);
C_TYPE_DEFINE(gcDoObjectLoad, gcAction, .m_nTypeId = 586);

namespace {

// The peers hear of a region load reliably, on every connection.
constexpr nwConnection::nwSendMethod kSendMethod = nwConnection::nwSendMethod_Reliable;
constexpr unsigned int kSendMask = 1;

using LoadMap = gcDoLoadMap;
using LoadRegionSet = gcDoLoadRegionSet;
using ObjectLoad = gcDoObjectLoad;

// Blocks before the region-set group existed choose group 0: the group
// becomes a number 0 owned by the action. It stands in for the group and
// stores nothing.
constexpr gcActionField<LoadMap> kOldGroup{
    6,
    7,
    [](LoadMap const&, cWriteBlock&) {},
    [](LoadMap& action, cReadBlock&) {
        // The number has to be made in the pool that owns the action, with the action as its
        // owner, because m_regionSetGroup holds it like a value read from a block.
        action.m_regionSetGroup.Set(static_cast<gcValue*>(gcValNumber::New(gcOwningPool(&action), &action)));
    },
    nullptr,
    nullptr};

// kOldGroup stands where the group would be read, so a version 7 block gets group 0 and then its
// stored index. A version 6 block gets group 0 and keeps the index unset, which Evaluate later
// turns into -1.
constexpr gcActionField<LoadMap> s_loadMapFields[] = {
    gcField<&LoadMap::m_bMapByIndex>(),
    gcField<&LoadMap::m_mapIndex>(),
    gcField<&LoadMap::m_map>(),
    gcField<&LoadMap::m_bLoadingScreenByIndex>(),
    gcField<&LoadMap::m_loadingScreenIndex>(),
    gcField<&LoadMap::m_loadingScreen>(),
    gcField<&LoadMap::m_nOp>(),
    gcField<&LoadMap::m_regionSetGroup>(8),
    kOldGroup,
    gcField<&LoadMap::m_regionSetIndex>(7),
};

// A version 3 block holds only the region set's id. Version 4 adds group and index, but the flag
// that selects them is read from version 5 on; in older blocks it keeps its default.
constexpr gcActionField<LoadRegionSet> s_loadRegionSetFields[] = {
    gcField<&LoadRegionSet::m_nRegionSetId>(), gcField<&LoadRegionSet::m_group>(4),
    gcField<&LoadRegionSet::m_index>(4),       gcField<&LoadRegionSet::m_preLoad>(),
    gcField<&LoadRegionSet::m_postLoad>(),     gcField<&LoadRegionSet::m_bBehindLoadingScreen>(),
    gcField<&LoadRegionSet::m_bByIndex>(5),
};

constexpr gcActionField<ObjectLoad> s_objectLoadFields[] = {
    gcField<&ObjectLoad::m_nOp>(),    gcField<&ObjectLoad::m_table>(),  gcField<&ObjectLoad::m_row>(),
    gcField<&ObjectLoad::m_column>(), gcField<&ObjectLoad::m_group>(2), gcField<&ObjectLoad::m_entity>(3),
};

// A slot's number, -1 when unset.
int IndexOrNone(gcDesiredValue const& value) { return value.Get() ? gcValueToInt(value) : -1; }

// The GUID chosen from a game list by index (0 when unset), or the fixed
// one without a game or when not chosen by index; false for an index
// outside the list.
template <class T>
bool Choose(bool bByIndex, gcDesiredValue const& index, cArray<cGUIDT<T>> const* pList, cGUID const& fixed,
            cGUIDT<T>* pChosen)
{
    // Without a list the index is not even evaluated and the fixed GUID is used, so this case
    // cannot fail.
    if (!bByIndex || !pList) {
        *pChosen = cGUIDT<T>(fixed);
        return true;
    }
    // With three entries, index 2 picks the last one, while 3 or -1 returns false and leaves
    // *pChosen untouched.
    int const nIndex = gcValueToInt(index);
    if (nIndex < 0 || nIndex >= pList->GetSize())
        return false;
    *pChosen = (*pList)[nIndex];
    return true;
}

// The map's name for a fixed GUID, or the index value's text.
void AppendChoice(char* pBuffer, bool bByIndex, gcDesiredValue const& index, cGUID const& guid, cType const* pType)
{
    if (bByIndex) {
        gcAppendValueText(pBuffer, index);
        return;
    }
    cName name;
    cObject::GetNameFromGUID(guid, pType, false, false, &name);
    gcExpression::AppendText(pBuffer, name.Get());
}

// Sets the game's pending request and the next map's first region set,
// with a new odd tag.
void Post(gcGame& game, cGUIDT<gcMap> const& map, cGUIDT<gcLoadingScreen> const& loadingScreen, int nGroup, int nIndex,
          bool bSetRegionSet)
{
    game.m_mapRequest.m_map = map;
    game.m_mapRequest.m_loadingScreen = loadingScreen;
    // Regions left over from an earlier request must not carry over into the next map.
    for (cGUIDT<gcRegion>& region : gcMap::s_initialRegionsToLoad)
        region = cGUIDT<gcRegion>();
    // When the flag is false, the group and index arguments are ignored and the values set earlier
    // stay in force.
    if (bSetRegionSet) {
        gcMap::s_nInitialRegionSetGroup = nGroup;
        gcMap::s_nInitialRegionSetIndex = nIndex;
    }
    // Setting the lowest bit turns 6 into 7 and 0 into 1, so a posted stamp is never 0. Posting
    // the same map again still draws a new random stamp.
    game.m_mapRequest.m_nStamp = cIRand() | 1u;
}

// Only requests the end by setting a state bit, so the map still exists when this returns and
// asking twice does no more than asking once. Without a running map nothing happens.
void EndRunningMap()
{
    if (gcMap* const pMap = gcMap::Get())
        pMap->SetStateBits(gcMap::STATE_END_REQUESTED);
}

} // namespace

// A client here is a console in a running net game that is not its server. Single play and the
// server may therefore always load, and a client may do so only while a fullscreen streamed
// cinematic is in progress.
bool gcMayLoadOnThisConsole()
{
    bool const bClient = (gcNetGame::s_nFlags & gcNetGame::s_nRunning) && !(gcNetGame::s_nFlags & gcNetGame::s_nServer);
    return !bClient || gcStreamedCinematic::IsFullscreenInProgress();
}

// Written version first, then the oldest and newest version read: 8 is written and 6 to 8 are
// read.
gcActionForm<gcDoLoadMap> const gcDoLoadMap::s_form{8, 6, 8, s_loadMapFields};
gcActionForm<gcDoLoadRegionSet> const gcDoLoadRegionSet::s_form{5, 3, 5, s_loadRegionSetFields};
gcActionForm<gcDoObjectLoad> const gcDoObjectLoad::s_form{3, 1, 3, s_objectLoadFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<LoadMap>("gcDoLoadMap"),
    gcActionClassOf<LoadRegionSet>("gcDoLoadRegionSet"),
    gcActionClassOf<ObjectLoad>("gcDoObjectLoad"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// gcDoLoadMap

gcDoLoadMap::gcDoLoadMap(cBase* pOwner)
    : gcActionT(pOwner), m_mapIndex(this), m_loadingScreenIndex(this), m_regionSetGroup(this), m_regionSetIndex(this)
{
}

// Map and loading screen are both chosen before anything is posted, so an index outside its list
// returns 0.0 and leaves the pending request and the running map as they were.
float gcDoLoadMap::Evaluate() const
{
    if (!gcMayLoadOnThisConsole())
        return 0.0f;
    gcGame* const pGame = gcGame::s_pGame;
    cGUIDT<gcMap> map;
    if (m_nOp == LoadMap || m_nOp == QueueMap)
        if (!Choose(m_bMapByIndex, m_mapIndex, pGame ? &pGame->m_maps : nullptr, m_map, &map))
            return 0.0f;
    cGUIDT<gcLoadingScreen> loadingScreen;
    // This also applies to ReloadMap and LoadStartMap: a bad loading screen index stops them too.
    if (m_nOp != EndMap)
        if (!Choose(m_bLoadingScreenByIndex, m_loadingScreenIndex, pGame ? &pGame->m_loadingScreens : nullptr,
                    m_loadingScreen, &loadingScreen))
            return 0.0f;
    int const nGroup = IndexOrNone(m_regionSetGroup);
    int const nIndex = IndexOrNone(m_regionSetIndex);

    switch (m_nOp) {
    case LoadMap:
    case QueueMap:
        // The comparison is with the requested map, not the running one. Asking again for the same
        // map posts nothing and ends nothing, yet still returns 1.0.
        if (pGame && pGame->m_mapRequest.m_map != map) {
            Post(*pGame, map, loadingScreen, nGroup, nIndex, true);
            // LoadMap ends the running map now; QueueMap only leaves the request behind and lets
            // the map run on.
            if (m_nOp == LoadMap)
                EndRunningMap();
        }
        break;
    case ReloadMap: {
        gcMap* const pMap = gcMap::Get();
        if (!pMap)
            return 0.0f;
        if (pGame) {
            // An unset index was read as 0 by Choose, which picked the first loading screen. Here
            // that pick is replaced by the screen of the last request, so a reload shows the same
            // one again.
            if (m_bLoadingScreenByIndex && !m_loadingScreenIndex.Get())
                loadingScreen = pGame->m_mapRequest.m_loadingScreen;
            // There is no comparison with the pending map here, since a reload normally asks for
            // the very map that was requested last.
            Post(*pGame, cGUIDT<gcMap>(pMap->GetGUID()), loadingScreen, nGroup, nIndex, true);
        }
        EndRunningMap();
        break;
    }
    case EndMap: EndRunningMap(); break;
    case LoadStartMap:
        // Passing false keeps the initial region set as it stands, so this action's own group and
        // index have no effect on the start map.
        if (pGame)
            Post(*pGame, pGame->m_startMap, loadingScreen, nGroup, nIndex, false);
        EndRunningMap();
        break;
    default: break;
    }
    return 1.0f;
}

void gcDoLoadMap::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%s( ", "???");
    bool bAny = false;
    // Puts a comma before each item except the first, whichever items the op happens to show.
    auto const separate = [&] {
        if (bAny)
            AppendText(pBuffer, ", ");
        bAny = true;
    };
    if (m_nOp == LoadMap || m_nOp == QueueMap) {
        separate();
        AppendChoice(pBuffer, m_bMapByIndex, m_mapIndex, m_map, gcMap::Type());
    }
    if (m_nOp != EndMap) {
        separate();
        AppendChoice(pBuffer, m_bLoadingScreenByIndex, m_loadingScreenIndex, m_loadingScreen, gcLoadingScreen::Type());
    }
    // These are shown for every op when set, even for EndMap, which does not use them.
    for (gcDesiredValue const* pValue : {&m_regionSetGroup, &m_regionSetIndex})
        if (pValue->Get()) {
            separate();
            gcAppendValueText(pBuffer, *pValue);
        }
    // The opening text already ends in a space, so an empty list closes as "( )" and a filled one
    // as "( a, b )".
    AppendText(pBuffer, bAny ? " )" : ")");
}

// ---------------------------------------------------------------------------
// gcDoLoadRegionSet

gcDoLoadRegionSet::gcDoLoadRegionSet(cBase* pOwner)
    : gcActionT(pOwner), m_group(this), m_index(this), m_preLoad(this, "OnPreRegionLoad"),
      m_postLoad(this, "OnPostRegionLoad")
{
}

// By index, the pair is passed on unchecked. By id, a failed lookup gives -1 for both, whatever
// the caller had stored there.
void gcDoLoadRegionSet::ChooseRegionSet(gcMap const& map, int* pGroup, int* pIndex) const
{
    if (m_bByIndex) {
        *pGroup = gcValueToInt(m_group);
        *pIndex = gcValueToInt(m_index);
        return;
    }
    if (!map.FindRegionSet(m_nRegionSetId, pGroup, pIndex)) {
        *pGroup = -1;
        *pIndex = -1;
    }
}

float gcDoLoadRegionSet::Evaluate() const
{
    if (!gcMayLoadOnThisConsole())
        return 0.0f;
    gcMap* const pMap = gcMap::Get();
    if (!pMap)
        return 0.0f;
    int nGroup = -1;
    int nIndex = -1;
    ChooseRegionSet(*pMap, &nGroup, &nIndex);
    // The clients hear of the request before it is checked: a set that does
    // not exist goes out as two zero regions.
    if (gcNetGame::IsHostSide())
        gcNetGame::SendToAll(kSendMethod, gcMsgLoadRegions(nGroup, nIndex, false), kSendMask, 0);
    // The result tells whether the map accepted the request, so a set that does not exist can
    // still have been announced to the clients when this returns 0.0.
    return pMap->LoadRegionSetBackground(nGroup, nIndex, &m_preLoad, &m_postLoad, m_bBehindLoadingScreen) ? 1.0f : 0.0f;
}

void gcDoLoadRegionSet::GetText(char* pBuffer) const
{
    // The map is needed to find a set's name by its id, but the check comes first, so the by-index
    // form also shows this text when no map is loaded.
    gcMap const* const pMap = gcMap::Get();
    if (!pMap) {
        AppendText(pBuffer, "LoadRegionSet( [???] ) // no loaded map");
        return;
    }
    if (m_bByIndex) {
        AppendText(pBuffer, "LoadRegionSet( ");
        gcAppendValueText(pBuffer, m_group);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_index);
        AppendText(pBuffer, " )");
        return;
    }
    // Stays in place when the id is not found or the set is missing.
    char name[gcExpression::s_nTextCapacity] = "???";
    int nGroup = -1;
    int nIndex = -1;
    if (pMap->FindRegionSet(m_nRegionSetId, &nGroup, &nIndex))
        if (gcRegionSet const* const pSet = pMap->GetRegionSet(nGroup, nIndex)) {
            char setName[gcExpression::s_nTextCapacity] = "";
            pSet->GetName(setName);
            // nGroup is a valid index here because the lookup succeeded. The result reads like
            // "Group: Set", and snprintf cuts it to fit the buffer.
            std::snprintf(name, sizeof name, "%s: %s", pMap->m_regionSetGroups[nGroup]->GetName(), setName);
        }
    // The name goes in through %s, so a percent sign in it is printed and not taken as a format.
    AppendTextF(pBuffer, "LoadRegionSet( [%s] )", name);
}

// ---------------------------------------------------------------------------
// gcDoObjectLoad

gcDoObjectLoad::gcDoObjectLoad(cBase* pOwner)
    : gcActionT(pOwner), m_group(this), m_row(this), m_column(this), m_entity(this)
{
}

// Returns 1.0 in every case, including a missing map, a cell outside the table or an unknown op,
// so a script cannot tell from the result whether anything was loaded.
float gcDoObjectLoad::Evaluate() const
{
    gcMap* const pMap = gcMap::Get();
    switch (m_nOp) {
    case Load: {
        gcTableTemplate const* const pTable = m_table.Get();
        int const nRow = gcValueToInt(m_row);
        int const nColumn = gcValueToInt(m_column);
        // Row and column come from script values, so both are checked against the table before the
        // cell is read. In a table of 4 rows, row 3 is the last that passes.
        if (!pTable || nRow < 0 || nRow >= pTable->GetRowCount() || nColumn < 0 || nColumn >= pTable->GetColumnCount())
            break;
        gcTableColumn const* const pColumn = pTable->GetColumn(nColumn);
        if (!pColumn)
            break;
        cGUID guid;
        pColumn->Get(nRow, &guid);
        // A null GUID means the cell names no template, and without a running map there is nothing
        // to load for, so either case is skipped.
        if (!guid.IsNull() && pMap)
            gcMap::LoadObjectBackgroundAdd(gcValueToInt(m_group), gcEntityTemplate::Type(), guid);
        break;
    }
    case DeleteGroup: {
        gcEntity* const pEntity = m_entity.Get(true);
        int const nGroup = gcValueToInt(m_group);
        // A group above 1 names no object-load group: nothing to delete.
        if (pMap && nGroup <= 1)
            pMap->DeleteDynamicLoadedObjects(nGroup, cHandleT<gcEntity>(pEntity));
        break;
    }
    case BeginLoad: {
        // The entity is resolved before the map check, so the reference is evaluated even when no
        // map is running.
        gcEntity* const pEntity = m_entity.Get(true);
        if (pMap)
            pMap->BeginObjectLoad(pEntity);
        break;
    }
    case EndLoad:
        if (pMap)
            pMap->CancelObjectLoad();
        break;
    default: break;
    }
    return 1.0f;
}

void gcDoObjectLoad::GetText(char* pBuffer) const
{
    // No space follows the bracket here, because each case that has arguments adds its own.
    // EndLoad thus gives "( )", and Load gives a form like "( 1, Table[2, 0] )".
    AppendTextF(pBuffer, "Object%s(", "???");
    switch (m_nOp) {
    case Load:
        AppendText(pBuffer, " ");
        gcAppendValueText(pBuffer, m_group);
        AppendTextF(pBuffer, ", %s[", m_table.GetName());
        gcAppendValueText(pBuffer, m_row);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_column);
        AppendText(pBuffer, "]");
        break;
    case DeleteGroup:
        AppendText(pBuffer, " ");
        gcAppendValueText(pBuffer, m_group);
        AppendText(pBuffer, ", ");
        gcAppendReferenceText(pBuffer, m_entity);
        break;
    case EndLoad: break;
    // Covers BeginLoad, which takes just the entity, and any unknown op.
    default:
        AppendText(pBuffer, " ");
        gcAppendReferenceText(pBuffer, m_entity);
        break;
    }
    AppendText(pBuffer, " )");
}
