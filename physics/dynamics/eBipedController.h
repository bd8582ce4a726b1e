#pragma once
// The physics controller of characters: it moves one collider of its model
// kinematically through the world and remembers the ground it stands on.
// Declared here with what the physics world and the removal of geometry
// from the world use: the links of the world's biped ring and the ground
// fields. Only the character code's activation joins the ring, so nothing
// reaches a biped through it before that code exists.
#include "math/mOCS.h"
#include "physics/dynamics/ePhysicsController.h"

#include <cstdint>

class eGeom;

class eBipedController : public ePhysicsController {
public:
    explicit eBipedController(cBase* pOwner) : ePhysicsController(pOwner) {}

    // Ground was found by the ground probe, not by touching.
    bool m_bProbeGround = false;
    // Gap to the ground found by the probe.
    float m_fGroundDistance = 0.0f;
    // What the character stands on; null when nothing.
    eGeom* m_pGroundGeom = nullptr;
    // Collider index of the ground in its model; -1 when the ground is not
    // a model.
    int32_t m_nGroundSubObject = 0;
    // World frame of the ground collider when it was touched.
    mOCS m_groundFrame;
    // Links of the world's biped ring; both null while not in it.
    eBipedController* m_pUpdateNext = nullptr;
    eBipedController* m_pUpdatePrev = nullptr;
};
