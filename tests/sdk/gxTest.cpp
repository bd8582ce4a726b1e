/*
 * Drives the GX layer through its calls and compares what it recorded, decoded or kept as state
 * with values worked out by hand. Vertices come in by three paths: GXCallDisplayList, which
 * records draws, GXHostDecodeDisplayList, which fills the caller's vector, and the immediate calls
 * between GXBegin and GXEnd. The bytes of a list mean nothing alone: the descriptor, the format
 * slot and the arrays set beforehand decide how they are read, so a list test sets those up first.
 * Further tests follow a draw-done token through the FIFOs, the record of calls and the projection
 * matrices.
 */
#include "sdk/gx.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

// GX state is shared by the whole process, so the fixture resets it on both sides of a test and no
// test depends on the one before. Recording is on inside a test because the expectations on
// GXHostGetDraws and GXHostGetCalls need it; a test that switches it off must do so itself.
class GXTest : public testing::Test {
protected:
    void SetUp() override
    {
        GXHostReset();
        GXHostSetRecording(true);
    }
    void TearDown() override
    {
        GXHostSetRecording(false);
        GXHostReset();
    }

    // Vertex format 2 of the engine: position and texture floats, RGBA8.
    static void DirectFormat(GXVtxFmt fmt)
    {
        // Clearing first drops attributes set earlier, which would add bytes to the vertex. What
        // remains is 12 bytes of position, 4 of colour and 8 of texture coordinates: the 24 bytes
        // a vertex that the list sizes below count on.
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(fmt, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(fmt, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(fmt, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    }
};

// Appends the float's bit pattern with the most significant byte first, whatever the CPU's own
// order, because the shifts work on the value and not on memory: 1.0f is 0x3F800000 and goes in as
// 3F 80 00 00.
void PutF32(std::vector<uint8_t>& b, float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(n >> (24 - 8 * i)));
}

TEST_F(GXTest, DisplayListIsDecodedInTheConsolesEncoding)
{
    DirectFormat(GX_VTXFMT2);
    // A draw command holds the primitive in its upper bits and the format slot in its low ones,
    // then a 16-bit big-endian vertex count, here 2. The leading no-op shows that a draw need not
    // start the list.
    std::vector<uint8_t> list = {GX_NOP, GX_TRIANGLES | 2, 0x00, 0x02};
    for (int i = 0; i < 2; ++i) {
        PutF32(list, 1.0f + i);
        PutF32(list, -2.0f);
        PutF32(list, 0.5f);
        list.insert(list.end(), {0x10, 0x20, 0x30, static_cast<uint8_t>(0x40 + i)});
        PutF32(list, 0.25f);
        PutF32(list, 0.75f);
    }
    // The no-op, the three header bytes and two vertices of 24 make 52 bytes; the 12 no-ops that
    // fill the list up to 64 must not add a draw.
    list.resize(64, GX_NOP);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    // An assertion rather than an expectation, since the next line takes element 0 and would read
    // past an empty record.
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.primitive, GX_TRIANGLES);
    EXPECT_EQ(draw.vtxFmt, 2);
    EXPECT_TRUE(draw.fromDisplayList);
    ASSERT_NE(draw.pState, nullptr) << "the state at the draw";
    EXPECT_EQ(draw.pState->vtxDesc[GX_VA_CLR0], uint32_t(GX_DIRECT));
    // The count comes from the header: two vertices are kept although they do not complete a
    // triangle.
    ASSERT_EQ(draw.vertices.size(), 2u);
    EXPECT_EQ(draw.vertices[1].pos[0], 2.0f);
    EXPECT_EQ(draw.vertices[1].pos[1], -2.0f);
    EXPECT_EQ(draw.vertices[1].pos[2], 0.5f);
    EXPECT_EQ(draw.vertices[1].clr[0], 0x10);
    // The last colour byte is 0x40 + i, so 0x41 can only come from the second vertex and shows
    // that decoding stepped on by the right size.
    EXPECT_EQ(draw.vertices[1].clr[3], 0x41);
    EXPECT_EQ(draw.vertices[1].tex[1], 0.75f);
}

TEST_F(GXTest, DecodingStaysWithinTheListsLength)
{
    DirectFormat(GX_VTXFMT2);
    std::vector<uint8_t> list = {GX_QUADS | 2, 0x00, 0x04};
    // Four vertices need 3 + 4 * 24 = 99 bytes and the list has 98. The three vertices that are
    // whole must not come out as a draw either.
    list.resize(3 + 4 * 24 - 1, 0);
    std::vector<GXHostDraw> draws;
    EXPECT_FALSE(GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()), &draws));
    EXPECT_TRUE(draws.empty());
    // A command whose count is cut off, and an unknown command.
    uint8_t const cut[] = {GX_NOP, GX_QUADS | 2, 0x00};
    EXPECT_FALSE(GXHostDecodeDisplayList(cut, sizeof cut, &draws));
    uint8_t const unknown[] = {0x61, 0x00, 0x00, 0x00, 0x00};
    EXPECT_FALSE(GXHostDecodeDisplayList(unknown, sizeof unknown, &draws));
    EXPECT_TRUE(draws.empty());
}

