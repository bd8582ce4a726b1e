/*
 * Keeps the profiles and the save-game slots and moves game state between the running map, memory
 * buffers and the storage. Asking for a capture only notes a slot and a flag; a later call writes
 * the map, its regions and the replicated state into that slot's buffer. A restore reads the
 * buffer back in the same order, at once for the current map, or after requesting a map change for
 * another. File saves and loads copy between a buffer and a file in the current profile's folder.
 * Captures and file operations leave their outcome in eMemCard::s_status, and a buffer is used
 * only while its m_bufferValid entry is set.
 */
#include "game/gcGameSettings.h"

#include "core/cBuildInfo.h"
#include "core/cEndian.h"
#include "core/cInStream.h"
#include "core/cListSubscriber.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "game/gcConfig.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/messages/gcMsgLoadRegions.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eMemCard.h"
#include "script/gcEvent.h"
#include "script/gcDesiredStringTable.h"
#include "script/gcNamedSet.h"
#include "script/gcStateHandler.h"
#include "script/gcStringTable.h"
#include "script/gcTableTemplate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

C_TYPE_DEFINE(gcGameSettings, cBase, .m_nTypeId = 435);

namespace {

// The oldest stored version that is read. Later ones add fields that Read takes by version: the
// save-game sets from 5, the two string keys from 6, the tables from 7, the buffer count from 8
// and the lobby tables from 9.
constexpr unsigned int s_nFirstVersion = 4;
// Write stores this number and then every element of m_shownVariableKeys, so it must equal that
// array's length or the fields after the keys are misread.
constexpr int s_nNumShownKeys = 2;
// A stored enumeration key takes at least its reference record's type id
// and the entry word.
constexpr unsigned int s_nKeyMinBytes = 8;
// The load statuses that mean the file is there but failed its check.
constexpr int32_t s_nStatusDamaged = eMemCard::eStatus_Damaged;
constexpr int32_t s_nStatusDamagedToo = 12;

bool IsDamaged(int32_t nStatus) { return nStatus == s_nStatusDamaged || nStatus == s_nStatusDamagedToo; }

// The product title, the comment when the save comment cannot be had.
constexpr char16_t s_szProductTitle[] = u"Quasar Quarry Roundabout Cup";
constexpr int s_nCommentMax = 63;
// The status at which a save listing stops at once.
constexpr int32_t s_nStatusStopListing = 3;
// How the regions-to-load message goes: reliably, to connections whose
// send mask has bit 0x1.
constexpr nwConnection::nwSendMethod s_nSendMethod = nwConnection::nwSendMethod_Reliable;
constexpr unsigned int s_nSendMask = 1;

// The GUID fields of the save header: two big-endian words.
void StoreGUID(uint8_t (&bytes)[8], cGUID const& guid)
{
    // The bytes have a fixed order, so a stored header does not depend on the processor. LoadGUID
    // is the inverse and must keep the same word order.
    cStoreBigEndian(bytes, guid.m_nFirst);
    cStoreBigEndian(bytes + 4, guid.m_nSecond);
}

template <class T>
cGUIDT<T> LoadGUID(uint8_t const (&bytes)[8])
{
    return cGUIDT<T>(cLoadBigEndian<uint32_t>(bytes), cLoadBigEndian<uint32_t>(bytes + 4));
}

// The save file of save-header entry nFile.
cStr SaveFileName(int nFile)
{
    // Entries count from 0 and file names from 1: entry 0 is Save1.sav and entry 2 is Save3.sav.
    cStr name;
    name.Set("Save%i.sav", nFile + 1);
    return name;
}

// The stored profile, save-file and buffer counts: 0 to the 256 folders
// the storage lists (a count outside fails the read).
constexpr int s_nMaxStoredCount = 256;
bool ReadCount(cReadBlock& block, int* pnCount) { return cArrayReadCount(block, 0, s_nMaxStoredCount, pnCount); }

// Makes the physics broadphase deterministic, as capture and restore need.
void MakeBroadphaseDeterministic()
{
    if (ePhysics* pPhysics = ePhysics::Get())
        pPhysics->GetBroadphase().MakeDeterministic();
}

// Runs a game event with fresh parameters and stack data; its result.
float RunGameEvent(gcGame const& game, int nEvent)
{
    // Both are built anew for each run, so nothing one event leaves in them reaches the next.
    gcEventParams params;
    gcEventStackData frame;
    return game.m_events[nEvent].Run(&params, frame);
}

} // namespace

gcGameSettings::gcGameSettings(cBase* pOwner) : cBase(pOwner) {}

// The settings are a member of the game, so there are none without a running game, and the pointer
// must not be kept past the game's deletion.
gcGameSettings* gcGameSettings::Get() { return gcGame::s_pGame ? &gcGame::s_pGame->m_settings : nullptr; }

