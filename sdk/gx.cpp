/*
 * Keeps the kit's graphics state in one host record, turns immediate vertex calls and display
 * lists into decoded vertices, and hands those to the gx:: rasteriser. A typical setter counts and
 * optionally logs its call, then stores its arguments; GXEnd and GXCallDisplayList later draw with
 * whatever state is in force at that moment. Vertex formats are compiled on first use after a
 * change, so a setter that alters the descriptor or a format has to mark them stale. Draw-done
 * requests are tokens left in the CPU FIFO and reached by a later GXFlush or GXSetGPFifo. The call
 * counter is the one atomic member, so calls that touch the rest of the record have to stay on one
 * thread.
 */
#include "sdk/gx.h"

#include "sdk/gx/DisplayCopy.h"
#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/Pipeline.h"
#include "sdk/gx/TexCopy.h"
#include "sdk/gx/VertexDecoder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// One bit per vertex format, all set: with eight formats, (1 << 8) - 1 = 0xFF.
constexpr uint32_t kAllFormats = (1u << GX_MAX_VTXFMT) - 1;

struct GXHost {
    GXHostState state;
    // Gates the three logs below, not the call counter, which runs either way.
    bool bRecording = false;
    bool bRasterizing = true;
    // Counted by every call, the texture-object set-ups of the loader
    // thread among them.
    std::atomic<uint64_t> nCalls{0};
    // Counts tokens reached in ReachDrawDone; a plain GXDrawDone does not add to it.
    uint64_t nDrawDones = 0;
    std::vector<GXHostCall> calls;
    std::vector<GXHostDraw> draws;
    std::vector<GXHostCopy> copies;
    GXDrawDoneCallback pDrawDone = nullptr;
    GXFifoObj defaultFifo{};
    // Both pointers refer to FIFO objects by address, the default one above or one the caller
    // owns, so a caller's object must outlive its time as the set FIFO.
    GXFifoObj* pCPUFifo = nullptr;
    GXFifoObj* pGPFifo = nullptr;
    // The draw of GXBegin being filled, and whether one is open.
    GXHostDraw immediate;
    // Decides where vertex calls write: into the open draw while true, into a scratch vertex while
    // false.
    bool bInBegin = false;
    // The vertices of the display-list primitive being drawn.
    std::vector<GXHostVertex> listVertices;
    // The vertex formats compiled, and those to compile again before use (a
    // bit a format).
    gx::VertexDecoder decoders[GX_MAX_VTXFMT];
    // Starts with every bit set so that no decoder is used before its first Compile.
    uint32_t nStaleDecoders = kAllFormats;
};

// The record is a function-local static, built on first use, so a kit call made while other static
// objects are still being constructed finds it ready.
GXHost& Host()
{
    static GXHost host;
    return host;
}

GXHostState& State() { return Host().state; }

// Red ends up in the top byte: {0x12, 0x34, 0x56, 0x78} becomes 0x12345678. A double holds any
// 32-bit integer exactly, so the logged value loses nothing.
uint32_t Packed(GXColor c) { return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a; }

// Counts the call, then logs it if recording is on. Callers log before they change the state, so
// the log keeps the arguments as passed, even those a range check then rejects.
void Record(char const* pName, std::initializer_list<double> args = {})
{
    GXHost& host = Host();
    ++host.nCalls;
    if (!host.bRecording)
        return;
    GXHostCall call{pName, 0, {}};
    // A logged call has room for eight arguments; further ones are dropped.
    for (double d : args)
        if (call.nArgs < 8)
            call.args[call.nArgs++] = d;
    host.calls.push_back(call);
}

// Zeroes the whole state and then sets the defaults that are not zero. The memset demands that the
// state stays plain data: a member that owns memory, such as a vector, would be corrupted here.
// Callers must also mark the decoders stale, since the descriptor and formats they were compiled
// from are gone.
void InitialState(GXHostState& s)
{
    std::memset(&s, 0, sizeof s);
    // All ones means that no jitter field is set; GXSetViewport stores the same value.
    s.viewportJitterField = 0xFFFFFFFF;
    // The viewport and scissor cover the frame buffer until set.
    s.viewport[2] = static_cast<float>(gx::kEfbWidth);
    s.viewport[3] = static_cast<float>(gx::kEfbHeight);
    // The depth range is 0 to 1; the near value is already zero from the memset.
    s.viewport[5] = 1.0f;
    s.scissor[2] = gx::kEfbWidth;
    s.scissor[3] = gx::kEfbHeight;
    s.numChans = 0;
    s.numTevStages = 1;
    s.colorUpdate = s.alphaUpdate = 1;
    s.zMode[0] = 1;
    s.zMode[1] = GX_LEQUAL;
    s.zMode[2] = 1;
    s.cullMode = GX_CULL_BACK;
    s.copyClearZ = 0xFFFFFF;
    s.dispCopyYScale = 1.0f;
    s.pixelFmt[0] = GX_HOST_PF_RGBA8;
    // Identity swap tables: entry c selects channel c, so a stage that uses any of them sees its
    // channels unchanged.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            s.swapTable[i][c] = static_cast<uint32_t>(c);
    // Null ids are needed because the zeros left by the memset would name the first coordinate,
    // map and channel.
    for (auto& stage : s.tev) {
        stage.coord = GX_TEXCOORD_NULL;
        stage.map = GX_TEXMAP_NULL;
        stage.chan = GX_COLOR_NULL;
    }
    // Each of the ten slots gets the identity in its left three columns; the fourth, the
    // translation, stays zero.
    for (int i = 0; i < 10; ++i)
        for (int r = 0; r < 3; ++r) {
            s.posMtx[i][r][r] = s.nrmMtx[i][r][r] = s.texMtx[i][r][r] = 1.0f;
        }
}

// ---------------------------------------------------------------------------
// Vertex decoding

// The compiled decoder of vertex format nFmt: compiled again on first use
// after the descriptor or the format changed.
gx::VertexDecoder const& Decoder(int nFmt)
{
    GXHost& host = Host();
    // The format number is both a shift count and an array index, so it must be below
    // GX_MAX_VTXFMT. Callers mask it first.
    if (host.nStaleDecoders & (1u << nFmt)) {
        host.decoders[nFmt].Compile(host.state, nFmt);
        // Clears this format's bit alone; the others stay stale until they are used themselves.
        host.nStaleDecoders &= ~(1u << nFmt);
    }
    return host.decoders[nFmt];
}

// Walks nBytes of display list: decodes each primitive's vertices into
// `vertices` (emptied first; left empty when the format sends no attribute)
// and calls onPrimitive(primitive, format, count, vertices). False when the
// list ended at an unknown command or at vertices that do not fit.
template <typename F>
bool WalkList(GXHostState const& s, uint8_t const* p, uint32_t nBytes, std::vector<GXHostVertex>& vertices,
              F&& onPrimitive)
{
    uint32_t nPos = 0;
    while (nPos < nBytes) {
        uint8_t const nCommand = p[nPos];
        // A no-op is a single byte, so padding between or after primitives is stepped over one
        // byte at a time.
        if (nCommand == GX_NOP) {
            ++nPos;
            continue;
        }
        uint8_t const nPrimitive = nCommand & GX_OPCODE_MASK;
        // Opcodes below GX_QUADS are not primitives, and their length is not known here, so the
        // walk cannot skip them and stops. Primitives already handed to onPrimitive stay
        // delivered.
        if (nPrimitive < GX_QUADS)
            return false;
        // A primitive's header takes three bytes, the command and a 16-bit count. This check also
        // keeps the subtraction further down from wrapping below zero.
        if (nBytes - nPos < 3)
            return false;
        int const nFmt = nCommand & GX_VAT_MASK;
        // The count is stored high byte first: bytes 0x01 0x02 mean 258 vertices.
        uint16_t const nCount = static_cast<uint16_t>((p[nPos + 1] << 8) | p[nPos + 2]);
        nPos += 3;
        gx::VertexDecoder const& decoder = Decoder(nFmt);
        uint32_t const nVertexSize = decoder.GetVertexSize();
        // The product is taken in 64 bits so that a large count cannot wrap and slip past the
        // test. Once it has passed, the 32-bit product that advances nPos is known to fit the
        // remaining bytes.
        if (uint64_t{nVertexSize} * nCount > nBytes - nPos)
            return false;
        vertices.clear();
        // With no attribute sent there is no vertex data to step over, so nPos stays just behind
        // the header. The callback still gets the header's count, together with an empty vector.
        if (nVertexSize > 0) {
            vertices.resize(nCount);
            decoder.Decode(s, p + nPos, nCount, vertices.data());
            nPos += nVertexSize * nCount;
        }
        // The vector is reused for the next primitive, so a callback that wants to keep the
        // vertices has to copy them.
        onPrimitive(nPrimitive, static_cast<uint8_t>(nFmt), nCount, vertices);
    }
    return true;
}

