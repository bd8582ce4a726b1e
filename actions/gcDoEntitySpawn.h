#pragma once
// The spawn action (gcDoEntitySpawn): makes an entity from a template while
// a script runs, places it at the event's location, at a point, on a node
// of another entity (attached) or at a node of one (launched from it), aims
// it at a target within turning limits (leading a moving target or lobbing
// it), launches it with a random spread, fades it in, activates it and can
// keep it in one of the frame's temporary objects for the actions after
// it. Unlike most entity actions it acts whoever controls the source.
//
// Block, version 17 (read: 15 to 17): version 15 lacks the facing roll and
// the absolute heading and pitch and the raise flag; version 16 lacks the
// same three values but has the flag.
#include "actions/gcActionPattern.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcEntity;
struct mOCS;
struct mVec3;

class gcDoEntitySpawn : public gcActionT<gcDoEntitySpawn> {
    // Type id 224, parent gcAction, created by New.
    C_TYPE(gcDoEntitySpawn)

public:
    // Values of m_nSourceMode.
    enum : int32_t { SourceEventLocation = 0, SourcePoint = 1, SourceAttached = 2, SourceLaunched = 3 };
    // Values of m_nTargetMode.
    enum : int32_t { TargetNone = 0, TargetEntity = 1, TargetPoint = 2, TargetEventLocation = 3 };

    explicit gcDoEntitySpawn(cBase* pOwner);

    // 1.0 when an entity was made and placed; 0.0 otherwise (a failed spawn
    // frees the entity again).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // Aims, places, launches and activates pEntity from frame (the source)
    // moving at velocity; false when a target is missing or inactive or the
    // limits refuse the aim.
    bool SpawnFromPos(gcEntity* pEntity, mOCS const& frame, mVec3 const& velocity) const;
    // name, with index's integer appended ("%s%i") when index is set.
    static cName GetNode(cName const& name, gcDesiredValue const& index);
    // The node part of a script text: the name, then the index's text when
    // set; "." and that text when not empty.
    static void AppendNodeText(char* pBuffer, cName const& name, gcDesiredValue const& index);

    static gcActionForm<gcDoEntitySpawn> const s_form;

    gcDesiredEntityTemplate m_template;
    int32_t m_nSourceMode = SourceLaunched;
    gcDesiredPoint m_sourcePoint;
    gcDesiredEntity m_sourceEntity;
    cName m_sourceNode;
    // Units per second along the launch direction.
    gcDesiredValue m_speed;
    gcDesiredEntity m_targetEntity;
    cName m_targetNode;
    gcDesiredValue m_targetNodeIndex;
    // Degrees.
    gcDesiredValue m_maxHeadingChange;
    gcDesiredValue m_maxPitchChange;
    gcDesiredValue m_sourceNodeIndex;
    // A target beyond either limit fails the spawn instead of clamping.
    bool m_bLimitAim = false;
    bool m_bActivate = true;
    bool m_bStoreResult = false;
    // 0 to 4: "<TempObject1>" to "<TempObject5>"; another slot stores nothing.
    int32_t m_nResultSlot = 0;
    // Degrees.
    gcDesiredValue m_headingSpread;
    gcDesiredValue m_pitchSpread;
    int32_t m_nLeadTarget = 0;
    // Times the map's gravity; 0 aims straight.
    gcDesiredValue m_lobGravityFactor;
    // Degrees.
    gcDesiredValue m_headingOffset;
    gcDesiredValue m_pitchOffset;
    gcDesiredValue m_rollOffset;
    int32_t m_nTargetMode = TargetNone;
    gcDesiredPoint m_targetPoint;
    bool m_bHighLob = false;
    bool m_bAdjustedLob = false;
    gcDesiredValue m_controllerSlot;
    // Degrees; when set, the entity's own orientation.
    gcDesiredValue m_facingHeading;
    gcDesiredValue m_facingPitch;
    gcDesiredValue m_facingRoll;
    // Degrees; when set, replace the source frame's.
    gcDesiredValue m_absoluteHeading;
    gcDesiredValue m_absolutePitch;
    // Seconds.
    gcDesiredValue m_fadeInTime;
    // Along the source frame's forward axis.
    gcDesiredValue m_forwardOffset;
    bool m_bRaiseByColliderHeight = false;
};
