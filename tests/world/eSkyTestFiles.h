#pragma once
// The file helpers of the sky and weather tests: a block written with the
// marker after it (without the trailer), and the read that expects the file
// at the marker afterwards (tests/fixtures/MarkedFile.h).
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "tests/fixtures/MarkedFile.h"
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
