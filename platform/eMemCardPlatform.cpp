/*
 * Moves save files between memory and the console's storage, checks them by CRC, lists profile
 * folders and writes the save banner. Save and Load each build a path, hand the work to WriteSave
 * or ReadSave, and then report whatever failure s_status holds. Saves and the banner both go
 * through WriteBeside, so an existing file is replaced only by a complete one. File data passes
 * through one shared buffer, and the folder listing keeps its place in static members between
 * calls, so neither supports two operations at once. Storage results are turned into s_status by
 * UpdateStatus.
 */
#include "platform/eMemCardPlatform.h"

#include "core/cCRC.h"
#include "core/cEndian.h"
#include "core/cFileSystem.h"
#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "platform/eTPL.h"
#include "sdk/nand.h"
#include "sdk/os.h"

#include <algorithm>
#include <cstring>

char eMemCardPlatform::s_sHomeDir[64] = {};
alignas(32) uint8_t eMemCardPlatform::s_iconData[48 * 48 * 2] = {};
alignas(32) uint8_t eMemCardPlatform::s_bannerData[192 * 64 * 2] = {};
bool eMemCardPlatform::s_bBannerExists = false;
bool eMemCardPlatform::s_bFindingFiles = false;
uint32_t eMemCardPlatform::s_nCurrentFindIndex = 0;
uint32_t eMemCardPlatform::s_nFindCount = 0;
// Points into s_pFindNameList while a listing is under way, and is null otherwise.
char* eMemCardPlatform::s_pCurrentName = nullptr;
char eMemCardPlatform::s_pFindNameList[3073] = {};

