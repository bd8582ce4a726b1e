#pragma once
// The game settings: the member of the game that holds everything about
// profiles and saved games: the named sets and tables a profile and a saved
// game store, the profile objects, the lists of profile and save-file
// headers and the save buffers. One exists, inside the game, owned by it.
//
// File block (inside the game's data file): version 9; versions 4 to 9 are
// read, any other is skipped and fails. Fields, with the first version
// that has them:
//   profile count, save-file count           s32, s32                  4
//   save-buffer count                        s32 (before 8: one)       8
//   profile variable sets, string sets       object arrays             4
//   profile tables                           s32 count, handle records 7
//   save-game variable sets, string sets     object arrays             5
//   save-game tables                         s32 count, handle records 7
//   shown variable keys                      s32 count (2), then each
//                                            enumeration key           4
//   save comment, second string reference    string keys               6
//   two lobby string tables                  polymorphic members       9
// Reading sizes the profile, save-header and buffer lists to the counts
// (new entries empty), keeps at most two keys and ends with Reset.
#include "core/cArray.h"
#include "core/cBase.h"
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "core/cStrW.h"
#include "core/cTypeRegistration.h"
#include "game/gcProfile.h"
#include "platform/eMemCard.h"
#include "script/gcEnumeration.h"
#include "script/gcLValue.h"

#include <cstdint>

class cListSubscriber;
class gcDesiredStringTable;
class gcFloatSet;
class gcStringSet;
class gcTableTemplate;

// The header record of a snapshot, 56 bytes, the start of every save buffer
// and save file and the entries of the save-header list. Multi-byte fields
// are big-endian: the record is copied raw.
struct gcSaveGameHeader {
    // 0 in snapshots and files; the save list sets 1 for a damaged file.
    uint8_t m_nFlag;
    uint8_t m_zero[3];
    uint8_t m_map[8];
    // Player 0's play time, 600 ticks a second.
    uint8_t m_playTime[4];
    uint8_t m_loadingScreen[8];
    uint8_t m_loadedRegions[2][8];
    uint8_t m_loadingRegions[2][8];
};
static_assert(sizeof(gcSaveGameHeader) == 56);

// The storage's save or load scope (its begin/end protocol by nesting
// count) for as long as the object lives.
class gcMemCardSaveScope {
public:
    explicit gcMemCardSaveScope(eMemCard::eSaveParams const& params) : m_params(params)
    {
        if (++eMemCard::s_nSaveLevel == 1)
            eMemCard::BeginSave(m_params);
    }
    ~gcMemCardSaveScope()
    {
        if (--eMemCard::s_nSaveLevel == 0)
            eMemCard::EndSave(m_params);
    }
    gcMemCardSaveScope(gcMemCardSaveScope const&) = delete;
    gcMemCardSaveScope& operator=(gcMemCardSaveScope const&) = delete;

private:
    eMemCard::eSaveParams const& m_params;
};

class gcMemCardLoadScope {
public:
    explicit gcMemCardLoadScope(eMemCard::eLoadParams const& params) : m_params(params)
    {
        if (++eMemCard::s_nLoadLevel == 1)
            eMemCard::BeginLoad(m_params);
    }
    ~gcMemCardLoadScope()
    {
        if (--eMemCard::s_nLoadLevel == 0)
            eMemCard::EndLoad(m_params);
    }
    gcMemCardLoadScope(gcMemCardLoadScope const&) = delete;
    gcMemCardLoadScope& operator=(gcMemCardLoadScope const&) = delete;

private:
    eMemCard::eLoadParams const& m_params;
};

class gcGameSettings : public cBase {
    // Type id 435, parent cBase, created by New, no folder, no extension.
    C_TYPE(gcGameSettings)

public:
    static constexpr unsigned int s_nVersion = 9;
    // The profile list holds this many headers after Reset.
    static constexpr int s_nNumProfileHeaders = 3;
    // The scratch area snapshots are built and save files read in.
    static constexpr int s_nSaveScratchSize = 294904;
    // Bits of m_nRequestFlags.
    static constexpr uint32_t s_nCaptureRequested = 0x1;
    static constexpr uint32_t s_nRestoreRequested = 0x2;
    static constexpr uint32_t s_nRestoreAfterMapChange = 0x4;
    static constexpr uint32_t s_nRestoreRunning = 0x8;

    // The subscriber rings Subscribe attaches to.
    enum gcSubscription : int32_t {
        gcSubscription_SaveGames = 0,
        gcSubscription_Profiles = 1,
    };

    // Empty lists and references, flags 0, current profile 0, no profiles
    // found, latest profile, latest save and slot -1.
    explicit gcGameSettings(cBase* pOwner);
    ~gcGameSettings() override = default;

