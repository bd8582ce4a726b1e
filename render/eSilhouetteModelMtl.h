#pragma once
// The outline material of skinned models: the skinned-model drawing moves
// each vertex out along its normal by a width that follows the camera
// distance, and the material draws the back faces of that inflated shell.
// Only the type and the four outline values are here so far; the block and
// the per-draw set-up come with the model material family.
#include "render/eModelMtl.h"

class eSilhouetteModelMtl : public eModelMtl {
    // Type id 128, parent eModelMtl, no creation function yet; folder,
    // extension and flags are the parent's.
    C_ABSTRACT_TYPE(eSilhouetteModelMtl)

public:
    explicit eSilhouetteModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}

    // The outline width at and below the near distance, and beyond the far
    // distance; between them it runs linearly from one to the other.
    float m_fNearDistance = 0.5f;
    float m_fNearWidth = 0.002f;
    float m_fFarDistance = 5.0f;
    float m_fFarWidth = 0.015f;
};
