#pragma once
// The kit's simple movie player on this host: movies in a container of our
// own (below), read from the disc (sdk/dvd.h), their pictures decoded by
// libjpeg-turbo into the caller's texture set as tiled I8 planes (Y at the
// movie's size, U and V at half its width and height), their sound played
// as 16-bit PCM on the kit's voices (sdk/ax.h), paced by the OS time base.
// One movie at a time: the player is a single instance.
//
// The container (every number big-endian; the file is outside data and is
// read as hostile: every size, offset and count is checked in 64 bits
// against the file and the buffers before it is used):
//
//   header, 64 bytes at offset 0
//     0  4  magic "THPm"
//     4  4  version, 1
//     8  2  width in pixels, a multiple of 16, 16 to 1,024
//    10  2  height in pixels, a multiple of 16, 16 to 1,024
//    12  4  number of frames, 1 to 1,000,000
//    16  4  frame rate in frames per 1,000 seconds, 1,000 to 240,000
//           (29,970 for 29.97 frames a second)
//    20  4  sound sample rate in hertz, 0 without sound, else 4,000 to 48,000
//    24  2  sound channels: 0 without sound, else 1 or 2
//    26  2  0
//    28  4  bytes of the largest frame record, 8 to THP_MAX_FRAME_BYTES
//    32  4  offset of the frame table, a multiple of 4, at or after 64
//    36 28  0
//   frame table: one entry of 8 bytes per frame, in play order
//     0  4  offset of the frame record, a multiple of 32
//     4  4  bytes of the frame record, 8 to the largest above
//   frame record
//     0  4  bytes of the picture
//     4  4  sound samples per channel in this frame (0 without sound)
//     8  .  the picture: a baseline JPEG of the header's width and height
//           with chroma subsampled 2 x 2 (4:2:0)
//     .  .  the samples: 16-bit signed, channels interleaved
//   Every table entry and record lies inside the file; a record holds at
//   least 8 + picture + samples x channels x 2 bytes (the rest is padding).
//
// Work memory (THPSimpleCalcNeedMemory, handed over by THPSimpleSetBuffer):
// the player's own texture set (the tiled planes it decodes into first),
// the decoded picture as plain planes (kept, so that a frame shown again
// costs a re-tiling, not a decode), one frame record's read buffer and a
// sound ring per channel. A 640 x 480 movie needs at most 1,576,960 bytes
// (largest frames and stereo sound), which with the caller's 460,800 bytes
// of planes fits the video layer's 2,215,936-byte auxiliary buffer.
//
// Pacing: the first THPSimpleDecode fixes the start; each later one decodes
// the frame due at the current time base (frames that are late are skipped,
// their sound still played; more than 30 behind, the player jumps without
// it), or shows the last picture again when the next frame is not due yet. The sound plays from THPSimpleAudioStart, a tenth of
// a second of silence ahead of the first frame's samples.
//
// Functions named THPHost... exist only on this host: the container writer
// for the tests' short movies, the bounded readers (for tests and fuzzing)
// and the pacing switch.
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest frame record the player accepts, in bytes.
constexpr uint32_t THP_MAX_FRAME_BYTES = 524288;
constexpr uint32_t THP_HEADER_BYTES = 64;
constexpr uint32_t THP_MAX_SIZE = 1024;
constexpr uint32_t THP_MAX_FRAMES = 1000000;
// Samples of each channel's sound ring (1.0 s at 32 kHz).
constexpr uint32_t THP_AUDIO_RING_SAMPLES = 32768;

// THPSimpleInit's audio systems: none, or the kit's voices.
constexpr int32_t THP_AUDIO_SYSTEM_NONE = 0;
constexpr int32_t THP_AUDIO_SYSTEM_AX = 1;

struct THPVideoInfo {
    uint32_t xSize; // pixels
    uint32_t ySize;
    uint32_t frameRate; // frames per 1,000 seconds
};

struct THPAudioInfo {
    uint32_t sndChannels;  // 0: the movie has no sound
    uint32_t sndFrequency; // hertz
    uint32_t sndNumTracks; // 1 with sound, else 0
};

// Where the next picture is decoded and, after a decode, the picture's frame
// number (-1 before the first). The caller may swap the three addresses for
// its own planes of the same sizes (32-byte aligned) between decodes.
struct THPTextureSet {
    uint8_t* ytexture;
    uint8_t* utexture;
    uint8_t* vtexture;
    int32_t frameNumber;
};

// Called when a disc read fails, with the drive's state (sdk/dvd.h) or
// DVD_STATE_FATAL_ERROR for a read the host could not do. While the drive
// reports a problem the read waits and the callback is called again every
// millisecond.
using THPReadErrorCallback = void (*)(int32_t nError);

