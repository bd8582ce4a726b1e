#pragma once
// The kit's voice library on this host: a software mixer of 32 voices that
// play the console's 4-bit ADPCM or 16-bit PCM from the OS arenas, each
// through a linear rate converter, mixed to stereo at 32,000 samples a second
// and, for voices routed to them, to a 6,000-sample-a-second mix per remote
// speaker.
//
// Addresses. A voice addresses its samples in the kit's 32-bit addresses of
// the arenas (OSCachedToPhysical, sdk/os.h): an ADPCM address counts nibbles,
// that is 2 x the byte address; a PCM16 address counts 16-bit samples, the
// byte address / 2. The end address is one past the last nibble (sample)
// played: when the current address reaches it (or lies past it) the voice
// goes on at the loop address when its loop is on, and stops otherwise, so a
// voice never reads at or past its end; a loop address at or past the end
// stops it too. Addresses outside the arenas play silence and stop the
// voice.
//
// ADPCM. 8-byte frames: a header byte (predictor index in bits 4-6, bit 7
// ignored, so the index stays within the eight coefficient pairs; scale
// exponent in bits 0-3) and 14 samples, high nibble first. Each sample is
//   s = clamp16((nibble << scale << 11) + c1 x h1 + c2 x h2 + 1024) >> 11)
// with h1, h2 the two previous samples. A header is read when the current
// address reaches a frame's first nibble, and when the current address is set
// inside a frame (from that frame). There is no separate loop context: at the
// loop the history and, unless the loop address starts a frame, the header
// carry on. The ADPCM gain is not applied (the console applies it to PCM
// only, and we play PCM at unity).
//
// Rate converter. A 16.16 ratio (input samples per output sample; the mixer
// caps it at 16.0), a 16-bit fraction and the two latest input samples:
//   out = prev + ((cur - prev) x fraction >> 16)
// in integers, so two runs give the same samples bit for bit. The output
// lags the input by one sample (at ratio 1.0 output i is input i - 1). A
// voice with
// the converter off (AX_SRC_TYPE_NONE) plays at ratio 1.0 without
// interpolating.
//
// Mixing. Per output sample, each running voice's sample is scaled by its
// volume envelope (1.15 fixed point, 0x8000 = 1.0) and by its television mix
// gains (vL, vR, 1.15) and summed in 32 bits, then clamped to 16 bits. The
// surround and auxiliary sends are kept but not heard (no effects on this
// host). The MIX library (sdk/mix.h) writes the television gains from levels
// and pans once per audio frame.
//
// Time. The mixer runs in audio frames of 160 samples (5 ms; 303,750 time
// base ticks): at each frame it first runs the registered callback, then
// mixes the frame. It follows the OS time base from AXInit on: the frames
// due by time t are (t - start) / 303,750, the remainder kept for the next
// frame. A mixer thread does this in real time; with the thread switched off
// (the test face) frames are mixed only when asked, on the caller's thread,
// so a test with a virtual clock gets the same samples on every run.
//
// Every function takes the kit's interrupt lock (OSDisableInterrupts), which
// the mixer holds while it mixes a frame and runs the callback: a voice is
// never changed half-way through a frame, and a caller that disables
// interrupts around several calls has them take effect on the same frame.
//
// Output. Headless: the mixed samples go nowhere, or to a WAV file on request
// (AXHostLoad: --ax-wav=PATH or ENGINE_AX_WAV), and to the test face's sink.
//
// Functions named AXHost... exist only on this host: the output, the clock
// switch, and the test face (a recorder of the voice commands, the voices'
// parameters, the mixed samples).
#include <cstdint>

#include "sdk/os.h"

constexpr uint32_t AX_MAX_VOICES = 32;
constexpr uint32_t AX_SAMPLE_RATE = 32000;    // samples a second, per output channel
constexpr uint32_t AX_FRAME_SAMPLES = 160;    // samples of one audio frame (5 ms)
constexpr uint32_t AX_RMT_SAMPLE_RATE = 6000; // samples a second of a remote's mix
constexpr int32_t AX_MAX_REMOTES = 4;
// Time base ticks of one audio frame (160 / 32,000 s at 60.75 MHz).
constexpr OSTime AX_FRAME_TICKS = 303750;