// GXCallDisplayList may skip decoding when neither recording nor rasterising wants the vertices.
// This checks that such a call still counts as one, and that the same list, whole or cut, later
// records just what GXHostDecodeDisplayList gives.
TEST_F(GXTest, AListNothingTakesIsCountedAndLeavesWhatTheDecodingPathLeaves)
{
    // Two triangles in format 2, then the same list cut short.
    DirectFormat(GX_VTXFMT2);
    std::vector<uint8_t> list = {GX_TRIANGLES | 2, 0x00, 0x06};
    for (int i = 0; i < 6; ++i) {
        for (float f : {float(i), float(i % 2), 0.5f})
            PutF32(list, f);
        for (uint8_t n : {uint8_t(0x10 * i), uint8_t(0x20), uint8_t(0x30), uint8_t(0xFF)})
            list.push_back(n);
        PutF32(list, 0.25f);
        PutF32(list, 0.75f);
    }
    std::vector<uint8_t> const whole = list;
    // Five bytes less ends the list inside the last vertex's texture coordinates: its second float
    // is gone, and one byte of the first.
    std::vector<uint8_t> const cut(list.begin(), list.end() - 5);
    for (std::vector<uint8_t> const* pList : {&whole, &cut}) {
        uint32_t const nBytes = static_cast<uint32_t>(pList->size());
        // Recording and rasterising off: one call counted, nothing drawn or
        // recorded.
        GXHostSetRecording(false);
        GXHostSetRasterizing(false);
        // Read after the two switches, so that the difference below comes from the display list
        // call alone.
        uint64_t const nCalls = GXHostGetCallCount();
        GXHostRasterCounts const before = GXHostGetRasterCounts();
        GXCallDisplayList(pList->data(), nBytes);
        EXPECT_EQ(GXHostGetCallCount(), nCalls + 1);
        GXHostRasterCounts const after = GXHostGetRasterCounts();
        EXPECT_EQ(after.nShaded, before.nShaded);
        EXPECT_EQ(after.nFilled, before.nFilled);
        EXPECT_TRUE(GXHostGetDraws().empty());
        // Recording again, the same list records what decoding gives.
        GXHostSetRasterizing(true);
        GXHostSetRecording(true);
        std::vector<GXHostDraw> decoded;
        // The result is not checked because the loop also passes the cut list. What counts is that
        // both paths leave the same draws, whichever list it is.
        GXHostDecodeDisplayList(pList->data(), nBytes, &decoded);
        GXCallDisplayList(pList->data(), nBytes);
        ASSERT_EQ(GXHostGetDraws().size(), decoded.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_EQ(GXHostGetDraws()[i].vertices.size(), decoded[i].vertices.size());
        // The next list expects an empty record at first, so the draws of this one have to go. The
        // reset also drops the descriptor, and without DirectFormat the next list's vertices would
        // have no attributes to read.
        GXHostReset();
        GXHostSetRecording(true);
        DirectFormat(GX_VTXFMT2);
    }
}

TEST_F(GXTest, IndexedAndFixedPointAttributesDecode)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10);
    // The array is the program's: native values. The list's index and its
    // direct texture coordinates are big-endian.
    int16_t const positions[] = {1, 2, -1, 7, -300, 9};
    // The stride is 6 bytes, three 16-bit values, so index 1 picks 7, -300 and 9.
    GXSetArray(GX_VA_POS, positions, 6);
    // After the header come the index 0x0001 and two coordinates with 10 fraction bits: 0x0400 is
    // 1024 / 1024 = 1, and 0xFC00 is -1024 / 1024 = -1.
    uint8_t const list[] = {GX_POINTS | 0, 0x00, 0x01, 0x00, 0x01, 0x04, 0x00, 0xFC, 0x00};
    std::vector<GXHostDraw> draws;
    ASSERT_TRUE(GXHostDecodeDisplayList(list, sizeof list, &draws));
    ASSERT_EQ(draws.size(), 1u);
    GXHostVertex const& v = draws[0].vertices[0];
    EXPECT_EQ(v.idx[0], 1);
    EXPECT_EQ(v.pos[0], 7.0f);
    EXPECT_EQ(v.pos[1], -300.0f);
    EXPECT_EQ(v.pos[2], 9.0f);
    EXPECT_EQ(v.tex[0], 1.0f);
    EXPECT_EQ(v.tex[1], -1.0f);
}