// Stores the three array sizes ahead of everything else, because Read sizes its arrays before it
// fills the rest. Of the profiles, save headers and buffers only the counts are stored, never the
// contents. The order of the calls is the stored format and must match Read.
void gcGameSettings::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    block.Write(m_profiles.GetSize());
    block.Write(m_saveHeaders.GetSize());
    block.Write(m_saveBuffers.GetSize());
    m_profileVariableSets.Write(block);
    m_profileStringSets.Write(block);
    m_profileTables.Write(block);
    m_saveGameVariableSets.Write(block);
    m_saveGameStringSets.Write(block);
    m_saveGameTables.Write(block);
    block.Write(s_nNumShownKeys);
    for (gcEnumerationKey const& key : m_shownVariableKeys)
        key.Write(block);
    m_saveComment.Write(block);
    m_secondString.Write(block);
    for (cBasePtrT<gcDesiredStringTable> const& table : m_lobbyStringTables)
        table.Write(block);
}

bool gcGameSettings::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead =
        cReadVersionedBlock(file, s_nFirstVersion, s_nVersion, [this, pPool](cReadBlock& block, unsigned int nVersion) {
            cFile const& file = block.GetFile();
            // The count at the start is remembered so that only failures within this block make
            // the read fail.
            uint32_t const nFailures = file.GetFailureCount();
            // A block older than version 8 has no buffer count and gets one save buffer.
            int nProfiles = 0, nSaveFiles = 0, nBuffers = 1;
            if (!ReadCount(block, &nProfiles) || !ReadCount(block, &nSaveFiles) ||
                (nVersion >= 8 && !ReadCount(block, &nBuffers)))
                return false;
            // The profile slots are only sized here; Reset creates a profile for each slot that is
            // still empty.
            m_profiles.SetSize(nProfiles);
            m_saveHeaders.SetSize(nSaveFiles, gcSaveGameHeader{});
            m_bufferValid.SetSize(nBuffers, false);
            m_saveBuffers.SetSize(nBuffers, cArray<unsigned char>());
            if (!m_profileVariableSets.Read(block) || !m_profileStringSets.Read(block))
                return false;
            if (nVersion >= 7)
                m_profileTables.Read(block);
            if (nVersion >= 5 && (!m_saveGameVariableSets.Read(block) || !m_saveGameStringSets.Read(block)))
                return false;
            if (nVersion >= 7)
                m_saveGameTables.Read(block);
            int nKeys = 0;
            if (!cArrayReadCount(block, s_nKeyMinBytes, INT_MAX, &nKeys))
                return false;
            // Keys beyond the two that are kept are still read and then dropped, since the fields
            // after them start where the last key ends. A new file failure ends the loop early, so
            // a damaged count cannot keep it running.
            for (int i = 0; i < nKeys && file.GetFailureCount() == nFailures; ++i) {
                gcEnumerationKey key;
                gcReadMessageKey(block, key, pPool);
                if (i < s_nNumShownKeys)
                    m_shownVariableKeys[i] = key;
            }
            if (nVersion >= 6) {
                m_saveComment.Read(block, pPool);
                m_secondString.Read(block, pPool);
            }
            if (nVersion >= 9)
                for (cBasePtrT<gcDesiredStringTable>& table : m_lobbyStringTables)
                    if (!table.Read(block, pPool))
                        return false;
            return file.GetFailureCount() == nFailures;
        });
    // Buffers and profiles are made only once the whole block has been accepted.
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

// The second half of the profile setup: Reset runs ResetValues(false) on the loader thread, and
// gcGame::Run calls this on the main thread after the load and before the game loop. A slot can be
// null when the pool ran out of memory.
void gcGameSettings::ResetProfileServices() const
{
    for (int i = 0; i < m_profiles.GetSize(); ++i)
        if (gcProfile const* pProfile = m_profiles[i])
            pProfile->ResetServices();
}

void gcGameSettings::Reset(cMemPool* pPool, bool)
{
    // A configured size the scratch area cannot hold leaves the buffers
    // empty: no snapshot fits them and no save file reads into them.
    int const nBufferSize = std::max(GetBufferSize(), 0);
    // All slots get the same configured size. A failed GetBufferSize gives -1, which the line
    // above turns into 0.
    for (int i = 0; i < m_saveBuffers.GetSize(); ++i)
        m_saveBuffers[i].SetSize(nBufferSize, 0);
    m_bufferValid.SetSize(m_saveBuffers.GetSize(), false);
    m_profileHeaders.SetSize(s_nNumProfileHeaders, gcProfileHeader{});
    m_profileVariableSets.Reset(pPool);
    m_profileStringSets.Reset(pPool);
    m_saveGameVariableSets.Reset(pPool);
    m_saveGameStringSets.Reset(pPool);
    for (int i = 0; i < m_profiles.GetSize(); ++i) {
        // A profile that already exists is kept with its values; only empty slots are filled.
        if (m_profiles[i])
            continue;
        auto* pProfile = new (pPool) gcProfile(this);
        // Out of memory, this slot and any empty ones after it stay null, which is why users of
        // m_profiles test the pointer.
        if (!pProfile)
            break;
        m_profiles.Set(i, pProfile);
        // The game's file is read on the loader thread: the services the
        // profile drives are reset on the main thread, by
        // ResetProfileServices once the game has loaded.
        pProfile->ResetValues(false);
        // Names count from 1, so slot 0 becomes "Profile1". The same text serves as object name,
        // display name and display text.
        cName name;
        name.Set("Profile%i", i + 1);
        pProfile->SetName(name);
        cStrW const text(u"Profile%i", i + 1);
        std::copy_n(text.Get(), gcProfile::s_nTextLength - 1, pProfile->m_displayName);
        std::copy_n(text.Get(), gcProfile::s_nTextLength - 1, pProfile->m_displayText);
    }
    // Ties the storage's folder limit to the number of profile slots.
    eMemCard::s_nMaxDirectories = m_profiles.GetSize();
}

