#pragma once
// The status values of the slow parts of the console:
// - gcValMemCardStatus: the save storage's status and queries; the queries
//   other than the status test reset the storage status (the free-space
//   query replaces it), so a script tests the status first;
// - gcValDriveStatus: whether the disc drive is in the stored state;
// - gcValSaveGame: the running game's save slots, capture buffers and
//   player profiles (slot and profile indexes from 0; profile indexes are
//   checked against the list's capacity, names against the listed
//   profiles: the first 8 characters, ASCII case ignored, first match).
//   Without a game the settings read as empty ones: no slots, buffers or
//   profiles, no current profile. An index outside the capture buffers
//   holds no game (0.0); the space needed by a profile of an empty name is
//   not asked for (0.0).
// - gcValMapLoading: whether the game, a map, regions or objects load;
// - gcValCinematicInfo: full-screen cinematics and the streamed-cinematic
//   entries of the owning region (else the current map).
//
// Blocks, each below the value block: the storage status version 2 (read:
// exactly 2), the selector and the status code; the drive status version 1
// (exactly 1), the code; the save-game value version 3 (exactly 3), the
// selector, the two child values and the name argument stored bare; the
// loading value version 2 (exactly 2), the selector and the initial byte;
// the cinematic value version 2 (read: 1 and 2), the selector and the two
// child values, of which a version-1 block holds none.
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValMemCardStatus : public gcValueT<gcValMemCardStatus> {
    // Type id 449, parent gcValue, created by New.
    C_TYPE(gcValMemCardStatus)

public:
    enum : int32_t {
        StatusIs = 0,
        CardPresent = 1,
        CardChanged = 2,
        FreeSpace = 3,
        ClusterSize = 4,
        CardDifferent = 5
    };

    explicit gcValMemCardStatus(cBase* pOwner) : gcValueT(pOwner) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValMemCardStatus> const s_form;

    int32_t m_nSelector = StatusIs;
    // An eMemCard::s_status code, for StatusIs.
    int32_t m_nStatus = 0;
};

class gcValDriveStatus : public gcValueT<gcValDriveStatus> {
    // Type id 523, parent gcValue, created by New.
    C_TYPE(gcValDriveStatus)

public:
    explicit gcValDriveStatus(cBase* pOwner) : gcValueT(pOwner) {}

    // 1.0 when the drive reports the stored code (a busy drive keeps its
    // last report); a code outside 0 to 5 never matches.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValDriveStatus> const s_form;

    // A cFileSystem::cFileStatus code: Normal.
    int32_t m_nStatus = 5;
};

class gcValSaveGame : public gcValueT<gcValSaveGame> {
    // Type id 438, parent gcValue, created by New.
    C_TYPE(gcValSaveGame)

public:
    enum : int32_t {
        HasCapture = 0,
        UsedSlotCount = 1,
        SlotMapIndex = 2,
        SlotPlayTime = 3,
        SaveSize = 4,
        ProfileExists = 5,
        CurrentProfile = 6,
        IsProfileDamaged = 7,
        RequiredFreeSpace = 8,
        IsSlotDamaged = 9,
        ProfileCount = 10,
        MaxProfiles = 11,
        NewestSlot = 12,
        IsNamedProfileDamaged = 13,
        ProfileHeaderValue = 14,
        NamedProfileHeaderValue = 15,
        FindProfile = 16,
        IsAutoSaveEnabled = 17,
        ProfilePlayTime = 18,
        NamedProfilePlayTime = 19,
    };

    explicit gcValSaveGame(cBase* pOwner) : gcValueT(pOwner), m_first(this), m_second(this), m_name(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The listed profile the name argument names: its index, -1 when none
    // matches or the name is empty.
    int FindNamedProfile() const;

    static gcActionForm<gcValSaveGame> const s_form;

    int32_t m_nSelector = HasCapture;
    // A buffer, slot or profile index.
    gcDesiredValue m_first;
    // A profile header value's number, 0 or 1.
    gcDesiredValue m_second;
    // A profile's name. A stored member of another class is skipped and
    // leaves it empty.
    cBasePtrT<gcStringValue> m_name;
};

class gcValMapLoading : public gcValueT<gcValMapLoading> {
    // Type id 400, parent gcValue, created by New.
    C_TYPE(gcValMapLoading)

public:
    enum : int32_t {
        IsLoadingMap = 0,
        IsMapLoaded = 1,
        MapIndex = 2,
        IsLoadingRegions = 3,
        IsLoadingObjects = 4,
        IsLoadingGame = 5,
        IsGameLoaded = 6,
    };

    explicit gcValMapLoading(cBase* pOwner) : gcValueT(pOwner) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValMapLoading> const s_form;

    int32_t m_nSelector = IsLoadingMap;
    // Selectors 0 to 2 ask about the game's initial map only.
    bool m_bInitial = false;
};

class gcValCinematicInfo : public gcValueT<gcValCinematicInfo> {
    // Type id 477, parent gcValue, created by New.
    C_TYPE(gcValCinematicInfo)

public:
    enum : int32_t { IsFullscreenPlaying = 0, HasStreamedCinematic = 1 };

    explicit gcValCinematicInfo(cBase* pOwner) : gcValueT(pOwner), m_group(this), m_entry(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValCinematicInfo> const s_form;

    int32_t m_nSelector = IsFullscreenPlaying;
    // A streamed-cinematic config group of the region, and an entry of it.
    gcDesiredValue m_group;
    gcDesiredValue m_entry;
};
