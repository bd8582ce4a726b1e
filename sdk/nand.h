#pragma once
// The kit's save storage on this host: a host folder is the storage root,
// and the title's home directory (NANDGetHomeDir) is a folder inside it.
// Storage paths are absolute ("/title/.../data/Profile1/Save1.sav"), at most
// NAND_MAX_PATH - 1 characters, each name at most NAND_MAX_NAME characters.
// They resolve inside the root as disc paths do (sdk/host_path.h): a ".."
// component or a link out of the root is refused (NAND_RESULT_INVALID and
// NAND_RESULT_NOEXISTS).
//
// Every call is synchronous and returns a result code (below; 0 or more is
// success, for reads and writes the byte count). The storage has a budget of
// 16 KiB blocks and of entries (files and folders) for the home directory
// and for the whole storage (NANDHostSetLimits): a write that would take a
// block more fails with NAND_RESULT_MAXBLOCKS, a create past the entries with
// NAND_RESULT_MAXFILES. A file takes ceiling(size / 16 KiB) blocks.
//
// Reads and writes go through a 32-byte-aligned buffer in multiples of 32
// bytes, as the console's storage requires (anything else is
// NAND_RESULT_INVALID). Opening a file does not truncate it: a write replaces
// the bytes at the position, and a file rewritten shorter keeps its old tail
// past the last byte written (callers that rewrite a file write beside it and
// rename, or record the length they wrote).
//
// Listings (NANDReadDir) are in byte order of the names, so the same storage
// always lists the same way. Host entries that the storage could not have
// made (names longer than NAND_MAX_NAME characters, links, devices) are not
// part of it: they are neither listed nor counted.
//
// Functions named NANDHost... exist only on this host: the storage root, the
// budgets, a failure injected at the n-th write and a power cut after a
// number of bytes written (the test face).
#include <cstdint>

// Result codes.
constexpr int32_t NAND_RESULT_OK = 0;
constexpr int32_t NAND_RESULT_ACCESS = -1;       // the entry's permissions refuse the access
constexpr int32_t NAND_RESULT_ALLOC_FAILED = -2; // the kit ran out of memory
constexpr int32_t NAND_RESULT_BUSY = -3;
constexpr int32_t NAND_RESULT_CORRUPT = -4;  // the file system is damaged
constexpr int32_t NAND_RESULT_ECC_CRIT = -5; // the storage could not be read or written
constexpr int32_t NAND_RESULT_EXISTS = -6;
constexpr int32_t NAND_RESULT_MAXDEPTH = -7; // folders nested too deep
constexpr int32_t NAND_RESULT_INVALID = -8;  // a bad argument, path or mode
constexpr int32_t NAND_RESULT_MAXBLOCKS = -9;
constexpr int32_t NAND_RESULT_MAXFD = -10; // too many files open
constexpr int32_t NAND_RESULT_MAXFILES = -11;
constexpr int32_t NAND_RESULT_NOEXISTS = -12;
constexpr int32_t NAND_RESULT_NOTEMPTY = -13;
constexpr int32_t NAND_RESULT_OPENFD = -14; // the entry is open
constexpr int32_t NAND_RESULT_AUTHENTICATION = -15;
constexpr int32_t NAND_RESULT_UNKNOWN = -64;
constexpr int32_t NAND_RESULT_FATAL_ERROR = -128;

// Sizes.
constexpr uint32_t NAND_MAX_PATH = 64;       // bytes of a path with its terminator
constexpr uint32_t NAND_MAX_NAME = 12;       // characters of one name
constexpr uint32_t NAND_BLOCK_SIZE = 0x4000; // the accounting unit, 16 KiB
constexpr uint32_t NAND_MAX_OPEN = 15;       // files open at once
constexpr uint32_t NAND_MAX_DEPTH = 8;       // folders below the root

// Permission bits (NANDCreate, NANDCreateDir, NANDStatus::permission).
constexpr uint8_t NAND_PERM_OWNER_READ = 0x10;
constexpr uint8_t NAND_PERM_OWNER_WRITE = 0x20;
constexpr uint8_t NAND_PERM_GROUP_READ = 0x04;
constexpr uint8_t NAND_PERM_GROUP_WRITE = 0x08;
constexpr uint8_t NAND_PERM_OTHER_READ = 0x01;
constexpr uint8_t NAND_PERM_OTHER_WRITE = 0x02;

// Access modes of NANDOpen.
constexpr uint8_t NAND_ACCESS_READ = 1;
constexpr uint8_t NAND_ACCESS_WRITE = 2;
constexpr uint8_t NAND_ACCESS_RW = 3;

