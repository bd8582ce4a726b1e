// The simple movie player: the container's bounded readers and its writer,
// picture decoding into tiled planes, disc reads, pacing and the sound feed.
#include "sdk/thp.h"

#include "sdk/ax.h"
#include "sdk/dvd.h"
#include "sdk/os.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>

namespace {

// The container's numbers are big-endian; putting them together byte by byte works at any
// alignment and on any host byte order.
uint32_t LoadBE32(uint8_t const* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t LoadBE16(uint8_t const* p) { return uint32_t(p[0]) << 8 | p[1]; }
void StoreBE32(uint8_t* p, uint32_t n)
{
    p[0] = uint8_t(n >> 24);
    p[1] = uint8_t(n >> 16);
    p[2] = uint8_t(n >> 8);
    p[3] = uint8_t(n);
}
void StoreBE16(uint8_t* p, uint32_t n)
{
    p[0] = uint8_t(n >> 8);
    p[1] = uint8_t(n);
}
// Rounds up to a multiple of 32: 33 gives 64, 64 stays. Within 31 of the 32-bit limit it wraps to
// 0, which ReadDisc refuses as a length.
constexpr uint32_t Round32(uint32_t n) { return (n + 31u) & ~31u; }

constexpr uint8_t kMagic[4] = {'T', 'H', 'P', 'm'};
constexpr uint32_t kVersion = 1;
// A table entry is two 32-bit numbers, the record's file offset and its size. A record's head is
// two as well: the picture's bytes and the samples per channel.
constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t kRecordHead = 8;
// Late frames read for their sound before the player jumps instead.
constexpr int64_t kMaxCatchUp = 30;

// Copies a plain plane of nWidth x nHeight (multiples of 8 and 4) into 8 x 4
// tiles of 32 bytes, tiles row by row, texels row by row inside a tile.
void TilePlane(uint8_t const* pSrc, uint32_t nWidth, uint32_t nHeight, uint8_t* pDst)
{
    for (uint32_t ty = 0; ty < nHeight; ty += 4)
        for (uint32_t tx = 0; tx < nWidth; tx += 8)
            for (uint32_t y = 0; y < 4; ++y) {
                // Eight texels of one row go out at a time, so four copies complete a tile. In a
                // plane 16 wide, the second tile takes its rows from source bytes 8, 24, 40 and
                // 56.
                std::memcpy(pDst, pSrc + size_t(ty + y) * nWidth + tx, 8);
                pDst += 8;
            }
}

// One libjpeg-turbo decoder for the player and the host readers alike; the
// player is driven from one thread.
tjhandle Decoder()
{
    // Being thread_local, the handle is made at a thread's first decode, kept for its later ones
    // and destroyed when the thread ends. Readers on other threads therefore do not share the
    // player's handle.
    thread_local struct Handle {
        tjhandle h = tjInitDecompress();
        ~Handle()
        {
            if (h)
                tjDestroy(h);
        }
    } s_handle;
    return s_handle.h;
}

// Decodes into plain planes; the sizes were checked by the caller.
bool DecodePlanar(uint8_t const* pJpeg, uint32_t nBytes, uint32_t nWidth, uint32_t nHeight, uint8_t* pPlanes[3])
{
    tjhandle handle = Decoder();
    if (!handle || nBytes == 0)
        return false;
    int w = 0, h = 0, nSub = 0, nSpace = 0;
    if (tjDecompressHeader3(handle, pJpeg, nBytes, &w, &h, &nSub, &nSpace) != 0)
        return false;
    // The planes were sized from the movie's header, not from the JPEG, so a picture of another
    // size or chroma layout must be turned away before decoding writes into them.
    if (uint32_t(w) != nWidth || uint32_t(h) != nHeight || nSub != TJSAMP_420)
        return false;
    int strides[3] = {int(nWidth), int(nWidth / 2), int(nWidth / 2)};
    // A corrupt stream that still yields every line is a warning, not an
    // error: the picture is shown as decoded.
    int const nResult = tjDecompressToYUVPlanes(handle, pJpeg, nBytes, pPlanes, int(nWidth), strides, int(nHeight), 0);
    return nResult == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
}

// ---------------------------------------------------------------------------
// The player's state

struct Player {
    bool bInit = false;
    int32_t nAudioSystem = THP_AUDIO_SYSTEM_NONE;
    THPReadErrorCallback pReadError = nullptr;
    bool bOpen = false;
    THPHostHeader header{};
    // The frame table as read (pTable: its 32-byte aligned start in the
    // storage, as disc reads want it).
    std::vector<uint8_t> tableStorage;
    uint8_t* pTable = nullptr;
    // The caller's buffer, not owned here. Non-null means THPSimpleSetBuffer has run for the open
    // movie; the planes, the record buffer and the rings below point into it.
    uint8_t* pWork = nullptr;
    // Set by THPSimplePreLoad and cleared by THPSimpleClose; decoding and sound refuse to start
    // without it.
    bool bPrepared = false;
    bool bLoop = false;
    THPTextureSet set{};
    uint8_t* pPlanar[3] = {};
    uint8_t* pRecord = nullptr;
    int16_t* pRing[2] = {};
    // Pacing.
    bool bStarted = false;
    OSTime nStart = 0;
    int64_t nNextFrame = 0; // in play order, loops counted
    // Whether pPlanar holds a decoded picture that can be shown again while the next frame is not
    // due.
    bool bHavePicture = false;
    // Sound.
    AXVPB* pVoices[2] = {};
    uint64_t nWritten = 0; // samples per channel written into the rings
    int32_t nVolume = 127;
    int32_t nFadeFrom = 127;
    int32_t nFadeTo = 127;
    OSTime nFadeStart = 0;
    // Length of the running fade; 0 means none, and the volume is then nFadeTo.
    OSTime nFadeTicks = 0;
};
Player s_player;
// The open movie's file (apart: a disc record cannot be copied).
DVDFileInfo s_file;
// Kept outside Player, so THPSimpleQuit's reset does not change it.
bool s_bPaced = true;

// The read's outcome, from the kit's worker thread, which wakes the reader.
std::mutex s_readMutex;
// Waits on s_bReadDone, which like s_nReadResult is touched under s_readMutex.
std::condition_variable s_readDone;
bool s_bReadDone = false;
int32_t s_nReadResult = 0;
void ReadDone(int32_t nResult, DVDFileInfo*)
{
    std::lock_guard<std::mutex> lock(s_readMutex);
    s_nReadResult = nResult;
    s_bReadDone = true;
    s_readDone.notify_all();
}

bool DriveHasProblem(int32_t nState)
{
    return nState != DVD_STATE_END && nState != DVD_STATE_BUSY && nState != DVD_STATE_WAITING;
}

// Reads nBytes (rounded up to 32 into the buffer, which holds them) at a
// multiple of 4; the callback hears of a drive problem while the read waits
// and of a read the host could not do.
bool ReadDisc(void* pDest, uint32_t nBytes, uint32_t nOffset)
{
    Player& p = s_player;
    uint32_t const nLength = Round32(nBytes);
    {
        // Cleared before the read is queued: the callback runs on another thread and may finish
        // before the queueing call returns, and clearing later would lose its result.
        std::lock_guard<std::mutex> lock(s_readMutex);
        s_bReadDone = false;
        s_nReadResult = 0;
    }
    // The disc call takes signed 32-bit numbers; 0x7FFFFFE0 is the largest multiple of 32 that
    // fits.
    if (nLength == 0 || nLength > 0x7FFFFFE0u || nOffset > 0x7FFFFFFFu ||
        !DVDReadAsyncPrio(&s_file, pDest, int32_t(nLength), int32_t(nOffset), ReadDone, 2)) {
        if (p.pReadError)
            p.pReadError(DVD_STATE_FATAL_ERROR);
        return false;
    }
    // Only this player reads or closes its file, so every read it queues
    // ends in the callback.
    int32_t nResult = 0;
    // Wakes at once when the read ends, else every millisecond to look at the drive. The lock is
    // released before the error callback runs, so ReadDone is not held up by it, and the callback
    // may be called again on each pass while the problem lasts.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s_readMutex);
            if (s_readDone.wait_for(lock, std::chrono::milliseconds(1), [] { return s_bReadDone; })) {
                nResult = s_nReadResult;
                break;
            }
        }
        int32_t const nState = DVDGetDriveStatus();
        if (DriveHasProblem(nState) && p.pReadError)
            p.pReadError(nState);
    }
    if (nResult < 0) {
        if (p.pReadError)
            p.pReadError(DVD_STATE_FATAL_ERROR);
        return false;
    }
    return true;
}

