#pragma once
// The read-only script values that steer an entity along a path or across
// the navigation meshes: how far an entity that follows a path is from a
// point of it (or where that point lies on it), the heading or pitch toward
// that point or the path's own orientation there, and the heading in which
// an entity must go to reach a target entity, a world point or a stored
// destination across the navigation meshes.
//
// The followed path is the one the entity's current primary controller
// follows (its controller state's path follower); without one the path
// values give -1.0 (distance) and 0.0 (direction).
//
// The navigation value may write the straight distance into a temporary of
// the running script, store the destination in the mover's controller
// state, and tells the mover by system message 18 when no way is found; a
// temporary index outside 0 to 4 names no temporary: nothing is written.
//
// gcValEntityPathDistance block, version 1 (read: exactly 1): the value
// block, the entity, the reserved word, the measure, the point, the
// parameter value.
// gcValEntityPathDirection block, version 2 (read: exactly 2): the value
// block, the entity, the direction, the reserved word, the point (not the
// declaration order).
// gcValNavMeshDirection block, version 10 (read: exactly 10): the value
// block, the mover, the target as a bare polymorphic member, the look-ahead
// steps, the options, the target node, the temporary index.
#include "core/cBasePtr.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValEntityPathDistance : public gcValueT<gcValEntityPathDistance> {
    // Type id 227, parent gcValue, created by New.
    C_TYPE(gcValEntityPathDistance)

public:
    enum gcMeasure : int32_t {
        // From the entity's position to the path position at t.
        Distance = 0,
        // The same without the height difference.
        HorizontalDistance = 1,
        // t itself.
        PathT = 2,
        // Path units from the first point to t.
        PathUnits = 3,
    };
    // Which path parameter t is used; any other code is the first point.
    enum gcPoint : int32_t {
        // The follower's look-ahead parameter.
        LeadPoint = 0,
        // The follower's current parameter.
        CurrentPoint = 1,
        LastPoint = 2,
        // The parameter value clamped to the path's points.
        ValuePoint = 3,
    };

    explicit gcValEntityPathDistance(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_parameter(this) {}

    // The measure at t; -1.0 without a followed path or for a measure
    // outside the table.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityPathDistance> const s_form;

    gcDesiredEntity m_entity;
    // Stored and copied only.
    uint32_t m_nReserved = 0;
    // A gcMeasure.
    int32_t m_nMeasure = Distance;
    // A gcPoint.
    int32_t m_nPoint = LeadPoint;
    gcDesiredValue m_parameter;
};

class gcValEntityPathDirection : public gcValueT<gcValEntityPathDirection> {
    // Type id 164, parent gcValue, created by New.
    C_TYPE(gcValEntityPathDirection)

public:
    enum gcDirection : int32_t {
        // Toward the path position at t, or along the way found across the
        // navigation meshes toward the stored navigation destination.
        HeadingToPoint = 0,
        PitchToPoint = 1,
        // Of the path's orientation at t, as the follower runs it.
        PathRoll = 2,
        PathHeading = 3,
        PathPitch = 4,
    };

    explicit gcValEntityPathDirection(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // Degrees; 0.0 without a followed path or for a direction outside the
    // table.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityPathDirection> const s_form;

    gcDesiredEntity m_entity;
    // A gcDirection.
    int32_t m_nDirection = HeadingToPoint;
    // gcValEntityPathDistance::LeadPoint or CurrentPoint; any other code is
    // the first point.
    int32_t m_nPoint = gcValEntityPathDistance::LeadPoint;
    // Stored and copied only.
    uint32_t m_nReserved = 0;
};

class gcValNavMeshDirection : public gcValueT<gcValNavMeshDirection> {
    // Type id 250, parent gcValue, created by New.
    C_TYPE(gcValNavMeshDirection)

public:
    // Bits of m_nOptions.
    // On success the horizontal distance from the start to the destination
    // goes into the chosen temporary; on failure -1.0.
    static constexpr uint32_t StoreDistance = 0x1;
    // The target is lifted to z = 10000 and clamped from above onto the
    // start's mesh; a target entity's kept navigation position is neither
    // used nor written.
    static constexpr uint32_t DropOntoStartMesh = 0x2;
    // On success the destination becomes the mover's navigation
    // destination.
    static constexpr uint32_t SaveDestination = 0x4;
    // The destination is the mover's stored navigation destination; the
    // target is not used.
    static constexpr uint32_t ToStoredDestination = 0x8;

    // The script temporaries a frame has ("Temp1" to "Temp5").
    static constexpr int s_nTemporaries = 5;

    explicit gcValNavMeshDirection(cBase* pOwner) : gcValueT(pOwner), m_mover(this), m_pTarget(this) {}

    // The heading of the way found, in (-180, 180]; on failure the heading
    // the mover has (message 18 sent); 0.0 without a mover, a map or a
    // target.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValNavMeshDirection> const s_form;

    gcDesiredEntity m_mover;
    // An entity or a world point serves; any other object gives 0.0.
    cBasePtrT<gcDesiredObject> m_pTarget;
    // Mesh triangles the search looks ahead; below 1 counts as 1.
    int32_t m_nLookAheadSteps = 15;
    uint32_t m_nOptions = 0;
    // Of the target entity's model; empty: the entity's own position.
    cName m_targetNode;
    // 0 to 4: Temp1 to Temp5.
    int32_t m_nTempIndex = 0;

private:
    // Writes fValue into the chosen temporary of the running script.
    void StoreTemporary(float fValue) const;
    // What a failed search gives: -1.0 stored, message 18 to the mover
    // (before the store when bMessageFirst), the mover's heading.
    float Fail(gcEntity& mover, bool bMessageFirst) const;
};
