#pragma once
// The actions that reach into an entity's physics:
// - gcDoEntityApplyRigidBodyImpulse: pushes the body its model simulates
//   with an impulse or a force, at the event's location, at a node, or as
//   separate linear and angular parts;
// - gcDoEntityBipedSetShape: switches a character's biped body to another
//   of its prepared shapes;
// - gcDoEntitySetCollisionMask: sets the groups an entity's body collides
//   with, stored or copied from another entity's body (wherever the entity
//   is controlled);
// - gcDoEntitySetAttractor: names the entity (and node) an entity is drawn
//   toward, or clears it, in its common controller state.
//
// Blocks: the push version 5 (read 4 and 5: version 4 holds only the
// heading, pitch and magnitude), the shape version 4 (read 1 to 4: older
// ones store the shape as an integer), the mask version 7, the attractor
// version 1.
#include "actions/gcActionPattern.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"

#include <cstdint>

class gcDoEntityApplyRigidBodyImpulse : public gcActionT<gcDoEntityApplyRigidBodyImpulse> {
    // Type id 450, parent gcAction, created by New.
    C_TYPE(gcDoEntityApplyRigidBodyImpulse)

public:
    // Values of m_nKind: an impulse, any other a force.
    enum : int32_t { KindImpulse = 0 };
    // Values of m_nWhere; any other pushes at the helper node.
    enum : int32_t { WhereEventLocation = 0, WhereHelper = 1, WhereLinearAngular = 2 };

    explicit gcDoEntityApplyRigidBodyImpulse(cBase* pOwner);

    // 0.0 without a local entity, a primary controller, a body or (at the
    // event's location) a location, and for the linear and angular parts on
    // a model without colliders; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityApplyRigidBodyImpulse> const s_form;

    int32_t m_nKind = KindImpulse;
    int32_t m_nWhere = WhereHelper;
    cName m_helper;
    gcDesiredEntity m_entity;
    // Degrees; the push is heading and pitch times the magnitude.
    gcDesiredValue m_heading;
    gcDesiredValue m_pitch;
    gcDesiredValue m_magnitude;
    // Degrees; the angular axis turns at the rate.
    gcDesiredValue m_angularHeading;
    gcDesiredValue m_angularPitch;
    gcDesiredValue m_angularRate;
    // World axes.
    gcDesiredValue m_linearX;
    gcDesiredValue m_linearY;
    gcDesiredValue m_linearZ;
};

class gcDoEntityBipedSetShape : public gcActionT<gcDoEntityBipedSetShape> {
    // Type id 393, parent gcAction, created by New.
    C_TYPE(gcDoEntityBipedSetShape)

public:
    explicit gcDoEntityBipedSetShape(cBase* pOwner) : gcActionT(pOwner), m_entity(this), m_shape(this) {}

    // 1.0 when the biped took the shape; 0.0 without a local entity on a
    // biped controller with a biped body, or when the body refused.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityBipedSetShape> const s_form;

    gcDesiredEntity m_entity;
    // The index among the biped's prepared bodies.
    gcDesiredValue m_shape;
    // Added to the new body's position.
    float m_fOffsetX = 0.0f;
    float m_fOffsetY = 0.0f;
    float m_fOffsetZ = 0.0f;
};

class gcDoEntitySetCollisionMask : public gcActionT<gcDoEntitySetCollisionMask> {
    // Type id 332, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetCollisionMask)

public:
    explicit gcDoEntitySetCollisionMask(cBase* pOwner) : gcActionT(pOwner), m_entity(this), m_source(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetCollisionMask> const s_form;

    uint32_t m_nMask = 0;
    // Not 0: the mask of the source's body instead.
    uint32_t m_nCopyFromSource = 0;
    gcDesiredEntity m_entity;
    gcDesiredEntity m_source;
};

class gcDoEntitySetAttractor : public gcActionT<gcDoEntitySetAttractor> {
    // Type id 507, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetAttractor)

public:
    // Values of m_nMode; any other changes nothing.
    enum : int32_t { ModeAttract = 0, ModeCancel = 1 };

    explicit gcDoEntitySetAttractor(cBase* pOwner);

    // 0.0 without a local entity with a common controller state; else 1.0,
    // also when nothing changed.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetAttractor> const s_form;

    int32_t m_nMode = ModeAttract;
    gcDesiredEntity m_entity;
    gcDesiredEntity m_attractor;
    cName m_node;
    // When set, appended to the node name ("%s%i").
    gcDesiredValue m_nodeNumber;
};
