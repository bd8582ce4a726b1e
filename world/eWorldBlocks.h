#pragma once
// The math values as the scene world's blocks store them: a vector as 3
// floats; a box as its minimum, then its maximum; a frame as its position,
// then rows 0, 1 and 2.
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "math/mOCS.h"

inline void eWriteVec3(cWriteBlock& block, mVec3 const& v)
{
    block.Write(v.x);
    block.Write(v.y);
    block.Write(v.z);
}

inline void eReadVec3(cReadBlock& block, mVec3& v)
{
    block.Read(v.x);
    block.Read(v.y);
    block.Read(v.z);
}

inline void eWriteBox(cWriteBlock& block, mBox const& box)
{
    eWriteVec3(block, box.min);
    eWriteVec3(block, box.max);
}

inline void eReadBox(cReadBlock& block, mBox& box)
{
    eReadVec3(block, box.min);
    eReadVec3(block, box.max);
}

inline void eWriteFrame(cWriteBlock& block, mOCS const& frame)
{
    eWriteVec3(block, frame.position);
    eWriteVec3(block, frame.right);
    eWriteVec3(block, frame.forward);
    eWriteVec3(block, frame.up);
}

inline void eReadFrame(cReadBlock& block, mOCS& frame)
{
    eReadVec3(block, frame.position);
    eReadVec3(block, frame.right);
    eReadVec3(block, frame.forward);
    eReadVec3(block, frame.up);
}
