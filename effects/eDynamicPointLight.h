#pragma once
// A point light of the static-light family (not a geometry) that a map can
// hold: the static point light's fields and light sampling, plus eight
// words that are only held, saved, loaded and copied. After a map loads the
// game shell makes such a light the object manager's current light.
//
// File block, version 2: the eStaticPointLight block (version 1, around the
// eStaticLight block of version 4, or 3 when reading); the eight words
// (u32 each). Another version, or an inner block that fails, skips the
// outer block and fails.
#include "world/eStaticLight.h"

#include <cstdint>

class eDynamicPointLight : public eStaticPointLight {
    // Type id 632, parent eStaticPointLight, created by New.
    C_TYPE(eDynamicPointLight)

public:
    static constexpr int s_nNumExtraValues = 8;

    // The static point light's defaults and eight zero words.
    explicit eDynamicPointLight(cBase* pOwner) : eStaticPointLight(pOwner) {}
    ~eDynamicPointLight() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a dynamic point light: the object part, intensity,
    // colour, frame and the eight words.
    void AssignCopy(cBase const* pSource) override;

    uint32_t m_nExtraValues[s_nNumExtraValues] = {};
};
