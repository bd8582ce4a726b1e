#pragma once
// The map's three-way light: a static point light that carries three
// colours and three vectors, which the video layer's light set-up loads into
// three hardware lights (colour and position).
//
// Declared here with the fields of the static light classes, for the light
// set-up that reads them (eVideoPlatform::SetupLights); the classes'
// persistent operations, registration and lighting belong to the static
// lights and are built with them.
#include "core/cObject.h"
#include "math/mOCS.h"

#include <cstdint>

// The base of the authored lights of a map (type id 74, "StaticLight", "lit").
class eStaticLight : public cObject {
public:
    explicit eStaticLight(cBase* pOwner) : cObject(pOwner) {}

    float m_fIntensity = 1.0f;
    // 0xAARRGGBB; red, green and blue each as a fraction of 255.
    uint32_t m_nColor = 0xFFFFFFFF;
    mOCS m_frame;
};

// Type id 75.
class eStaticPointLight : public eStaticLight {
public:
    explicit eStaticPointLight(cBase* pOwner) : eStaticLight(pOwner) {}
};

// Type id 633.
class e3WayLight : public eStaticPointLight {
public:
    static constexpr unsigned int s_nTypeId = 633;

    explicit e3WayLight(cBase* pOwner) : eStaticPointLight(pOwner) {}

    uint32_t m_nColors[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    mVec3 m_vectors[3];
};
