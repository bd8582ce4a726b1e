/*
 * Checks eTexCoordGen, which turns a time into a texture matrix, either by picking a flip-book
 * cell or by scaling, turning and scrolling with five waves. The matrix tests call
 * GetTextureMatrix and compare entries or mapped points, often on a matrix filled beforehand so
 * that an unset entry shows. The file tests go through TexCoordGenFileTest, which puts a marker
 * block after the generator's block, so that each read also proves where it left the file
 * position, even after a refusal. GeneratorFile builds bytes without using the class, which holds
 * reading and writing to the same fixed layout.
 */
#include "render/eTexCoordGen.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mMatrix4.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

constexpr float kTol = 1e-5f;

// (u, v) through the matrix in its row-vector form.
struct UV {
    float u, v;
};
UV Map(mMatrix4 const& m, float u, float v)
{
    // The point is taken as (u, v, 1, 1), so rows 2 and 3 both act as offsets. For the flip-book
    // cell in column 2 of 4, row 3 starts with 0.5, and (0, 0) maps to u = 0.5.
    return {u * m.m[0][0] + v * m.m[1][0] + m.m[2][0] + m.m[3][0],
            u * m.m[0][1] + v * m.m[1][1] + m.m[2][1] + m.m[3][1]};
}

// The ticks of a time in seconds.
cTimeValue Seconds(float s) { return cTimeValue(static_cast<int>(std::lround(s * 600.0f))); }

// A matrix filled with a value no step writes, to show what is left unset.
mMatrix4 Poisoned()
{
    mMatrix4 m;
    for (auto& row : m.m)
        for (float& f : row)
            f = 7.0f;
    return m;
}

void SetFlipBook(eTexCoordGen& gen, uint8_t nColumns, uint8_t nRows, uint8_t nFirst, uint8_t nLast, uint8_t nFps)
{
    gen.m_nMode = eTexCoordGen::MODE_FLIP_BOOK;
    gen.m_nColumns = nColumns;
    gen.m_nRows = nRows;
    gen.m_nFirstFrame = nFirst;
    gen.m_nLastFrame = nLast;
    gen.m_nFramesPerSecond = nFps;
}

// The stored order puts the type first, while a braced mWaveGen puts it last: {1, 2, 3, 4, 2} in
// code is 2, 1, 2, 3, 4 in the file.
BigEndianBytes& Wave(BigEndianBytes& b, uint32_t nType, float fBase, float fAmp, float fPhase, float fFreq)
{
    b.U32(nType);
    F32(b, fBase);
    F32(b, fAmp);
    F32(b, fPhase);
    return F32(b, fFreq);
}

// A generator's block at the start of a file (content from 20 to 126, end
// marker at 128): mode -1, 0 columns, 3 rows, frames 9 and 4, 12 fps, then
// five waves of distinct values.
BigEndianBytes GeneratorFile(uint32_t nVersion)
{
    BigEndianBytes b;
    b.FileHeader().BlockBegin(128, nVersion);
    b.Bytes({0xFF, 0x00, 0x03, 0x09, 0x04, 0x0C});
    Wave(b, 2, 1.0f, 2.0f, 3.0f, 4.0f);
    Wave(b, 3, 5.0f, 6.0f, 7.0f, 8.0f);
    Wave(b, 4, 9.0f, 10.0f, 11.0f, 12.0f);
    Wave(b, 5, 13.0f, 14.0f, 15.0f, 16.0f);
    Wave(b, 6, 17.0f, 18.0f, 19.0f, 20.0f);
    return b.Pad4().BlockEnd();
}

void ExpectWave(mWaveGen const& w, int nType, float fFirst)
{
    EXPECT_EQ(w.m_nType, nType);
    EXPECT_EQ(w.m_fBase, fFirst);
    EXPECT_EQ(w.m_fAmplitude, fFirst + 1.0f);
    EXPECT_EQ(w.m_fPhase, fFirst + 2.0f);
    EXPECT_EQ(w.m_fFrequency, fFirst + 3.0f);
}

class TexCoordGenFileTest : public testing::Test {
protected:
    void Put(char const* pPath, BigEndianBytes bytes)
    {
        uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
        // An empty block is a begin marker, an end offset and a version, so its end marker lies 12
        // bytes after its start. A generator file of 132 bytes gets its marker block at 132 and
        // that block's end marker at 144. The bytes are a by-value copy, so appending here leaves
        // the caller's own as they were.
        m_disc.PutFile(pPath, bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer());
    }
    void Write(eTexCoordGen const& gen, char const* pPath)
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        gen.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }
    // The marker block must follow whatever the outcome.
    bool Read(eTexCoordGen& gen, char const* pPath)
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        // The result is kept rather than returned at once, because the marker block has to be read
        // while the file is still open at the position the generator left.
        bool const bRead = gen.Read(file, TestRecordPool());
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }
    TestDisc m_disc;
};

} // namespace