// A decoded primitive as the recorder keeps it.
GXHostDraw MakeDraw(uint8_t nPrimitive, uint8_t nFmt, uint16_t nCount, std::vector<GXHostVertex> const& vertices,
                    GXHostState const* pState)
{
    GXHostDraw draw;
    draw.primitive = nPrimitive;
    draw.vtxFmt = nFmt;
    draw.fromDisplayList = true;
    draw.vertexCount = nCount;
    // The state is copied, not referenced, so later setters do not change what a recorded draw
    // shows. Without a state the pointer stays null.
    if (pState)
        draw.pState = std::make_shared<GXHostState const>(*pState);
    draw.vertices = vertices;
    return draw;
}

// The draw-done tokens of a FIFO that the graphics processor reaches.
void ReachDrawDone(GXFifoObj* pFifo)
{
    GXHost& host = Host();
    if (!pFifo)
        return;
    // Pending draws are finished before any callback runs, because the callback tells the game
    // that its drawing up to the token is done. Without tokens the flush is skipped.
    if (pFifo->nDrawDoneTokens > 0)
        gx::FlushDraws();
    while (pFifo->nDrawDoneTokens > 0) {
        // The token is taken off before the callback, so a callback that calls GXFlush itself does
        // not meet the same token again. A token that a callback adds to this FIFO is picked up by
        // the same loop.
        --pFifo->nDrawDoneTokens;
        ++host.nDrawDones;
        if (host.pDrawDone)
            host.pDrawDone();
    }
}

// The vertex being written by the vertex calls: the open draw's last one,
// or a scratch vertex outside GXBegin..GXEnd. The open draw's vertices keep
// their capacity from draw to draw while the recorder is off.
GXHostVertex& CurrentVertex()
{
    GXHost& host = Host();
    // Being static, the scratch vertex lets attribute calls outside a draw write somewhere valid;
    // what lands there is not drawn.
    static GXHostVertex s_scratch;
    if (!host.bInBegin)
        return s_scratch;
    // An attribute call may come before the draw's first position call; back() on an empty vector
    // would be undefined.
    if (host.immediate.vertices.empty())
        host.immediate.vertices.push_back(gx::EmptyVertex());
    return host.immediate.vertices.back();
}

// A position call starts a vertex, and the attribute calls that follow fill it through
// CurrentVertex. Position therefore has to come first in each vertex. The reference holds until
// the next vertex is added, which may move the storage.
GXHostVertex& NewVertex()
{
    GXHost& host = Host();
    if (host.bInBegin)
        host.immediate.vertices.push_back(gx::EmptyVertex());
    return CurrentVertex();
}

// Rows from nRows on keep what they held before, which matters for 2x4 texture matrices.
void CopyMtx(float (&dst)[3][4], float const src[][4], int nRows)
{
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < 4; ++c)
            dst[r][c] = src[r][c];
}

// Matrix slot of a kit matrix id (ids count in rows of three).
int MtxSlot(uint32_t nId, uint32_t nBase)
{
    // An id below the base wraps to a huge unsigned number and fails the range test like one too
    // high. With base 30, id 33 gives slot 1, id 60 gives 10 and so -1, and id 0 gives 1431655755
    // and so -1.
    uint32_t const nSlot = (nId - nBase) / 3;
    return nSlot < 10 ? static_cast<int>(nSlot) : -1;
}

} // namespace

namespace {

// An NTSC 480-line mode with the single-sample pattern and the given
// vertical copy filter.
GXRenderModeObj NtscMode(uint32_t nTvMode, uint32_t nXfbMode, std::initializer_list<uint8_t> vFilter)
{
    // Fields not named below stay zero through the braces. vFilter must not list more values than
    // mode.vfilter holds; values left out stay zero.
    GXRenderModeObj mode{};
    mode.viTVmode = nTvMode;
    mode.fbWidth = 640;
    mode.efbHeight = mode.xfbHeight = mode.viHeight = 480;
    mode.viXOrigin = 40;
    mode.viWidth = 640;
    mode.xFBmode = nXfbMode;
    for (auto& sample : mode.sample_pattern)
        sample[0] = sample[1] = 6;
    int i = 0;
    for (uint8_t n : vFilter)
        mode.vfilter[i++] = n;
    return mode;
}

} // namespace

// Both filters add up to 64: 21 + 22 + 21 here, and 8 + 8 + 10 + 12 + 10 + 8 + 8 for the next
// mode. Each value also fits the six bits that GXSetCopyFilter keeps.
GXRenderModeObj GXNtsc480IntDf = NtscMode(0, 1, {0, 0, 21, 22, 21, 0, 0});
GXRenderModeObj GXNtsc480ProgSoft = NtscMode(2, 0, {8, 8, 10, 12, 10, 8, 8});

// ---------------------------------------------------------------------------
// Set-up, FIFOs and synchronisation

GXFifoObj* GXInit(void* pBase, uint32_t nSize)
{
    GXHost& host = Host();
    // GXInit counts as two calls, since GXInitFifoBase below records itself too. The logs, the
    // draw-done count and the callback are left as they were; GXHostReset clears those.
    Record("GXInit", {double(nSize)});
    InitialState(host.state);
    host.nStaleDecoders = kAllFormats;
    GXInitFifoBase(&host.defaultFifo, pBase, nSize);
    host.pCPUFifo = &host.defaultFifo;
    // With no graphics FIFO set, GXFlush treats the CPU FIFO as serving both sides, so tokens are
    // reached at the next flush.
    host.pGPFifo = nullptr;
    return &host.defaultFifo;
}

void GXInitFifoBase(GXFifoObj* pFifo, void* pBase, uint32_t nSize)
{
    Record("GXInitFifoBase", {double(nSize)});
    // Also clears the token count, so draw-done requests still pending in a reused object are
    // dropped.
    std::memset(pFifo, 0, sizeof *pFifo);
    pFifo->pBase = pBase;
    pFifo->nSize = nSize;
    // Equal read and write pointers mark the FIFO as empty.
    pFifo->pReadPtr = pFifo->pWritePtr = pBase;
}

void GXInitFifoPtrs(GXFifoObj* pFifo, void* pReadPtr, void* pWritePtr)
{
    Record("GXInitFifoPtrs");
    pFifo->pReadPtr = pReadPtr;
    pFifo->pWritePtr = pWritePtr;
    // New pointers give the FIFO new contents, so tokens left by the old contents must not fire
    // the callback.
    pFifo->nDrawDoneTokens = 0;
}

void GXSetCPUFifo(GXFifoObj* pFifo)
{
    Record("GXSetCPUFifo");
    Host().pCPUFifo = pFifo;
}

void GXSetGPFifo(GXFifoObj* pFifo)
{
    Record("GXSetGPFifo");
    // Stored before the tokens are reached, so a callback that asks for the graphics FIFO already
    // gets the new one.
    Host().pGPFifo = pFifo;
    // The graphics processor executes the FIFO it is given: its draw-done
    // tokens are reached.
    ReachDrawDone(pFifo);
}

void GXGetCPUFifo(GXFifoObj* pFifo)
{
    Record("GXGetCPUFifo");
    // The caller's record stays untouched when no FIFO is set, and a copy onto itself is skipped.
    // The copy carries the token count along with the pointers.
    if (Host().pCPUFifo && Host().pCPUFifo != pFifo)
        *pFifo = *Host().pCPUFifo;
}