// The same list bytes decoded after each change of what they mean: a
// format's scale and type, another format slot, the descriptor, a reset.
// Each decode reads the bytes as the state is at the call.
TEST_F(GXTest, AListDecodesByTheFormatAsItIsAtTheCall)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 8);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XY, GX_U8, 1);
    // One vertex (0x0180, 0xFF00); with a matrix index byte before it.
    std::vector<uint8_t> const plain = {GX_POINTS | 0, 0x00, 0x01, 0x01, 0x80, 0xFF, 0x00};
    std::vector<uint8_t> const indexed = {GX_POINTS | 0, 0x00, 0x01, 0x07, 0x01, 0x80, 0xFF, 0x00};
    // Decodes afresh on each call, so the state of that moment applies. If nothing was decoded it
    // returns a zeroed vertex, and the expectation after it fails instead of reading past the end.
    auto first = [](std::vector<uint8_t> const& list) -> GXHostVertex {
        std::vector<GXHostDraw> draws;
        EXPECT_TRUE(GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()), &draws));
        return draws.empty() || draws[0].vertices.empty() ? GXHostVertex{} : draws[0].vertices[0];
    };
    // With 8 fraction bits 0x0180 is 384 / 256 = 1.5, and 0xFF00 as a signed value is -256 / 256 =
    // -1.
    EXPECT_EQ(first(plain).pos[0], 1.5f);
    EXPECT_EQ(first(plain).pos[1], -1.0f);
    // Only the scale changes: 384 / 16 = 24.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 4);
    EXPECT_EQ(first(plain).pos[0], 24.0f) << "the new scale";
    // Read as unsigned, 0xFF00 is 65280, and 65280 / 16 = 4080 where the signed type would give
    // -16.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_U16, 4);
    EXPECT_EQ(first(plain).pos[1], 4080.0f) << "the new type";
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XY, GX_U8, 2);
    EXPECT_EQ(first(plain).pos[0], 24.0f) << "another slot's change leaves this one";
    // The matrix index takes one byte ahead of the position, so from here the list with the extra
    // 0x07 is the one that fits.
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    EXPECT_EQ(first(indexed).pos[0], 24.0f) << "the position starts after the matrix index";
    EXPECT_EQ(first(indexed).pos[1], 4080.0f);
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_NONE);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    // No position array is set in this test, so only the index is compared and not the
    // coordinates.
    EXPECT_EQ(first({GX_POINTS | 0, 0x00, 0x01, 0x05}).idx[0], 5);
    GXHostReset();
    std::vector<GXHostDraw> draws;
    // One point is announced and no bytes follow. This decodes only because a vertex without
    // attributes takes no bytes; with the earlier descriptor the list would be too short.
    uint8_t const header[] = {GX_POINTS | 0, 0x00, 0x01};
    ASSERT_TRUE(GXHostDecodeDisplayList(header, sizeof header, &draws));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].vertices.empty()) << "after a reset a vertex sends nothing";
}

// The bytes of an nBytes-wide word as the CPU stores it.
std::vector<uint8_t> NativeWord(uint32_t n, int nBytes)
{
    std::vector<uint8_t> b;
    // On a little-endian CPU byte i is the i-th from the bottom, on a big-endian one the i-th from
    // the top: 0x0123 in two bytes gives 23 01 or 01 23.
    for (int i = 0; i < nBytes; ++i)
        b.push_back(static_cast<uint8_t>(n >> (8 * (std::endian::native == std::endian::little ? i : nBytes - 1 - i))));
    return b;
}