// Y has a byte per pixel, U and V a quarter of that each, so one and a half bytes per pixel: 640 x
// 480 takes 460800.
uint32_t PlanarBytes(THPHostHeader const& h) { return h.nWidth * h.nHeight / 2 * 3; }
uint32_t RingBytes(THPHostHeader const& h) { return h.nChannels * THP_AUDIO_RING_SAMPLES * 2; }

// The voices' gain for the current volume, 1.15 fixed point.
uint16_t VolumeGain(int32_t nVolume) { return uint16_t(uint32_t(nVolume) * AX_GAIN_UNITY / 127u); }

// Works out the volume for the present moment and hands it to the voices. Nothing runs a fade in
// the background: it moves on when this is called, from THPSimpleDecode and the volume and sound
// calls.
void ApplyVolume()
{
    Player& p = s_player;
    if (p.nFadeTicks > 0) {
        // The clamp holds the fade inside its span, so a late call lands exactly on nFadeTo.
        // Halfway from 127 to 0 the step is -127 / 2, cut to -63, and the volume is 64.
        OSTime const nGone = std::clamp<OSTime>(OSGetTime() - p.nFadeStart, 0, p.nFadeTicks);
        p.nVolume = int32_t(p.nFadeFrom + (p.nFadeTo - p.nFadeFrom) * nGone / p.nFadeTicks);
        if (nGone == p.nFadeTicks)
            p.nFadeTicks = 0;
    } else {
        p.nVolume = p.nFadeTo;
    }
    uint16_t const nGain = VolumeGain(p.nVolume);
    for (uint32_t c = 0; c < 2; ++c) {
        if (!p.pVoices[c])
            continue;
        AXPBMIX mix{};
        // Mono plays on both sides; stereo has a side for each voice.
        bool const bMono = p.header.nChannels == 1;
        mix.vL = (bMono || c == 0) ? nGain : 0;
        mix.vR = (bMono || c == 1) ? nGain : 0;
        AXSetVoiceMix(p.pVoices[c], &mix);
    }
}

