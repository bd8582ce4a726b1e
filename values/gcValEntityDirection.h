#pragma once
// The read-only script value by which scripts aim: the heading or pitch, in
// degrees, of the direction from a node of an entity's model to a target
// (another entity's node, a world point, the running event's location, a
// camera) or of the node's own forward axis. The direction may lead a
// moving target for a shot of a given speed, be lobbed on a ballistic arc
// under the map's gravity, be raised or moved around the target first, and
// be expressed in the node's own frame. Three more selectors read the
// node's roll and the heading or pitch of the entity's gravity direction.
//
// Every reference that must resolve and does not gives 0.0; a node name
// the model lacks stands for the entity's own frame.
//
// Block, version 11 (read: 9 to 11): the value block, the selector, the
// source, the target entity, the source node, the target node, the target
// node index, lead, speed, gravity scale, the target kind, the target
// point, relative, offset, high arc, arc correction, the aim adjustment,
// the angle, the target camera (from version 10), the source node index
// (from version 11).
#include "camera/gcDesiredCamera.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValEntityDirection : public gcValueT<gcValEntityDirection> {
    // Type id 240, parent gcValue, created by New.
    C_TYPE(gcValEntityDirection)

public:
    enum gcSelector : int32_t {
        // Of the aim direction: heading in (-180, 180], pitch in [-90, 90].
        Heading = 0,
        Pitch = 1,
        // Of the source node's frame; no target is involved.
        Roll = 2,
        // Of the source entity's gravity direction (straight down without a
        // simulated or biped physics controller).
        GravityHeading = 3,
        GravityPitch = 4,
    };
    // What is aimed at.
    enum gcTargetKind : int32_t {
        // The source node's own forward axis.
        Facing = 0,
        // The target entity's target node (or the lead on it).
        Entity = 1,
        Point = 2,
        EventLocation = 3,
        Camera = 4,
    };
    // How the aim point is moved before it is measured.
    enum gcAdjustment : int32_t {
        None = 0,
        // The offset added to the aim's height.
        AddHeight = 1,
        // A point on a circle of the offset's radius (else the target
        // entity's model radius) around the target, at the angle: 0 above
        // the target as seen from the source, 90 to its left.
        AroundTarget = 2,
    };

    explicit gcValEntityDirection(cBase* pOwner);

    // The selector's angle in degrees; 0.0 when a reference does not
    // resolve.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The effective node name: name followed by the truncated index value
    // when that is set.
    void GetNodeName(cName const& name, gcDesiredValue const& index, cName* pName) const;
    // Append a side's node to the script text: "." and the node name with
    // its index value's text, nothing when both are empty.
    void GetSourceNodeText(char* pBuffer) const;
    void GetTargetNodeText(char* pBuffer) const;

    static gcActionForm<gcValEntityDirection> const s_form;

    // A gcSelector.
    int32_t m_nSelector = Heading;
    gcDesiredEntity m_source;
    gcDesiredEntity m_targetEntity;
    gcDesiredPoint m_targetPoint;
    gcDesiredCamera m_targetCamera;
    cName m_sourceNode;
    gcDesiredValue m_sourceNodeIndex;
    cName m_targetNode;
    gcDesiredValue m_targetNodeIndex;
    // A gcTargetKind.
    int32_t m_nTargetKind = Facing;
    // Non-zero: lead a moving target entity.
    int32_t m_nLead = 0;
    // A gcAdjustment.
    int32_t m_nAdjustment = None;
    // Units per second, for leading and lobbing.
    gcDesiredValue m_speed;
    // Lob when non-zero: the factor on the map's gravity.
    gcDesiredValue m_gravityScale;
    // The height of AddHeight, the radius of AroundTarget.
    gcDesiredValue m_offset;
    // Degrees on the AroundTarget circle.
    gcDesiredValue m_angle;
    // The direction along the source node's right, forward and up axes.
    bool m_bRelative = false;
    bool m_bHighArc = false;
    // The lob computation's last flag.
    bool m_bArcCorrection = false;
};