void GXGetGPFifo(GXFifoObj* pFifo)
{
    Record("GXGetGPFifo");
    if (Host().pGPFifo && Host().pGPFifo != pFifo)
        *pFifo = *Host().pGPFifo;
}

void GXFlush()
{
    Record("GXFlush");
    // With two different FIFOs nothing is reached here: the CPU FIFO's tokens wait until
    // GXSetGPFifo is given that FIFO.
    GXHost& host = Host();
    // With one FIFO for both sides, the processor reads what was just
    // flushed.
    if (!host.pGPFifo || host.pGPFifo == host.pCPUFifo)
        ReachDrawDone(host.pCPUFifo);
}

void GXDrawDone()
{
    Record("GXDrawDone");
    // Waits for the draws directly; it neither uses a token nor makes the draw-done callback.
    gx::FlushDraws();
}

void GXSetDrawDone()
{
    Record("GXSetDrawDone");
    // Only leaves a token. The flush, the count and the callback come later, in ReachDrawDone.
    // With no CPU FIFO set, the request leaves nothing behind.
    if (Host().pCPUFifo)
        ++Host().pCPUFifo->nDrawDoneTokens;
}

GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback pCallback)
{
    Record("GXSetDrawDoneCallback");
    // The old callback is returned so that a caller can put it back later; null means none was
    // set.
    GXDrawDoneCallback const pOld = Host().pDrawDone;
    Host().pDrawDone = pCallback;
    return pOld;
}

void GXGetGPStatus(GXBool* pOverHi, GXBool* pUnderLow, GXBool* pReadIdle, GXBool* pCmdIdle, GXBool* pBreakpoint)
{
    // The answer is fixed: both idle flags are true, so a loop that waits for the processor to go
    // idle ends at its first look.
    Record("GXGetGPStatus");
    *pOverHi = GX_FALSE;
    *pUnderLow = GX_TRUE;
    *pReadIdle = GX_TRUE;
    *pCmdIdle = GX_TRUE;
    *pBreakpoint = GX_FALSE;
}

// These three only appear in the log and the count; they change no state.
void GXPixModeSync() { Record("GXPixModeSync"); }
void GXInvalidateTexAll() { Record("GXInvalidateTexAll"); }
void GXInvalidateVtxCache() { Record("GXInvalidateVtxCache"); }

// ---------------------------------------------------------------------------
// Vertices

void GXClearVtxDesc()
{
    Record("GXClearVtxDesc");
    std::memset(State().vtxDesc, 0, sizeof State().vtxDesc);
    // The descriptor is shared by all formats, so a change to it makes every compiled decoder
    // wrong, not just one.
    Host().nStaleDecoders = kAllFormats;
}

void GXSetVtxDesc(GXAttr attr, GXAttrType type)
{
    Record("GXSetVtxDesc", {double(attr), double(type)});
    if (attr < GX_VA_MAX_ATTR) {
        State().vtxDesc[attr] = type;
        // All formats again, as one attribute's type changes the vertex layout of each of them.
        Host().nStaleDecoders = kAllFormats;
    }
}

void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t nFrac)
{
    Record("GXSetVtxAttrFmt", {double(fmt), double(attr), double(cnt), double(type), double(nFrac)});
    if (fmt < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR) {
        State().vtxFmt[fmt][attr] = {static_cast<uint32_t>(cnt), static_cast<uint32_t>(type), nFrac};
        // A format change affects that format alone: format 3 sets bit 8 and leaves the other
        // decoders usable.
        Host().nStaleDecoders |= 1u << fmt;
    }
}

void GXSetArray(GXAttr attr, void const* pBase, uint8_t nStride)
{
    Record("GXSetArray", {double(attr), double(nStride)});
    if (attr < GX_VA_MAX_ATTR) {
        // The array is kept by address, so it must stay valid while indexed vertices are drawn
        // from it. No decoder goes stale, because the decode calls are handed the state, base and
        // stride included, each time.
        State().arrayBase[attr] = pBase;
        State().arrayStride[attr] = nStride;
    }
}

void GXBegin(GXPrimitive primitive, GXVtxFmt fmt, uint16_t nVerts)
{
    Record("GXBegin", {double(primitive), double(fmt), double(nVerts)});
    GXHost& host = Host();
    // Clearing keeps the allocation for the next draw. It also means that a second GXBegin before
    // GXEnd drops the vertices of the draw that was open.
    host.immediate.vertices.clear();
    host.immediate.primitive = primitive;
    host.immediate.vtxFmt = static_cast<uint8_t>(fmt);
    host.immediate.fromDisplayList = false;
    host.immediate.vertexCount = nVerts;
    // Room for the announced count up front avoids moving the vertices as they are added one by
    // one.
    host.immediate.vertices.reserve(nVerts);
    host.bInBegin = true;
}

void GXEnd()
{
    Record("GXEnd");
    GXHost& host = Host();
    // A GXEnd without an open draw is logged but draws nothing.
    if (!host.bInBegin)
        return;
    host.bInBegin = false;
    std::vector<GXHostVertex> const& vertices = host.immediate.vertices;
    // The rasteriser gets the smaller of the announced and the written count: with 4 announced, 3
    // written give 3 and 6 written give 4. It has to run before the recorder, which moves the
    // vertices away.
    if (host.bRasterizing)
        gx::DrawPrimitive(host.state, host.immediate.primitive, vertices.data(),
                          std::min<uint32_t>(host.immediate.vertexCount, static_cast<uint32_t>(vertices.size())));
    if (host.bRecording) {
        // Copying the whole state per draw is costly, so it is done only while recording.
        host.immediate.pState = std::make_shared<GXHostState const>(host.state);
        host.draws.push_back(std::move(host.immediate));
        // The moved-from draw is replaced by a fresh one so that the next GXBegin starts from
        // known contents; the price is a new vertex allocation per recorded draw.
        host.immediate = GXHostDraw{};
    }
}

namespace {

// An indexed attribute of the open immediate draw's format.
void FetchIndexed(int attr, uint32_t nIndex, GXHostVertex& v)
{
    // The mask keeps the format stored by GXBegin within the eight decoders. An index is looked up
    // at once, so array data changed after this call does not alter the vertex.
    Decoder(Host().immediate.vtxFmt & 7).FetchIndexed(State(), attr, nIndex, v);
}

// The scale of a fixed-point attribute of the open immediate draw's format.
float FixedScale(int attr)
{
    // The fraction is cut to four bits, so the shift is at most 15. With 8 fraction bits the scale
    // is 1/256, and a raw 384 becomes 1.5.
    uint8_t const nFrac = State().vtxFmt[Host().immediate.vtxFmt & 7][attr].frac & 15;
    return 1.0f / static_cast<float>(1u << nFrac);
}

void Set3(float (&v)[3], float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

} // namespace

// The vertex calls are the hot path of immediate drawing: counted, not
// recorded one by one; their values land in the draw.
void GXPosition3f32(float x, float y, float z)
{
    ++Host().nCalls;
    Set3(NewVertex().pos, x, y, z);
}

void GXPosition3s16(int16_t x, int16_t y, int16_t z)
{
    // Converted to float and passed on, so the call is counted once, by GXPosition3f32.
    float const fScale = FixedScale(GX_VA_POS);
    GXPosition3f32(x * fScale, y * fScale, z * fScale);
}

void GXPosition2f32(float x, float y) { GXPosition3f32(x, y, 0.0f); }

void GXPosition2s16(int16_t x, int16_t y)
{
    float const fScale = FixedScale(GX_VA_POS);
    GXPosition3f32(x * fScale, y * fScale, 0.0f);
}

void GXPosition1x16(uint16_t nIndex)
{
    ++Host().nCalls;
    // The vertex is added first, and the lookup then fills in its position from the array.
    GXHostVertex& v = NewVertex();
    FetchIndexed(GX_VA_POS, nIndex, v);
}

void GXPosition1x8(uint8_t nIndex) { GXPosition1x16(nIndex); }

void GXNormal3f32(float x, float y, float z)
{
    ++Host().nCalls;
    Set3(CurrentVertex().nrm, x, y, z);
}

void GXNormal3s8(int8_t x, int8_t y, int8_t z)
{
    float const fScale = FixedScale(GX_VA_NRM);
    GXNormal3f32(x * fScale, y * fScale, z * fScale);
}

void GXNormal1x16(uint16_t nIndex)
{
    ++Host().nCalls;
    FetchIndexed(GX_VA_NRM, nIndex, CurrentVertex());
}

void GXNormal1x8(uint8_t nIndex) { GXNormal1x16(nIndex); }

void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    ++Host().nCalls;
    GXHostVertex& v = CurrentVertex();
    v.clr[0] = r;
    v.clr[1] = g;
    v.clr[2] = b;
    v.clr[3] = a;
}