// Entry types of NANDGetType.
constexpr uint8_t NAND_TYPE_NONE = 0;
constexpr uint8_t NAND_TYPE_FILE = 1;
constexpr uint8_t NAND_TYPE_DIR = 2;

// Answer bits of NANDCheck: what a request would exceed.
constexpr uint32_t NAND_CHECK_HOME_NOSPACE = 1;
constexpr uint32_t NAND_CHECK_HOME_NOFILES = 2;
constexpr uint32_t NAND_CHECK_SYS_NOSPACE = 4;
constexpr uint32_t NAND_CHECK_SYS_NOFILES = 8;

// An open file: a handle of the kit, -1 while closed.
struct NANDFileInfo {
    int32_t handle = -1;
};

// An entry's owner, permissions and attributes.
struct NANDStatus {
    uint32_t ownerId = 0;
    uint16_t groupId = 0;
    uint8_t attribute = 0;
    uint8_t permission = 0;
};

// ---------------------------------------------------------------------------
// The save banner: the record "banner.bin" in the home directory that the
// system's data manager shows. Its bytes, big-endian (this layout is ours):
//
//   0    4  signature NAND_BANNER_SIGNATURE ("SVBN")
//   4    4  flags
//   8    2  icon speeds: two bits per icon frame from bit 0, 0 ending the
//           animation, 1 to 3 slow to fast
//   10  22  zero
//   32  64  title: 32 UTF-16 characters, zero-terminated
//   96  64  subtitle: 32 UTF-16 characters, zero-terminated
//   160     the 192 x 64 banner picture, RGB5A3 (24,576 bytes)
//           then one 48 x 48 RGB5A3 icon per frame before the end speed
//           (4,608 bytes each)
constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5356424E;
constexpr uint32_t NAND_BANNER_HEADER_SIZE = 160;
constexpr uint32_t NAND_BANNER_TITLE_MAX = 32;
constexpr uint32_t NAND_BANNER_TEXTURE_SIZE = 192 * 64 * 2;
constexpr uint32_t NAND_BANNER_ICON_SIZE = 48 * 48 * 2;
constexpr uint32_t NAND_BANNER_ICON_MAX = 8;
// The flag bit the title sets when the banner's copy is not to be moved to
// another console.
constexpr uint32_t NAND_BANNER_FLAG_NOCOPY = 0x10;
// Icon speeds.
constexpr uint32_t NAND_BANNER_SPEED_END = 0;
constexpr uint32_t NAND_BANNER_SPEED_SLOW = 3;

// The banner's bytes in the record's order.
constexpr uint32_t NANDBannerSize(uint32_t nIcons)
{
    return NAND_BANNER_HEADER_SIZE + NAND_BANNER_TEXTURE_SIZE + nIcons * NAND_BANNER_ICON_SIZE;
}

// The banner's fields. The pictures are the bytes stored (big-endian
// RGB5A3 words in the hardware's tile order).
struct NANDBanner {
    uint32_t signature;
    uint32_t flag;
    uint16_t iconSpeed;
    char16_t comment[2][NAND_BANNER_TITLE_MAX]; // title, subtitle
    uint8_t bannerTexture[NAND_BANNER_TEXTURE_SIZE];
    uint8_t iconTexture[NAND_BANNER_ICON_MAX][NAND_BANNER_ICON_SIZE];
};

// Clears the banner and sets its signature, flags, title and subtitle (each
// cut to 31 characters and terminated; null leaves it empty).
void NANDInitBanner(NANDBanner* pBanner, uint32_t nFlag, char16_t const* pTitle, char16_t const* pSubtitle);
// Sets the speed (0 to 3) of icon frame nFrame (0 to 7).
void NANDSetIconSpeed(NANDBanner* pBanner, uint32_t nFrame, uint32_t nSpeed);
// The number of icons the record holds: the frames before the first end
// speed (at most 8).
uint32_t NANDGetIconCount(NANDBanner const* pBanner);
// Stores the banner's record (header, picture, NANDGetIconCount icons) at
// pOut, which holds NANDBannerSize(NANDGetIconCount) bytes; returns that size.
uint32_t NANDStoreBanner(NANDBanner const* pBanner, uint8_t* pOut);

// ---------------------------------------------------------------------------
// Storage calls

// Prepares the storage: the root (NANDHostSetRoot, else the folder named by
// ENGINE_NAND_ROOT, else "nand" in the current folder) and the home directory
// in it are made when missing. NAND_RESULT_FATAL_ERROR when the root cannot
// be had.
int32_t NANDInit();
// Writes the home directory's path (at most NAND_MAX_PATH bytes with the
// terminator) into pPath.
int32_t NANDGetHomeDir(char* pPath);