TEST(eTexCoordGen, RegistersAndCreates)
{
    cType const* pType = eTexCoordGen::Type();
    EXPECT_EQ(pType->GetTypeId(), 71u);
    EXPECT_EQ(pType->GetParentType(), cBase::Type());
    Owned<cBase> pGen(eTexCoordGen::GetNewFunc()(TestRecordPool(), nullptr));
    ASSERT_NE(dcast<eTexCoordGen*>(pGen.get()), nullptr);
}

TEST(eTexCoordGen, DefaultsAndUnknownModesMapCoordinatesUnchanged)
{
    for (int8_t nMode : {int8_t{1}, int8_t{2}, int8_t{-1}}) {
        SCOPED_TRACE(nMode);
        eTexCoordGen gen(nullptr);
        gen.m_nMode = nMode;
        mMatrix4 m = Poisoned();
        gen.GetTextureMatrix(Seconds(3.7f), &m);
        for (auto [u, v] : {UV{0.0f, 0.0f}, UV{1.0f, 0.0f}, UV{0.25f, 0.75f}, UV{-2.0f, 3.0f}}) {
            UV const out = Map(m, u, v);
            EXPECT_NEAR(out.u, u, kTol);
            EXPECT_NEAR(out.v, v, kTol);
        }
    }
}

