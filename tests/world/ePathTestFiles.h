#pragma once
// What the path and point tests share: the bytes of a file up to a class's
// own fields, the read that expects the marker block after whatever it read
// (tests/fixtures/MarkedFile.h), and a store that appends that marker block.
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <bit>

// A file up to the class's fields: header, the class's block (version
// nVersion, ending at nEnd), the object block of an unnamed object with no
// stored flags (it ends at 80), so that the fields start at 84.
inline BigEndianBytes PathObjectFileStart(uint32_t nEnd, uint32_t nVersion)
{
    BigEndianBytes b;
    b.FileHeader().BlockBegin(nEnd, nVersion);
    b.BlockBegin(80, 2).BlockBegin(72, 1).U32(20);
    for (int i = 0; i < 24; ++i)
        b.U8(0);
    b.BlockEnd().U16(0).Pad4().BlockEnd();
    return b;
}

// Writes the object, then the marker block.
template <class T>
void PathWriteMarked(T const& object, char const* pPath)
{
    cFile file;
    ASSERT_TRUE(file.Create(pPath));
    object.Write(file);
    WriteMarkerBlock(file);
    file.Close(true);
}

// Stores bytes, then a marker block and the trailer.
inline void PathPutMarked(TestDisc& disc, char const* pPath, BigEndianBytes bytes)
{
    uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
    disc.PutFile(pPath, bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer());
}