void gcGameSettings::AssignCopy(cBase const* pSource)
{
    // An object of another type gives null here, and it or a copy onto itself changes nothing.
    auto const* pSettings = dcast<gcGameSettings const*>(pSource);
    if (!pSettings || pSettings == this)
        return;
    m_profileVariableSets = pSettings->m_profileVariableSets;
    m_profileStringSets = pSettings->m_profileStringSets;
    m_profileTables = pSettings->m_profileTables;
    m_saveGameVariableSets = pSettings->m_saveGameVariableSets;
    m_saveGameStringSets = pSettings->m_saveGameStringSets;
    m_saveGameTables = pSettings->m_saveGameTables;
    for (int i = 0; i < 2; ++i)
        m_lobbyStringTables[i] = pSettings->m_lobbyStringTables[i];
    m_nRequestFlags = pSettings->m_nRequestFlags;
    m_nCurrentProfile = pSettings->m_nCurrentProfile;
    m_nProfileCount = pSettings->m_nProfileCount;
    m_nLatestProfile = pSettings->m_nLatestProfile;
    m_profileHeaders = pSettings->m_profileHeaders;
    std::copy(std::begin(pSettings->m_shownVariableKeys), std::end(pSettings->m_shownVariableKeys),
              m_shownVariableKeys);
    // The reference selects the assignment of cBaseArray rather than that of the member's own
    // type.
    cBaseArray& profiles = m_profiles;
    profiles = pSettings->m_profiles;
    m_saveHeaders = pSettings->m_saveHeaders;
    m_nLatestSave = pSettings->m_nLatestSave;
    m_bufferValid = pSettings->m_bufferValid;
    m_saveBuffers = pSettings->m_saveBuffers;
    m_nSlot = pSettings->m_nSlot;
    m_saveComment = pSettings->m_saveComment;
    m_secondString = pSettings->m_secondString;
    m_pSaveGameSubscribers = pSettings->m_pSaveGameSubscribers;
    m_pProfileSubscribers = pSettings->m_pProfileSubscribers;
}

// Reports the references held by the sets, the tables, the two string keys and the lobby tables,
// after the base class has reported its own. A new referencing member needs its own call here, or
// walks over references will miss it.
void gcGameSettings::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cBaseArray const* pSets :
         {static_cast<cBaseArray const*>(&m_profileVariableSets), static_cast<cBaseArray const*>(&m_profileStringSets),
          static_cast<cBaseArray const*>(&m_saveGameVariableSets),
          static_cast<cBaseArray const*>(&m_saveGameStringSets)})
        for (int i = 0; i < pSets->GetSize(); ++i)
            cVisitReference(nMask, this, (*pSets)[i], pVisitor, pData, nFlags);
    for (auto const* pTables : {&m_profileTables, &m_saveGameTables})
        for (int i = 0; i < pTables->GetSize(); ++i)
            cVisitReference(nMask, this, (*pTables)[i].Get(), pVisitor, pData, nFlags);
    for (gcStringKey const* pKey : {&m_saveComment, &m_secondString})
        cVisitReference(nMask, this, pKey->Get(), pVisitor, pData, nFlags);
    for (cBasePtrT<gcDesiredStringTable> const& table : m_lobbyStringTables)
        cVisitReference(nMask, this, table.Get(), pVisitor, pData, nFlags);
}

// Null both for an index outside the list, such as -1, and for a slot whose profile was never
// created, so callers have one test for either case.
gcProfile* gcGameSettings::GetCurrentProfile() const
{
    if (m_nCurrentProfile < 0 || m_nCurrentProfile >= m_profiles.GetSize())
        return nullptr;
    return m_profiles[m_nCurrentProfile];
}

// The bytes one snapshot may take: the save-game data and the region state together. It is -1
// without a configuration, with a negative size, or when the sum exceeds the scratch area of
// 294,904 bytes. Sizes of 200,000 and 90,000 give 290,000; sizes of 200,000 and 100,000 give -1.
int32_t gcGameSettings::GetBufferSize()
{
    gcConfig const* pConfig = gcConfig::s_pInstance;
    if (!pConfig || pConfig->m_nSaveGameDataSize < 0 || pConfig->m_nRegionStateSize < 0)
        return -1;
    // The sum is made in 64 bits because two large 32-bit sizes could overflow before the limit is
    // tested.
    int64_t const nSize = int64_t{pConfig->m_nSaveGameDataSize} + pConfig->m_nRegionStateSize;
    return nSize <= s_nSaveScratchSize ? static_cast<int32_t>(nSize) : -1;
}