// Appends a frame's samples to the rings. Under the interrupt lock: the
// mixer reads the rings.
void FeedSound(uint8_t const* pSamples, uint32_t nPerChannel)
{
    Player& p = s_player;
    // Without running voices the samples are dropped, so a movie also plays silently.
    if (!p.pVoices[0] || nPerChannel == 0)
        return;
    OSHostInterruptGuard guard;
    uint32_t const nChannels = p.header.nChannels;
    for (uint32_t i = 0; i < nPerChannel; ++i) {
        // nWritten keeps counting and the remainder picks the slot, so the writing wraps from the
        // ring's end to its start.
        uint32_t const nSlot = uint32_t((p.nWritten + i) % THP_AUDIO_RING_SAMPLES);
        for (uint32_t c = 0; c < nChannels; ++c) {
            // The file interleaves the channels in 2-byte samples: in stereo, sample 2 of the
            // right channel is at byte (2 * 2 + 1) * 2 = 10.
            uint8_t const* pSample = pSamples + (size_t(i) * nChannels + c) * 2;
            // The voices read the ring big-endian, as the console's memory.
            uint8_t* pDst = reinterpret_cast<uint8_t*>(p.pRing[c] + nSlot);
            pDst[0] = pSample[0];
            pDst[1] = pSample[1];
        }
    }
    p.nWritten += nPerChannel;
}

void StopVoices()
{
    Player& p = s_player;
    // Taken by reference so that the pointer is cleared in the player itself; a null pVoices[0] is
    // how the other functions know that sound is off.
    for (AXVPB*& pVoice : p.pVoices)
        if (pVoice) {
            AXFreeVoice(pVoice);
            pVoice = nullptr;
        }
}

// Reads frame i's record into the read buffer and splits it.
bool ReadFrame(uint32_t i, THPHostFrameParts* pParts, int32_t* pError)
{
    // Checks the entry before reading, and the record's inner sizes after. The error number
    // becomes THPSimpleDecode's result: 2 for a failed disc read, 3 for data that does not hold
    // together.
    Player& p = s_player;
    THPHostFrameEntry entry{};
    if (!THPHostReadFrameEntry(p.header, p.pTable, i, s_file.length, &entry)) {
        *pError = 3;
        return false;
    }
    if (!ReadDisc(p.pRecord, entry.nSize, entry.nOffset)) {
        *pError = 2;
        return false;
    }
    if (!THPHostReadFrameParts(p.header, p.pRecord, entry.nSize, pParts)) {
        *pError = 3;
        return false;
    }
    return true;
}

void RetileInto(THPTextureSet const& set)
{
    // Starts from the plain planes, which stay as decoded, so the same picture can be tiled again
    // without another decode.
    THPHostHeader const& h = s_player.header;
    TilePlane(s_player.pPlanar[0], h.nWidth, h.nHeight, set.ytexture);
    TilePlane(s_player.pPlanar[1], h.nWidth / 2, h.nHeight / 2, set.utexture);
    TilePlane(s_player.pPlanar[2], h.nWidth / 2, h.nHeight / 2, set.vtexture);
}

} // namespace

