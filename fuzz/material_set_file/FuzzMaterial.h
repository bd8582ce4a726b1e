#pragma once
// The material class of the material-set target: a geometry material that
// the factory's material group can create, so that the set's handle records
// resolve to live objects (loaded, or placeholders).
#include "render/eGeomMtl.h"

class FuzzMaterial : public eGeomMtl {
public:
    static constexpr unsigned int s_nTypeId = 850;
    C_TYPE(FuzzMaterial)
    explicit FuzzMaterial(cBase* pOwner) : eGeomMtl(pOwner) {}
    void AssignCopy(cBase const* pSource) override
    {
        if (auto const* p = dcast<FuzzMaterial const*>(pSource))
            AssignGeomMtl(*p);
    }
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
};

// The groups of the target's factory: materials, material sets.
inline constexpr unsigned int kFuzzMaterialGroup = 17;
inline constexpr unsigned int kFuzzMaterialSetGroup = 40;