// The size used for reading every save file, taken from buffer 0 whatever slot is meant. It is
// capped at the scratch size because callers load into a scratch area of exactly that many bytes.
// With no buffers the configured size is used, or 0 if that is invalid.
int32_t gcGameSettings::GetFirstBufferSize() const
{
    if (m_saveBuffers.GetSize() == 0)
        return std::max(GetBufferSize(), 0);
    return std::min(m_saveBuffers[0].GetSize(), s_nSaveScratchSize);
}

cStrW gcGameSettings::GetSaveCommentText() const
{
    cStrW text;
    gcStringTable const* pTable = m_saveComment.Get();
    // The low 16 bits of the sub-handle are the index into the table. For 0x00030005 that is entry
    // 5.
    int const nIndex = static_cast<int>(m_saveComment.m_subHandle.m_nSubHandle & 0xFFFFu);
    gcString const* pString =
        pTable && m_saveComment.m_subHandle.m_nSubHandle != 0 && nIndex < pTable->m_strings.GetSize()
        ? pTable->m_strings[nIndex]
        : nullptr;
    // The entry must carry the whole sub-handle, not just the index. If entry 5 now has 0x00040005
    // and the key asks for 0x00030005, the key is stale and the product title is used.
    if (pString && pString->GetHandle().m_nSubHandle != m_saveComment.m_subHandle.m_nSubHandle)
        pString = nullptr;
    char16_t const* pText = pString ? pString->GetText() : s_szProductTitle;
    // At most 63 characters are copied; a longer comment is cut.
    if (pText)
        for (int i = 0; i < s_nCommentMax && pText[i]; ++i)
            text.m_sText[i] = pText[i];
    return text;
}

void gcGameSettings::SaveStorageFile(gcProfile const& profile, char const* pFile, void const* pData, int32_t nSize,
                                     bool bOverwrite) const
{
    // The parameters only point at this text, so it has to stay alive until Save has returned.
    cStrW const comment = GetSaveCommentText();
    eMemCard::eSaveParams params{};
    params.m_pDirectory = profile.GetName();
    params.m_pFile = pFile;
    // The storage keeps no texts on this console: the comment goes as the
    // title, and the profile's wide display texts have no narrow field.
    params.m_pTitle = comment.Get();
    params.m_nId = cGetBuildId();
    params.m_pData = pData;
    params.m_nSize = nSize;
    params.m_bOverwrite = bOverwrite;
    params.m_bFlag = true;
    eMemCard::Save(params);
}

// Reads one file into pData, which must have room for nSize bytes, and returns the status the
// storage left. It passes the same build id that SaveStorageFile puts into a save.
int32_t gcGameSettings::LoadStorageFile(char const* pFolder, char const* pFile, void* pData, int32_t nSize)
{
    eMemCard::eLoadParams const params{pFolder, pFile, cGetBuildId(), pData, nSize};
    gcMemCardLoadScope const scope(params);
    eMemCard::Load(params);
    return eMemCard::s_status;
}

// Only requests a capture; the overload without arguments performs it later. When there is no
// game, map, current profile or such slot, the status turns to failed at once and an earlier
// request stays as it was.
void gcGameSettings::SaveGameCapture(int nSlot)
{
    if (gcGame::s_pGame && gcMap::Get() && nSlot >= 0 && nSlot < m_saveBuffers.GetSize() && GetCurrentProfile()) {
        m_nSlot = nSlot;
        m_nRequestFlags |= s_nCaptureRequested;
    } else {
        eMemCard::s_status = eMemCard::eStatus_Failed;
    }
}

