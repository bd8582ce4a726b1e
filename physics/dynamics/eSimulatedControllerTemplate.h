#pragma once
// The configuration of one simulated sub-body and the template of the
// simulated controllers: mass, velocity damping, fluid behaviour and the
// body flags a configuration asks for, and the template's gravity factor.
// The mass data the world uses (inverse mass, inverse inertia) are derived
// from the mesh's collision shapes by the template's SetMesh and are never
// stored in files.
//
// Configuration block, version 7 written, 1 to 7 read, the name block
// (version 1) nested first; in file order: mass, linear and angular
// velocity scale; from 4 the two scales in fluid; drag; from 4 vertical
// drag; buoyancy; up to 6 an old collision mask (given to the owning
// template while its mask is still 1, else dropped); up to 5 the flags as
// bytes, one per flag (from 2: 0x001 then 0x002, from 3: 0x004, from 5:
// 0x040, from 4: 0x080, in that order); from 6 the flags as one u32.
//
// Template block, version 6 written, 5 and 6 read, the controller
// template's block nested first: version 6 the gravity factor; version 5
// seven values: the first configuration's mass, linear and angular
// velocity scale, the gravity factor, the first configuration's drag and
// buoyancy, the collision mask. A template without a simulated first
// configuration reads and drops that configuration's values.
#include "core/cHandle.h"
#include "math/mVec3.h"
#include "physics/dynamics/ePhysicsControllerConfig.h"
#include "physics/dynamics/ePhysicsControllerTemplate.h"

#include <cstdint>

class eMesh;

class eSimulatedControllerConfig : public ePhysicsControllerConfig {
    // Type id 574, parent ePhysicsControllerConfig, abstract.
    C_ABSTRACT_TYPE(eSimulatedControllerConfig)

public:
    enum : uint32_t {
        FLAG_REPORTS_CONTACTS = 0x001,
        FLAG_SENSOR_CONTACT = 0x002,
        FLAG_NO_ROTATION = 0x004,
        FLAG_NO_ROTATION_X = 0x008,
        FLAG_NO_ROTATION_Y = 0x010,
        FLAG_NO_ROTATION_Z = 0x020,
        FLAG_IMMOVABLE = 0x040,
        FLAG_SPLIT_DRAG = 0x080,
        FLAG_NEVER_SLEEPS = 0x100,
    };

    explicit eSimulatedControllerConfig(cBase* pOwner);
    ~eSimulatedControllerConfig() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version outside 1 to 7 or a name
    // block that fails; the fields an older version lacks keep their values.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Every field, the derived mass data included.
    eSimulatedControllerConfig& operator=(eSimulatedControllerConfig const& source) = default;

    // An immovable sub-body: inverse mass and inverse inertia zero.
    void MakeImmovable();
    // The mass data for a shape whose inertia tensor diagonal for this
    // mass is inertia: a mass that is not a positive finite number (or so
    // small that its inverse is not finite), or the immovable flag, gives
    // inverse mass 0; the no-rotation flags, or a component of that kind,
    // an inverse inertia component of 0. Never infinities or negative
    // masses.
    void SetMassData(mVec3 const& inertia);
    bool HasFlag(uint32_t nFlag) const { return (m_nFlags & nFlag) != 0; }

    float m_fMass = 1.0f;
    // Multiply the velocities every step before forces are added; the
    // fluid ones while the body is in a fluid.
    float m_fLinearScale = 1.0f;
    float m_fAngularScale = 1.0f;
    float m_fLinearScaleInFluid = 0.98f;
    float m_fAngularScaleInFluid = 0.96f;
    // Fluid drag (horizontal drag with split drag) and vertical drag.
    float m_fDrag = 0.25f;
    float m_fVerticalDrag = 0.25f;
    // 1 makes a wholly submerged body weightless in a fluid of density 1.
    float m_fBuoyancy = 1.3f;
    uint32_t m_nFlags = 0;
    // Derived by the template's SetMesh; 0 is immovable. The inverse
    // inertia is the diagonal in the body's frame.
    float m_fInvMass = 0.0f;
    mVec3 m_invInertia{0.0f, 0.0f, 0.0f};
};

class eSimulatedControllerTemplate : public ePhysicsControllerTemplate {
    // Type id 560, parent ePhysicsControllerTemplate, abstract.
    C_ABSTRACT_TYPE(eSimulatedControllerTemplate)

public:
    explicit eSimulatedControllerTemplate(cBase* pOwner);
    ~eSimulatedControllerTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 5 or 6 or a
    // nested block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The base's fields (deep), the mesh and the gravity factor.
    eSimulatedControllerTemplate& operator=(eSimulatedControllerTemplate const& source);

    // Derives every simulated configuration's mass data from the mesh's
    // collision shape of its name. The mesh already set does nothing. A
    // handle that does not resolve, a mesh marked not loaded, a missing
    // shape or a triangle-mesh shape gives an immovable sub-body.
    void SetMesh(cHandleT<eMesh> mesh) override;

    // Configuration i when it is a simulated one; null otherwise.
    eSimulatedControllerConfig* GetConfig(int i) const;

    cHandleT<eMesh> m_mesh;
    // Multiplies every sub-body's gravity force and buoyancy.
    float m_fGravityFactor = 1.0f;
};