// The counterpart for list data, the same on any CPU: 0xFC0FC3 in three bytes gives FC 0F C3.
std::vector<uint8_t> BigEndianWord(uint32_t n, int nBytes)
{
    std::vector<uint8_t> b;
    for (int i = 0; i < nBytes; ++i)
        b.push_back(static_cast<uint8_t>(n >> (8 * (nBytes - 1 - i))));
    return b;
}

// Packs the colour with red on top, so one comparison covers all four channels. The casts come
// before the shifts because a byte promotes to int, where a red of 0x80 or more would reach the
// sign bit.
uint32_t Rgba(GXHostVertex const& v)
{
    return (uint32_t{v.clr[0]} << 24) | (uint32_t{v.clr[1]} << 16) | (uint32_t{v.clr[2]} << 8) | v.clr[3];
}

TEST_F(GXTest, ArraysAreReadInTheCpusWordOrderAndTheFifoBigEndian)
{
    // One attribute element: its value as a word (or bytes for the
    // byte-wise colours) and what it decodes to, the same from an array
    // holding the CPU's word and from direct data in a list.
    struct Case {
        char const* pName;
        GXAttr attr;
        GXCompType type;
        uint8_t nFrac;
        int nWordBytes; // 0: the element is its bytes in order
        std::vector<uint32_t> words;
        float expected[3];
        uint32_t nColor; // RGBA, red in the top byte
    };
    // Gives a float's bits as a word, so that floats pass through the same two byte writers as the
    // integers.
    auto f32 = [](float f) { return std::bit_cast<uint32_t>(f); };
    // Worked values: with 2 fraction bits 0xFFFE is -2 / 4 = -0.5. Narrow colour channels widen by
    // repeating their top bits: 0x1F8A becomes 11 FF 88 AA, and in 0xFC0FC3 the 6-bit alpha 3
    // becomes 0x0C. Formats without alpha decode to 0xFF.
    Case const cases[] = {
        {"s16 positions", GX_VA_POS, GX_S16, 2, 2, {0xFFFE, 0x0123, 0x8000}, {-0.5f, 72.75f, -8192.0f}, 0},
        {"u16 positions", GX_VA_POS, GX_U16, 0, 2, {0xFFFE, 0x0123, 0x8000}, {65534.0f, 291.0f, 32768.0f}, 0},
        {"f32 positions", GX_VA_POS, GX_F32, 0, 4, {f32(1.5f), f32(-2e5f), f32(0.125f)}, {1.5f, -2e5f, 0.125f}, 0},
        {"f32 normals", GX_VA_NRM, GX_F32, 0, 4, {f32(0.6f), f32(0.0f), f32(-0.8f)}, {0.6f, 0.0f, -0.8f}, 0},
        {"s16 texture coordinates", GX_VA_TEX0, GX_S16, 10, 2, {0x0400, 0xFE00}, {1.0f, -0.5f}, 0},
        {"RGB565", GX_VA_CLR0, GX_RGB565, 0, 2, {0xF81F}, {}, 0xFF00FFFF},
        {"RGBA4", GX_VA_CLR0, GX_RGBA4, 0, 2, {0x1F8A}, {}, 0x11FF88AA},
        {"RGBA6", GX_VA_CLR0, GX_RGBA6, 0, 3, {0xFC0FC3}, {}, 0xFF00FF0C},
        {"RGB8", GX_VA_CLR0, GX_RGB8, 0, 0, {0x12, 0x34, 0x56}, {}, 0x123456FF},
        {"RGBA8", GX_VA_CLR0, GX_RGBA8, 0, 0, {0x12, 0x34, 0x56, 0x78}, {}, 0x12345678},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::vector<uint8_t> native, big;
        for (uint32_t n : c.words) {
            // Byte-wise colours go in one byte per entry, where both writers agree, so the array
            // and the list hold the same bytes.
            int const nBytes = c.nWordBytes ? c.nWordBytes : 1;
            for (uint8_t b : NativeWord(n, nBytes))
                native.push_back(b);
            for (uint8_t b : BigEndianWord(n, nBytes))
                big.push_back(b);
        }
        GXCompCnt const cnt = c.attr == GX_VA_POS      ? GX_POS_XYZ
            : c.attr == GX_VA_NRM                      ? GX_NRM_XYZ
            : c.attr == GX_VA_TEX0                     ? GX_TEX_ST
            : c.type == GX_RGB565 || c.type == GX_RGB8 ? GX_CLR_RGB
                                                       : GX_CLR_RGBA;
        GXSetVtxAttrFmt(GX_VTXFMT4, c.attr, cnt, c.type, c.nFrac);
        std::vector<GXHostVertex> decoded;
        for (GXAttrType desc : {GX_INDEX8, GX_DIRECT}) {
            // With this attribute alone in the descriptor, what follows the list's header is just
            // its index or its data.
            GXClearVtxDesc();
            GXSetVtxDesc(c.attr, desc);
            std::vector<uint8_t> list = {GX_POINTS | 4, 0x00, 0x01};
            if (desc == GX_INDEX8) {
                // The array holds a single element, so its whole size serves as the stride and the
                // index pushed next is 0.
                GXSetArray(c.attr, native.data(), static_cast<uint8_t>(native.size()));
                list.push_back(0);
            } else {
                list.insert(list.end(), big.begin(), big.end());
            }
            std::vector<GXHostDraw> draws;
            ASSERT_TRUE(GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()), &draws));
            ASSERT_EQ(draws.size(), 1u);
            decoded.push_back(draws[0].vertices.at(0));
        }
        for (GXHostVertex const& v : decoded) {
            if (c.attr == GX_VA_CLR0) {
                EXPECT_EQ(Rgba(v), c.nColor);
                continue;
            }
            float const* pGot = c.attr == GX_VA_POS ? v.pos : c.attr == GX_VA_NRM ? v.nrm : v.tex;
            // Compares as many components as the case has words, so texture coordinates stop at
            // two and the unused third expected value is not looked at.
            for (size_t i = 0; i < c.words.size(); ++i)
                EXPECT_EQ(pGot[i], c.expected[i]) << "component " << i;
        }
    }
}