// Voice states.
constexpr uint16_t AX_PB_STATE_STOP = 0;
constexpr uint16_t AX_PB_STATE_RUN = 1;
// Voice types: a normal voice, or one that streams from a looping buffer
// (recorded; both play alike).
constexpr uint16_t AX_PB_TYPE_NORMAL = 0;
constexpr uint16_t AX_PB_TYPE_STREAM = 1;
// Sample formats.
constexpr uint16_t AX_PB_FORMAT_ADPCM = 0x00;
constexpr uint16_t AX_PB_FORMAT_PCM16 = 0x0A;
// Loop switch.
constexpr uint16_t AXPBADDR_LOOP_OFF = 0;
constexpr uint16_t AXPBADDR_LOOP_ON = 1;
// Rate converter types.
constexpr uint32_t AX_SRC_TYPE_NONE = 0;
constexpr uint32_t AX_SRC_TYPE_LINEAR = 1;
// Remote routing switch.
constexpr uint16_t AX_PB_REMOTE_OFF = 0;
constexpr uint16_t AX_PB_REMOTE_ON = 1;
// Output modes (AXSetMode); the host always mixes stereo.
constexpr uint32_t AX_MODE_STEREO = 0;
constexpr uint32_t AX_MODE_SURROUND = 1;
constexpr uint32_t AX_MODE_DPL2 = 2;
// Unity of the 1.15 gains below.
constexpr uint16_t AX_GAIN_UNITY = 0x8000;
// Voice priorities accepted by AXAcquireVoice.
constexpr uint32_t AX_PRIORITY_LOWEST = 1;
constexpr uint32_t AX_PRIORITY_HIGHEST = 31;

// The ADPCM parameters of a voice (40 bytes as stored big-endian in sound
// files, one 16-bit word each, in this order): eight coefficient pairs
// (signed 1.4.11), the gain, the predictor and scale of the current frame
// (the header byte), and the two history samples (signed). Host order in
// memory.
struct _AXPBADPCM {
    uint16_t a[8][2];
    uint16_t gain;
    uint16_t predScale;
    uint16_t yn1;
    uint16_t yn2;
};
using AXPBADPCM = _AXPBADPCM;

// The addresses of a voice (see above for their units).
struct AXPBADDR {
    uint16_t loopFlag; // AXPBADDR_LOOP_...
    uint16_t format;   // AX_PB_FORMAT_...
    uint32_t loopAddress;
    uint32_t endAddress; // one past the last nibble (sample) played
    uint32_t currentAddress;
};

// The rate converter: ratio = ratioHi.ratioLo (16.16), the fraction of the
// current output position between the two latest input samples, and those
// samples (history[0] the latest; the others are kept zero).
struct AXPBSRC {
    uint16_t ratioHi;
    uint16_t ratioLo;
    uint16_t currentAddressFrac;
    int16_t history[4];
};

// The volume envelope: the voice's gain (1.15) and its change per sample.
struct AXPBVE {
    uint16_t currentVolume;
    int16_t currentDelta;
};

// The television mix of a voice: gains (1.15) of the left, right and
// surround outputs and of the three auxiliary sends (L, R, S each), with
// their per-sample changes (kept, not applied: the gains step per frame).
struct AXPBMIX {
    uint16_t vL, vDeltaL;
    uint16_t vR, vDeltaR;
    uint16_t vS, vDeltaS;
    uint16_t vAuxAL, vDeltaAuxAL, vAuxAR, vDeltaAuxAR, vAuxAS, vDeltaAuxAS;
    uint16_t vAuxBL, vDeltaAuxBL, vAuxBR, vDeltaAuxBR, vAuxBS, vDeltaAuxBS;
    uint16_t vAuxCL, vDeltaAuxCL, vAuxCR, vDeltaAuxCR, vAuxCS, vDeltaAuxCS;
};

// The remote mix of a voice: per remote 0..3 the main gain and the auxiliary
// gain (1.15), with their changes (kept, not applied). The remote hears the
// main gain; the auxiliary one is kept only.
struct AXPBRMTMIX {
    uint16_t vMain[AX_MAX_REMOTES];
    uint16_t vDeltaMain[AX_MAX_REMOTES];
    uint16_t vAux[AX_MAX_REMOTES];
    uint16_t vDeltaAux[AX_MAX_REMOTES];
};

// A voice's parameter block: everything the mixer reads and updates while it
// plays the voice (the current address, the ADPCM header and history, the
// converter's fraction and history move as it plays).
struct AXPB {
    uint16_t state;   // AX_PB_STATE_...
    uint16_t type;    // AX_PB_TYPE_...
    uint16_t srcType; // AX_SRC_TYPE_...
    uint16_t rmtOn;   // AX_PB_REMOTE_...
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBSRC src;
    AXPBVE ve;
    AXPBMIX mix;
    AXPBRMTMIX rmtMix;
};

// Called (interrupt lock held, on the thread of the request that takes it)
// when a voice is taken from its owner by a request of higher priority; the
// voice is stopped and still carries its owner's context. The owner must
// stop using the voice: it belongs to the new owner.
using AXVoiceCallback = void (*)(void* pVoice);
// The per-audio-frame callback (AXRegisterCallback).
using AXUserCallback = void (*)();