// Performs the requested capture. The returns before the request flag is cleared leave the request
// standing, so a later call can try again; after that point the request is used up whatever the
// outcome.
void gcGameSettings::SaveGameCapture()
{
    gcGame* pGame = gcGame::s_pGame;
    gcMap* pMap = gcMap::Get();
    if (!pGame || !pMap)
        return;
    // A single region load in its first frame: the capture waits.
    if ((pMap->GetState() & gcMap::STATE_REGION_LOADING) && gcBackgroundLoader::Get()->m_nPollCount <= 1)
        return;
    gcProfile* pProfile = GetCurrentProfile();
    if (m_nSlot < 0 || m_nSlot >= m_saveBuffers.GetSize() || !pProfile)
        return;
    m_nRequestFlags &= ~s_nCaptureRequested;
    // From here a capture is done or dropped, and the status says which: a
    // script learns of a veto or of a snapshot too big for its buffer only
    // from it.
    eMemCard::s_status = eMemCard::eStatus_Failed;
    // An event without actions vetoes nothing, so it is not even run. With actions, a result of 0
    // forbids the save.
    gcEvent const& canSave = pGame->m_events[gcGame::EVENT_GAME_CAN_SAVE];
    if (canSave.GetActions().GetFirst() && RunGameEvent(*pGame, gcGame::EVENT_GAME_CAN_SAVE) == 0.0f)
        return;
    MakeBroadphaseDeterministic();
    cArray<unsigned char>& buffer = m_saveBuffers[m_nSlot];
    // The scratch area holds what is copied: the buffer's size, within the
    // 294,904 bytes it may have.
    if (buffer.GetSize() > s_nSaveScratchSize)
        return;
    std::vector<uint8_t> scratch(static_cast<size_t>(buffer.GetSize()));
    // The limit is the smaller of this buffer and the first one, because loading a file reads only
    // the first buffer's size. With a first buffer of 1,000 bytes and this one at 2,000, the
    // snapshot must fit in 1,000.
    cOutStream stream(scratch.data(), std::min(GetFirstBufferSize(), buffer.GetSize()));
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_SAVE_WRITE);
    visitor.SetMemCardStream(&stream);

    gcSaveGameHeader header{};
    StoreGUID(header.m_map, pMap->GetGUID());
    cStoreBigEndian(header.m_playTime, gcPlayer::s_players[0].m_nPlayTime);
    StoreGUID(header.m_loadingScreen, pGame->m_mapRequest.m_loadingScreen);
    cGUIDT<gcRegion> loaded[2], loading[2];
    pMap->GetLoadedRegions(loaded);
    pMap->GetLoadingRegions(loading);
    // Loaded regions and regions still loading are kept apart: a restore waits for the first kind
    // and merely starts the second.
    for (int i = 0; i < 2; ++i) {
        StoreGUID(header.m_loadedRegions[i], loaded[i]);
        StoreGUID(header.m_loadingRegions[i], loading[i]);
    }
    // From here the order is the snapshot's format: header, profile variables, dynamically loaded
    // objects, replicated game state, objects still to load. SaveGameRestore reads in this order
    // without any markers between the parts, so a change here needs the same change there.
    stream.WriteRaw(sizeof header, &header);
    pProfile->WriteSaveGameVariables(stream);
    pMap->WriteDynamicallyLoadedObjects(stream);
    pGame->MemCardReplicate(visitor);
    pMap->WriteDynamicallyLoadedObjectsToLoad(stream);
    // A snapshot that did not fit is dropped: the buffer keeps the last.
    if (stream.m_bOverflow)
        return;
    // The whole buffer is replaced. Bytes after the end of the snapshot are the scratch area's
    // zeros, not remains of an older snapshot.
    std::copy_n(scratch.data(), buffer.GetSize(), &buffer[0]);
    m_bufferValid[m_nSlot] = true;
    eMemCard::s_status = eMemCard::eStatus_OK;
    // The event runs after the buffer is marked valid and the status set, so its actions find the
    // finished result.
    RunGameEvent(*pGame, gcGame::EVENT_GAME_SAVED);
}