void GXColor1u32(uint32_t nRGBA)
{
    // The reverse of Packed: 0x11223344 gives red 0x11, green 0x22, blue 0x33 and alpha 0x44.
    GXColor4u8(static_cast<uint8_t>(nRGBA >> 24), static_cast<uint8_t>(nRGBA >> 16), static_cast<uint8_t>(nRGBA >> 8),
               static_cast<uint8_t>(nRGBA));
}

void GXColor1x16(uint16_t nIndex)
{
    ++Host().nCalls;
    FetchIndexed(GX_VA_CLR0, nIndex, CurrentVertex());
}

void GXTexCoord2f32(float s, float t)
{
    ++Host().nCalls;
    GXHostVertex& v = CurrentVertex();
    v.tex[0] = s;
    v.tex[1] = t;
}

void GXTexCoord2s16(int16_t s, int16_t t)
{
    float const fScale = FixedScale(GX_VA_TEX0);
    GXTexCoord2f32(s * fScale, t * fScale);
}

void GXTexCoord1x16(uint16_t nIndex)
{
    ++Host().nCalls;
    FetchIndexed(GX_VA_TEX0, nIndex, CurrentVertex());
}

void GXCallDisplayList(void const* pList, uint32_t nBytes)
{
    Record("GXCallDisplayList", {double(nBytes)});
    GXHost& host = Host();
    // The vertices go to the recorder and the rasteriser only: with both
    // off, nothing needs them decoded, and a list changes no state.
    if (!host.bRecording && !host.bRasterizing)
        return;
    // The result is ignored: when a list breaks off at a bad command, the primitives before it
    // have been drawn and stay drawn. The shared vertex buffer keeps its allocation from list to
    // list.
    WalkList(host.state, static_cast<uint8_t const*>(pList), nBytes, host.listVertices,
             [&host](uint8_t nPrimitive, uint8_t nFmt, uint16_t nCount, std::vector<GXHostVertex> const& vertices) {
                 // Recorded with the vertices as decoded and a copy of the current state, which a
                 // list cannot change.
                 if (host.bRecording)
                     host.draws.push_back(MakeDraw(nPrimitive, nFmt, nCount, vertices, &host.state));
                 // The size of the vector is passed, not the header's count, since the vector is
                 // empty when the format sends no attribute.
                 if (host.bRasterizing)
                     gx::DrawPrimitive(host.state, nPrimitive, vertices.data(), static_cast<uint32_t>(vertices.size()));
             });
}

bool GXHostDecodeDisplayList(void const* pList, uint32_t nBytes, std::vector<GXHostDraw>* pDraws)
{
    // A buffer of its own leaves the one used by GXCallDisplayList alone. The list is decoded with
    // the descriptor, formats and arrays now set; draws are appended to pDraws without a state,
    // and the call is neither counted nor logged.
    std::vector<GXHostVertex> vertices;
    return WalkList(
        State(), static_cast<uint8_t const*>(pList), nBytes, vertices,
        [pDraws](uint8_t nPrimitive, uint8_t nFmt, uint16_t nCount, std::vector<GXHostVertex> const& decoded) {
            pDraws->push_back(MakeDraw(nPrimitive, nFmt, nCount, decoded, nullptr));
        });
}

// ---------------------------------------------------------------------------
// Transform

void GXSetProjection(Mtx44 const m, GXProjectionType type)
{
    float p[7];
    // The matrix is packed into seven floats, the type first and then the six entries that vary.
    // GXSetProjectionv and GXGetProjectionv use the same layout, so a projection can be read out
    // and set again unchanged.
    p[0] = static_cast<float>(type);
    p[1] = m[0][0];
    p[3] = m[1][1];
    p[5] = m[2][2];
    p[6] = m[2][3];
    // An orthographic matrix has its x and y offsets in the fourth column, a perspective one in
    // the third, where they scale with depth.
    if (type == GX_ORTHOGRAPHIC) {
        p[2] = m[0][3];
        p[4] = m[1][3];
    } else {
        p[2] = m[0][2];
        p[4] = m[1][2];
    }
    Record("GXSetProjection", {double(type), p[1], p[2], p[3], p[4], p[5], p[6]});
    std::memcpy(State().projection, p, sizeof p);
}

void GXSetProjectionv(float const* pVector)
{
    Record("GXSetProjectionv", {pVector[0], pVector[1], pVector[2], pVector[3], pVector[4], pVector[5], pVector[6]});
    // The vector must hold all seven floats, with the type as a float in the first.
    std::memcpy(State().projection, pVector, sizeof State().projection);
}

void GXGetProjectionv(float* pVector)
{
    Record("GXGetProjectionv");
    std::memcpy(pVector, State().projection, sizeof State().projection);
}

void GXLoadPosMtxImm(Mtx const m, uint32_t nId)
{
    Record("GXLoadPosMtxImm", {double(nId)});
    // Position and normal matrices share their ids: id 3 is slot 1 in both tables. An id past the
    // tenth slot is logged and otherwise ignored.
    int const nSlot = MtxSlot(nId, 0);
    if (nSlot >= 0)
        CopyMtx(State().posMtx[nSlot], m, 3);
}

void GXLoadNrmMtxImm(Mtx const m, uint32_t nId)
{
    Record("GXLoadNrmMtxImm", {double(nId)});
    int const nSlot = MtxSlot(nId, 0);
    if (nSlot >= 0)
        CopyMtx(State().nrmMtx[nSlot], m, 3);
}

void GXLoadTexMtxImm(float const m[][4], uint32_t nId, GXTexMtxType type)
{
    Record("GXLoadTexMtxImm", {double(nId), double(type)});
    int const nSlot = MtxSlot(nId, GX_TEXMTX0);
    // A 2x4 load leaves the slot's third row as it was, from the identity set at start or from an
    // earlier 3x4 load.
    if (nSlot >= 0)
        CopyMtx(State().texMtx[nSlot], m, type == GX_MTX2x4 ? 2 : 3);
}

void GXSetCurrentMtx(uint32_t nId)
{
    Record("GXSetCurrentMtx", {double(nId)});
    // Kept as the raw id, in rows of three, not as a slot number.
    State().currentMtx = nId;
}

void GXSetViewport(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar)
{
    Record("GXSetViewport", {fLeft, fTop, fWidth, fHeight, fNear, fFar});
    float const v[6] = {fLeft, fTop, fWidth, fHeight, fNear, fFar};
    std::memcpy(State().viewport, v, sizeof v);
    // A plain viewport cancels the field left by an earlier GXSetViewportJitter.
    State().viewportJitterField = 0xFFFFFFFF;
}

void GXSetViewportJitter(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar, uint32_t nField)
{
    Record("GXSetViewportJitter", {fLeft, fTop, fWidth, fHeight, fNear, fFar, double(nField)});
    float const v[6] = {fLeft, fTop, fWidth, fHeight, fNear, fFar};
    std::memcpy(State().viewport, v, sizeof v);
    // The field is stored beside the unshifted viewport; the rectangle itself is not adjusted
    // here.
    State().viewportJitterField = nField;
}

void GXSetScissor(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight)
{
    Record("GXSetScissor", {double(nLeft), double(nTop), double(nWidth), double(nHeight)});
    uint32_t const v[4] = {nLeft, nTop, nWidth, nHeight};
    std::memcpy(State().scissor, v, sizeof v);
}