// One of the 32 voices. The records belong to the kit; the parameter block
// is the mixer's and changes under the interrupt lock: read it through
// AXGetVoiceCurrentAddr, or with interrupts disabled.
struct _AXVPB {
    uint32_t index;    // 0..31
    uint32_t priority; // 0: free
    AXVoiceCallback callback;
    uint32_t userContext;
    AXPB pb;
};
using AXVPB = _AXVPB;

// Brings up the voices (all free, stopped) and the mixer, starting its clock
// at the current time base; with the mixer thread on (the default) the
// thread starts. Later calls do nothing until AXQuit.
void AXInit();
// Stops the mixer thread and frees every voice; the output file is finished.
void AXQuit();
bool AXIsInit();

// Installs the per-audio-frame callback (null: none); returns the previous.
AXUserCallback AXRegisterCallback(AXUserCallback pCallback);

// Output mode (AX_MODE_...): recorded; the host mixes stereo.
void AXSetMode(uint32_t nMode);
uint32_t AXGetMode();

// A voice at a priority 1..31 with its callback and context, reset to a
// stopped ADPCM voice at unity volume with a silent mix and the converter at
// ratio 1.0. A free voice if there is one; else the busy voice of the lowest
// priority below the one asked (of equals, the last), whose owner's callback
// is called first; null when every voice is busy at the priority asked or
// higher, or the priority is outside 1..31.
AXVPB* AXAcquireVoice(uint32_t nPriority, AXVoiceCallback pCallback, uint32_t nUserContext);
// Stops the voice and gives it back.
void AXFreeVoice(AXVPB* pVoice);
void AXSetVoicePriority(AXVPB* pVoice, uint32_t nPriority);

// Voice parameters; each takes effect from the next sample the mixer makes.
void AXSetVoiceState(AXVPB* pVoice, uint16_t nState);
void AXSetVoiceType(AXVPB* pVoice, uint16_t nType);
void AXSetVoiceAdpcm(AXVPB* pVoice, AXPBADPCM const* pAdpcm);
void AXSetVoiceAddr(AXVPB* pVoice, AXPBADDR const* pAddr);
// The current address; inside an ADPCM frame the frame's header is read.
void AXSetVoiceCurrentAddr(AXVPB* pVoice, uint32_t nAddress);
void AXSetVoiceEndAddr(AXVPB* pVoice, uint32_t nAddress);
void AXSetVoiceLoopAddr(AXVPB* pVoice, uint32_t nAddress);
void AXSetVoiceLoop(AXVPB* pVoice, uint16_t nLoop);
void AXSetVoiceSrc(AXVPB* pVoice, AXPBSRC const* pSrc);
void AXSetVoiceSrcType(AXVPB* pVoice, uint32_t nType);
// The converter's ratio (input samples per output sample) as 16.16,
// truncated; a negative or NaN ratio gives 0 (the voice holds still), one of
// 65,536 or more the largest 16.16 value.
void AXSetVoiceSrcRatio(AXVPB* pVoice, float fRatio);
void AXSetVoiceVe(AXVPB* pVoice, AXPBVE const* pVe);
void AXSetVoiceMix(AXVPB* pVoice, AXPBMIX const* pMix);
void AXSetVoiceRmtOn(AXVPB* pVoice, uint16_t nOn);
void AXSetVoiceRmtMix(AXVPB* pVoice, AXPBRMTMIX const* pMix);

// The voice's current address as the mixer left it (the feeder polls it).
uint32_t AXGetVoiceCurrentAddr(AXVPB const* pVoice);
uint16_t AXGetVoiceState(AXVPB const* pVoice);

// Copies up to nSamples samples (16-bit) of a remote's 6 kHz mix into
// pBuffer from the shared read position, without moving it; returns the
// number copied (fewer when fewer are mixed), 0 for a remote outside 0..3.
int32_t AXRmtGetSamples(int32_t nRemote, int16_t* pBuffer, int32_t nSamples);
// Moves the shared read position of the four remote mixes on by up to
// nSamples; returns how far it moved.
int32_t AXRmtAdvancePtr(int32_t nSamples);

// ---------------------------------------------------------------------------
// Host: output and the clock