namespace {

constexpr uint32_t kHeaderSize = 32;
// A multiple of 32, so only the last piece of a file can need padding.
constexpr uint32_t kPieceSize = 0x8000;
// Owner read and write, group read.
constexpr uint8_t kPermissions = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE | NAND_PERM_GROUP_READ;
constexpr char kBannerName[] = "banner.bin";
// The copy a save writes beside the file it replaces. Its name is one no
// save file uses: the game's names are formatted from "Save%i.sav" and the
// profile's own.
constexpr char kBesideName[] = "~save.tmp";
constexpr char kTitle[] = "Quasar Quarry Roundabout Cup";
constexpr char kSubtitle[] = "Cobalt Lantern Studio";
// A positive result: a read or write that moved fewer bytes than asked.
constexpr int32_t kShortTransfer = 1;

// Room for the largest number of names at full length, each with its terminating zero.
static_assert(eMemCardPlatform::s_nMaxFindNames * (NAND_MAX_NAME + 1) <= sizeof eMemCardPlatform::s_pFindNameList);

// The one buffer file data moves through.
alignas(32) uint8_t s_buffer[kPieceSize];

// 32 stays 32 and 33 becomes 64. Callers pass at most kPieceSize, far below the point where the
// addition would wrap.
uint32_t RoundUp32(uint32_t n) { return (n + 31) & ~31u; }

// The CRC register after nCount bytes, from nRegister (neither end inverted).
uint32_t RunCRC(uint32_t nRegister, uint8_t const* pBytes, uint32_t nCount)
{
    // Because the raw register goes in and comes out, a file can be run through in pieces and
    // gives the same result as in one pass.
    for (uint32_t i = 0; i < nCount; ++i)
        nRegister = cCRC::s_nCRCTable[(nRegister ^ pBytes[i]) & 0xFF] ^ (nRegister >> 8);
    return nRegister;
}

// C1: the finished CRC-32 of a header whose CRC field is zero.
uint32_t HeaderCRC(uint8_t const* pHeader)
{
    // Works on a copy so that the caller's header keeps its CRC field. Clearing the field makes
    // the result the same before the CRC is stored and after it is read back.
    uint8_t header[kHeaderSize];
    std::memcpy(header, pHeader, kHeaderSize);
    std::memset(header, 0, 4);
    return ~RunCRC(0xFFFFFFFFu, header, kHeaderSize);
}

// 0 when nLength bytes were written or read; else the storage's failure, or
// kShortTransfer.
int32_t Transferred(int32_t nResult, uint32_t nLength)
{
    // Lengths here stay small enough that the cast cannot turn negative and be mistaken for a
    // failure.
    if (nResult == static_cast<int32_t>(nLength))
        return NAND_RESULT_OK;
    return nResult < 0 ? nResult : kShortTransfer;
}

int32_t WriteAll(NANDFileInfo* pInfo, uint32_t nLength)
{
    return Transferred(NANDWrite(pInfo, s_buffer, nLength), nLength);
}

int32_t ReadAll(NANDFileInfo* pInfo, uint32_t nLength)
{
    return Transferred(NANDRead(pInfo, s_buffer, nLength), nLength);
}

// Writes a file beside pPath in pFolder through write(info), which returns 0
// or the failing result; after a successful close the copy takes pPath's
// name, replacing what was there in one step. On any failure the copy is
// removed and pPath keeps what it held. The status is the first failure's,
// or 0.
template <class tWrite>
bool WriteBeside(char const* pFolder, char const* pPath, tWrite const& write)
{
    // The name is the same for every write in a folder, so two writes there must not overlap.
    cStr const beside("%s/%s", pFolder, kBesideName);
    // A copy an interrupted save left behind.
    int32_t nResult = NANDDelete(beside.Get());
    // A missing copy is the normal case; any other failure stops here, before pPath has been
    // touched.
    if (nResult != NAND_RESULT_OK && nResult != NAND_RESULT_NOEXISTS)
        return eMemCardPlatform::UpdateStatus(nResult) == eMemCard::eStatus_OK;
    if ((nResult = NANDCreate(beside.Get(), kPermissions, 0)) != NAND_RESULT_OK)
        return eMemCardPlatform::UpdateStatus(nResult) == eMemCard::eStatus_OK;
    NANDFileInfo info;
    nResult = NANDOpen(beside.Get(), &info, NAND_ACCESS_WRITE);
    if (nResult == NAND_RESULT_OK) {
        nResult = write(&info);
        // The file is closed even after a failed write, but the close result counts only if the
        // write succeeded, so the first failure is the one reported.
        int32_t const nClosed = NANDClose(&info);
        if (nResult == NAND_RESULT_OK)
            nResult = nClosed;
    }
    if (nResult == NAND_RESULT_OK)
        nResult = NANDRename(beside.Get(), pPath);
    // The result of this deletion is dropped on purpose, so that the status still names the
    // original failure. It also clears away a copy that was created but could not be opened.
    if (nResult != NAND_RESULT_OK)
        NANDDelete(beside.Get());
    return eMemCardPlatform::UpdateStatus(nResult) == eMemCard::eStatus_OK;
}

// The status a save or load ended with, in words for the person running
// the program.
char const* StatusText(int nStatus)
{
    // The default covers eStatus_Failed. ReportFailure returns early on eStatus_OK, so success
    // never reaches this text.
    switch (nStatus) {
    case eMemCard::eStatus_Denied: return "the storage refused access (is its folder read-only?)";
    case eMemCard::eStatus_Corrupt: return "the storage is damaged";
    case eMemCard::eStatus_Busy: return "the storage is busy or out of memory";
    case eMemCard::eStatus_NoSpace: return "the storage has not enough free space (or too many files are open)";
    case eMemCard::eStatus_NoFile: return "there is no such file";
    case eMemCard::eStatus_Damaged: return "the file is damaged or of another build (its size or check does not match)";
    case eMemCard::eStatus_Exists: return "a file of that name is there and may not be replaced";
    case eMemCard::eStatus_NoEntries: return "the storage has not enough free file entries";
    case eMemCard::eStatus_NoFileEntry: return "the storage holds as many files as it may";
    case eMemCard::eStatus_NoBlocks: return "the storage is full";
    default: return "the storage failed";
    }
}

} // namespace

// Only reads s_status, so a caller can still test the status after the message is out.
void eMemCard::ReportFailure(char const* pWhat, char const* pDirectory, char const* pFile)
{
    if (s_status == eStatus_OK)
        return;
    OSHostReport("%s %s/%s/%s (in the storage folder %s): %s", pWhat, eMemCardPlatform::s_sHomeDir, pDirectory, pFile,
                 NANDHostGetRoot(), StatusText(s_status));
}

bool eMemCardPlatform::ReadTPL(char const* pName, char* pBuffer, int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    // Two bytes per pixel: 48 x 48 gives 4608 bytes and 192 x 64 gives 24576, the sizes of the two
    // static buffers. pBuffer must hold that many.
    size_t const nSize = size_t{static_cast<uint32_t>(nWidth)} * static_cast<uint32_t>(nHeight) * 2;
    // The icon and banner are optional: a disc without them saves blank ones.
    if (!cFileSystem::Exists(pName)) {
        std::memset(pBuffer, 0, nSize);
        return false;
    }
    return eTPL::ReadFile(pName, nWidth, nHeight, pBuffer, nSize);
}

