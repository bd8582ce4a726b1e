#pragma once
// The console half of save storage (eMemCard.h): the kit's storage calls,
// the banner and the enumeration of the profile folders.
//
// Paths: a save file is "<home>/<directory>/<file>", a profile folder
// "<home>/<directory>", the banner "<home>/banner.bin". Data moves through
// one 32 KiB, 32-byte-aligned buffer in multiples of 32 bytes, as the
// storage requires.
#include "platform/eMemCard.h"

#include <cstdint>

class cStr;

class eMemCardPlatform {
public:
    // Up to this many names are listed (13 bytes each with the terminator,
    // so that they fit s_pFindNameList); a home directory with more entries
    // lists the first ones.
    static constexpr uint32_t s_nMaxFindNames = 236;
    static constexpr int s_nIconWidth = 48, s_nIconHeight = 48;
    static constexpr int s_nBannerWidth = 192, s_nBannerHeight = 64;

    // The title's home directory path.
    static char s_sHomeDir[64];
    // The banner's pictures, 16-bit RGB5A3 as stored.
    static uint8_t s_iconData[48 * 48 * 2];
    static uint8_t s_bannerData[192 * 64 * 2];
    static bool s_bBannerExists;
    // The enumeration: whether it runs, the index of the current name, the
    // number of names and the current name in the list.
    static bool s_bFindingFiles;
    static uint32_t s_nCurrentFindIndex;
    static uint32_t s_nFindCount;
    static char* s_pCurrentName;
    // The names of the home directory, each ended by a zero byte.
    static char s_pFindNameList[3073];

    // Reads a disc texture file of one width x height RGB5A3 picture into
    // the buffer (width x height x 2 bytes); false, the buffer zeros, when
    // the file is missing, damaged or of another size.
    static bool ReadTPL(char const* pName, char* pBuffer, int nWidth, int nHeight);
    // Sets s_status from a storage result (0 or a code; a positive count, a
    // short read or write, is a failure) and returns it. A damaged storage
    // also disables the console's reset.
    static int UpdateStatus(long nResult);
    // The next profile folder (eMemCard::FindNextSave).
    static bool FindNextFile(cStr* pName, eMemCard::eFileTime* pTime);
    // A save or load of a file in a profile folder; one that fails is also
    // named on stderr with its cause (OSHostReport).
    static void Save(eMemCard::eSaveParams const& params);
    static void Load(eMemCard::eLoadParams const& params);
    static void Delete(char const* pDirectory, char const* pFile);
    // Writes the banner when it is not there yet.
    static void CheckBanner();

private:
    // Save and Load at the storage path (the home directory's), setting
    // s_status.
    static void WriteSave(eMemCard::eSaveParams const& params, cStr const& path);
    static void ReadSave(eMemCard::eLoadParams const& params, cStr const& path);
};