// Brings the player up with an audio system and the read-error callback;
// false when it is already up or the audio system is unknown.
bool THPSimpleInit(int32_t nAudioSystem, THPReadErrorCallback pCallback);
// Closes what is open and takes the player down.
void THPSimpleQuit();
// Opens a disc file and reads its header and frame table; false (nothing
// open) when the player is not up, a movie is open, the file is missing or
// its header or table is damaged.
bool THPSimpleOpen(char const* pPath);
// Stops the sound, closes the file and forgets the work memory.
bool THPSimpleClose();
bool THPSimpleGetVideoInfo(THPVideoInfo* pInfo);
bool THPSimpleGetAudioInfo(THPAudioInfo* pInfo);
// Bytes of work memory the open movie needs (0 when none is open).
uint32_t THPSimpleCalcNeedMemory();
// The work memory, 32-byte aligned, of THPSimpleCalcNeedMemory bytes.
bool THPSimpleSetBuffer(void* pBuffer);
// Prepares playback from the first frame (looping to it after the last when
// bLoop); false without work memory.
bool THPSimplePreLoad(bool bLoop);
// Nothing to stop: the player reads each frame when it decodes it.
void THPSimpleLoadStop();
// Starts the sound on one kit voice per channel; false for a movie without
// sound, without the kit's voices, or when no voice is free (the movie then
// plays silent).
bool THPSimpleAudioStart();
bool THPSimpleAudioStop();
// Volume 0 to 127 (clamped), reached over nFadeMilliseconds (0: at once).
bool THPSimpleSetVolume(int32_t nVolume, int32_t nFadeMilliseconds);
int32_t THPSimpleGetVolume();
// Decodes the frame due now into the texture set (see Pacing); 0 on success,
// 1 when not prepared or every frame was shown (without looping), 2 when a
// read failed, 3 when the picture is damaged.
int32_t THPSimpleDecode(int32_t nAudioTrack);
// The player's texture set; null while no movie is prepared.
THPTextureSet* THPSimpleGetTextureSet();
int32_t THPSimpleGetTotalFrame();

// ---------------------------------------------------------------------------
// Host: the container, for the tests' movies and the fuzz targets

struct THPHostHeader {
    uint32_t nWidth, nHeight;
    uint32_t nFrames;
    uint32_t nFrameRate; // frames per 1,000 seconds
    uint32_t nSampleRate;
    uint32_t nChannels;
    uint32_t nLargestFrame;
    uint32_t nTableOffset;
};
struct THPHostFrameEntry {
    uint32_t nOffset;
    uint32_t nSize;
};
// A frame record's two parts, as offsets inside the record.
struct THPHostFrameParts {
    uint32_t nPictureOffset, nPictureSize;
    uint32_t nSamplesOffset, nSamplesPerChannel;
};

// Reads and checks a header (THP_HEADER_BYTES bytes) for a file of
// nFileBytes; false for any field outside the rules above.
bool THPHostReadHeader(uint8_t const* pBytes, size_t nBytes, uint64_t nFileBytes, THPHostHeader* pHeader);
// Reads and checks the table entry i of a table at pTable (entry 0 first);
// false for a record outside the file or bigger than the largest.
bool THPHostReadFrameEntry(THPHostHeader const& header, uint8_t const* pTable, uint32_t i, uint64_t nFileBytes,
                           THPHostFrameEntry* pEntry);
// Splits a frame record of nBytes; false when its parts do not fit.
bool THPHostReadFrameParts(THPHostHeader const& header, uint8_t const* pRecord, uint32_t nBytes,
                           THPHostFrameParts* pParts);
// Decodes a picture into tiled I8 planes (Y width x height, U and V half
// that each way); false, the planes untouched or partly written, for a
// picture that is not a 4:2:0 JPEG of that size.
bool THPHostDecodePicture(uint8_t const* pJpeg, uint32_t nBytes, uint32_t nWidth, uint32_t nHeight, uint8_t* pY,
                          uint8_t* pU, uint8_t* pV);
// Bytes of a tiled I8 plane (8 x 4 texel tiles of 32 bytes).
uint32_t THPHostPlaneBytes(uint32_t nWidth, uint32_t nHeight);

// A picture encoded as the container wants it (4:2:0 JPEG) from packed RGB
// (width x height x 3 bytes); empty when the encoder refuses.
std::vector<uint8_t> THPHostEncodePicture(uint8_t const* pRGB, uint32_t nWidth, uint32_t nHeight, int nQuality);

// A movie for THPHostWriteMovie: pictures and, with sound, each frame's
// samples (channels interleaved).
struct THPHostMovie {
    uint32_t nWidth = 0, nHeight = 0;
    uint32_t nFrameRate = 29970;
    uint32_t nSampleRate = 0;
    uint32_t nChannels = 0;
    struct Frame {
        std::vector<uint8_t> picture;
        std::vector<int16_t> samples;
    };
    std::vector<Frame> frames;
};
// The container's bytes: header, table, then the records, each at a
// multiple of 32.
std::vector<uint8_t> THPHostWriteMovie(THPHostMovie const& movie);

// Test face: whether THPSimpleDecode follows the time base (default true);
// off, every decode takes the next frame.
void THPHostSetPacing(bool bPaced);
// Test face: the voices playing the sound (null when none).
struct _AXVPB;
_AXVPB* THPHostGetVoice(uint32_t nChannel);