// Brings back the snapshot in slot m_nSlot. For the current map everything is read in this call.
// For another map only the play time, profile variables and dynamic object lists are read before a
// map change is requested, and the request-after-change flag is set; a later call, with that map
// running, does the full restore and clears it.
void gcGameSettings::SaveGameRestore()
{
    gcGame* pGame = gcGame::s_pGame;
    gcMap* pMap = gcMap::Get();
    gcProfile* pProfile = GetCurrentProfile();
    if (m_nSlot < 0 || m_nSlot >= m_saveBuffers.GetSize() || !m_bufferValid[m_nSlot] || !pProfile || !pGame || !pMap)
        return;
    cArray<unsigned char> const& buffer = m_saveBuffers[m_nSlot];
    // Indexing an empty buffer is not allowed, so the stream then gets null with size 0.
    cInStream stream(buffer.GetSize() > 0 ? &buffer[0] : nullptr, buffer.GetSize());
    gcSaveGameHeader header{};
    stream.ReadRaw(sizeof header, &header);
    cGUIDT<gcMap> const map = LoadGUID<gcMap>(header.m_map);
    bool const bOtherMap = map != cGUIDT<gcMap>(pMap->GetGUID());
    // A snapshot of a map the game does not list would send the game loop
    // after that map for ever: it is refused before anything changes.
    if (bOtherMap && pGame->GetMapIndex(map) < 0) {
        m_nRequestFlags &= ~s_nRestoreRequested;
        eMemCard::s_status = eMemCard::eStatus_Failed;
        return;
    }
    // One assignment replaces the requested flag with the running one; every path below reaches
    // the end, where the running flag is cleared.
    m_nRequestFlags = (m_nRequestFlags | s_nRestoreRunning) & ~s_nRestoreRequested;
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_SAVE_READ);
    visitor.SetMemCardStream(&stream);
    gcPlayer::s_players[0].m_nPlayTime = cLoadBigEndian<uint32_t>(header.m_playTime);
    pProfile->ReadSaveGameVariables(stream);
    gcMap::ReadDynamicallyLoadedObjects(stream);
    cGUIDT<gcRegion> loaded[2], loading[2];
    for (int i = 0; i < 2; ++i) {
        loaded[i] = LoadGUID<gcRegion>(header.m_loadedRegions[i]);
        loading[i] = LoadGUID<gcRegion>(header.m_loadingRegions[i]);
    }
    bool const bClient = (gcNetGame::s_nFlags & gcNetGame::s_nClient) != 0;
    if (bOtherMap) {
        // Setting the lowest bit keeps the stamp from ever being 0, as in gcGame::Loop.
        pGame->m_mapRequest.m_nStamp = cIRand() | 1u;
        pGame->m_mapRequest.m_map = map;
        pGame->m_mapRequest.m_loadingScreen = LoadGUID<gcLoadingScreen>(header.m_loadingScreen);
        // Only the regions that were fully loaded become the new map's initial ones.
        std::copy(std::begin(loaded), std::end(loaded), gcMap::s_initialRegionsToLoad);
        // The request has to be complete before the map is told to end, because gcGame::Loop takes
        // the next map from m_mapRequest.
        pMap->SetStateBits(gcMap::STATE_END_REQUESTED);
        m_nRequestFlags |= s_nRestoreAfterMapChange;
    } else {
        // A network client does not tell others to load. Anyone else sends the region list and
        // flushes it now, ahead of the waiting load below.
        if (!bClient) {
            gcNetGame::SendToAll(s_nSendMethod, gcMsgLoadRegions(loaded, true), s_nSendMask, 0);
            gcNetGame::SendAllBufferedMessages();
        }
        // Lowers the event count for the time the world is half rebuilt. The increment below must
        // balance it, so no return may be added in between.
        --gcEvent::s_nEnableEvents;
        // Work the loader already has must end before regions and objects are replaced.
        gcBackgroundLoader::Get()->WaitForFinish();
        bool const bDiffer = pMap->DynamicallyLoadedObjectsSetToLoadDiffer();
        // With region pools the saved regions are loaded and completed here, and the dynamic
        // objects are deleted only if the load was accepted and their set differs. Other presets
        // leave the regions alone and reload just the dynamic objects, in the foreground.
        if (pMap->GetRegionPreset() == gcConfig::gcMapRegionPreset_RegionPools) {
            if (pMap->LoadRegionsBackground(loaded, nullptr, nullptr, true, bDiffer)) {
                if (bDiffer)
                    pMap->DeleteDynamicLoadedObjects(-1, cHandleT<gcEntity>());
                pMap->HandleMultiRegionLoading(true, false);
            }
        } else if (bDiffer) {
            pMap->DeleteDynamicLoadedObjects(-1, cHandleT<gcEntity>());
            pMap->HandleObjectLoadingForeground();
        }
        // The saved state is applied only now, because the regions and objects it belongs to must
        // exist first.
        pGame->MemCardReplicate(visitor);
        pMap->ReadDynamicallyLoadedObjectsToLoad(stream);
        m_nRequestFlags &= ~s_nRestoreAfterMapChange;
        ++gcEvent::s_nEnableEvents;
        // Runs after the events are enabled again, with the restored state in place.
        RunGameEvent(*pGame, gcGame::EVENT_GAME_RESTORED);
        if (!bClient)
            gcNetGame::SendToAll(s_nSendMethod, gcMsgLoadRegions(loading, false), s_nSendMask, 0);
        // The regions that were loading at the capture are started last and not waited for.
        pMap->LoadRegionsBackground(loading, nullptr, nullptr, false, false);
    }
    MakeBroadphaseDeterministic();
    m_nRequestFlags &= ~s_nRestoreRunning;
}

// Writes the snapshot in slot nSlot to save file nFile of the current profile. It never captures
// by itself: the slot must already hold a valid snapshot. Any early return leaves the listed
// header of that file as it was.
void gcGameSettings::SaveGameSaveFile(int nFile, int nSlot, bool bOverwrite)
{
    gcProfile* pProfile = GetCurrentProfile();
    if (nSlot < 0 || nSlot >= m_saveBuffers.GetSize() || !m_bufferValid[nSlot] || nFile < 0 ||
        nFile >= m_saveHeaders.GetSize() || !pProfile) {
        eMemCard::s_status = eMemCard::eStatus_Failed;
        return;
    }
    cArray<unsigned char>& buffer = m_saveBuffers[nSlot];
    gcConfig const* pConfig = gcConfig::s_pInstance;
    // The profile's name becomes a folder; a buffer without room for its
    // header holds no snapshot.
    if (!gcProfile::IsFolderName(pProfile->GetName()) ||
        buffer.GetSize() < static_cast<int>(sizeof(gcSaveGameHeader)) || !pConfig) {
        eMemCard::s_status = eMemCard::eStatus_Corrupt;
        return;
    }
    cStr const file = SaveFileName(nFile);
    eMemCard::eSaveParams params{};
    params.m_pDirectory = pProfile->GetName();
    params.m_pFile = file.Get();
    gcMemCardSaveScope const scope(params);
    // A need for more space ends the save before an existing file is touched.
    if (eMemCard::GetRequiredFreeSpace(pProfile->GetName(), file.Get(), pConfig->m_nProfileDataSize,
                                       m_saveHeaders.GetSize(), GetFirstBufferSize()) > 0) {
        eMemCard::ReportFailure("cannot save", pProfile->GetName(), file.Get());
        return;
    }
    // The caller's wish not to overwrite is settled here, which is why the write below can pass
    // true.
    if (!bOverwrite && eMemCard::FileExists(pProfile->GetName(), file.Get(), nullptr)) {
        eMemCard::s_status = eMemCard::eStatus_Exists;
        return;
    }
    uint32_t const nPlayTime = gcPlayer::s_players[0].m_nPlayTime;
    // The play time inside the snapshot is brought up to date at the moment of saving. A snapshot
    // captured at 600 and saved at 900 goes to the file with 900, and a later restore from this
    // slot also sets 900.
    cStoreBigEndian(&buffer[offsetof(gcSaveGameHeader, m_playTime)], nPlayTime);
    SaveStorageFile(*pProfile, file.Get(), &buffer[0], buffer.GetSize(), true);
    if (eMemCard::s_status != eMemCard::eStatus_OK)
        return;
    gcSaveGameHeader& header = m_saveHeaders[nFile];
    // The listing entry is renewed without reading the file back. Only play time and map are
    // filled; the other fields stay zero until SaveGameListGames runs.
    header = gcSaveGameHeader{};
    cStoreBigEndian(header.m_playTime, nPlayTime);
    if (gcMap const* pMap = gcMap::Get())
        StoreGUID(header.m_map, pMap->GetGUID());
    // The profile is saved only after the game file was written successfully.
    pProfile->Save(false, true, false);
}