int eMemCardPlatform::UpdateStatus(long nResult)
{
    int nStatus;
    switch (nResult) {
    case NAND_RESULT_OK: nStatus = eMemCard::eStatus_OK; break;
    case NAND_RESULT_ACCESS: nStatus = eMemCard::eStatus_Denied; break;
    // The one result with a side effect: reset is disabled as well. NAND_RESULT_INVALID below
    // gives the same status but leaves reset alone.
    case NAND_RESULT_CORRUPT:
        cDisableReset();
        nStatus = eMemCard::eStatus_Corrupt;
        break;
    case NAND_RESULT_INVALID: nStatus = eMemCard::eStatus_Corrupt; break;
    case NAND_RESULT_ALLOC_FAILED:
    case NAND_RESULT_BUSY: nStatus = eMemCard::eStatus_Busy; break;
    case NAND_RESULT_MAXFD:
    case NAND_RESULT_OPENFD: nStatus = eMemCard::eStatus_NoSpace; break;
    case NAND_RESULT_NOEXISTS: nStatus = eMemCard::eStatus_NoFile; break;
    case NAND_RESULT_ECC_CRIT:
    case NAND_RESULT_AUTHENTICATION: nStatus = eMemCard::eStatus_Damaged; break;
    case NAND_RESULT_EXISTS:
    case NAND_RESULT_NOTEMPTY: nStatus = eMemCard::eStatus_Exists; break;
    case NAND_RESULT_MAXBLOCKS: nStatus = eMemCard::eStatus_NoBlocks; break;
    case NAND_RESULT_MAXFILES: nStatus = eMemCard::eStatus_NoFileEntry; break;
    // A short transfer ends here, since kShortTransfer is positive and is not a failure code of
    // the storage.
    default: nStatus = eMemCard::eStatus_Failed; break;
    }
    eMemCard::s_status = nStatus;
    return nStatus;
}

void eMemCardPlatform::Save(eMemCard::eSaveParams const& params)
{
    cStr const path("%s/%s/%s", s_sHomeDir, params.m_pDirectory, params.m_pFile);
    WriteSave(params, path);
    eMemCard::ReportFailure("cannot save", params.m_pDirectory, params.m_pFile);
}

void eMemCardPlatform::WriteSave(eMemCard::eSaveParams const& params, cStr const& path)
{
    // A null pointer is accepted with size 0, which produces a file holding just the header.
    if (params.m_nSize < 0 || (params.m_nSize > 0 && !params.m_pData)) {
        UpdateStatus(NAND_RESULT_INVALID);
        return;
    }
    cStr const folder("%s/%s", s_sHomeDir, params.m_pDirectory);
    NANDStatus status;
    int32_t nResult = NANDGetStatus(folder.Get(), &status);
    // In a folder that does not exist yet there can be no file to protect, so the overwrite check
    // is needed only in the other branch.
    if (nResult == NAND_RESULT_NOEXISTS) {
        if (UpdateStatus(NANDCreateDir(folder.Get(), kPermissions, 0)) != eMemCard::eStatus_OK)
            return;
    } else {
        nResult = NANDGetStatus(path.Get(), &status);
        // Any answer but "does not exist" counts as a file being there, so one whose status cannot
        // be read is not replaced without permission either.
        if (nResult != NAND_RESULT_NOEXISTS && !params.m_bOverwrite) {
            eMemCard::s_status = eMemCard::eStatus_Exists;
            return;
        }
    }

    uint8_t header[kHeaderSize] = {};
    uint32_t const nSize = static_cast<uint32_t>(params.m_nSize);
    uint8_t const* pData = static_cast<uint8_t const*>(params.m_pData);
    cStoreBigEndian(header + 4, params.m_nId);
    cStoreBigEndian(header + 8, nSize);
    // Must come after the id and size are stored, because the CRC covers them. HeaderCRC is passed
    // on without inverting it again, and ReadSave continues from it in the same way.
    cStoreBigEndian(header, ~RunCRC(HeaderCRC(header), pData, nSize));

    bool const bSaved = WriteBeside(folder.Get(), path.Get(), [&](NANDFileInfo* pInfo) {
        std::memcpy(s_buffer, header, kHeaderSize);
        int32_t nWritten = WriteAll(pInfo, kHeaderSize);
        // For 40001 bytes the pieces are 32768 and 7233; the second is padded with 31 zeros and
        // written as 7264. A failed write ends the loop through its condition.
        for (uint32_t nDone = 0; nWritten == NAND_RESULT_OK && nDone < nSize;) {
            uint32_t const nPiece = std::min(kPieceSize, nSize - nDone);
            std::memcpy(s_buffer, pData + nDone, nPiece);
            std::memset(s_buffer + nPiece, 0, RoundUp32(nPiece) - nPiece);
            nWritten = WriteAll(pInfo, RoundUp32(nPiece));
            nDone += nPiece;
        }
        return nWritten;
    });
    // A failed save must not leave a banner behind, so this waits for the file to be in place.
    if (bSaved)
        CheckBanner();
}