// Takes the output options from the environment, then the command line
// (argv[0] skipped; other arguments left alone):
//   --ax-wav=PATH, ENGINE_AX_WAV=PATH  write what is mixed to a WAV file
//                                      (16-bit stereo, 32,000 Hz), from the
//                                      next frame on; finished at AXQuit or
//                                      at the program's end.
//   --vi-window                        the run has a window: the mix also
//                                      plays on the sound device (below).
// False when the file named cannot be created.
bool AXHostLoad(int argc, char const* const* argv);
// Plays every frame mixed from now on also on the host's sound device
// (SDL2's default audio output; builds with ENGINE_HAVE_SDL2), or stops
// that and closes the device. Headless runs never open it. When no device
// can be opened that is said once on stderr and the mix goes on without it.
// The device plays at its own pace: a frame that would queue more than a
// quarter of a second ahead of it (a deterministic run, which mixes faster
// than real time) is not played. AXHostReset closes it.
void AXHostSetSoundDevice(bool bPlay);
// Test face: frames the device took since it was opened.
uint64_t AXHostGetDeviceFrames();
// Starts writing the mix to a WAV file (replacing any open one); false when
// it cannot be created.
bool AXHostOpenWav(char const* pHostPath);
// Finishes the WAV file (its sizes written); nothing when none is open.
void AXHostCloseWav();

// Whether AXInit starts the mixer thread (default true). Switching it off
// stops a running thread; frames are then mixed only by the calls below.
void AXHostSetMixerThread(bool bRun);
// Mixes n audio frames now on the calling thread (the callback before each);
// the clock's start moves with them, so the frames due by the time base are
// counted after these. Returns n (0 before AXInit).
uint32_t AXHostMixFrames(uint32_t nFrames);
// Mixes every frame due by time t since AXInit that is not mixed yet;
// returns how many.
uint32_t AXHostMixUntil(OSTime nTime);
// Audio frames mixed since AXInit.
uint64_t AXHostGetFrameCount();

// ---------------------------------------------------------------------------
// Test face

// Receives every mixed frame: nSamples stereo pairs (left, right), under the
// interrupt lock. Null: none.
using AXHostOutputSink = void (*)(int16_t const* pStereo, uint32_t nSamples, void* pUser);
void AXHostSetOutputSink(AXHostOutputSink pSink, void* pUser);

// Recorded voice commands: every AX call above that names a voice, in order.
enum AXHostCommandKind : uint16_t {
    AX_HOST_ACQUIRE, // nValue: priority
    AX_HOST_FREE,
    AX_HOST_STATE,        // nValue: state
    AX_HOST_TYPE,         // nValue: type
    AX_HOST_ADPCM,        // nValue: predScale
    AX_HOST_ADDR,         // nValue: current address
    AX_HOST_CURRENT_ADDR, // nValue: address
    AX_HOST_END_ADDR,     // nValue: address
    AX_HOST_LOOP_ADDR,    // nValue: address
    AX_HOST_LOOP,         // nValue: loop flag
    AX_HOST_SRC,          // nValue: 16.16 ratio
    AX_HOST_SRC_TYPE,     // nValue: type
    AX_HOST_SRC_RATIO,    // nValue: 16.16 ratio stored, fValue: ratio asked
    AX_HOST_VE,           // nValue: volume
    AX_HOST_MIX,          // nValue: vL << 16 | vR
    AX_HOST_RMT_ON,       // nValue: switch
    AX_HOST_RMT_MIX,      // nValue: bit r set when remote r's main gain is not 0
    AX_HOST_PRIORITY,     // nValue: priority
    AX_HOST_DROP,         // nValue: the priority the voice was taken from
};
struct AXHostCommand {
    AXHostCommandKind kind;
    int16_t nVoice; // 0..31
    uint32_t nValue;
    float fValue;
};
// The commands kept: the latest 4,096.
constexpr uint32_t AX_HOST_COMMAND_LOG = 4096;
// Commands recorded since the last clear (may exceed what is kept).
uint32_t AXHostGetCommandCount();
// The i-th latest command (0 the latest); false when it is not kept.
bool AXHostGetCommand(uint32_t nBack, AXHostCommand* pCommand);
void AXHostClearCommands();

// A copy of a voice's parameter block; false for an index outside 0..31.
bool AXHostGetVoice(uint32_t nIndex, AXPB* pBlock);
AXVPB* AXHostGetVoiceRecord(uint32_t nIndex);

// Back to before AXInit: thread stopped, voices free, callback, sink,
// recorder and remote mixes cleared, the WAV file finished; the mixer
// thread switch stays as set.
void AXHostReset();

// The mixer decodes four ADPCM voices at once, and converts, shapes and
// mixes each voice, in SSE4.1 vector lanes where the CPU has them (by
// default, and again after AXHostReset); false runs plain code for every
// x86-64 host, for tests to compare: both give the same samples bit for bit. A vector decode the CPU lacks is refused (false, nothing
// changed).
bool AXHostSetMixVector(bool bVector);
