#pragma once
// The material classes of the material target: one row per class, its type
// id, how a draw applies it after Apply (the family's ApplyDynamic, called
// as that family's drawers call it) and, optionally, how to give a seed of
// it non-default fields. A new material family adds one row.
#include "math/mOCS.h"
#include "render/eCamera.h"
#include "render/eMaterial.h"

#include <span>

class eGeom;

// What the per-draw set-ups are called with: a camera, a geometry for the
// records and a frame.
struct FuzzDrawContext {
    eCamera const& camera;
    eGeom const& geom;
    mOCS const& frame;
};

struct FuzzMaterialClass {
    unsigned int nTypeId;
    // Called between Apply and Unapply, once per draw the family's drawers
    // make of different kinds.
    void (*pApplyDynamic)(eMaterial const& material, FuzzDrawContext const& context);
    // Fills a seed's fields; null for a class seeded only with its defaults.
    void (*pFill)(eMaterial& material);
};

// The classes the target reads.
std::span<FuzzMaterialClass const> FuzzMaterialClasses();
// The row of a type id, or null.
FuzzMaterialClass const* FuzzFindMaterialClass(unsigned int nTypeId);