void eMemCardPlatform::Load(eMemCard::eLoadParams const& params)
{
    cStr const path("%s/%s/%s", s_sHomeDir, params.m_pDirectory, params.m_pFile);
    ReadSave(params, path);
    eMemCard::ReportFailure("cannot load", params.m_pDirectory, params.m_pFile);
}

void eMemCardPlatform::ReadSave(eMemCard::eLoadParams const& params, cStr const& path)
{
    NANDFileInfo info;
    if (UpdateStatus(NANDOpen(path.Get(), &info, NAND_ACCESS_READ)) != eMemCard::eStatus_OK)
        return;
    // Any failure closes the file and keeps its own status.
    auto const fail = [&info](int32_t nResult) {
        NANDClose(&info);
        UpdateStatus(nResult);
    };
    if (int32_t const nResult = ReadAll(&info, kHeaderSize); nResult != NAND_RESULT_OK)
        return fail(nResult);
    uint8_t header[kHeaderSize];
    std::memcpy(header, s_buffer, kHeaderSize);
    uint32_t const nStored = cLoadBigEndian<uint32_t>(header);
    uint32_t const nSize = cLoadBigEndian<uint32_t>(header + 8);
    // Checked before any data is copied, since m_pData has room for m_nSize bytes and no more. The
    // 64-bit comparison also means a negative m_nSize matches no header.
    if (cLoadBigEndian<uint32_t>(header + 4) != params.m_nId || int64_t{nSize} != params.m_nSize) {
        NANDClose(&info);
        eMemCard::s_status = eMemCard::eStatus_Damaged;
        return;
    }
    uint8_t* pDest = static_cast<uint8_t*>(params.m_pData);
    uint32_t nRegister = HeaderCRC(header);
    for (uint32_t nDone = 0; nDone < nSize;) {
        uint32_t const nPiece = std::min(kPieceSize, nSize - nDone);
        // Reads the padded length the save wrote, but only nPiece bytes are copied and added to
        // the CRC, so the padding never reaches the caller.
        if (int32_t const nResult = ReadAll(&info, RoundUp32(nPiece)); nResult != NAND_RESULT_OK)
            return fail(nResult);
        // Data lands in the caller's memory before the CRC is known. After a failure the buffer
        // may be partly or wholly overwritten, so its contents count only when the status is 0.
        std::memcpy(pDest + nDone, s_buffer, nPiece);
        nRegister = RunCRC(nRegister, s_buffer, nPiece);
        nDone += nPiece;
    }
    if (UpdateStatus(NANDClose(&info)) != eMemCard::eStatus_OK)
        return;
    // The saved value was inverted once at the end, so the register is inverted here before
    // comparing.
    if (~nRegister != nStored)
        eMemCard::s_status = eMemCard::eStatus_Damaged;
}

void eMemCardPlatform::Delete(char const* pDirectory, char const* pFile)
{
    cStr path;
    // Equal names mean the whole profile: the path then stops at the folder instead of naming a
    // file in it.
    if (cStrCompare(pFile, pDirectory, false) == 0)
        path.Set("%s/%s", s_sHomeDir, pDirectory);
    else
        path.Set("%s/%s/%s", s_sHomeDir, pDirectory, pFile);
    int const nStatus = UpdateStatus(NANDDelete(path.Get()));
    if (s_bBannerExists) {
        // The banner goes with the last entry; it is itself an entry, so the
        // listing is never empty beside it and the banner stays.
        uint32_t nCount = 0;
        // Passing null for the names asks for the number of entries alone.
        if (NANDReadDir(s_sHomeDir, nullptr, &nCount) == NAND_RESULT_OK && nCount == 0) {
            cStr const banner("%s/%s", s_sHomeDir, kBannerName);
            if (NANDDelete(banner.Get()) == NAND_RESULT_OK)
                s_bBannerExists = false;
        }
    }
    // The status is the deletion's own, not the clean-up's.
    eMemCard::s_status = nStatus;
}