// ---------------------------------------------------------------------------
// The container

uint32_t THPHostPlaneBytes(uint32_t nWidth, uint32_t nHeight)
{
    // Counts whole 8 x 4 tiles: 20 x 10 becomes 24 x 12, so 288 bytes.
    return Round32(uint32_t((uint64_t(nWidth + 7) / 8 * 8) * ((uint64_t(nHeight) + 3) / 4 * 4)));
}

bool THPHostReadHeader(uint8_t const* pBytes, size_t nBytes, uint64_t nFileBytes, THPHostHeader* pHeader)
{
    if (!pBytes || nBytes < THP_HEADER_BYTES || nFileBytes < THP_HEADER_BYTES || std::memcmp(pBytes, kMagic, 4) != 0 ||
        LoadBE32(pBytes + 4) != kVersion)
        return false;
    THPHostHeader h{};
    h.nWidth = LoadBE16(pBytes + 8);
    h.nHeight = LoadBE16(pBytes + 10);
    h.nFrames = LoadBE32(pBytes + 12);
    h.nFrameRate = LoadBE32(pBytes + 16);
    h.nSampleRate = LoadBE32(pBytes + 20);
    h.nChannels = LoadBE16(pBytes + 24);
    h.nLargestFrame = LoadBE32(pBytes + 28);
    h.nTableOffset = LoadBE32(pBytes + 32);
    // Multiples of 16 keep the half-size U and V planes at multiples of 8, so they too divide into
    // whole tiles.
    auto const sizeOk = [](uint32_t n) { return n >= 16 && n <= THP_MAX_SIZE && n % 16 == 0; };
    // The frame rate is in thousandths of a frame per second: 29970 is 29.97, and the limits are 1
    // and 240. The largest frame is bounded because the record buffer is sized from it.
    if (!sizeOk(h.nWidth) || !sizeOk(h.nHeight) || h.nFrames < 1 || h.nFrames > THP_MAX_FRAMES || h.nFrameRate < 1000 ||
        h.nFrameRate > 240000 || h.nLargestFrame < kRecordHead || h.nLargestFrame > THP_MAX_FRAME_BYTES ||
        h.nTableOffset < THP_HEADER_BYTES || h.nTableOffset % 4 != 0)
        return false;
    // Channels and sample rate must be both zero (a silent movie) or both in range; one without
    // the other is refused.
    bool const bSound = h.nChannels != 0 || h.nSampleRate != 0;
    if (bSound && (h.nChannels > 2 || h.nChannels == 0 || h.nSampleRate < 4000 || h.nSampleRate > 48000))
        return false;
    // Added in 64 bits, so a large offset cannot wrap round and seem to fit the file.
    if (uint64_t(h.nTableOffset) + uint64_t(h.nFrames) * kEntryBytes > nFileBytes)
        return false;
    *pHeader = h;
    return true;
}

bool THPHostReadFrameEntry(THPHostHeader const& header, uint8_t const* pTable, uint32_t i, uint64_t nFileBytes,
                           THPHostFrameEntry* pEntry)
{
    if (!pTable || i >= header.nFrames)
        return false;
    THPHostFrameEntry e{LoadBE32(pTable + size_t(i) * kEntryBytes), LoadBE32(pTable + size_t(i) * kEntryBytes + 4)};
    // The size limit protects the record buffer, which THPSimpleSetBuffer makes just large enough
    // for nLargestFrame.
    if (e.nOffset % 32 != 0 || e.nSize < kRecordHead || e.nSize > header.nLargestFrame ||
        uint64_t(e.nOffset) + e.nSize > nFileBytes)
        return false;
    *pEntry = e;
    return true;
}

bool THPHostReadFrameParts(THPHostHeader const& header, uint8_t const* pRecord, uint32_t nBytes,
                           THPHostFrameParts* pParts)
{
    if (!pRecord || nBytes < kRecordHead)
        return false;
    // Widened to 64 bits: two stereo channels of a 32-bit sample count need more than 32 bits in
    // bytes, and the sum must not wrap before it is compared with the record's size.
    uint64_t const nPicture = LoadBE32(pRecord);
    uint64_t const nSamples = LoadBE32(pRecord + 4);
    if (header.nChannels == 0 && nSamples != 0)
        return false;
    uint64_t const nSoundBytes = nSamples * header.nChannels * 2;
    if (kRecordHead + nPicture + nSoundBytes > nBytes)
        return false;
    *pParts = THPHostFrameParts{kRecordHead, uint32_t(nPicture), uint32_t(kRecordHead + nPicture), uint32_t(nSamples)};
    return true;
}

