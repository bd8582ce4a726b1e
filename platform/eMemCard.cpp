/*
 * Fronts the save storage: it prepares the home directory and banner pictures, passes saves, loads
 * and deletions on to eMemCardPlatform, and works out how much room a set of saves needs.
 * Initialize has to succeed first, because the other calls build their paths from the home
 * directory it fetches and the size sums depend on whether it found a banner. Storage results go
 * through UpdateStatus, which leaves the outcome in s_status for the caller.
 */
#include "platform/eMemCard.h"

#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "platform/eMemCardPlatform.h"
#include "sdk/nand.h"

#include <algorithm>
#include <cstring>

int32_t eMemCard::s_status = eMemCard::eStatus_OK;
int32_t eMemCard::s_nSaveLevel = 0;
int32_t eMemCard::s_nLoadLevel = 0;
int32_t eMemCard::s_nMaxDirectories = 0;
bool eMemCard::s_bAutoSaveEnabled = true;

namespace {

constexpr char kBannerName[] = "banner.bin";

// Holds the reset notification off for as long as it lives, so that a reset
// press is carried out only after the storage is left consistent.
class HoldReset {
public:
    HoldReset() : m_previous(cSetResetNotify(nullptr)) {}
    ~HoldReset() { cSetResetNotify(m_previous); }
    // A copy would restore the saved notification a second time, possibly after a later holder had
    // replaced it.
    HoldReset(HoldReset const&) = delete;
    HoldReset& operator=(HoldReset const&) = delete;

private:
    cResetNotify m_previous;
};

// The 16 KiB blocks of one file of nSize data bytes with its header.
int64_t FileBlocks(int nSize)
{
    // The division rounds up after padding and header: 16352 bytes plus 32 fill one block exactly,
    // 16353 bytes need two, and an empty file still takes one for its header.
    int64_t const nPadded = (int64_t{nSize} + 31) / 32 * 32;
    return (nPadded + 32 + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE;
}

int ClampToInt(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 0, 0x7FFFFFFF)); }

} // namespace

bool eMemCard::Initialize()
{
    if (NANDInit() != NAND_RESULT_OK)
        return false;
    if (NANDGetHomeDir(eMemCardPlatform::s_sHomeDir) != NAND_RESULT_OK)
        return false;
    cStr const banner("%s/%s", eMemCardPlatform::s_sHomeDir, kBannerName);
    NANDStatus status;
    int32_t const nResult = NANDGetStatus(banner.Get(), &status);
    // Any other answer, even a refused access, counts as a banner being there, so no save tries to
    // write one.
    eMemCardPlatform::s_bBannerExists =
        nResult != NAND_RESULT_NOEXISTS && nResult != NAND_RESULT_INVALID && nResult != NAND_RESULT_CORRUPT;
    std::memset(eMemCardPlatform::s_iconData, 0, sizeof eMemCardPlatform::s_iconData);
    std::memset(eMemCardPlatform::s_bannerData, 0, sizeof eMemCardPlatform::s_bannerData);
    eMemCardPlatform::ReadTPL("icon.tpl", reinterpret_cast<char*>(eMemCardPlatform::s_iconData),
                              eMemCardPlatform::s_nIconWidth, eMemCardPlatform::s_nIconHeight);
    eMemCardPlatform::ReadTPL("banner.tpl", reinterpret_cast<char*>(eMemCardPlatform::s_bannerData),
                              eMemCardPlatform::s_nBannerWidth, eMemCardPlatform::s_nBannerHeight);
    return true;
}

void eMemCard::Save(eSaveParams const& params)
{
    // The guard needs a name: an unnamed temporary would be destroyed at once and the reset
    // notification restored before the save began.
    HoldReset hold;
    eMemCardPlatform::Save(params);
}

void eMemCard::Load(eLoadParams const& params)
{
    HoldReset hold;
    eMemCardPlatform::Load(params);
}

void eMemCard::Delete(char const* pDirectory, char const* pFile, bool /*bFlag*/)
{
    HoldReset hold;
    eMemCardPlatform::Delete(pDirectory, pFile);
}

bool eMemCard::FileExists(char const* pDirectory, char const* pFile, eFileTime* /*pTime*/)
{
    cStr const path("%s/%s/%s", eMemCardPlatform::s_sHomeDir, pDirectory, pFile);
    NANDStatus status;
    return eMemCardPlatform::UpdateStatus(NANDGetStatus(path.Get(), &status)) == eStatus_OK;
}

bool eMemCard::FindNextSave(char const* /*pDirectory*/, cStr* pName, eFileTime* pTime)
{
    return eMemCardPlatform::FindNextFile(pName, pTime);
}

int eMemCard::GetRequiredFreeSpace(char const* pDirectory, char const* /*pFile*/, int nProfileSize, int nSlots,
                                   int nSaveSize)
{
    cStr const folder("%s/%s", eMemCardPlatform::s_sHomeDir, pDirectory);
    NANDStatus status;
    bool const bNewFolder = NANDGetStatus(folder.Get(), &status) == NAND_RESULT_NOEXISTS;
    // One entry per slot and one for the profile file; the banner and the folder are added below
    // when they have yet to be created.
    int64_t nEntries = int64_t{nSlots} + 1;
    if (!eMemCardPlatform::s_bBannerExists)
        ++nEntries;
    if (bNewFolder)
        ++nEntries;
    int64_t nBlocks = GetSaveSize(nProfileSize, nSlots, nSaveSize);
    if (!bNewFolder) {
        // A file being replaced stays until its new copy beside it is
        // closed: one file at a time, so room for the larger one.
        ++nEntries;
        nBlocks += std::max(FileBlocks(nProfileSize), FileBlocks(nSaveSize));
    }
    int const nAsked = ClampToInt(nBlocks);
    uint32_t nAnswer = 0;
    int32_t const nResult =
        NANDCheck(static_cast<uint32_t>(nAsked), static_cast<uint32_t>(ClampToInt(nEntries)), &nAnswer);
    // The storage gave no answer, so the full request is returned and s_status keeps the failure.
    if (eMemCardPlatform::UpdateStatus(nResult) != eStatus_OK)
        return nAsked;
    if (nAnswer == 0)
        return 0;
    // Space is tested before entries, so when both are short the caller hears about space.
    if (nAnswer & (NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE)) {
        s_status = eStatus_NoSpace;
        // Eight 16 KiB blocks make one 128 KiB unit, rounded up: a request for 20 blocks returns
        // 3.
        return (nAsked + 7) / 8;
    }
    if (nAnswer & (NAND_CHECK_HOME_NOFILES | NAND_CHECK_SYS_NOFILES)) {
        s_status = eStatus_NoEntries;
        return 1;
    }
    return 0;
}

int eMemCard::GetSaveSize(int nProfileSize, int nSlots, int nSaveSize)
{
    // Summed in 64 bits, so many large slots cannot overflow before the clamp. A 1000-byte profile
    // and 3 saves of 20000 bytes take 1 + 3 x 2 = 7 blocks, or 9 without a banner.
    int64_t nBlocks = FileBlocks(nProfileSize) + int64_t{nSlots} * FileBlocks(nSaveSize);
    if (!eMemCardPlatform::s_bBannerExists)
        nBlocks += 2;
    return ClampToInt(nBlocks);
}

int eMemCard::GetCardFreeSpace()
{
    uint32_t nBytes = 0, nEntries = 0;
    if (eMemCardPlatform::UpdateStatus(NANDFreeBlocks(&nBytes, &nEntries)) != eStatus_OK || nEntries == 0)
        return 0;
    return ClampToInt((int64_t{nBytes} + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE);
}
