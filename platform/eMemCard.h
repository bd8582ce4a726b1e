#pragma once
// Save storage: the game's save files (profiles and saved games) in the
// console's internal storage, inside the title's home directory, one folder
// per profile. Every file carries a 32-byte header, big-endian:
//
//   0   CRC (below)
//   4   id of the build that wrote it
//   8   data size in bytes
//   12  20 zero bytes
//   32  the data, padded with zeros to a multiple of 32 bytes
//
// The CRC is CRC-32 (reflected polynomial 0xEDB88320) in two steps: C1 is
// the finished CRC-32 of the header with its CRC field zero; the data (not
// the padding) then continue from the register C1 itself, not inverted
// again, and the final register inverted is stored. With zlib:
// stored = crc32(~C1, data, size).
//
// A save never destroys the previous one: the new file is written beside it
// and takes the old one's place only after it was written and closed whole.
// The first successful save also writes the save banner ("banner.bin").
//
// Every operation leaves its outcome in s_status (the eStatus codes) and
// returns a value that means something only when the status is 0. The
// interface is shared with memory-card consoles: slots, formatting and card
// changes do nothing here.
#include <cstdint>

class cStr;

class eMemCard {
public:
    // The outcomes in s_status.
    enum eStatus : int32_t {
        eStatus_OK = 0,
        eStatus_Denied = 1,       // the storage refused the access
        eStatus_Corrupt = 4,      // the storage is damaged (reset is disabled too), or a bad argument
        eStatus_Busy = 5,         // the storage ran out of memory or is busy
        eStatus_NoSpace = 8,      // not enough free space for a save, or too many files open
        eStatus_NoFile = 10,      // no such file or folder
        eStatus_Damaged = 11,     // a save of another build or size, a bad CRC, a storage read error
        eStatus_Failed = 14,      // any other failure, a short read or write among them
        eStatus_Exists = 15,      // the file is there and may not be replaced
        eStatus_NoEntries = 19,   // not enough free file entries for a save
        eStatus_NoBlocks = 20,    // the storage has no free blocks
        eStatus_NoFileEntry = 21, // the storage has no free file entries
    };

    // What a caller passes to save.
    struct eSaveParams {
        char const* m_pDirectory;    // the profile's folder in the home directory
        char const* m_pFile;         // the file's name, such as "Save1.sav"
        char16_t const* m_pTitle;    // not used on this console
        char const* m_pDescription;  // not used on this console
        char const* m_pDescription2; // not used on this console
        uint32_t m_nId;              // written into the header: cGetBuildId()
        void const* m_pData;
        int32_t m_nSize;   // bytes
        bool m_bOverwrite; // an existing file may be replaced
        bool m_bFlag;      // set by the callers; not used on this console
    };

    // What a caller passes to load.
    struct eLoadParams {
        char const* m_pDirectory;
        char const* m_pFile;
        uint32_t m_nId;  // the id the header must hold
        void* m_pData;   // receives m_nSize bytes
        int32_t m_nSize; // the size the header must hold
    };

    // A file's time; this console never fills it.
    struct eFileTime {
        int32_t m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, m_nSecond;
    };

    // The status of the last operation.
    static int32_t s_status;
    // Nesting counters of the begin/end protocol, kept by the callers.
    static int32_t s_nSaveLevel;
    static int32_t s_nLoadLevel;
    // The folder limit the game shell uses.
    static int32_t s_nMaxDirectories;
    // Whether the game may save by itself; script actions read and set it.
    static bool s_bAutoSaveEnabled;

    // Brings up the storage, finds the home directory and whether the banner
    // is there, and reads the banner's pictures from the disc ("icon.tpl",
    // 48 x 48, and "banner.tpl", 192 x 64; one that cannot be read stays
    // zeros). False when the storage or its home directory cannot be had.
    static bool Initialize();
    static void Uninitialize() {}
    static bool Reset() { return true; }
    // One storage and nothing to format: the status becomes 0.
    static void SetSlot(int) { s_status = eStatus_OK; }
    static void Format() { s_status = eStatus_OK; }
    static void DeleteList() { s_status = eStatus_OK; }

    // The begin/end protocol: before a save or load the callers increment
    // s_nSaveLevel or s_nLoadLevel and call Begin... when it becomes 1; when
    // they finish (also on every early exit) they decrement it and call
    // End... when it returns to 0.
    static void BeginSave(eSaveParams const&) { s_status = eStatus_OK; }
    static void BeginLoad(eLoadParams const&) { s_status = eStatus_OK; }
    static void EndSave(eSaveParams const&) {}
    static void EndLoad(eLoadParams const&) {}

    // Saves, loads or deletes (eMemCardPlatform) with the reset notification
    // held off, so that a reset press cannot interrupt a write. Delete takes
    // the profile's whole folder when the file name equals the folder name;
    // the flag is not used on this console.
    static void Save(eSaveParams const& params);
    static void Load(eLoadParams const& params);
    static void Delete(char const* pDirectory, char const* pFile, bool bFlag);

    // Whether the save file is there (the time is not filled).
    static bool FileExists(char const* pDirectory, char const* pFile, eFileTime* pTime);
    // The next profile folder of the home directory into *pName: each once,
    // then false, and the next call starts over. The folder argument and the
    // time are not used on this console.
    static bool FindNextSave(char const* pDirectory, cStr* pName, eFileTime* pTime);
    // Names a save or load of the file in a profile folder that failed on
    // stderr, with the cause s_status holds (nothing when it is OK); pWhat
    // is "cannot save" or "cannot load".
    static void ReportFailure(char const* pWhat, char const* pDirectory, char const* pFile);

    // Whether a save of a profile file of nProfileSize bytes and nSlots saves
    // of nSaveSize bytes fits in the profile's folder: 0 when it does; the
    // shortfall in 128 KiB units with status 8, or 1 with status 19 when file
    // entries are short; the blocks asked for when the storage cannot tell.
    // Besides the files and their folder and banner, it asks for the room of
    // the copy written beside a file it replaces: when the folder exists, one
    // entry more and the blocks of the larger of the two files.
    static int GetRequiredFreeSpace(char const* pDirectory, char const* pFile, int nProfileSize, int nSlots,
                                    int nSaveSize);
    // The 16 KiB blocks those files take: blocks(a) + b x blocks(c), plus 2
    // without the banner, where blocks(s) = ceiling((s rounded up to 32, plus
    // the 32-byte header) / 16 KiB).
    static int GetSaveSize(int nProfileSize, int nSlots, int nSaveSize);
    // The home directory's free space in 16 KiB units (rounded up); 0 when
    // the storage cannot tell or no file entry is free.
    static int GetCardFreeSpace();
    // 131,072: the console's 128 KiB user-visible block.
    static int GetCardClusterSize()
    {
        s_status = eStatus_OK;
        return 131072;
    }
    static bool CardPresent()
    {
        s_status = eStatus_OK;
        return true;
    }
    static bool CardChanged()
    {
        s_status = eStatus_OK;
        return false;
    }
    static bool CardDifferent()
    {
        s_status = eStatus_OK;
        return false;
    }
    // The shortest time, in seconds, the game shell gives a save or a load.
    static float GetMinSaveTime() { return 1.0f; }
    static float GetMinLoadTime() { return 1.0f; }
};