bool THPHostDecodePicture(uint8_t const* pJpeg, uint32_t nBytes, uint32_t nWidth, uint32_t nHeight, uint8_t* pY,
                          uint8_t* pU, uint8_t* pV)
{
    if (!pJpeg || nWidth == 0 || nHeight == 0 || nWidth > THP_MAX_SIZE || nHeight > THP_MAX_SIZE || nWidth % 16 ||
        nHeight % 16)
        return false;
    // U starts after the full Y plane and V a quarter plane later, hence 5/4 of the Y size. The
    // caller's pY must hold nWidth * nHeight bytes, pU and pV a quarter of that each.
    std::vector<uint8_t> planar(size_t(nWidth) * nHeight / 2 * 3);
    uint8_t* pPlanes[3] = {planar.data(), planar.data() + size_t(nWidth) * nHeight,
                           planar.data() + size_t(nWidth) * nHeight / 4 * 5};
    if (!DecodePlanar(pJpeg, nBytes, nWidth, nHeight, pPlanes))
        return false;
    TilePlane(pPlanes[0], nWidth, nHeight, pY);
    TilePlane(pPlanes[1], nWidth / 2, nHeight / 2, pU);
    TilePlane(pPlanes[2], nWidth / 2, nHeight / 2, pV);
    return true;
}

std::vector<uint8_t> THPHostEncodePicture(uint8_t const* pRGB, uint32_t nWidth, uint32_t nHeight, int nQuality)
{
    std::vector<uint8_t> out;
    tjhandle handle = tjInitCompress();
    if (!handle)
        return out;
    unsigned char* pJpeg = nullptr;
    unsigned long nSize = 0;
    // A pitch of 0 means tightly packed rows. The library allocates the JPEG itself, so it is
    // copied out and given back with tjFree; on failure the result stays empty.
    if (tjCompress2(handle, pRGB, int(nWidth), 0, int(nHeight), TJPF_RGB, &pJpeg, &nSize, TJSAMP_420, nQuality, 0) == 0)
        out.assign(pJpeg, pJpeg + nSize);
    tjFree(pJpeg);
    tjDestroy(handle);
    return out;
}

std::vector<uint8_t> THPHostWriteMovie(THPHostMovie const& movie)
{
    uint32_t const nFrames = uint32_t(movie.frames.size());
    uint32_t const nTable = THP_HEADER_BYTES;
    // The records start at the first multiple of 32 after the table, and each is padded to 32, so
    // every offset passes the check in THPHostReadFrameEntry.
    uint32_t nOffset = Round32(nTable + nFrames * kEntryBytes);
    std::vector<uint8_t> out(nOffset);
    uint32_t nLargest = kRecordHead;
    for (uint32_t i = 0; i < nFrames; ++i) {
        THPHostMovie::Frame const& f = movie.frames[i];
        // Samples come interleaved; a remainder too short for all channels is left out.
        uint32_t const nPerChannel = movie.nChannels ? uint32_t(f.samples.size() / movie.nChannels) : 0;
        uint32_t const nRecord = kRecordHead + uint32_t(f.picture.size()) + nPerChannel * movie.nChannels * 2;
        nLargest = std::max(nLargest, nRecord);
        StoreBE32(out.data() + nTable + i * kEntryBytes, nOffset);
        StoreBE32(out.data() + nTable + i * kEntryBytes + 4, nRecord);
        out.resize(nOffset + Round32(nRecord));
        // Taken after the resize, which may move the storage. The new bytes are zero, so the
        // padding needs no writing.
        uint8_t* pRecord = out.data() + nOffset;
        StoreBE32(pRecord, uint32_t(f.picture.size()));
        StoreBE32(pRecord + 4, nPerChannel);
        std::copy(f.picture.begin(), f.picture.end(), pRecord + kRecordHead);
        uint8_t* pSamples = pRecord + kRecordHead + f.picture.size();
        for (uint32_t s = 0; s < nPerChannel * movie.nChannels; ++s)
            StoreBE16(pSamples + s * 2, uint16_t(f.samples[s]));
        nOffset += Round32(nRecord);
    }
    // The header is written last, since the largest record is known only after the loop.
    uint8_t* h = out.data();
    std::memcpy(h, kMagic, 4);
    StoreBE32(h + 4, kVersion);
    StoreBE16(h + 8, movie.nWidth);
    StoreBE16(h + 10, movie.nHeight);
    StoreBE32(h + 12, nFrames);
    StoreBE32(h + 16, movie.nFrameRate);
    StoreBE32(h + 20, movie.nSampleRate);
    StoreBE16(h + 24, movie.nChannels);
    StoreBE32(h + 28, nLargest);
    StoreBE32(h + 32, nTable);
    return out;
}

