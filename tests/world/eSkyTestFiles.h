#pragma once
// The file helpers of the sky and weather tests: a block written with the
// marker after it, and a read that expects the file at the marker
// afterwards, whether the block was taken or refused.
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "tests/fixtures/MarkerBlock.h"

#include <gtest/gtest.h>

#include <functional>

// Writes a data file of what write writes, then the marker block.
inline void WriteWithMarker(char const* pName, std::function<void(cFile&)> const& write)
{
    cFile file;
    ASSERT_TRUE(file.Create(pName));
    write(file);
    WriteMarkerBlock(file);
    file.Close(false);
}

// Reads the file's first block into object with pPool, then expects the
// marker; what the read returned.
inline bool ReadBeforeMarker(char const* pName, cBase& object, cMemPool* pPool)
{
    cFile file;
    EXPECT_TRUE(file.Open(pName));
    bool const bRead = object.Read(file, pPool);
    ExpectMarkerBlock(file);
    file.Close(false);
    return bRead;
}
