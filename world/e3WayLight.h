#pragma once
// The map's three-way light: a static point light that also carries three
// colours and three vectors. When a map loads, the game makes its three-way
// light the process-wide current one (cManager::Set3WayLight), and the video
// layer's light set-up (eVideoPlatform::SetupLights) loads the colours and
// the vectors, as light positions, into three hardware lights. Sampled as a
// point light.
//
// File block, version 1: the point light's block; the three colours (u32
// each, 0xAARRGGBB); the three vectors (3 floats each). Only version 1 is
// read.
#include "math/mVec3.h"
#include "world/eStaticLight.h"

#include <cstdint>

class e3WayLight : public eStaticPointLight {
    // Type id 633, parent eStaticPointLight.
    C_TYPE(e3WayLight)

public:
    static constexpr unsigned int s_nTypeId = 633;

    // White colours, zero vectors.
    explicit e3WayLight(cBase* pOwner) : eStaticPointLight(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The point light's part, then the colours and the vectors.
    void AssignCopy(cBase const* pSource) override;

    uint32_t m_nColors[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    mVec3 m_vectors[3] = {};
};
