#pragma once
// The world actions:
// - gcDoPortalActivate opens or closes a portal between two rooms;
// - gcDoPhysicsOp changes one of the physics world's settings: the substep
//   count, the solver's iteration limit, the third count (each at least 1)
//   or gravity (the map's vector and the physics world's magnitude);
// - gcDoDecalSpawn stamps a decal on the frame the running event carries.
//
// Blocks: the portal action version 1 (read: exactly 1), the activate byte
// then the portal reference's own block; the physics action version 1
// (read: exactly 1), the op then the value; the decal action version 3
// (read: exactly 3), the random-spin byte, the size, the material handle,
// the angle value.
#include "actions/gcActionPattern.h"
#include "render/eMaterial.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoPortalActivate : public gcActionT<gcDoPortalActivate> {
    // Type id 550, parent gcAction, created by New.
    C_TYPE(gcDoPortalActivate)

public:
    explicit gcDoPortalActivate(cBase* pOwner) : gcActionT(pOwner), m_portal(this) {}

    // Always 1.0, also when the portal does not resolve.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoPortalActivate> const s_form;

    gcDesiredPortal m_portal;
    // True opens the portal, false closes it.
    bool m_bActivate = true;
};

class gcDoPhysicsOp : public gcActionT<gcDoPhysicsOp> {
    // Type id 612, parent gcAction, created by New.
    C_TYPE(gcDoPhysicsOp)

public:
    enum : int32_t {
        SetSubsteps = 0,
        SetSolverIterations = 1,
        SetIterationCount = 2,
        SetGravity = 3,
    };

    explicit gcDoPhysicsOp(cBase* pOwner) : gcActionT(pOwner), m_value(this) {}

    // Always 1.0; the value is evaluated once, for the four ops only, and
    // nothing changes without a physics world but the map's gravity.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoPhysicsOp> const s_form;

    int32_t m_nOp = SetSubsteps;
    gcDesiredValue m_value;
};

class gcDoDecalSpawn : public gcActionT<gcDoDecalSpawn> {
    // Type id 165, parent gcAction, created by New.
    C_TYPE(gcDoDecalSpawn)

public:
    explicit gcDoDecalSpawn(cBase* pOwner) : gcActionT(pOwner), m_angle(this) {}

    // 0.0 without a running event's frame; else 1.0, also without a map
    // (nothing spawned then).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoDecalSpawn> const s_form;

    // Edge length of the decal's square.
    float m_fSize = 0.1f;
    // Spin by a random angle instead of the angle value.
    bool m_bRandomSpin = true;
    cHandleT<eMaterial> m_material;
    // Degrees about the frame's normal, used without random spin.
    gcDesiredValue m_angle;
};