void GXGetScissor(uint32_t* pLeft, uint32_t* pTop, uint32_t* pWidth, uint32_t* pHeight)
{
    Record("GXGetScissor");
    *pLeft = State().scissor[0];
    *pTop = State().scissor[1];
    *pWidth = State().scissor[2];
    *pHeight = State().scissor[3];
}

// ---------------------------------------------------------------------------
// Lighting

void GXSetNumChans(uint8_t nChans)
{
    Record("GXSetNumChans", {double(nChans)});
    State().numChans = nChans;
}

void GXSetChanCtrl(GXChannelID chan, GXBool bEnable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t nLightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn)
{
    Record("GXSetChanCtrl",
           {double(chan), double(bEnable), double(ambSrc), double(matSrc), double(nLightMask), double(diffFn),
            double(attnFn)});
    // The order is fixed: enable, ambient source, material source, light mask, diffuse function,
    // attenuation function. Readers of chanCtrl depend on it.
    uint32_t const v[6] = {bEnable,    static_cast<uint32_t>(ambSrc), static_cast<uint32_t>(matSrc),
                           nLightMask, static_cast<uint32_t>(diffFn), static_cast<uint32_t>(attnFn)};
    // COLOR0A0 and COLOR1A1 set both the colour and the alpha channel.
    auto set = [&v](int n) { std::memcpy(State().chanCtrl[n], v, sizeof v); };
    // The four single channels serve directly as the row index; any other id is logged and changes
    // nothing.
    switch (chan) {
    case GX_COLOR0:
    case GX_COLOR1:
    case GX_ALPHA0:
    case GX_ALPHA1: set(chan); break;
    case GX_COLOR0A0:
        set(GX_COLOR0);
        set(GX_ALPHA0);
        break;
    case GX_COLOR1A1:
        set(GX_COLOR1);
        set(GX_ALPHA1);
        break;
    default: break;
    }
}

void GXSetChanMatColor(GXChannelID chan, GXColor color)
{
    Record("GXSetChanMatColor", {double(chan), double(Packed(color))});
    // Colour and alpha of a channel share one stored colour. Naming just one half, such as
    // GX_ALPHA1, still replaces all four components of colour 1.
    int const n = chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1 ? 1 : 0;
    State().chanMat[n] = color;
}

void GXSetChanAmbColor(GXChannelID chan, GXColor color)
{
    Record("GXSetChanAmbColor", {double(chan), double(Packed(color))});
    // The same sharing as for the material colour: a channel's colour and alpha names lead to one
    // entry.
    int const n = chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1 ? 1 : 0;
    State().chanAmb[n] = color;
}

// The light object calls fill the caller's record: counted, not recorded;
// the load records the light.
void GXInitLightColor(GXLightObj* pLight, GXColor color)
{
    ++Host().nCalls;
    pLight->color = color;
}

void GXInitLightPos(GXLightObj* pLight, float x, float y, float z)
{
    ++Host().nCalls;
    Set3(pLight->pos, x, y, z);
}

void GXInitLightDir(GXLightObj* pLight, float x, float y, float z)
{
    ++Host().nCalls;
    Set3(pLight->dir, x, y, z);
}

void GXInitLightAttn(GXLightObj* pLight, float a0, float a1, float a2, float k0, float k1, float k2)
{
    // Counted as two calls, one by each half.
    GXInitLightAttnA(pLight, a0, a1, a2);
    GXInitLightAttnK(pLight, k0, k1, k2);
}

void GXInitLightAttnA(GXLightObj* pLight, float a0, float a1, float a2)
{
    ++Host().nCalls;
    Set3(pLight->a, a0, a1, a2);
}

void GXInitLightAttnK(GXLightObj* pLight, float k0, float k1, float k2)
{
    ++Host().nCalls;
    Set3(pLight->k, k0, k1, k2);
}

void GXInitLightSpot(GXLightObj* pLight, float fCutoff, GXSpotFn spotFn)
{
    ++Host().nCalls;
    // Spot off: the angular attenuation passes every angle.
    if (spotFn == GX_SP_OFF || fCutoff <= 0.0f || fCutoff > 90.0f) {
        pLight->a[0] = 1.0f;
        pLight->a[1] = 0.0f;
        pLight->a[2] = 0.0f;
        return;
    }
    float const fCos = std::cos(fCutoff * 3.14159265f / 180.0f);
    // The attenuation is linear in the cosine of the angle and crosses zero at the cutoff. For 60
    // degrees the cosine is 0.5, so it is -500 + 1000 * cos: 0 at the edge and 500 on the axis.
    // The steep slope gives a hard edge once the value is limited to 1.
    pLight->a[0] = -1000.0f * fCos;
    pLight->a[1] = 1000.0f;
    pLight->a[2] = 0.0f;
}

void GXInitLightDistAttn(GXLightObj* pLight, float fRefDistance, float fRefBrightness, uint32_t nDistFn)
{
    ++Host().nCalls;
    // Zero distance or brightness would divide by zero below, and a brightness of 1 or more leaves
    // no falloff. Such input gives a constant 1, no attenuation by distance.
    if (fRefDistance <= 0.0f || fRefBrightness <= 0.0f || fRefBrightness >= 1.0f || nDistFn == 0) {
        pLight->k[0] = 1.0f;
        pLight->k[1] = pLight->k[2] = 0.0f;
        return;
    }
    pLight->k[0] = 1.0f;
    // Chosen so that 1 / (k0 + k1 * d) equals the reference brightness at the reference distance:
    // brightness 0.5 at distance 10 gives k1 = 0.5 / 5 = 0.1, and 1 / (1 + 0.1 * 10) = 0.5.
    pLight->k[1] = (1.0f - fRefBrightness) / (fRefBrightness * fRefDistance);
    pLight->k[2] = 0.0f;
}

void GXLoadLightObjImm(GXLightObj const* pLight, GXLightID light)
{
    Record("GXLoadLightObjImm",
           {double(light), double(Packed(pLight->color)), pLight->pos[0], pLight->pos[1], pLight->pos[2]});
    // Light ids are single bits: id 4 goes to slot 2. Zero or several bits at once match no slot
    // and load nothing.
    for (int i = 0; i < 8; ++i)
        if (uint32_t(light) == (1u << i)) {
            // The record is copied, so the caller may reuse it, but a later change needs another
            // load to take effect.
            State().lights[i] = *pLight;
            return;
        }
}

// ---------------------------------------------------------------------------
// Textures and texture coordinates

void GXInitTexObj(GXTexObj* pObj, void* pImage, uint16_t nWidth, uint16_t nHeight, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool bMipmap)
{
    // Touches nothing shared but the atomic counter, which is what allows a loader thread to set
    // up its own objects.
    ++Host().nCalls;
    // Wipes the user data and level-of-detail settings too, so the calls that set those must come
    // after this one.
    std::memset(pObj, 0, sizeof *pObj);
    // The image is kept by address and not copied; its memory must outlive the object's use.
    pObj->pImage = pImage;
    pObj->nWidth = nWidth;
    pObj->nHeight = nHeight;
    pObj->nFormat = format;
    pObj->nWrapS = static_cast<uint8_t>(wrapS);
    pObj->nWrapT = static_cast<uint8_t>(wrapT);
    pObj->bMipmap = bMipmap;
    pObj->nMinFilter = bMipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    pObj->nMagFilter = GX_LINEAR;
    // Without mipmaps the level of detail is held at 0, the base image.
    pObj->fMaxLod = bMipmap ? 10.0f : 0.0f;
    pObj->bEdgeLod = GX_FALSE;
}

void GXInitTexObjLOD(GXTexObj* pObj, GXTexFilter minFilter, GXTexFilter magFilter, float fMinLod, float fMaxLod,
                     float fLodBias, GXBool bBiasClamp, GXBool bEdgeLod, GXAnisotropy maxAniso)
{
    ++Host().nCalls;
    pObj->nMinFilter = static_cast<uint8_t>(minFilter);
    pObj->nMagFilter = static_cast<uint8_t>(magFilter);
    pObj->fMinLod = fMinLod;
    pObj->fMaxLod = fMaxLod;
    pObj->fLodBias = fLodBias;
    pObj->bBiasClamp = bBiasClamp;
    pObj->bEdgeLod = bEdgeLod;
    pObj->nMaxAniso = static_cast<uint8_t>(maxAniso);
}

