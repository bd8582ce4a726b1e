#pragma once
// The aiming actions, each on a locally controlled entity:
// - gcDoEntitySetLookAtTarget gives every look-at partial controller of
//   the entity with its key, in the entity's order, a target: a node of
//   another entity's model, a point, or the forward axis of a node of the
//   entity's own model. The walk stops at the first controller whose
//   look-at slot lies past its model's list. Always 1.0.
// - gcDoEntitySetGeomCurveTarget ends one of the entity's curve
//   sub-geometries at a node of an entity's model (hiding the curve until
//   its next update takes the target) or at a point. 0.0 when the
//   controller at the index is not exactly a curve controller.
//
// Blocks: the look-at version 2 (read: exactly 2): the entity, the key,
// the kind, the point handle, the target entity, the node name. The curve
// version 3 (read: exactly 3): the entity, the index, the kind, the point
// reference, the target entity, the node name.
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoEntitySetLookAtTarget : public gcActionT<gcDoEntitySetLookAtTarget> {
    // Type id 283, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetLookAtTarget)

public:
    // Values of m_nKind; any other changes nothing.
    enum : int32_t {
        KindEntityNode = 0,
        KindPoint = 1,
        KindOwnNode = 2,
    };

    explicit gcDoEntitySetLookAtTarget(cBase* pOwner)
        : gcActionT(pOwner), m_entity(this), m_controller(this), m_targetEntity(this)
    {
    }

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetLookAtTarget> const s_form;

    gcDesiredEntity m_entity;
    // The key of the look-at controllers set.
    gcDesiredEnumerationEntry m_controller;
    // A new action starts at the first kind.
    int32_t m_nKind = KindEntityNode;
    // Kind 1.
    cHandleT<ePoint> m_point;
    // Kind 0.
    gcDesiredEntity m_targetEntity;
    // Kinds 0 and 2: a node of the target's, or the entity's own, model.
    cName m_node;
};

class gcDoEntitySetGeomCurveTarget : public gcActionT<gcDoEntitySetGeomCurveTarget> {
    // Type id 472, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetGeomCurveTarget)

public:
    // Values of m_nKind; any other changes nothing.
    enum : int32_t {
        KindEntityNode = 0,
        KindPoint = 1,
    };

    explicit gcDoEntitySetGeomCurveTarget(cBase* pOwner)
        : gcActionT(pOwner), m_point(this), m_entity(this), m_targetEntity(this)
    {
    }

    // 1.0 unless the entity is not controlled here or the controller at
    // the index is not exactly a curve controller; an index naming none
    // changes nothing.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetGeomCurveTarget> const s_form;

    int32_t m_nSubGeom = 0;
    int32_t m_nKind = KindEntityNode;
    gcDesiredPoint m_point;
    gcDesiredEntity m_entity;
    gcDesiredEntity m_targetEntity;
    cName m_node;
};