TEST_F(GXTest, ImmediateIndexedCallsReadTheArrayInTheCpusOrder)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
    int16_t const positions[] = {0, 0, 0, 300, -2, 1};
    uint16_t const colors[] = {0, 0x07E0};
    GXSetArray(GX_VA_POS, positions, 6);
    GXSetArray(GX_VA_CLR0, colors, 2);
    // Both indices sent are 1: the position is the second triple, 300, -2, 1, and the colour
    // 0x07E0, whose six green bits are all set, which widens to 0x00FF00FF.
    GXBegin(GX_POINTS, GX_VTXFMT1, 1);
    GXPosition1x16(1);
    GXColor1x16(1);
    GXEnd();
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostVertex const& v = GXHostGetDraws()[0].vertices.at(0);
    EXPECT_EQ(v.pos[0], 300.0f);
    EXPECT_EQ(v.pos[1], -2.0f);
    EXPECT_EQ(Rgba(v), 0x00FF00FFu);
}

// The callback takes no arguments, so its count lives outside the test, which zeroes it before
// use.
int s_nDrawDones = 0;
void CountDrawDone() { ++s_nDrawDones; }

TEST_F(GXTest, DrawDoneIsReachedWhenItsFifoGoesToTheGraphicsProcessor)
{
    s_nDrawDones = 0;
    // Static storage outlasts the test's body, so the memory the FIFOs point into still exists
    // when TearDown resets the state.
    static uint8_t areaA[256], areaB[256];
    GXInit(areaA, sizeof areaA);
    GXFifoObj fifoA, fifoB;
    GXInitFifoBase(&fifoA, areaA, sizeof areaA);
    GXInitFifoBase(&fifoB, areaB, sizeof areaB);
    // The CPU writes to one FIFO while the graphics processor reads the other, so the token
    // written below cannot be reached yet.
    GXSetCPUFifo(&fifoA);
    GXSetGPFifo(&fifoB);
    GXSetDrawDoneCallback(CountDrawDone);
    GXSetDrawDone();
    GXFlush();
    EXPECT_EQ(s_nDrawDones, 0) << "the token waits in the CPU's FIFO";
    // Reads the CPU FIFO's present state back into the object, so that what is handed to the
    // graphics processor next includes the token.
    GXGetCPUFifo(&fifoA);
    GXSetGPFifo(&fifoA);
    EXPECT_EQ(s_nDrawDones, 1);
    // Puts the read and write pointers at the start, so this FIFO is empty when the CPU moves to
    // it. Attaching the first FIFO again must then not call back a second time.
    GXInitFifoPtrs(&fifoB, areaB, areaB);
    GXSetCPUFifo(&fifoB);
    GXSetGPFifo(&fifoA);
    EXPECT_EQ(s_nDrawDones, 1) << "a token is reached once";
    GXBool overHi, underLow, readIdle, cmdIdle, breakpoint;
    GXGetGPStatus(&overHi, &underLow, &readIdle, &cmdIdle, &breakpoint);
    EXPECT_TRUE(readIdle && cmdIdle);
}

