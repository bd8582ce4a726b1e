#pragma once
// The save-game action: captures the running game into a save buffer and
// restores it, writes and reads the numbered save files, creates, saves,
// loads, resets and deletes profiles, lists what save storage holds,
// forgets the stored states of streamed regions and writes and tests the
// "Lock" marker file. The game settings, the profiles and the storage do
// the work; storage outcomes are left in eMemCard::s_status.
//
// Block, version 6 (read: 5 and 6; 5 lacks the buffer value): the op, then
// the slot, profile, list index and buffer values.
#include "actions/gcActionPattern.h"

#include <cstdint>

class gcProfile;

class gcDoSaveGameOp : public gcActionT<gcDoSaveGameOp> {
    // Type id 423, parent gcAction, created by New.
    C_TYPE(gcDoSaveGameOp)

public:
    // Values of m_nOp.
    enum : int32_t {
        CaptureGame = 0,
        RestoreGame = 1,
        SaveProfile = 2,
        LoadProfile = 3,
        SaveGame = 4,
        SaveGameOverwrite = 5,
        LoadGame = 6,
        DeleteProfile = 7,
        FormatStorage = 8,
        ListGames = 9,
        SaveLock = 10,
        CheckLock = 11,
        DeleteProfileFlagged = 12,
        ResetProfile = 13,
        ListProfiles = 14,
        SetStorageSlot = 15,
        SaveProfileOverwrite = 16,
        CreateProfile = 17,
        CreateProfileOverwrite = 18,
        ClearAllRegionStates = 19,
        ClearRegionStates = 20,
        SetAutoSave = 21,
        DeleteStorageList = 22,
        ResetProfileSaveGame = 23,
        ResetStorage = 24,
    };

    explicit gcDoSaveGameOp(cBase* pOwner);

    // 0.0 on a network client, and for a profile op without its profile;
    // else 1.0, whatever the storage made of it.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoSaveGameOp> const s_form;

    int32_t m_nOp = CaptureGame;
    // The save file's entry; the region-set group of ClearRegionStates; the
    // switch of SetAutoSave.
    gcDesiredValue m_slot;
    // The index in the game's profiles (unset: the current profile); the
    // storage slot of SetStorageSlot.
    gcDesiredValue m_profile;
    // The index in the list of profiles found in storage (unset: -1).
    gcDesiredValue m_listIndex;
    // The save buffer; the region set of ClearRegionStates (unset: all).
    gcDesiredValue m_buffer;
};