void THPHostSetPacing(bool bPaced) { s_bPaced = bPaced; }

_AXVPB* THPHostGetVoice(uint32_t nChannel) { return nChannel < 2 ? s_player.pVoices[nChannel] : nullptr; }

// ---------------------------------------------------------------------------
// The player

bool THPSimpleInit(int32_t nAudioSystem, THPReadErrorCallback pCallback)
{
    // A second start is refused until THPSimpleQuit.
    if (s_player.bInit || (nAudioSystem != THP_AUDIO_SYSTEM_NONE && nAudioSystem != THP_AUDIO_SYSTEM_AX))
        return false;
    s_player.bInit = true;
    s_player.nAudioSystem = nAudioSystem;
    s_player.pReadError = pCallback;
    return true;
}

void THPSimpleQuit()
{
    // Closing comes first: the reset below forgets the voices and the open flag, and neither the
    // voices nor the file could be released after it.
    THPSimpleClose();
    s_player = Player{};
}

bool THPSimpleOpen(char const* pPath)
{
    Player& p = s_player;
    // DVDOpen stands last, so the file is opened only when the other conditions hold.
    if (!p.bInit || p.bOpen || !pPath || !DVDOpen(pPath, &s_file))
        return false;
    p.bOpen = true;
    // The disc read goes straight into this array, so it is aligned to 32 bytes.
    alignas(32) uint8_t head[THP_HEADER_BYTES];
    THPHostHeader header{};
    bool bOk = ReadDisc(head, sizeof head, 0) && THPHostReadHeader(head, sizeof head, s_file.length, &header);
    if (bOk) {
        // The table fits the file (checked), so it is at most the file's size.
        uint32_t const nTable = header.nFrames * kEntryBytes;
        // The 32 spare bytes leave room to move the start up to an aligned address. Three frames
        // need 24 bytes, rounded to 32, so 64 are taken and an aligned block of 32 fits wherever
        // the storage begins.
        p.tableStorage.assign(Round32(nTable) + 32, 0);
        p.pTable =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p.tableStorage.data()) + 31) & ~uintptr_t(31));
        bOk = ReadDisc(p.pTable, nTable, header.nTableOffset);
    }
    // Undoes the opening in full, so that another THPSimpleOpen can follow a failed one.
    if (!bOk) {
        DVDClose(&s_file);
        p.bOpen = false;
        p.tableStorage.clear();
        p.pTable = nullptr;
        return false;
    }
    p.header = header;
    return true;
}

bool THPSimpleClose()
{
    Player& p = s_player;
    if (!p.bOpen)
        return false;
    // The voices play from rings inside the caller's buffer, so they stop before the player lets
    // go of it. With pWork cleared, the next movie needs its own THPSimpleSetBuffer call.
    THPSimpleAudioStop();
    DVDClose(&s_file);
    p.bOpen = false;
    p.bPrepared = false;
    p.pWork = nullptr;
    p.tableStorage.clear();
    p.pTable = nullptr;
    p.set = THPTextureSet{};
    return true;
}

bool THPSimpleGetVideoInfo(THPVideoInfo* pInfo)
{
    if (!s_player.bOpen || !pInfo)
        return false;
    *pInfo = THPVideoInfo{s_player.header.nWidth, s_player.header.nHeight, s_player.header.nFrameRate};
    return true;
}

bool THPSimpleGetAudioInfo(THPAudioInfo* pInfo)
{
    if (!s_player.bOpen || !pInfo)
        return false;
    THPHostHeader const& h = s_player.header;
    *pInfo = THPAudioInfo{h.nChannels, h.nSampleRate, h.nChannels ? 1u : 0u};
    return true;
}

uint32_t THPSimpleCalcNeedMemory()
{
    if (!s_player.bOpen)
        return 0;
    THPHostHeader const& h = s_player.header;
    uint32_t const nY = THPHostPlaneBytes(h.nWidth, h.nHeight);
    uint32_t const nUV = THPHostPlaneBytes(h.nWidth / 2, h.nHeight / 2);
    // The sum of the parts that THPSimpleSetBuffer lays out; the two must change together.
    return nY + 2 * nUV + Round32(PlanarBytes(h)) + Round32(h.nLargestFrame) + RingBytes(h);
}