TEST_F(GXTest, CallsAreRecordedWithTheirArguments)
{
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    ASSERT_EQ(GXHostGetCalls().size(), 2u);
    EXPECT_STREQ(GXHostGetCalls()[0].pName, "GXSetZMode");
    EXPECT_EQ(GXHostGetCalls()[0].nArgs, 3);
    // Arguments are recorded as doubles whatever their type, hence the conversion of the
    // enumerator.
    EXPECT_EQ(GXHostGetCalls()[0].args[1], double(GX_LEQUAL));
    EXPECT_EQ(GXHostGetState().zMode[2], 0u);
    EXPECT_EQ(GXHostGetState().blend[1], uint32_t(GX_BL_SRCALPHA));
    EXPECT_EQ(GXHostGetCallCount(), 2u);
    // Recording governs only the list of calls: the count and the state still follow a call made
    // without it.
    GXHostSetRecording(false);
    GXSetCullMode(GX_CULL_FRONT);
    EXPECT_EQ(GXHostGetCalls().size(), 2u) << "not recorded";
    EXPECT_EQ(GXHostGetCallCount(), 3u) << "but counted";
    EXPECT_EQ(GXHostGetState().cullMode, uint32_t(GX_CULL_FRONT));
}

TEST_F(GXTest, ProjectionMatricesAndVectorsAgree)
{
    Mtx44 m;
    // The arguments run top, bottom, left, right, near, far: 2 * 1 / (2 - -2) = 0.5 across and 2 *
    // 1 / (1 - -1) = 1 up.
    C_MTXFrustum(m, 1.0f, -1.0f, -2.0f, 2.0f, 1.0f, 101.0f);
    EXPECT_FLOAT_EQ(m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m[1][1], 1.0f);
    EXPECT_EQ(m[3][2], -1.0f);
    GXSetProjection(m, GX_PERSPECTIVE);
    float v[7];
    GXGetProjectionv(v);
    // The first element tells the projection's type, 0 for perspective and 1 for orthographic; the
    // other six are the matrix entries that matter for that type, copied and so compared exactly.
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], m[0][0]);
    EXPECT_EQ(v[5], m[2][2]);
    EXPECT_EQ(v[6], m[2][3]);
    // Top and bottom are swapped here, so the vertical scale is 2 / (-1 - 1) = -1.
    C_MTXOrtho(m, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(m[1][1], -1.0f);
    EXPECT_EQ(m[2][2], -1.0f);
    EXPECT_EQ(m[2][3], -1.0f);
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    GXGetProjectionv(v);
    EXPECT_EQ(v[0], 1.0f);
    // An orthographic matrix keeps its offsets in the fourth column, so this slot comes from
    // there.
    EXPECT_EQ(v[4], m[1][3]);
}

TEST_F(GXTest, ImmediateDrawRecordsItsVertices)
{
    // No descriptor is set after the fixture's reset, so the recorded vertices show what the calls
    // themselves sent.
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(float(i), 0.0f, 1.0f);
        // The packed colour has red in its top byte and alpha in its lowest, which gives the 0x11
        // and 0x44 expected below.
        GXColor1u32(0x11223344);
        GXTexCoord2f32(0.5f, float(i));
    }
    GXEnd();
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.vtxFmt, 4);
    ASSERT_EQ(draw.vertices.size(), 4u);
    EXPECT_EQ(draw.vertices[3].pos[0], 3.0f);
    EXPECT_EQ(draw.vertices[3].clr[0], 0x11);
    EXPECT_EQ(draw.vertices[3].clr[3], 0x44);
    EXPECT_EQ(draw.vertices[3].tex[1], 3.0f);
}

} // namespace