void GXInitTexObjWrapMode(GXTexObj* pObj, GXTexWrapMode wrapS, GXTexWrapMode wrapT)
{
    ++Host().nCalls;
    pObj->nWrapS = static_cast<uint8_t>(wrapS);
    pObj->nWrapT = static_cast<uint8_t>(wrapT);
}

void GXInitTexObjFilter(GXTexObj* pObj, GXTexFilter minFilter, GXTexFilter magFilter)
{
    ++Host().nCalls;
    pObj->nMinFilter = static_cast<uint8_t>(minFilter);
    pObj->nMagFilter = static_cast<uint8_t>(magFilter);
}

void GXInitTexObjUserData(GXTexObj* pObj, void* pUserData)
{
    ++Host().nCalls;
    pObj->pUserData = pUserData;
}

// The getters read the object directly and are not counted.
void* GXGetTexObjUserData(GXTexObj const* pObj) { return pObj->pUserData; }
void* GXGetTexObjData(GXTexObj const* pObj) { return pObj->pImage; }
uint16_t GXGetTexObjWidth(GXTexObj const* pObj) { return pObj->nWidth; }
uint16_t GXGetTexObjHeight(GXTexObj const* pObj) { return pObj->nHeight; }
GXTexFmt GXGetTexObjFmt(GXTexObj const* pObj) { return static_cast<GXTexFmt>(pObj->nFormat); }

void GXLoadTexObj(GXTexObj const* pObj, GXTexMapID map)
{
    Record("GXLoadTexObj", {double(map), double(pObj->nWidth), double(pObj->nHeight), double(pObj->nFormat)});
    if (map < GX_MAX_TEXMAP) {
        // The object is copied into the map, so a changed filter or wrap mode shows only after
        // another load. The pixels are still reached through the image pointer.
        State().texMaps[map] = *pObj;
        State().texMapLoaded[map] = true;
    }
}

void GXSetNumTexGens(uint8_t nTexGens)
{
    Record("GXSetNumTexGens", {double(nTexGens)});
    State().numTexGens = nTexGens;
}

void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t nMtx)
{
    // Logged as GXSetTexCoordGen2, the name a test has to look for in the recorded calls.
    GXSetTexCoordGen2(dst, type, src, nMtx, GX_FALSE, GX_PTIDENTITY);
}

void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t nMtx, GXBool bNormalize,
                       uint32_t nPostMtx)
{
    Record("GXSetTexCoordGen2",
           {double(dst), double(type), double(src), double(nMtx), double(bNormalize), double(nPostMtx)});
    if (dst < GX_MAX_TEXCOORD) {
        uint32_t const v[5] = {static_cast<uint32_t>(type), static_cast<uint32_t>(src), nMtx, bNormalize, nPostMtx};
        std::memcpy(State().texGen[dst], v, sizeof v);
    }
}

// ---------------------------------------------------------------------------
// Texture environment

namespace {
// Null for a stage out of range: the setters below then log the call but store nothing.
GXHostTevStage* Stage(GXTevStageID stage) { return stage < GX_MAX_TEVSTAGE ? &State().tev[stage] : nullptr; }

// A stage's colour or alpha operation, recorded under its setter's name and
// kept as op, bias, scale, clamp and output register.
void SetTevOp(char const* pName, uint32_t (GXHostTevStage::*pStored)[5], GXTevStageID stage, GXTevOp op, GXTevBias bias,
              GXTevScale scale, GXBool bClamp, GXTevRegID out)
{
    Record(pName, {double(stage), double(op), double(bias), double(scale), double(bClamp), double(out)});
    if (GXHostTevStage* p = Stage(stage)) {
        uint32_t const v[5] = {static_cast<uint32_t>(op), static_cast<uint32_t>(bias), static_cast<uint32_t>(scale),
                               bClamp, static_cast<uint32_t>(out)};
        // The member pointer picks the stage's colour or alpha operation, so both setters share
        // one layout.
        std::memcpy(p->*pStored, v, sizeof v);
    }
}
} // namespace

void GXSetNumTevStages(uint8_t nStages)
{
    Record("GXSetNumTevStages", {double(nStages)});
    State().numTevStages = nStages;
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode)
{
    Record("GXSetTevOp", {double(stage), double(mode)});
    GXHostTevStage* p = Stage(stage);
    if (!p)
        return;
    // What each mode sets: colour and alpha inputs, add, clamp, to prev.
    GXTevColorArg const prevC = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    GXTevAlphaArg const prevA = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    // Inputs a, b, c, d of each mode; kPrev stands for the previous colour
    // or alpha (the rasterised one in stage 0).
    constexpr uint32_t kPrev = 0xFF;
    struct ModeInputs {
        uint32_t c[4];
        uint32_t a[4];
    };
    // Indexed by the mode, so the rows must stay in the order of GXTevMode.
    static constexpr ModeInputs kModes[] = {
        {{GX_CC_ZERO, GX_CC_TEXC, kPrev, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_TEXA, kPrev, GX_CA_ZERO}}, // modulate
        {{kPrev, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, kPrev}}, // decal
        {{kPrev, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_TEXA, kPrev, GX_CA_ZERO}},  // blend
        {{GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}}, // replace
        {{GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, kPrev}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, kPrev}}, // pass colour
    };
    // The cast turns a negative mode into a large number, so one test rejects both ends before the
    // stage is touched.
    if (static_cast<unsigned>(mode) >= sizeof kModes / sizeof kModes[0])
        return;
    uint32_t c[4], a[4];
    // A stage computes (1 - c) * a + c * b + d. Modulate in stage 1 thus has a = 0, b = texture, c
    // = previous colour, d = 0, which gives texture times previous; in stage 0 the rasterised
    // colour takes the place of the previous one.
    for (int i = 0; i < 4; ++i) {
        c[i] = kModes[mode].c[i] == kPrev ? static_cast<uint32_t>(prevC) : kModes[mode].c[i];
        a[i] = kModes[mode].a[i] == kPrev ? static_cast<uint32_t>(prevA) : kModes[mode].a[i];
    }
    std::memcpy(p->colorIn, c, sizeof c);
    std::memcpy(p->alphaIn, a, sizeof a);
    // The same order as in SetTevOp: op, bias, scale, clamp, output register.
    uint32_t const op[5] = {GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV};
    std::memcpy(p->colorOp, op, sizeof op);
    std::memcpy(p->alphaOp, op, sizeof op);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t nMap, GXChannelID chan)
{
    Record("GXSetTevOrder", {double(stage), double(coord), double(nMap), double(chan)});
    if (GXHostTevStage* p = Stage(stage)) {
        p->coord = coord;
        p->map = nMap;
        p->chan = chan;
    }
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    Record("GXSetTevColorIn", {double(stage), double(a), double(b), double(c), double(d)});
    if (GXHostTevStage* p = Stage(stage)) {
        uint32_t const v[4] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
                               static_cast<uint32_t>(d)};
        std::memcpy(p->colorIn, v, sizeof v);
    }
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    Record("GXSetTevAlphaIn", {double(stage), double(a), double(b), double(c), double(d)});
    if (GXHostTevStage* p = Stage(stage)) {
        uint32_t const v[4] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
                               static_cast<uint32_t>(d)};
        std::memcpy(p->alphaIn, v, sizeof v);
    }
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool bClamp, GXTevRegID out)
{
    SetTevOp("GXSetTevColorOp", &GXHostTevStage::colorOp, stage, op, bias, scale, bClamp, out);
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool bClamp, GXTevRegID out)
{
    SetTevOp("GXSetTevAlphaOp", &GXHostTevStage::alphaOp, stage, op, bias, scale, bClamp, out);
}

