#pragma once
// Shape blocks written out byte by byte for the file tests of the shapes.
#include "core/cFile.h"
#include "physics/collision/eShape.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The bytes of the shape block below.
inline constexpr uint32_t kShapeBlockSize = 100;

// The shape block: empty name, surface 3, node 2, frame at (1, 2, 3) with
// the identity rows; it starts at nStart and is kShapeBlockSize long.
inline BigEndianBytes& ShapeBlock(BigEndianBytes& b, uint32_t nStart, uint32_t nVersion = 1)
{
    b.BlockBegin(nStart + 96, nVersion).U32(20);
    for (int i = 0; i < 20; ++i)
        b.U8(0);
    b.U16(0).U16(0).U32(3).U32(2);
    for (float f : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        b.U32(Bits(f));
    return b.BlockEnd();
}

// Gives the shape the base fields that ShapeBlock spells out.
inline void PlaceAsShapeBlock(eShape& shape)
{
    shape.m_nSurfaceIndex = 3;
    shape.m_nNodeIndex = 2;
    shape.m_localFrame = mOCS::Identity();
    shape.m_localFrame.position = mVec3(1, 2, 3);
}

// A shape class's block starting at nStart whose own fields, after the
// shape block, are the two floats: 124 bytes.
inline BigEndianBytes& TwoFloatBlock(BigEndianBytes& b, uint32_t nStart, float first, float second,
                                     uint32_t nVersion = 1)
{
    b.BlockBegin(nStart + 12 + kShapeBlockSize + 8, nVersion);
    ShapeBlock(b, nStart + 12);
    return b.U32(Bits(first)).U32(Bits(second)).BlockEnd();
}

// Shapes written to and read from files of the test disc.
class ShapeFileTest : public ::testing::Test {
protected:
    // The file the shape's Write makes.
    std::vector<uint8_t> Written(cBase const& shape)
    {
        cFile file;
        EXPECT_TRUE(file.Create("shape.bin"));
        shape.Write(file);
        file.Close(false);
        return m_disc.GetFile("shape.bin");
    }

    // Whether the file the shape's Write makes starts with the bytes.
    ::testing::AssertionResult WritesAs(cBase const& shape, BigEndianBytes const& expected)
    {
        std::vector<uint8_t> const bytes = Written(shape);
        if (bytes.size() >= expected.Size() &&
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())) == expected.Get())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the written file differs from the expected bytes";
    }

    // Reads the shape from a file of these bytes; *pnPos the position after.
    bool ReadFrom(eShape& shape, std::vector<uint8_t> const& bytes, cMemPool* pPool = TestRecordPool(),
                  uint32_t* pnPos = nullptr)
    {
        m_disc.PutFile("read.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("read.bin"));
        bool const bRead = shape.Read(file, pPool);
        if (pnPos)
            *pnPos = file.GetCurrentPos();
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
};
