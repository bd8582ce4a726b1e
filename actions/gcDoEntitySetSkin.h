#pragma once
// How an entity looks, each on a locally controlled entity:
// - gcDoEntitySetSkin gives the entity's model a skin (by index in the
//   model's template, the one another locally controlled entity wears, or
//   the one a reference names) with a material set and a surface set, the
//   material change blended over a time; an empty index keeps the model's
//   current one.
// - gcDoEntitySetOpacity fades the entity's current primary controller to
//   an opacity over a time.
// - gcDoEntitySubGeomOp fades one of the entity's sub-geometries, points a
//   particle system's attractor at a point or a node of another entity, or
//   scales a sub-model along all axes or one. 0.0 for an index naming no
//   sub-geometry; a controller of another kind than the operation needs
//   changes nothing (1.0).
// A fade of 0 ticks or less applies at once; a longer one moves by
// (v - current) per update step over the time.
//
// Blocks: the skin version 7 (read 6 and 7; 6 stores the skin as a bare
// handle, read as a fixed reference): the entity, the index, the material
// set, the surface set, the source entity, the skin, the source, the blend
// time. The opacity version 4 (read: exactly 4): the entity, the opacity,
// the duration. The sub-geometry version 2 (read: exactly 2): the entity,
// the index, the point, the second entity, the node name, the operation,
// the value, the duration.
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoEntitySetSkin : public gcActionT<gcDoEntitySetSkin> {
    // Type id 308, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetSkin)

public:
    // Values of m_nSource; any other changes nothing.
    enum : int32_t {
        SourceIndex = 0,
        SourceEntity = 1,
        SourceReference = 2,
    };

    explicit gcDoEntitySetSkin(cBase* pOwner)
        : gcActionT(pOwner), m_entity(this), m_skinIndex(this), m_sourceEntity(this), m_skin(this), m_materialSet(this),
          m_surfaceSet(this), m_blendTime(this)
    {
    }

    // 1.0 when the entity is controlled here, except for a source entity
    // that is not (0.0).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetSkin> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSource = SourceIndex;
    // Empty: the model's current index, here and in the two sets.
    gcDesiredValue m_skinIndex;
    gcDesiredEntity m_sourceEntity;
    gcDesiredSkin m_skin;
    gcDesiredValue m_materialSet;
    gcDesiredValue m_surfaceSet;
    // Seconds; empty: at once.
    gcDesiredValue m_blendTime;
};

class gcDoEntitySetOpacity : public gcActionT<gcDoEntitySetOpacity> {
    // Type id 614, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetOpacity)

public:
    explicit gcDoEntitySetOpacity(cBase* pOwner) : gcActionT(pOwner), m_entity(this), m_opacity(this), m_duration(this)
    {
    }

    // 1.0 when the entity has a current primary controller.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetOpacity> const s_form;

    gcDesiredEntity m_entity;
    // Not clamped.
    gcDesiredValue m_opacity;
    gcDesiredValue m_duration;
};

class gcDoEntitySubGeomOp : public gcActionT<gcDoEntitySubGeomOp> {
    // Type id 448, parent gcAction, created by New.
    C_TYPE(gcDoEntitySubGeomOp)

public:
    // Values of m_nOperation; any other changes nothing.
    enum : int32_t {
        OperationFade = 0,
        OperationAttractToPoint = 1,
        OperationAttractToNode = 2,
        OperationScale = 3,
        OperationScaleX = 4,
        OperationScaleY = 5,
        OperationScaleZ = 6,
    };
    // The least scale stored.
    static constexpr float s_fMinScale = 0.00001f;

    explicit gcDoEntitySubGeomOp(cBase* pOwner)
        : gcActionT(pOwner), m_entity(this), m_index(this), m_secondEntity(this), m_point(this), m_value(this),
          m_duration(this)
    {
    }

    // 1.0 when the index names a sub-geometry controller.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySubGeomOp> const s_form;

    int32_t m_nOperation = OperationFade;
    gcDesiredEntity m_entity;
    gcDesiredValue m_index;
    gcDesiredEntity m_secondEntity;
    gcDesiredPoint m_point;
    // A node of the second entity's model.
    cName m_node;
    // The fade's target or the scale.
    gcDesiredValue m_value;
    gcDesiredValue m_duration;
};

// The index of the named node in the entity's model, -1 without an entity
// or such a node.
int16_t gcNodeIndex(gcEntity const* pEntity, cName const& node);

// Sets a fade (current, target, change per update step) toward fValue over
// fSeconds: at once for 0 ticks or less.
void gcSetFade(float& fCurrent, float& fTarget, float& fStep, float fValue, float fSeconds);