TEST(eTexCoordGen, FlipBookPicksTheCellOfTheFrame)
{
    // The frame is time x fps cut to a whole number, and the cell is the low end plus (frame - low
    // end) wrapped to the range's length. For cells 2 to 5, frame 6 gives 2 + (4 wrapped to 0) =
    // 2, frame 0 gives 2 + (-2 wrapped to 2) = 4, and -0.15 s gives frame -1, so 2 + (-3 wrapped
    // to 1) = 3. Column and row are cell % 4 and cell / 4.
    struct Case {
        char const* pName;
        uint8_t nFirst, nLast, nFps;
        cTimeValue time;
        int nColumn, nRow;
    } const cases[] = {
        {"frame 2 is cell 2", 2, 5, 10, Seconds(0.25f), 2, 0},
        {"frame 6 wraps to cell 2", 2, 5, 10, Seconds(0.6f), 2, 0},
        {"frame 5 is the last cell, on row 1", 2, 5, 10, Seconds(0.55f), 1, 1},
        {"the range given in reverse plays the same", 5, 2, 10, Seconds(0.6f), 2, 0},
        {"0 fps holds frame 0: cell 4, not below the range", 2, 5, 0, Seconds(12.0f), 0, 1},
        {"time 0 is frame 0", 2, 5, 10, cTimeValue(0), 0, 1},
        {"a negative time wraps inside the range", 2, 5, 10, Seconds(-0.15f), 3, 0},
        {"a one-cell range", 3, 3, 30, Seconds(9.9f), 3, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eTexCoordGen gen(nullptr);
        SetFlipBook(gen, 4, 2, c.nFirst, c.nLast, c.nFps);
        mMatrix4 m = Poisoned();
        gen.GetTextureMatrix(c.time, &m);
        // Quarters and halves are exact in a float, so all 16 entries are compared without a
        // tolerance, and an entry left at the filled-in value fails.
        mMatrix4 expected = {
            {{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, {c.nColumn / 4.0f, c.nRow / 2.0f, 1.0f, 1.0f}}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(m.m[r][k], expected.m[r][k]) << "M" << r << k;
    }
}

TEST(eTexCoordGen, FlipBookWithAnEmptySheetSetInCodeUsesOneCell)
{
    eTexCoordGen gen(nullptr);
    // A read turns a zero count into 1, but code can still set 0, and it must act as a sheet of 1
    // x 1. Time 0.2 s at 10 fps is frame 2 and cell 2; with one column that is row 2, so v moves
    // by 2.0.
    SetFlipBook(gen, 0, 0, 0, 3, 10);
    mMatrix4 m;
    gen.GetTextureMatrix(Seconds(0.2f), &m);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[3][1], 2.0f);
}

TEST(eTexCoordGen, AnimatedTransformScalesAndRotatesAboutTheCentreThenScrolls)
{
    // A rotation of 1 is a full turn. In the last case (1, 0.5) lies (0.5, 0) from the centre;
    // doubling u gives (1, 0), the quarter turn (0, 1), adding the centre (0.5, 1.5) and the
    // scroll (0.6, 1.5). Turning before scaling would end at v = 1.0, so the case fixes the order.
    struct Case {
        char const* pName;
        mWaveGen scaleU, scaleV, scrollU, scrollV, rotation;
        UV in, out;
    };
    // A constant wave gives its base, so one is the neutral scale and zero the neutral scroll or
    // rotation.
    mWaveGen const one{1.0f, 0.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    mWaveGen const zero{0.0f, 0.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    auto constant = [](float f) { return mWaveGen{f, 0.0f, 0.0f, 1.0f, mWaveGen::kConstant}; };
    Case const cases[] = {
        {"a quarter turn", one, one, zero, zero, constant(0.25f), {1.0f, 0.5f}, {0.5f, 1.0f}},
        {"a quarter turn, second point", one, one, zero, zero, constant(0.25f), {0.5f, 1.0f}, {0.0f, 0.5f}},
        {"a half turn", one, one, zero, zero, constant(0.5f), {1.0f, 1.0f}, {0.0f, 0.0f}},
        {"scale about the centre", constant(2.0f), constant(0.5f), zero, zero, zero, {1.0f, 1.0f}, {1.5f, 0.75f}},
        {"the centre stays under scale", constant(3.0f), constant(3.0f), zero, zero, zero, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"scroll adds", one, one, constant(0.25f), constant(-1.0f), zero, {0.0f, 0.0f}, {0.25f, -1.0f}},
        {"scale, then turn, then scroll",
         constant(2.0f),
         one,
         constant(0.1f),
         zero,
         constant(0.25f),
         {1.0f, 0.5f},
         {0.6f, 1.5f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eTexCoordGen gen(nullptr);
        gen.m_scaleU = c.scaleU;
        gen.m_scaleV = c.scaleV;
        gen.m_scrollU = c.scrollU;
        gen.m_scrollV = c.scrollV;
        gen.m_rotation = c.rotation;
        mMatrix4 m = Poisoned();
        gen.GetTextureMatrix(cTimeValue(0), &m);
        UV const out = Map(m, c.in.u, c.in.v);
        EXPECT_NEAR(out.u, c.out.u, kTol);
        EXPECT_NEAR(out.v, c.out.v, kTol);
        EXPECT_EQ(m.m[2][0], 0.0f);
        EXPECT_EQ(m.m[2][1], 0.0f);
        EXPECT_EQ(m.m[2][2], 0.0f);
        EXPECT_EQ(m.m[3][2], 1.0f);
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(eTexCoordGen, AnimatedWavesAreEvaluatedAtTheTimeInSeconds)
{
    // A scroll ramping once a second: 1.5 s gives the fraction 0.5.
    eTexCoordGen gen(nullptr);
    gen.m_scrollU = {0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kRampUp};
    mMatrix4 m;
    // 1.5 s is 900 ticks. Taken as 900 seconds the ramp would be back at fraction 0, so 0.5 shows
    // that the ticks were converted.
    gen.GetTextureMatrix(Seconds(1.5f), &m);
    EXPECT_NEAR(Map(m, 0.0f, 0.0f).u, 0.5f, kTol);
}

TEST_F(TexCoordGenFileTest, ReadsTheStoredLayout)
{
    Put("g.bin", GeneratorFile(2));
    eTexCoordGen gen(nullptr);
    ASSERT_TRUE(Read(gen, "g.bin"));
    EXPECT_EQ(gen.m_nMode, -1);
    EXPECT_EQ(gen.m_nColumns, 1) << "columns 0 read as 1";
    EXPECT_EQ(gen.m_nRows, 3);
    EXPECT_EQ(gen.m_nFirstFrame, 9);
    EXPECT_EQ(gen.m_nLastFrame, 4);
    EXPECT_EQ(gen.m_nFramesPerSecond, 12);
    ExpectWave(gen.m_scaleU, 2, 1.0f);
    ExpectWave(gen.m_scaleV, 3, 5.0f);
    ExpectWave(gen.m_scrollU, 4, 9.0f);
    ExpectWave(gen.m_scrollV, 5, 13.0f);
    ExpectWave(gen.m_rotation, 6, 17.0f);
}

TEST_F(TexCoordGenFileTest, RowsOfZeroReadAsOne)
{
    BigEndianBytes b;
    b.FileHeader().BlockBegin(128, 2).Bytes({0x00, 0x05, 0x00, 0x00, 0x00, 0x01});
    for (int i = 0; i < 5; ++i)
        Wave(b, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    Put("r.bin", b.Pad4().BlockEnd());
    eTexCoordGen gen(nullptr);
    ASSERT_TRUE(Read(gen, "r.bin"));
    EXPECT_EQ(gen.m_nColumns, 5);
    EXPECT_EQ(gen.m_nRows, 1);
}

TEST_F(TexCoordGenFileTest, WritesTheStoredLayout)
{
    eTexCoordGen gen(nullptr);
    gen.m_nMode = -1;
    gen.m_nColumns = 0; // written as held
    gen.m_nRows = 3;
    gen.m_nFirstFrame = 9;
    gen.m_nLastFrame = 4;
    gen.m_nFramesPerSecond = 12;
    gen.m_scaleU = {1.0f, 2.0f, 3.0f, 4.0f, 2};
    gen.m_scaleV = {5.0f, 6.0f, 7.0f, 8.0f, 3};
    gen.m_scrollU = {9.0f, 10.0f, 11.0f, 12.0f, 4};
    gen.m_scrollV = {13.0f, 14.0f, 15.0f, 16.0f, 5};
    gen.m_rotation = {17.0f, 18.0f, 19.0f, 20.0f, 6};
    Write(gen, "w.bin");
    BigEndianBytes expected = GeneratorFile(2);
    expected.BlockBegin(static_cast<uint32_t>(expected.Size()) + 12, kMarkerBlockVersion).BlockEnd().FileTrailer();
    EXPECT_EQ(m_disc.GetFile("w.bin"), expected.Get());
}

TEST_F(TexCoordGenFileTest, OtherVersionsFailAtTheBlocksEnd)
{
    // One version lies below and one above the accepted 2. Read also checks the marker block, so a
    // refusal must still leave the file just past the generator's block.
    for (uint32_t nVersion : {1u, 3u}) {
        SCOPED_TRACE(nVersion);
        Put("v.bin", GeneratorFile(nVersion));
        eTexCoordGen gen(nullptr);
        EXPECT_FALSE(Read(gen, "v.bin"));
    }
}

TEST_F(TexCoordGenFileTest, ATruncatedBlockFails)
{
    // The block ends after the second wave.
    BigEndianBytes b;
    // The block holds 6 bytes and two waves: 20 + 6 + 40 = 66, padded to 68, the offset of its end
    // marker. The other three waves are missing, and the read must fail without taking them from
    // the marker block that follows.
    b.FileHeader().BlockBegin(68, 2).Bytes({0x00, 0x01, 0x01, 0x00, 0x00, 0x01});
    Wave(b, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    Wave(b, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    Put("t.bin", b.Pad4().BlockEnd());
    eTexCoordGen gen(nullptr);
    EXPECT_FALSE(Read(gen, "t.bin"));
}

TEST_F(TexCoordGenFileTest, WritesAndReadsBackEveryField)
{
    eTexCoordGen gen(nullptr);
    // The first frame 7 is above the last frame 1 and must come back in that order, since the
    // range is not sorted when stored. The waves are stored in flip-book mode too.
    SetFlipBook(gen, 4, 2, 7, 1, 25);
    gen.m_scaleU = {0.5f, 1.5f, 0.25f, 2.0f, mWaveGen::kSine};
    gen.m_rotation = {0.1f, 0.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    Write(gen, "rt.bin");
    eTexCoordGen back(nullptr);
    ASSERT_TRUE(Read(back, "rt.bin"));
    EXPECT_EQ(back.m_nMode, gen.m_nMode);
    EXPECT_EQ(back.m_nColumns, 4);
    EXPECT_EQ(back.m_nRows, 2);
    EXPECT_EQ(back.m_nFirstFrame, 7);
    EXPECT_EQ(back.m_nLastFrame, 1);
    EXPECT_EQ(back.m_nFramesPerSecond, 25);
    EXPECT_EQ(back.m_scaleU.m_nType, mWaveGen::kSine);
    EXPECT_EQ(back.m_scaleU.m_fPhase, 0.25f);
    EXPECT_EQ(back.m_rotation.m_fBase, 0.1f);
}

TEST(eTexCoordGen, CopiesEveryFieldFromAGeneratorOnly)
{
    eTexCoordGen source(nullptr);
    SetFlipBook(source, 3, 5, 2, 8, 15);
    source.m_scrollV = {1.0f, 2.0f, 3.0f, 4.0f, mWaveGen::kTriangle};
    eTexCoordGen copy(nullptr);
    copy.AssignCopy(&source);
    mMatrix4 a, b;
    for (int nTicks : {0, 77, 900}) {
        source.GetTextureMatrix(cTimeValue(nTicks), &a);
        copy.GetTextureMatrix(cTimeValue(nTicks), &b);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(a.m[r][k], b.m[r][k]);
    }
    // The matrices above come from flip-book mode, so the wave's own fields are checked directly.
    EXPECT_EQ(copy.m_scrollV.m_nType, mWaveGen::kTriangle);
    EXPECT_EQ(copy.m_scrollV.m_fFrequency, 4.0f);

    // Another class is refused: the generator keeps its own fields.
    TestRecord other;
    copy.AssignCopy(&other);
    EXPECT_EQ(copy.m_nColumns, 3);
    Owned<cBase> pCopy(source.Copy(TestRecordPool(), nullptr));
    auto* pGen = dcast<eTexCoordGen*>(pCopy.get());
    ASSERT_NE(pGen, nullptr);
    EXPECT_EQ(pGen->m_nFramesPerSecond, 15);
}