    // The settings of the current game; null when there is none.
    static gcGameSettings* Get();

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Gives every save buffer the configured size (saved-game data plus
    // region states; new bytes zero) and a valid flag each, makes the
    // profile list three headers long, resets the four set lists, creates
    // the profile of every empty slot in pPool ("Profile%i", reset without
    // the event and without its services: ResetProfileServices sets those)
    // and tells the save storage how many profile folders to expect.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Sets what Reset leaves to the main thread for the profiles it made:
    // each profile's ResetServices (the audio volumes, the rumble).
    void ResetProfileServices() const;
    // Every field, deep-copied, from other settings.
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the four set lists, the two table lists, the
    // two string references' tables and the two lobby string tables.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // A script's only report of what a save-game operation did is
    // eMemCard::s_status: each operation below that does nothing sets it to
    // 14 (failed), so that an earlier success does not stand for it.
    //
    // Requests a capture into save buffer nSlot: with a game, a map, a slot
    // within the buffer list and a current profile, stores the slot and sets
    // request bit 0x1; otherwise status 14.
    void SaveGameCapture(int nSlot);
    // Performs a requested capture; the map update calls it once per frame
    // while the world is not held. Status 0 when the buffer took the
    // snapshot, 14 when "OnGameCanSave" vetoed it or it did not fit; a
    // capture that waits for its chance leaves the status.
    void SaveGameCapture();
    // Performs a requested restore; the map update calls it once per frame
    // while the world is not held. A snapshot of another map asks the game
    // for that map (the restore goes on at its start, bit 0x4); one of a
    // map the game does not list is dropped before anything changes but the
    // status (14).
    void SaveGameRestore();

    // Writes save buffer nSlot (valid) to the save file "Save%i.sav" of
    // save-header entry nFile (+ 1) in the current profile's folder, with
    // player 0's play time of now in its header; the entry then shows that
    // play time and the current map, and the profile is saved too. Nothing
    // but status 14 without a current profile, with a buffer never filled
    // or with a slot or entry out of range; else the outcome of the storage
    // in eMemCard::s_status (15 for an existing file without bOverwrite).
    void SaveGameSaveFile(int nFile, int nSlot, bool bOverwrite);
    // Reads save file nFile into save buffer nSlot, which becomes valid; a
    // file that does not load leaves the buffer as it was. Nothing but
    // status 14 without a current profile or with a slot or entry out of
    // range; else the outcome of the storage in eMemCard::s_status.
    void SaveGameLoadFile(int nFile, int nSlot);
    // Makes the profile's save files that are missing (all of them with
    // bOverwriteAll), each an empty snapshot; the first failure stops.
    void OnProfileSaved(gcProfile* pProfile, bool bOverwriteAll);
    // Rebuilds the save-header list from the current profile's save files
    // (a damaged one flagged; a missing one flagged when the profile file
    // is there). It notifies no one.
    void SaveGameListGames();
    // Links the subscriber at the end of the ring of the kind and announces
    // the existing entries (numbers 1 to n) to it alone.
    void Subscribe(gcSubscription nKind, cListSubscriber* pSubscriber);

    // The size of every save buffer: the configured saved-game data size
    // plus the region-state size; -1 without a configuration or when that
    // is negative or beyond the scratch area.
    static int32_t GetBufferSize();
    // The size streams and files of snapshots take: the first buffer's, or
    // the configured one when there is no buffer (0 when that is refused).
    int32_t GetFirstBufferSize() const;
    // The comment of every profile and save file: the save comment's text,
    // empty when its entry has none, the product title when its table does
    // not resolve or has no such entry.
    cStrW GetSaveCommentText() const;
    // Saves a file in the profile's folder with the comment and the
    // profile's texts; the outcome in eMemCard::s_status. The caller holds
    // the save scope.
    void SaveStorageFile(gcProfile const& profile, char const* pFile, void const* pData, int32_t nSize,
                         bool bOverwrite) const;
    // Loads a file inside the load scope; its status.
    static int32_t LoadStorageFile(char const* pFolder, char const* pFile, void* pData, int32_t nSize);

    // Rebuilds the profile list from the profile folders of save storage
    // (at most three listed; a damaged profile, or one with a damaged save
    // file, by its name only and flagged) and tells the profile subscribers
    // what was added, removed or cleared.
    void ProfileList();

    // The profile at the current-profile index; null when there is none.
    gcProfile* GetCurrentProfile() const;

    cBaseArrayT<gcFloatSet*> m_profileVariableSets{this};
    cBaseArrayT<gcStringSet*> m_profileStringSets{this};
    cArray<cHandleT<gcTableTemplate>> m_profileTables;
    cBaseArrayT<gcFloatSet*> m_saveGameVariableSets{this};
    cBaseArrayT<gcStringSet*> m_saveGameStringSets{this};
    cArray<cHandleT<gcTableTemplate>> m_saveGameTables;
    cBasePtrT<gcDesiredStringTable> m_lobbyStringTables[2]{cBasePtrT<gcDesiredStringTable>(this),
                                                           cBasePtrT<gcDesiredStringTable>(this)};
    // 0x1 capture requested, 0x2 restore requested, 0x4 the restore goes on
    // after a map change, 0x8 restore running.
    uint32_t m_nRequestFlags = 0;
    int32_t m_nCurrentProfile = 0;
    // The profiles found in save storage, and the most recently written of
    // them (-1: none).
    int32_t m_nProfileCount = 0;
    int32_t m_nLatestProfile = -1;
    cArray<gcProfileHeader> m_profileHeaders;
    // The two profile variables copied into every profile header.
    gcEnumerationKey m_shownVariableKeys[2];
    cBaseArrayT<gcProfile*> m_profiles{this};
    // One per save file "Save%i.sav" (entry index + 1).
    cArray<gcSaveGameHeader> m_saveHeaders;
    int32_t m_nLatestSave = -1;
    cArray<bool> m_bufferValid;
    cArray<cArray<unsigned char>> m_saveBuffers;
    // The save buffer of the pending capture or restore.
    int32_t m_nSlot = -1;
    // The comment of every profile and save file.
    gcStringKey m_saveComment;
    // Stored, copied and visited; nothing reads it.
    gcStringKey m_secondString;
    // The first subscriber of each ring.
    cListSubscriber* m_pSaveGameSubscribers = nullptr;
    cListSubscriber* m_pProfileSubscribers = nullptr;
};
