#pragma once
// The path and navigation-mesh actions:
// - gcDoEntityAssignPath: hands a path to the entity's current primary
//   controller, which follows it over its updates and runs the action's
//   "OnCompleted" at the end (the controller keeps a pointer to that event,
//   which a reset of the action's pool clears); or cancels the path
//   followed.
// - gcDoQueryNavMesh: asks the active navigation meshes how far one can
//   walk from an object, for a random reachable spot near an entity (kept
//   as its navigation destination), or whether two objects stand on the
//   same mesh; the answer is the result.
//
// Blocks: the path action version 2, the query version 1, each read only at
// that version.
#include "actions/gcActionPattern.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"
#include "script/gcEvent.h"

#include <cstdint>

class cObject;
struct eNavMeshPos;
struct mVec3;

class gcDoEntityAssignPath : public gcActionT<gcDoEntityAssignPath> {
    // Type id 125, parent gcAction, created by New.
    C_TYPE(gcDoEntityAssignPath)

public:
    // Bits of m_nOptions.
    static constexpr uint32_t s_nSnap = 0x01;
    static constexpr uint32_t s_nClosest = 0x02;
    static constexpr uint32_t s_nPathHeight = 0x04;
    static constexpr uint32_t s_nCancel = 0x08;
    static constexpr uint32_t s_nOverMesh = 0x10;
    static constexpr uint32_t s_nEndless = 0x20;

    explicit gcDoEntityAssignPath(cBase* pOwner);

    // 0.0 without a local entity, a primary controller of the entity
    // controller family or (unless cancelling) a path; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityAssignPath> const s_form;

    uint32_t m_nOptions = s_nClosest | s_nPathHeight;
    gcDesiredEntity m_entity;
    gcDesiredPath m_path;
    // Fractions of the path's length; an empty end is 1.0.
    gcDesiredValue m_start;
    gcDesiredValue m_end;
    gcEvent m_onCompleted;
};

class gcDoQueryNavMesh : public gcActionT<gcDoQueryNavMesh> {
    // Type id 413, parent gcAction, type flags 128, created by New.
    C_TYPE(gcDoQueryNavMesh)

public:
    // Values of m_nQuery; any other answers 0.0.
    enum : int32_t {
        QueryCastRay = 0,
        QueryRandomPos = 1,
        QuerySameMesh = 2,
        QueryRandomPosLinked = 4,
    };

    explicit gcDoQueryNavMesh(cBase* pOwner)
        : gcActionT(pOwner), m_pSubject(this), m_pOther(this), m_headingOffset(this), m_distance(this)
    {
    }

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The object's position and forward axis (pDir may be null): an
    // entity's node, a point, a trigger's volume; false for another class.
    bool GetObjectPosAndDir(cObject* pObject, cName const& node, mVec3* pPos, mVec3* pDir) const;
    // The object's navigation position: an entity's own when it moves on
    // meshes and knows it, else found from the object's position; whether
    // it lies on an active mesh.
    bool FindCurrentNavMesh(cObject* pObject, eNavMeshPos& pos, cName const& node) const;

    static gcActionForm<gcDoQueryNavMesh> const s_form;

    cBasePtrT<gcDesiredObject> m_pSubject;
    cBasePtrT<gcDesiredObject> m_pOther;
    // Degrees about the vertical axis.
    gcDesiredValue m_headingOffset;
    // The ray's length or the search radius, in metres.
    gcDesiredValue m_distance;
    cName m_subjectNode;
    cName m_otherNode;
    int32_t m_nQuery = QueryCastRay;

private:
    float CastRay(cObject* pSubject, cObject* pOther) const;
    float FindRandomPos(cObject* pSubject, cObject* pOther) const;
};