// Makes a file (NANDCreate) or a folder (NANDCreateDir) with permission bits
// and attributes. Its folder must exist (else NOEXISTS); EXISTS when the
// name is taken; MAXFILES past the entry budget; MAXDEPTH past
// NAND_MAX_DEPTH folders.
int32_t NANDCreate(char const* pPath, uint8_t nPermission, uint8_t nAttribute);
int32_t NANDCreateDir(char const* pPath, uint8_t nPermission, uint8_t nAttribute);
// Removes a file, or a folder with everything in it. NOEXISTS when there is
// none; OPENFD when it is, or holds, an open file; INVALID for the root.
int32_t NANDDelete(char const* pPath);
// Our own addition: gives the file or folder at pOld the path pNew in one
// step, replacing a file that is there (never a folder). Both must lie in
// existing folders; OPENFD when either is open.
int32_t NANDRename(char const* pOld, char const* pNew);

// The entry's status; NOEXISTS when there is none.
int32_t NANDGetStatus(char const* pPath, NANDStatus* pStatus);
// The entry's type (NAND_TYPE_FILE or NAND_TYPE_DIR).
int32_t NANDGetType(char const* pPath, uint8_t* pType);
// Lists a folder. With a null list: *pCount becomes the number of entries.
// Otherwise at most *pCount names (each with its zero terminator, so at most
// 13 bytes each) are written one after another into pNameList and *pCount
// becomes the number written.
int32_t NANDReadDir(char const* pPath, char* pNameList, uint32_t* pCount);

// Opens a file in an access mode (NAND_ACCESS_READ, _WRITE or _RW) at
// position 0. NOEXISTS, INVALID for a folder or a bad mode, ACCESS when its
// permissions refuse the mode, MAXFD when NAND_MAX_OPEN files are open.
int32_t NANDOpen(char const* pPath, NANDFileInfo* pInfo, uint8_t nMode);
// Closes an open file; INVALID when it is not open.
int32_t NANDClose(NANDFileInfo* pInfo);
// Reads up to nLength bytes from the position; the number read (fewer at the
// end of the file).
int32_t NANDRead(NANDFileInfo* pInfo, void* pBuffer, uint32_t nLength);
// Writes nLength bytes at the position; nLength, or MAXBLOCKS when the file
// would grow past the block budget (nothing written).
int32_t NANDWrite(NANDFileInfo* pInfo, void const* pBuffer, uint32_t nLength);

// Whether nBlocks more blocks and nEntries more entries would fit: *pAnswer
// holds the NAND_CHECK_... bits of the budgets they would exceed (0: fit).
int32_t NANDCheck(uint32_t nBlocks, uint32_t nEntries, uint32_t* pAnswer);
// The home directory's free space in bytes and its free entries (within the
// storage's own).
int32_t NANDFreeBlocks(uint32_t* pBytes, uint32_t* pEntries);

// ---------------------------------------------------------------------------
// Host set-up and test face

// The budgets, in blocks and entries: of the home directory (what lies below
// it) and of the whole storage.
struct NANDHostLimits {
    uint32_t nHomeBlocks = 2048;
    uint32_t nHomeEntries = 64;
    uint32_t nStorageBlocks = 32768;
    uint32_t nStorageEntries = 4096;
};

// Makes an existing host folder the storage root (the home directory is made
// in it by NANDInit); closes every open file, restores the default limits and
// clears an injected failure. False, changing nothing, when the folder does
// not exist.
bool NANDHostSetRoot(char const* pHostFolder);
// Sets the budgets.
void NANDHostSetLimits(NANDHostLimits const& limits);
// Makes the nth NANDWrite from now (1: the next) fail with nResult, writing
// nothing; nth 0 clears it. The failure happens once.
void NANDHostFailWrite(uint32_t nth, int32_t nResult);
// A power cut after nBytes more bytes written (over all files): the write
// that passes them stores only the bytes up to the cut and fails, and from
// then on every storage call fails (NAND_RESULT_FATAL_ERROR, or
// NAND_RESULT_INVALID for an open file) until NANDHostSetRoot sets the
// storage up again, finding the files as the cut left them. A file written
// and closed is on the storage whole: closing syncs it.
void NANDHostCutAfter(uint64_t nBytes);
// The host folder of the storage root (empty before NANDInit or
// NANDHostSetRoot).
char const* NANDHostGetRoot();