bool THPSimpleSetBuffer(void* pBuffer)
{
    Player& p = s_player;
    // The buffer's size is not passed in, so the caller must provide at least
    // THPSimpleCalcNeedMemory() bytes.
    if (!p.bOpen || !pBuffer || reinterpret_cast<uintptr_t>(pBuffer) % 32 != 0)
        return false;
    THPHostHeader const& h = p.header;
    uint8_t* pAt = static_cast<uint8_t*>(pBuffer);
    uint32_t const nY = THPHostPlaneBytes(h.nWidth, h.nHeight);
    uint32_t const nUV = THPHostPlaneBytes(h.nWidth / 2, h.nHeight / 2);
    p.pWork = pAt;
    // For 640 x 480 the tiled Y is at 0, U at 307200 and V at 384000, the plain planes at 460800
    // and the record buffer at 921600.
    p.set.ytexture = pAt;
    p.set.utexture = pAt + nY;
    p.set.vtexture = pAt + nY + nUV;
    pAt += nY + 2 * nUV;
    p.pPlanar[0] = pAt;
    p.pPlanar[1] = pAt + h.nWidth * h.nHeight;
    p.pPlanar[2] = pAt + h.nWidth * h.nHeight / 4 * 5;
    pAt += Round32(PlanarBytes(h));
    p.pRecord = pAt;
    pAt += Round32(h.nLargestFrame);
    p.pRing[0] = reinterpret_cast<int16_t*>(pAt);
    // For a mono movie this lies past the space counted by RingBytes and must not be used; the
    // loops over the rings stop at nChannels.
    p.pRing[1] = reinterpret_cast<int16_t*>(pAt + THP_AUDIO_RING_SAMPLES * 2);
    return true;
}

bool THPSimplePreLoad(bool bLoop)
{
    Player& p = s_player;
    // Needs an open movie and its buffer. Nothing is read here: play is set back to frame 0, and
    // the clock starts with the first THPSimpleDecode.
    if (!p.bOpen || !p.pWork)
        return false;
    p.bLoop = bLoop;
    p.bPrepared = true;
    p.bStarted = false;
    p.nNextFrame = 0;
    p.bHavePicture = false;
    p.set.frameNumber = -1;
    p.nWritten = 0;
    return true;
}

// Nothing to stop: frames are read inside THPSimpleDecode, not ahead of it.
void THPSimpleLoadStop() {}

bool THPSimpleAudioStart()
{
    Player& p = s_player;
    THPHostHeader const& h = p.header;
    if (!p.bPrepared || h.nChannels == 0 || p.nAudioSystem != THP_AUDIO_SYSTEM_AX || !AXIsInit() || p.pVoices[0])
        return false;
    uint32_t nRingAddress[2] = {};
    for (uint32_t c = 0; c < h.nChannels; ++c) {
        // PCM16 addresses count samples: the byte address / 2.
        nRingAddress[c] = OSCachedToPhysical(p.pRing[c]) / 2;
        p.pVoices[c] = nRingAddress[c] ? AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, 0) : nullptr;
        // If one voice cannot be had, those already taken are given back, so stereo does not play
        // with one side missing.
        if (!p.pVoices[c]) {
            StopVoices();
            return false;
        }
    }
    // Held to the end of the function, so the mixer does not see the voices half set up and both
    // channels start together.
    OSHostInterruptGuard guard;
    // Silence first: the lead set below is played before any samples of the movie are written
    // there.
    std::memset(p.pRing[0], 0, RingBytes(h));
    // The first frame's samples go a tenth of a second ahead of the voices,
    // so that the feed at each decode stays in front of what plays.
    p.nWritten = h.nSampleRate / 10;
    for (uint32_t c = 0; c < h.nChannels; ++c) {
        AXPBADDR addr{AXPBADDR_LOOP_ON, AX_PB_FORMAT_PCM16, nRingAddress[c], nRingAddress[c] + THP_AUDIO_RING_SAMPLES,
                      nRingAddress[c]};
        AXSetVoiceType(p.pVoices[c], AX_PB_TYPE_STREAM);
        AXSetVoiceAddr(p.pVoices[c], &addr);
        AXSetVoiceSrcType(p.pVoices[c], AX_SRC_TYPE_LINEAR);
        // Source samples per mixer sample: a movie at half the mixer's rate gets 0.5.
        AXSetVoiceSrcRatio(p.pVoices[c], float(h.nSampleRate) / float(AX_SAMPLE_RATE));
    }
    ApplyVolume();
    for (uint32_t c = 0; c < h.nChannels; ++c)
        AXSetVoiceState(p.pVoices[c], AX_PB_STATE_RUN);
    return true;
}