// Reads a save file into a slot and marks it valid. The running game does not change until
// SaveGameRestore is called for that slot.
void gcGameSettings::SaveGameLoadFile(int nFile, int nSlot)
{
    gcProfile const* pProfile = GetCurrentProfile();
    if (nFile < 0 || nFile >= m_saveHeaders.GetSize() || nSlot < 0 || nSlot >= m_saveBuffers.GetSize() || !pProfile) {
        eMemCard::s_status = eMemCard::eStatus_Failed;
        return;
    }
    if (!gcProfile::IsFolderName(pProfile->GetName())) {
        eMemCard::s_status = eMemCard::eStatus_Corrupt;
        return;
    }
    cArray<unsigned char>& buffer = m_saveBuffers[nSlot];
    // The file goes to a scratch area first, so a failed load leaves the slot's earlier snapshot
    // and its valid mark intact.
    std::vector<uint8_t> scratch(s_nSaveScratchSize);
    int32_t const nSize = GetFirstBufferSize();
    if (LoadStorageFile(pProfile->GetName(), SaveFileName(nFile).Get(), scratch.data(), nSize) != eMemCard::eStatus_OK)
        return;
    // The smaller size limits the copy, as this slot may be shorter than the first buffer.
    std::copy_n(scratch.data(), std::min(nSize, buffer.GetSize()), &buffer[0]);
    m_bufferValid[nSlot] = true;
}

// Gives a profile its full set of save files by writing empty ones. Without bOverwriteAll, files
// that already exist are kept. The first write that fails ends the work, with the reason left in
// the status.
void gcGameSettings::OnProfileSaved(gcProfile* pProfile, bool bOverwriteAll)
{
    if (!pProfile || m_saveBuffers.GetSize() == 0)
        return;
    std::vector<uint8_t> scratch(s_nSaveScratchSize);
    int32_t const nSize = GetFirstBufferSize();
    eMemCard::eSaveParams params{};
    params.m_pDirectory = pProfile->GetName();
    gcMemCardSaveScope const scope(params);
    // Runs from the highest entry down: with three entries it handles Save3.sav, Save2.sav and
    // then Save1.sav.
    for (int i = m_saveHeaders.GetSize() - 1; i >= 0; --i) {
        cStr const file = SaveFileName(i);
        if (!bOverwriteAll && eMemCard::FileExists(pProfile->GetName(), file.Get(), nullptr))
            continue;
        // An empty snapshot: a zero header and zero bytes after it.
        SaveStorageFile(*pProfile, file.Get(), scratch.data(), nSize, true);
        if (eMemCard::s_status != eMemCard::eStatus_OK)
            return;
    }
}

// Rebuilds the save headers of the current profile from its files. The old entries are cleared
// first, so a return for missing storage, profile or valid folder name leaves an empty list rather
// than a stale one.
void gcGameSettings::SaveGameListGames()
{
    m_nLatestSave = -1;
    for (int i = 0; i < m_saveHeaders.GetSize(); ++i)
        m_saveHeaders[i] = gcSaveGameHeader{};
    gcProfile const* pProfile = GetCurrentProfile();
    if (!eMemCard::CardPresent() || eMemCard::s_status != eMemCard::eStatus_OK || !pProfile ||
        !gcProfile::IsFolderName(pProfile->GetName()))
        return;
    char const* pFolder = pProfile->GetName();
    // The profile's own file has the same name as its folder. When it exists, the save files
    // should too, as OnProfileSaved writes them all; a missing one is therefore flagged below like
    // a damaged one.
    bool const bProfileFile = eMemCard::FileExists(pFolder, pFolder, nullptr);
    std::vector<uint8_t> scratch(s_nSaveScratchSize);
    int32_t const nSize = GetFirstBufferSize();
    // This console's storage gives the files no modification time, so no
    // save is later than another: none is the latest.
    for (int i = 0; i < m_saveHeaders.GetSize(); ++i) {
        cStr const file = SaveFileName(i);
        int32_t const nStatus = LoadStorageFile(pFolder, file.Get(), scratch.data(), nSize);
        gcSaveGameHeader& header = m_saveHeaders[i];
        // The file is loaded whole but only its header is kept. The copy is limited to the size
        // read, in case the buffers are smaller than a header.
        if (nStatus == eMemCard::eStatus_OK)
            std::memcpy(&header, scratch.data(), std::min<size_t>(sizeof header, static_cast<size_t>(nSize)));
        else if (IsDamaged(nStatus) || (nStatus == eMemCard::eStatus_NoFile && bProfileFile))
            header.m_nFlag = 1;
        else if (nStatus == s_nStatusStopListing)
            return;
    }
    eMemCard::CardPresent();
}