void GXSetTevColor(GXTevRegID reg, GXColor color)
{
    Record("GXSetTevColor", {double(reg), double(Packed(color))});
    if (static_cast<uint32_t>(reg) < 4) {
        // Each register is kept twice, as 8-bit and as signed values. Both must be written
        // together, or readers of the two would see different colours.
        State().tevColor[reg] = color;
        State().tevColorS10[reg] = {color.r, color.g, color.b, color.a};
    }
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color)
{
    Record("GXSetTevColorS10", {double(reg), double(color.r), double(color.g), double(color.b), double(color.a)});
    auto clamp = [](int16_t n) { return static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n); };
    // The registers hold 11 signed bits.
    auto signed11 = [](int16_t n) { return static_cast<int16_t>(n < -1024 ? -1024 : n > 1023 ? 1023 : n); };
    if (static_cast<uint32_t>(reg) < 4) {
        // The 8-bit copy is cut to 0..255 while the signed one keeps more: -50 is stored as 0 and
        // -50, 300 as 255 and 300, and 2000 as 255 and 1023.
        State().tevColor[reg] = {clamp(color.r), clamp(color.g), clamp(color.b), clamp(color.a)};
        State().tevColorS10[reg] = {signed11(color.r), signed11(color.g), signed11(color.b), signed11(color.a)};
    }
}

void GXSetTevKColor(GXTevKColorID reg, GXColor color)
{
    Record("GXSetTevKColor", {double(reg), double(Packed(color))});
    // Constant colours have a single 8-bit form, unlike the registers above.
    if (static_cast<uint32_t>(reg) < 4)
        State().tevKColor[reg] = color;
}

void GXSetTevKColorSel(GXTevStageID stage, uint32_t nSel)
{
    Record("GXSetTevKColorSel", {double(stage), double(nSel)});
    if (GXHostTevStage* p = Stage(stage))
        p->kColorSel = nSel;
}

void GXSetTevKAlphaSel(GXTevStageID stage, uint32_t nSel)
{
    Record("GXSetTevKAlphaSel", {double(stage), double(nSel)});
    if (GXHostTevStage* p = Stage(stage))
        p->kAlphaSel = nSel;
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel)
{
    Record("GXSetTevSwapMode", {double(stage), double(rasSel), double(texSel)});
    if (GXHostTevStage* p = Stage(stage)) {
        p->rasSwap = rasSel;
        p->texSwap = texSel;
    }
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha)
{
    Record("GXSetTevSwapModeTable", {double(table), double(red), double(green), double(blue), double(alpha)});
    if (table < GX_MAX_TEVSWAP) {
        // Entry n names the source channel that output channel n takes, in the order red, green,
        // blue, alpha.
        uint32_t const v[4] = {static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue),
                               static_cast<uint32_t>(alpha)};
        std::memcpy(State().swapTable[table], v, sizeof v);
    }
}

// Logged only; no stage state changes.
void GXSetTevDirect(GXTevStageID stage) { Record("GXSetTevDirect", {double(stage)}); }

void GXSetNumIndStages(uint8_t nStages)
{
    Record("GXSetNumIndStages", {double(nStages)});
    State().numIndStages = nStages;
}

void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t nBias)
{
    Record("GXSetZTexture", {double(op), double(format), double(nBias)});
    State().zTexture[0] = op;
    State().zTexture[1] = format;
    State().zTexture[2] = nBias;
}

// ---------------------------------------------------------------------------
// Pixel engine

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor srcFactor, GXBlendFactor dstFactor, GXLogicOp op)
{
    Record("GXSetBlendMode", {double(mode), double(srcFactor), double(dstFactor), double(op)});
    uint32_t const v[4] = {static_cast<uint32_t>(mode), static_cast<uint32_t>(srcFactor),
                           static_cast<uint32_t>(dstFactor), static_cast<uint32_t>(op)};
    std::memcpy(State().blend, v, sizeof v);
}

void GXSetZMode(GXBool bCompare, GXCompare func, GXBool bUpdate)
{
    Record("GXSetZMode", {double(bCompare), double(func), double(bUpdate)});
    State().zMode[0] = bCompare;
    State().zMode[1] = func;
    State().zMode[2] = bUpdate;
}

void GXSetZCompLoc(GXBool bBeforeTexture)
{
    Record("GXSetZCompLoc", {double(bBeforeTexture)});
    State().zCompBeforeTex = bBeforeTexture;
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t nRef0, GXAlphaOp op, GXCompare comp1, uint8_t nRef1)
{
    Record("GXSetAlphaCompare", {double(comp0), double(nRef0), double(op), double(comp1), double(nRef1)});
    uint32_t const v[5] = {static_cast<uint32_t>(comp0), nRef0, static_cast<uint32_t>(op), static_cast<uint32_t>(comp1),
                           nRef1};
    std::memcpy(State().alphaCompare, v, sizeof v);
}

void GXSetColorUpdate(GXBool bUpdate)
{
    Record("GXSetColorUpdate", {double(bUpdate)});
    State().colorUpdate = bUpdate;
}

void GXSetAlphaUpdate(GXBool bUpdate)
{
    Record("GXSetAlphaUpdate", {double(bUpdate)});
    State().alphaUpdate = bUpdate;
}

void GXSetDstAlpha(GXBool bEnable, uint8_t nAlpha)
{
    Record("GXSetDstAlpha", {double(bEnable), double(nAlpha)});
    State().dstAlpha[0] = bEnable;
    State().dstAlpha[1] = nAlpha;
}

void GXSetCullMode(GXCullMode mode)
{
    Record("GXSetCullMode", {double(mode)});
    State().cullMode = mode;
}

void GXSetFog(GXFogType type, float fStartZ, float fEndZ, float fNearZ, float fFarZ, GXColor color)
{
    Record("GXSetFog", {double(type), fStartZ, fEndZ, fNearZ, fFarZ, double(Packed(color))});
    State().fogType = type;
    float const v[4] = {fStartZ, fEndZ, fNearZ, fFarZ};
    std::memcpy(State().fog, v, sizeof v);
    State().fogColor = color;
}

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt)
{
    Record("GXSetPixelFmt", {double(pixFmt), double(zFmt)});
    gx::PixelKind const kind = gx::PixelKindOf(pixFmt);
    // Compared before the new format is stored, since the old one tells what the frame buffer now
    // holds. Two formats of the same kind need no conversion, and the buffer is left alone.
    if (kind != gx::PixelKindOf(State().pixelFmt[0]))
        gx::ConvertFrameBuffer(kind);
    State().pixelFmt[0] = pixFmt;
    State().pixelFmt[1] = zFmt;
}

void GXSetFieldMode(GXBool bFieldMode, GXBool bHalfAspectRatio)
{
    Record("GXSetFieldMode", {double(bFieldMode), double(bHalfAspectRatio)});
    State().fieldMode[0] = bFieldMode;
    State().fieldMode[1] = bHalfAspectRatio;
}

void GXSetDither(GXBool bDither)
{
    Record("GXSetDither", {double(bDither)});
    State().dither = bDither;
}

// ---------------------------------------------------------------------------
// Copies

void GXSetCopyClear(GXColor color, uint32_t nClearZ)
{
    Record("GXSetCopyClear", {double(Packed(color)), double(nClearZ)});
    State().copyClearColor = color;
    State().copyClearZ = nClearZ;
}

void GXSetCopyFilter(GXBool bAntiAlias, uint8_t const[12][2], GXBool bVerticalFilter, uint8_t const vFilter[7])
{
    Record("GXSetCopyFilter", {double(bAntiAlias), double(bVerticalFilter)});
    State().copyFilterAA = bAntiAlias;
    // A null filter turns vertical filtering off whatever the flag says, and the coefficients
    // become zero.
    State().copyFilterVertical = bVerticalFilter && vFilter;
    // The coefficients are 6 bits each.
    for (int i = 0; i < 7; ++i)
        State().copyVFilter[i] = vFilter ? static_cast<uint8_t>(vFilter[i] & 63) : 0;
}