bool THPSimpleAudioStop()
{
    if (!s_player.pVoices[0])
        return false;
    StopVoices();
    return true;
}

bool THPSimpleSetVolume(int32_t nVolume, int32_t nFadeMilliseconds)
{
    Player& p = s_player;
    if (!p.bInit)
        return false;
    // Brings a running fade up to now before it is replaced, so the new one starts from the volume
    // being heard: a fade from 127 to 0 broken off halfway goes on from 64.
    ApplyVolume();
    p.nFadeFrom = p.nVolume;
    p.nFadeTo = std::clamp(nVolume, 0, 127);
    p.nFadeStart = OSGetTime();
    // With no fade time the ticks are 0, and the ApplyVolume below sets the new volume at once.
    p.nFadeTicks = nFadeMilliseconds > 0 ? OSMillisecondsToTicks(nFadeMilliseconds) : 0;
    ApplyVolume();
    return true;
}

int32_t THPSimpleGetVolume()
{
    if (s_player.bInit)
        ApplyVolume();
    return s_player.nVolume;
}

int32_t THPSimpleDecode(int32_t)
{
    // Returns 0 with a picture in the texture set, 1 when not prepared or past the end of a movie
    // that does not loop, 2 for a failed read and 3 for bad data.
    Player& p = s_player;
    if (!p.bPrepared)
        return 1;
    THPHostHeader const& h = p.header;
    OSTime const nNow = OSGetTime();
    if (!p.bStarted) {
        // Time counts from the first decode, so a delay after THPSimplePreLoad does not make
        // frames late.
        p.bStarted = true;
        p.nStart = nNow;
    }
    if (!p.bLoop && p.nNextFrame >= int64_t(h.nFrames))
        return 1;
    // Without pacing each call takes just the next frame, whatever the clock says.
    int64_t nDue = p.nNextFrame;
    if (s_bPaced) {
        // Frames due by now, in 128 bits: a far-off clock must not wrap.
        __int128 const nGone = std::max<OSTime>(nNow - p.nStart, 0);
        // A quarter of the bus clock is the ticks per second; the factor 1000 cancels the frame
        // rate's thousandths. After 2 seconds at 29970, 59.94 is cut to frame 59.
        __int128 const nTicksPer1000s = __int128(OSGetBusClock() / 4) * 1000;
        __int128 const nFrame = nGone * h.nFrameRate / nTicksPer1000s;
        // Half the 64-bit range leaves room for the sums below.
        nDue = int64_t(std::min<__int128>(nFrame, INT64_MAX / 2));
        if (!p.bLoop)
            nDue = std::min<int64_t>(nDue, int64_t(h.nFrames) - 1);
        if (nDue < p.nNextFrame && p.bHavePicture) {
            // Not due yet: the last picture again, into the buffers handed in.
            RetileInto(p.set);
            ApplyVolume();
            return 0;
        }
        // With no picture yet, the next frame is decoded even if it is early, so the first call
        // has something to show.
        nDue = std::max(nDue, p.nNextFrame);
        // Far behind (a stalled clock, a long wait for the disc): jump
        // without the lost frames' sound rather than read them all.
        if (nDue - p.nNextFrame > kMaxCatchUp)
            p.nNextFrame = nDue;
    }
    // Late frames are read for their sound only; the last one is shown.
    for (int64_t n = p.nNextFrame; n <= nDue; ++n) {
        // nNextFrame runs on across loops: count 250 in a movie of 100 frames is frame 50.
        uint32_t const nFrame = uint32_t(n % h.nFrames);
        THPHostFrameParts parts{};
        int32_t nError = 0;
        if (!ReadFrame(nFrame, &parts, &nError))
            return nError;
        // Must come before the next ReadFrame, which overwrites the record buffer.
        FeedSound(p.pRecord + parts.nSamplesOffset, parts.nSamplesPerChannel);
        if (n == nDue) {
            if (!DecodePlanar(p.pRecord + parts.nPictureOffset, parts.nPictureSize, h.nWidth, h.nHeight, p.pPlanar))
                return 3;
            RetileInto(p.set);
            p.bHavePicture = true;
            p.set.frameNumber = int32_t(nFrame);
        }
    }
    p.nNextFrame = nDue + 1;
    ApplyVolume();
    return 0;
}

// Hands out the player's own set, not a copy; its plane pointers are read again at each decode, so
// a caller that changes them gets the next picture there.
THPTextureSet* THPSimpleGetTextureSet() { return s_player.bPrepared ? &s_player.set : nullptr; }

int32_t THPSimpleGetTotalFrame() { return s_player.bOpen ? int32_t(s_player.header.nFrames) : 0; }