// Links a subscriber to one of the two lists and at once reports the entries already there, so it
// needs no separate first fill.
void gcGameSettings::Subscribe(gcSubscription nKind, cListSubscriber* pSubscriber)
{
    if (!pSubscriber)
        return;
    bool const bSaves = nKind == gcSubscription_SaveGames;
    cListSubscriber::Link(bSaves ? m_pSaveGameSubscribers : m_pProfileSubscribers, pSubscriber);
    int const nCount = bSaves ? m_saveHeaders.GetSize() : m_nProfileCount;
    for (int i = 0; i < nCount; ++i) {
        // Items are numbers starting at 1, carried in the pointer argument and not to be
        // dereferenced. A profile without a header in m_profileHeaders is reported as 0.
        int const nItem = bSaves || i < m_profileHeaders.GetSize() ? i + 1 : 0;
        pSubscriber->OnAdded(reinterpret_cast<void*>(intptr_t{nItem}));
    }
}

// Matches the profile list with the folders in the storage and tells the subscribers what changed.
// Headers are rewritten in place from the first entry on, so an entry that was already listed gets
// new contents without a notification. Without usable storage the list is emptied.
void gcGameSettings::ProfileList()
{
    if (!eMemCard::CardPresent() || eMemCard::s_status != eMemCard::eStatus_OK) {
        m_nProfileCount = 0;
        m_nLatestProfile = -1;
        cListSubscriber::NotifyClear(m_pProfileSubscribers);
        return;
    }
    // This console's storage gives the folders no modification time, so no
    // profile is later than another: none is the latest.
    m_nLatestProfile = -1;
    gcConfig const* pConfig = gcConfig::s_pInstance;
    int32_t const nProfileSize = pConfig ? pConfig->m_nProfileDataSize : 0;
    int32_t const nSaveSize = GetFirstBufferSize();
    // A profile data size beyond the scratch area lists nothing.
    bool const bSizeOK = nProfileSize >= 0 && nProfileSize <= gcProfile::s_nScratchSize;
    std::vector<uint8_t> profileData(gcProfile::s_nScratchSize);
    std::vector<uint8_t> saveData(s_nSaveScratchSize);
    int nFound = 0;
    cStr folder;
    while (eMemCard::FindNextSave(nullptr, &folder, nullptr)) {
        // A folder whose name could not be a profile's is not one.
        if (!bSizeOK || !gcProfile::IsFolderName(folder.Get()))
            continue;
        // A profile's data file is named like the folder it lies in.
        int32_t nStatus = LoadStorageFile(folder.Get(), folder.Get(), profileData.data(), nProfileSize);
        // A damaged profile still gets an entry, while a folder without a readable profile file
        // gets none. Folders beyond the header array are passed over.
        if ((nStatus != eMemCard::eStatus_OK && !IsDamaged(nStatus)) || nFound >= m_profileHeaders.GetSize())
            continue;
        // One damaged save file is enough to mark the whole profile as damaged.
        for (int i = 0; i < m_saveHeaders.GetSize(); ++i)
            if (IsDamaged(LoadStorageFile(folder.Get(), SaveFileName(i).Get(), saveData.data(), nSaveSize)))
                nStatus = s_nStatusDamaged;
        gcProfileHeader& header = m_profileHeaders[nFound];
        header = gcProfileHeader{};
        // The folder name is set first so that a damaged profile has a name to show; a good file's
        // record then overwrites it. One byte is left free for the closing zero.
        std::memcpy(header.m_szName, folder.Get(), strnlen(folder.Get(), sizeof header.m_szName - 1));
        header.m_nDamaged = nStatus == s_nStatusDamaged ? 1 : 0;
        if (!header.m_nDamaged) {
            std::memcpy(&header, profileData.data(), std::min<size_t>(sizeof header, nProfileSize));
            // The file's own record need not end its name.
            header.m_szName[sizeof header.m_szName - 1] = 0;
        }
        // The count grows only when the scan passes the old end. With 2 listed and 3 found, the
        // first two refresh their headers and the third is announced as item 3.
        if (nFound == m_nProfileCount) {
            ++m_nProfileCount;
            cListSubscriber::NotifyAdd(m_pProfileSubscribers, reinterpret_cast<void*>(intptr_t{nFound + 1}));
        }
        ++nFound;
    }
    // An empty result is announced as one clearing of the list instead of separate removals.
    if (nFound == 0) {
        m_nProfileCount = 0;
        cListSubscriber::NotifyClear(m_pProfileSubscribers);
        return;
    }
    for (; nFound < m_nProfileCount; --m_nProfileCount)
        cListSubscriber::NotifyRemove(m_pProfileSubscribers, reinterpret_cast<void*>(intptr_t{nFound + 1}));
}