void GXSetDispCopySrc(uint16_t nLeft, uint16_t nTop, uint16_t nWidth, uint16_t nHeight)
{
    Record("GXSetDispCopySrc", {double(nLeft), double(nTop), double(nWidth), double(nHeight)});
    uint32_t const v[4] = {nLeft, nTop, nWidth, nHeight};
    std::memcpy(State().dispCopySrc, v, sizeof v);
}

void GXSetDispCopyDst(uint16_t nWidth, uint16_t nHeight)
{
    Record("GXSetDispCopyDst", {double(nWidth), double(nHeight)});
    State().dispCopyDst[0] = nWidth;
    State().dispCopyDst[1] = nHeight;
}

float GXGetYScaleFactor(uint16_t nEfbHeight, uint16_t nXfbHeight)
{
    Record("GXGetYScaleFactor", {double(nEfbHeight), double(nXfbHeight)});
    // A height of zero would divide by zero and gives 1 instead; otherwise 264 lines shown on 528
    // give 2.
    return nEfbHeight ? static_cast<float>(nXfbHeight) / static_cast<float>(nEfbHeight) : 1.0f;
}

uint32_t GXSetDispCopyYScale(float fYScale)
{
    Record("GXSetDispCopyYScale", {fYScale});
    State().dispCopyYScale = fYScale;
    // Uses the height last given to GXSetDispCopySrc, so the source has to be set first; before
    // that the height is zero and so is the result.
    return GXGetNumXfbLines(static_cast<uint16_t>(State().dispCopySrc[3]), fYScale);
}

uint16_t GXGetNumXfbLines(uint16_t nEfbHeight, float fYScale)
{
    float const fLines = static_cast<float>(nEfbHeight) * fYScale;
    // The fraction is cut off: 240 lines at 1.5 give 360. A result of 1024 or more, such as 480 *
    // 2.5 = 1200, gives 0, and so does one that is not a number. The limits also keep the cast to
    // 16 bits defined.
    return fLines > 0.0f && fLines < 1024.0f ? static_cast<uint16_t>(fLines) : 0;
}

void GXSetDispCopyGamma(GXGamma gamma)
{
    Record("GXSetDispCopyGamma", {double(gamma)});
    State().dispCopyGamma = gamma;
}

void GXCopyDisp(void* pDest, GXBool bClear)
{
    Record("GXCopyDisp", {double(bClear)});
    GXHost& host = Host();
    if (host.bRecording)
        host.copies.push_back({true, pDest, bClear != 0, host.state.copyClearColor});
    // The copy has to come before the clear, which wipes the very source rectangle it reads.
    GXHostCopyDisplay(pDest);
    if (bClear)
        gx::ClearCopySource(host.state, host.state.dispCopySrc);
}

void GXSetTexCopySrc(uint16_t nLeft, uint16_t nTop, uint16_t nWidth, uint16_t nHeight)
{
    Record("GXSetTexCopySrc", {double(nLeft), double(nTop), double(nWidth), double(nHeight)});
    uint32_t const v[4] = {nLeft, nTop, nWidth, nHeight};
    std::memcpy(State().texCopySrc, v, sizeof v);
}

void GXSetTexCopyDst(uint16_t nWidth, uint16_t nHeight, GXTexFmt format, GXBool bMipmap)
{
    Record("GXSetTexCopyDst", {double(nWidth), double(nHeight), double(format), double(bMipmap)});
    // Kept as width, height, format and mipmap flag, in that order.
    uint32_t const v[4] = {nWidth, nHeight, static_cast<uint32_t>(format), bMipmap};
    std::memcpy(State().texCopyDst, v, sizeof v);
}

void GXCopyTex(void* pDest, GXBool bClear)
{
    Record("GXCopyTex", {double(bClear)});
    GXHost& host = Host();
    if (host.bRecording)
        host.copies.push_back({false, pDest, bClear != 0, host.state.copyClearColor});
    // Copy before clear, as in GXCopyDisp, here with the texture copy's own source rectangle.
    GXHostCopyTexture(pDest);
    if (bClear)
        gx::ClearCopySource(host.state, host.state.texCopySrc);
}

// ---------------------------------------------------------------------------
// Matrix helpers

void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f)
{
    // The parameter m is really a pointer, so the size must come from the type; sizeof m would be
    // the size of a pointer.
    std::memset(m, 0, sizeof(Mtx44));
    // Each pair of planes must differ, or the division has no finite result.
    float const fW = 1.0f / (r - l), fH = 1.0f / (t - b), fD = 1.0f / (f - n);
    m[0][0] = 2.0f * fW;
    m[0][3] = -(r + l) * fW;
    m[1][1] = 2.0f * fH;
    m[1][3] = -(t + b) * fH;
    // Depth runs from -1 at the near plane to 0 at the far one: z = -n gives (n - f) / (f - n) =
    // -1, and z = -f gives (f - f) / (f - n) = 0.
    m[2][2] = -1.0f * fD;
    m[2][3] = -f * fD;
    m[3][3] = 1.0f;
}

void C_MTXFrustum(Mtx44 m, float t, float b, float l, float r, float n, float f)
{
    std::memset(m, 0, sizeof(Mtx44));
    float const fW = 1.0f / (r - l), fH = 1.0f / (t - b), fD = 1.0f / (f - n);
    m[0][0] = 2.0f * n * fW;
    m[0][2] = (r + l) * fW;
    m[1][1] = 2.0f * n * fH;
    m[1][2] = (t + b) * fH;
    // After the division by w the depth range is the same as in C_MTXOrtho. At z = -n the row
    // gives -n, which over w = n is -1; at z = -f it gives 0.
    m[2][2] = -n * fD;
    m[2][3] = -(f * n) * fD;
    // Makes w equal to -z, so points in front of the viewer, at negative z, have a positive w.
    m[3][2] = -1.0f;
}

// ---------------------------------------------------------------------------
// Test face

void GXHostSetRecording(bool bRecord) { Host().bRecording = bRecord; }
// Turns off the drawing of primitives only; copies and clears of the frame buffer still run.
void GXHostSetRasterizing(bool bRasterize) { Host().bRasterizing = bRasterize; }
bool GXHostIsRecording() { return Host().bRecording; }

void GXHostReset()
{
    GXHost& host = Host();
    // Empties the logs and the count but leaves the recording switch as it is.
    GXHostClearRecord();
    InitialState(host.state);
    host.nStaleDecoders = kAllFormats;
    host.nDrawDones = 0;
    host.pDrawDone = nullptr;
    // Until GXInit or GXSetCPUFifo sets a FIFO again, GXSetDrawDone leaves no token.
    host.pCPUFifo = host.pGPFifo = nullptr;
    // An open draw is abandoned, and its vertices go with the fresh draw assigned below.
    host.bInBegin = false;
    host.bRasterizing = true;
    host.immediate = GXHostDraw{};
    // Clears the whole buffer to zero colour at the farthest depth, so a test does not see pixels
    // of the one before.
    gx::GetFrameBuffer().Clear(0, 0, gx::kEfbWidth, gx::kEfbHeight, GXColor{0, 0, 0, 0}, gx::kEfbMaxDepth);
    gx::ResetRasterPaths();
}

void GXHostClearRecord()
{
    GXHost& host = Host();
    host.calls.clear();
    host.draws.clear();
    host.copies.clear();
    host.nCalls = 0;
}

// The three logs are returned by reference. Recording more may move their elements and clearing
// removes them, so copy what has to last.
std::vector<GXHostCall> const& GXHostGetCalls() { return Host().calls; }
std::vector<GXHostDraw> const& GXHostGetDraws() { return Host().draws; }
std::vector<GXHostCopy> const& GXHostGetCopies() { return Host().copies; }
uint64_t GXHostGetCallCount() { return Host().nCalls; }
// This is the live state, not a snapshot; later setters show through the reference.
GXHostState const& GXHostGetState() { return Host().state; }
// Null before GXInit and after GXHostReset, unless a FIFO has been set by hand.
GXFifoObj const* GXHostGetCPUFifo() { return Host().pCPUFifo; }
GXFifoObj const* GXHostGetGPFifo() { return Host().pGPFifo; }
uint64_t GXHostGetDrawDoneCount() { return Host().nDrawDones; }
