#pragma once
// The camera-mode actions start a state on a game camera:
// - gcDoCameraLookFromPoint looks from a point (or, naming an entity, from
//   a point at that entity);
// - gcDoCameraFollowEntity follows an entity, plainly or steering around
//   obstacles;
// - gcDoCameraLookFromEntityNode looks from a node of an entity's model.
// Their abstract base gcDoCameraMode holds what every camera action needs:
// the camera, the blend time in seconds and the override field, which must
// equal the camera's alternate-control flag for the action to act. A look
// that would start the state the camera already blends to (as long or
// longer a blend, same mode and values) leaves the camera alone; a follow
// always starts a state.
//
// Blocks: each class's outer block holds the camera-mode block first
// (version 1, exactly: the statement block, the camera reference's block,
// the blend time, the override byte), then its own fields. Look from point:
// version 1, the point reference, the entity reference. Follow: version 2
// (read: 1 and 2; 1 lacks the kind and reads as the avoiding follow), the
// entity reference, the kind. Look from node: version 3 (read: 1 to 3; 1
// lacks the pull-back byte and the node number, 2 the node number), the
// entity reference, the node name, the pull-back byte, the node number.
#include "actions/gcActionPattern.h"
#include "camera/gcDesiredCamera.h"
#include "core/cTimeValue.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcCamera;

// The start that every camera action shares: the camera the reference
// names, or null when there is none or the override field differs from the
// camera's alternate-control flag.
gcCamera* gcStartCameraAction(gcDesiredCamera const& camera, bool bOverride);
// A blend time in seconds as camera ticks; 0 or less is a cut.
inline cTimeValue gcBlendTicks(gcDesiredValue const& blendTime) { return gcSecondsToTicks(blendTime.Evaluate()); }
// Appends the camera reference's text, cut as an argument's.
void gcAppendCameraText(char* pBuffer, gcDesiredCamera const& camera);

class gcDoCameraMode : public gcAction {
    // Type id 591, parent gcAction, abstract.
    C_ABSTRACT_TYPE(gcDoCameraMode)

public:
    // The camera of the initiator, a cut, no override.
    explicit gcDoCameraMode(cBase* pOwner) : gcAction(pOwner), m_blendTime(this) {}

    // The camera-mode block and its parts.
    void WriteModeBlock(cFile& file) const;
    // False, past the block, for a version other than 1 or a refused
    // statement block.
    bool ReadModeBlock(cFile& file, cMemPool* pPool);
    void CopyMode(gcDoCameraMode const& source);
    void VisitMode(unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags);

    static constexpr unsigned int s_nModeVersion = 1;

    gcDesiredCamera m_camera{this};
    // Seconds.
    gcDesiredValue m_blendTime;
    bool m_bOverride = false;
};

// Writes action's outer block at nVersion: the camera-mode block, then the
// fields that version holds.
template <class A>
void gcWriteCameraMode(A const& action, cFile& file, unsigned int nVersion)
{
    cWriteBlock block(file, nVersion);
    action.WriteModeBlock(file);
    for (gcActionField<A> const& field : A::s_form.m_fields)
        if (nVersion >= field.m_nFrom && nVersion <= field.m_nTo)
            field.m_pWrite(action, block);
}

// The persistence, copy and walk of camera-mode class A from A::s_form,
// with the camera-mode block ahead of the fields.
template <class A>
class gcCameraModeT : public gcActionT<A, gcDoCameraMode> {
public:
    using gcActionT<A, gcDoCameraMode>::gcActionT;

    void Write(cFile& file) const override { gcWriteCameraMode(Self(), file, A::s_form.m_nVersion); }
    bool Read(cFile& file, cMemPool* pPool) override
    {
        cReadBlock block(file, A::s_form.m_nVersion, true);
        unsigned int const nVersion = block.GetVersion();
        if (nVersion < A::s_form.m_nReadFrom || nVersion > A::s_form.m_nReadTo || !this->ReadModeBlock(file, pPool)) {
            block.Skip();
            return false;
        }
        for (gcActionField<A> const& field : A::s_form.m_fields)
            if (nVersion >= field.m_nFrom && nVersion <= field.m_nTo)
                field.m_pRead(Self(), block);
        return true;
    }
    void AssignCopy(cBase const* pSource) override
    {
        if (!pSource || !pSource->IsA(A::Type()))
            return;
        this->CopyMode(static_cast<A const&>(*pSource));
        gcActionT<A, gcDoCameraMode>::AssignCopy(pSource);
    }
    // The action, the camera-mode fields, then the class's own.
    void VisitReferences(unsigned int nMask, cBase* pFrom, gcVisitor pVisitor, void* pData,
                         unsigned int nFlags) override
    {
        cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
        this->VisitMode(nMask, pVisitor, pData, nFlags);
        for (gcActionField<A> const& field : A::s_form.m_fields)
            if (field.m_pVisit)
                field.m_pVisit(Self(), nMask, pVisitor, pData, nFlags);
    }

private:
    A& Self() { return static_cast<A&>(*this); }
    A const& Self() const { return static_cast<A const&>(*this); }
};

class gcDoCameraLookFromPoint : public gcCameraModeT<gcDoCameraLookFromPoint> {
    // Type id 592, parent gcDoCameraMode, created by New.
    C_TYPE(gcDoCameraLookFromPoint)

public:
    explicit gcDoCameraLookFromPoint(cBase* pOwner) : gcCameraModeT(pOwner) {}

    // 1.0 when the camera passed the start.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoCameraLookFromPoint> const s_form;

    // None: the camera's own position (and, without an entity, its own
    // orientation).
    gcDesiredPoint m_point{this};
    // Any selector: the look at the entity.
    gcDesiredEntity m_entity{this, gcDesiredEntityHelper::EntityNone};
};

class gcDoCameraFollowEntity : public gcCameraModeT<gcDoCameraFollowEntity> {
    // Type id 593, parent gcDoCameraMode, created by New.
    C_TYPE(gcDoCameraFollowEntity)

public:
    // Values of m_nFollowKind; any other does nothing.
    enum : int32_t {
        KindFollow = 0,
        KindFollowWithAvoidance = 1,
    };

    explicit gcDoCameraFollowEntity(cBase* pOwner) : gcCameraModeT(pOwner) {}

    // 1.0 when the camera passed the start and the entity exists.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoCameraFollowEntity> const s_form;

    gcDesiredEntity m_entity{this};
    int32_t m_nFollowKind = KindFollow;
};

class gcDoCameraLookFromEntityNode : public gcCameraModeT<gcDoCameraLookFromEntityNode> {
    // Type id 594, parent gcDoCameraMode, created by New.
    C_TYPE(gcDoCameraLookFromEntityNode)

public:
    explicit gcDoCameraLookFromEntityNode(cBase* pOwner) : gcCameraModeT(pOwner), m_nodeNumber(this) {}

    // 1.0 when the camera passed the start and the entity exists.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoCameraLookFromEntityNode> const s_form;

    gcDesiredEntity m_entity{this};
    cName m_nodeName;
    // When set, its integer follows the node name.
    gcDesiredValue m_nodeNumber;
    // The eye is held behind the node by the near distance.
    bool m_bPullBack = false;
};
