#pragma once
// A single authored frame in the world (position and orientation) that
// scripts use as a spawn place or marker. Points are stored one per file in
// "Points" (".pnt") and kept by the point group.
//
// File block, version 2 only: the cObject block; the position (3 floats);
// basis rows 0, 1 and 2 (3 floats each); one 32-bit word. Another version
// or a refused object block fails the read at the block's end.
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "math/mOCS.h"

#include <cstdint>

class ePoint : public cObject {
    // Type id 67, parent cObject, created by New, "Points", "pnt", flags 0.
    C_TYPE(ePoint)

public:
    // The identity frame at the origin; the word 0x00FF4000.
    explicit ePoint(cBase* pOwner);
    ~ePoint() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a point: the object part, the frame and the word.
    void AssignCopy(cBase const* pSource) override;

    mOCS m_frame;
    // Stored and loaded; nothing in the scene world reads it.
    uint32_t m_nWord = 0x00FF4000;
};

using ePointGroup = cTypedGroup<68>;
