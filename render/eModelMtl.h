#pragma once
// The abstract base of the materials of static and skinned models: a
// geometry material with a material colour (its alpha faded by each
// record's opacity) and an ambient colour. Each draw of a model record ends
// in the family's per-draw set-up, ApplyDynamic. Only the type, the fields
// and that entry point are here so far; the block, the shared set-up and the
// concrete materials come with the model material family.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

#include <cstdint>

struct eDrawInfo;
struct mOCS;

class eModelMtl : public eGeomMtl {
    // Type id 19, parent eGeomMtl, abstract; folder, extension and flags are
    // the parent's.
    C_ABSTRACT_TYPE(eModelMtl)

public:
    explicit eModelMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    // The per-draw set-up of one record: the model's frame, the position
    // scale of its vertex format, draw flags (0x1: the record's geometry is
    // not the last drawn one; 0x4: the model is lit) and the light colour.
    virtual void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                              eColor lightColor) const = 0;

    // Opaque white.
    eColor m_color{eColor::s_nWhite};
    // Added to a base ambient of 0.1; zero.
    eColor m_ambientColor{0u};
    // Copied by assignment; not stored.
    uint32_t m_nReserved = 0;
};
