#pragma once
// A one-pass model material that also stores an emission factor and an
// emission colour. It draws exactly as the one-pass material does; nothing
// on this console reads the two values, which are read, written and copied.
//
// File block, version 3 written and read: the eOnePassModelMtl block (with
// its platform block inside it), the emission factor (float), the emission
// colour (u32, 0xAARRGGBB).
#include "platform/eColor.h"
#include "render/eOnePassModelMtl.h"

class eLightEmitModelMtl : public eOnePassModelMtl {
    // Type id 83, parent eOnePassModelMtl, created by New.
    C_TYPE(eLightEmitModelMtl)

public:
    explicit eLightEmitModelMtl(cBase* pOwner) : eOnePassModelMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 3 or a one-pass
    // part that fails; the emission fields are then as they were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) gives its one-pass part
    // and the emission fields; any other source is refused and changes
    // nothing.
    void AssignCopy(cBase const* pSource) override;

    // Stored only.
    float m_fEmissionFactor = 1.0f;
    // Stored only; opaque white.
    eColor m_emissionColor{eColor::s_nWhite};
};
