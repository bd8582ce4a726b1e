#pragma once
// The read-only script values that measure an entity in space: the distance,
// squared distance or one component of the offset from an entity (or a node
// of its model) to another entity's node, a world point or the running
// event's location, optionally in the source entity's own frame, and the
// height of an entity over the navigation mesh under it; and a component,
// the speed, the heading or the pitch of an entity's velocity.
//
// A node name the model lacks (or an empty one) stands for the entity's own
// frame. A target kind outside 0 to 3 or a component outside 0 to 4 measures
// nothing: 0.0.
//
// gcValEntityDistance block, version 7 (read: exactly 7): the value block,
// the source, the target entity, the target point, the target kind, the
// source node, the target node, squared, the component, relative, the
// source node index, the target node index. The file order is not the
// declaration order.
//
// gcValEntityVelocity block, version 1 (read: exactly 1): the value block,
// the entity, the selector.
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValEntityDistance : public gcValueT<gcValEntityDistance> {
    // Type id 229, parent gcValue, created by New.
    C_TYPE(gcValEntityDistance)

public:
    // What the offset is measured to.
    enum gcTargetKind : int32_t {
        // The target entity's target node.
        Entity = 0,
        // The target point object.
        Point = 1,
        // The running event's location.
        EventLocation = 2,
        // No target: the height of the navigation mesh under the source,
        // minus the source's (or its node's) height.
        HeightOverNavMesh = 3,
    };
    // Which measure of the offset is returned.
    enum gcComponent : int32_t { X = 0, Y = 1, Z = 2, Length = 3, XY = 4 };

    explicit gcValEntityDistance(cBase* pOwner);

    // The measure in world units (its square with m_bSquared); 0.0 when a
    // reference does not resolve; -1.0 over no navigation mesh.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The effective node name of the source side (bSource) or the target
    // side: the node name followed by the truncated index value when that
    // is set.
    void GetNodeName(cName* pName, bool bSource) const;
    // Appends that side's node to the script text: "." and the node name
    // with its index value's text, nothing when both are empty.
    void GetNodeText(char* pBuffer, bool bSource) const;

    static gcActionForm<gcValEntityDistance> const s_form;

    gcDesiredEntity m_source;
    gcDesiredEntity m_targetEntity;
    gcDesiredPoint m_targetPoint;
    cName m_sourceNode;
    cName m_targetNode;
    // A gcTargetKind.
    int32_t m_nTargetKind = Entity;
    // A gcComponent.
    int32_t m_nComponent = Length;
    bool m_bSquared = false;
    // The offset along the source entity's right, forward and up axes.
    bool m_bRelative = false;
    gcDesiredValue m_sourceNodeIndex;
    gcDesiredValue m_targetNodeIndex;

private:
    float MeasureHeight(gcEntity& source) const;
};

class gcValEntityVelocity : public gcValueT<gcValEntityVelocity> {
    // Type id 311, parent gcValue, created by New.
    C_TYPE(gcValEntityVelocity)

public:
    enum gcSelector : int32_t {
        // World components, units per second.
        X = 0,
        Y = 1,
        Z = 2,
        // Degrees: heading in (-180, 180], pitch in [-90, 90]; 0 at rest.
        Heading = 3,
        Pitch = 4,
        // Along the entity's right, forward and up axes.
        RelativeX = 5,
        RelativeY = 6,
        RelativeZ = 7,
        Speed = 8,
        HorizontalSpeed = 9,
    };

    explicit gcValEntityVelocity(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // The selector's measure of the entity's velocity (zero without a
    // controller state); 0.0 without an entity or for a selector outside
    // the table.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityVelocity> const s_form;

    // A gcSelector.
    int32_t m_nSelector = Speed;
    gcDesiredEntity m_entity;
};