bool eMemCardPlatform::FindNextFile(cStr* pName, eMemCard::eFileTime* /*pTime*/)
{
    // The first call of a round reads the names in one go; later calls walk that stored list, so
    // folders made in the meantime appear only in the next round.
    if (!s_bFindingFiles) {
        uint32_t nCount = 0;
        if (NANDReadDir(s_sHomeDir, nullptr, &nCount) != NAND_RESULT_OK || nCount == 0)
            return false;
        // Only as many names as the list holds.
        nCount = std::min(nCount, s_nMaxFindNames);
        if (NANDReadDir(s_sHomeDir, s_pFindNameList, &nCount) != NAND_RESULT_OK || nCount == 0)
            return false;
        s_bFindingFiles = true;
        s_nFindCount = nCount;
        s_nCurrentFindIndex = 0;
        s_pCurrentName = s_pFindNameList;
    }
    char const* const pEnd = s_pFindNameList + sizeof s_pFindNameList;
    while (s_nCurrentFindIndex < s_nFindCount && s_pCurrentName < pEnd) {
        char* const pCurrent = s_pCurrentName;
        size_t const nLength = strnlen(pCurrent, static_cast<size_t>(pEnd - pCurrent));
        // No terminating zero was found before the end of the list, so the name is incomplete and
        // the round ends.
        if (pCurrent + nLength == pEnd)
            break;
        // Steps over the name and its zero before the type is checked, so the next call resumes
        // after it whether it is returned or skipped. A 3-letter name at offset 0 puts the next
        // one at offset 4.
        s_pCurrentName += nLength + 1;
        ++s_nCurrentFindIndex;
        cStr const path("%s/%s", s_sHomeDir, pCurrent);
        uint8_t nType = NAND_TYPE_NONE;
        // Plain files in the home directory, such as the banner, are passed over.
        if (NANDGetType(path.Get(), &nType) == NAND_RESULT_OK && nType == NAND_TYPE_DIR) {
            cStrCopy(pName->Get(), pCurrent, cStr::s_nSize);
            return true;
        }
    }
    // Clearing the state makes the next call read the directory afresh.
    s_bFindingFiles = false;
    s_nCurrentFindIndex = 0;
    s_nFindCount = 0;
    s_pCurrentName = nullptr;
    return false;
}

void eMemCardPlatform::CheckBanner()
{
    if (s_bBannerExists)
        return;
    cStr const banner("%s/%s", s_sHomeDir, kBannerName);
    NANDStatus status;
    int32_t const nResult = NANDGetStatus(banner.Get(), &status);
    UpdateStatus(nResult);
    // Whatever the storage answers, other than a missing file, settles the matter for this run:
    // the flag is set and later saves skip the check.
    if (nResult != NAND_RESULT_NOEXISTS) {
        s_bBannerExists = true;
        return;
    }
    static NANDBanner s_banner;
    char16_t title[NAND_BANNER_TITLE_MAX], subtitle[NAND_BANNER_TITLE_MAX];
    cStrCopy(title, kTitle, NAND_BANNER_TITLE_MAX);
    cStrCopy(subtitle, kSubtitle, NAND_BANNER_TITLE_MAX);
    NANDInitBanner(&s_banner, 0, title, subtitle);
    s_banner.flag |= NAND_BANNER_FLAG_NOCOPY;
    NANDSetIconSpeed(&s_banner, 0, NAND_BANNER_SPEED_SLOW);
    // The icon has a single picture: entry 0 is shown and entry 1 marks the end. This has to agree
    // with the one iconTexture filled below and with NANDBannerSize(1).
    NANDSetIconSpeed(&s_banner, 1, NAND_BANNER_SPEED_END);
    std::memcpy(s_banner.bannerTexture, s_bannerData, sizeof s_bannerData);
    std::memcpy(s_banner.iconTexture[0], s_iconData, sizeof s_iconData);
    alignas(32) static uint8_t s_record[NANDBannerSize(1)];
    static_assert(sizeof s_record % 32 == 0, "the storage writes multiples of 32 bytes");
    uint32_t const nRecord = NANDStoreBanner(&s_banner, s_record);
    // If the write fails the flag stays false, so the next successful save tries again. The record
    // is static, so the lambda needs to capture only its length.
    s_bBannerExists = WriteBeside(s_sHomeDir, banner.Get(), [nRecord](NANDFileInfo* pInfo) {
        return Transferred(NANDWrite(pInfo, s_record, nRecord), nRecord);
    });
}
