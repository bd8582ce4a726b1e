#pragma once
// The controllers of an entity's sub-geometries, made from their geometry
// configurations when a configuration is controllable and names a
// controller class. A controller updates its geometry once per frame in
// place of the geometry's own update, fades the geometry's opacity toward
// a target by a step per frame, and replicates that state. The dynamic
// model controller also replicates its model's scale and top three
// geometry flags; the particle system and geometry curve controllers steer
// their geometry toward a target.
//
// Blocks, version 1 each (exactly 1 is read): the base block is empty;
// each controller class nests it in its own.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "core/cHandle.h"
#include "math/mOCS.h"
#include "net/gcReplicationGroup.h"

#include <cstdint>

class eDynamicGeom;
class ePoint;
class gcEntity;
class gcEntityGeomConfig;
class gcReplicationVisitor;

class gcSubGeomController : public cBase {
    // Type id 469, parent cBase, abstract.
    C_ABSTRACT_TYPE(gcSubGeomController)

public:
    // Update count between two transmissions of the opacity group.
    static constexpr int s_nOpacityInterval = 30;

    explicit gcSubGeomController(cBase* pOwner) : cBase(pOwner) {}
    // Forgets the configuration.
    ~gcSubGeomController() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Nothing to reset.
    void Reset(cMemPool*, bool) override {}
    void AssignCopy(cBase const* pSource) override = 0;

    // The opacity group: the step (fixed point, 2 integer and 10 fraction
    // bits, shortcut), then the opacity when the step sent is 0, else the
    // target, so that a receiver in mid-fade fades on by itself.
    virtual void Replicate(gcReplicationVisitor* pVisitor);
    // The geometry's own update, one step of the fade, then the geometry's
    // opacity factor times the controller's opacity. Nothing without a
    // geometry.
    virtual void Update(cTimeValue s);

    // Keeps *ppSlot matched to pConfig: emptied for no configuration, kept
    // when made for this same configuration, else replaced by a new
    // controller of the configuration's controller class (owned by
    // pEntity, from pPool, driving pGeom) when the configuration is
    // controllable and names one. The controller left is reset.
    static void CreateAndResetInstance(cMemPool* pPool, gcEntity* pEntity, gcEntityGeomConfig const* pConfig,
                                       eDynamicGeom* pGeom, gcSubGeomController** ppSlot);

    gcEntityGeomConfig const* m_pConfig = nullptr;
    // The instance it drives, owned by the entity.
    eDynamicGeom* m_pGeom = nullptr;
    float m_fOpacity = 1.0f;
    float m_fOpacityTarget = 1.0f;
    // Change of the opacity per frame; 0 when not fading.
    float m_fOpacityStep = 0.0f;
    gcReplicationGroup m_opacityGroup = {};

protected:
    // The fields of this class.
    void CopyController(gcSubGeomController const& source);
};

class gcDynamicModelController : public gcSubGeomController {
    // Type id 226, parent gcSubGeomController, created by New.
    C_TYPE(gcDynamicModelController)

public:
    explicit gcDynamicModelController(cBase* pOwner) : gcSubGeomController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The opacity group, then, for a model, the model group: a bit telling
    // whether any of the top three geometry flags is set and, when it is,
    // those flags (8 bits, the byte masked with 0xE0) and the scale (fixed
    // point, 11 integer and 10 fraction bits, shortcut). A read takes the
    // three flags (the other bits kept) and the scale, at least 0.00001; a
    // clear bit leaves the model as it is.
    void Replicate(gcReplicationVisitor* pVisitor) override;

    gcReplicationGroup m_modelGroup = {};
};

class gcGeomTrailController : public gcSubGeomController {
    // Type id 596, parent gcSubGeomController, created by New.
    C_TYPE(gcGeomTrailController)

public:
    explicit gcGeomTrailController(cBase* pOwner) : gcSubGeomController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
};

class gcShadowController : public gcSubGeomController {
    // Type id 491, parent gcSubGeomController, created by New.
    C_TYPE(gcShadowController)

public:
    explicit gcShadowController(cBase* pOwner) : gcSubGeomController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
};

// The target a particle system or geometry curve controller steers its
// geometry toward: a point in the scene (mode 1) or a node of an entity's
// model (mode 0; node -1 the model itself); another mode follows nothing.
// Its group (resend age 1): the mode (2 bits), then in node mode the node
// (8 bits, signed) and the entity's handle, in point mode the point's
// handle.
struct gcSubGeomTarget {
    static constexpr uint16_t MODE_NODE = 0;
    static constexpr uint16_t MODE_POINT = 1;

    // The target's world frame this frame; false when its handle does not
    // resolve or the mode follows nothing.
    bool GetTargetFrame(mOCS* pFrame) const;
    void ReplicateTarget(gcReplicationVisitor* pVisitor);
    void CopyTarget(gcSubGeomTarget const& source) { *this = source; }

    cHandleT<ePoint> m_targetPoint;
    cHandleT<gcEntity> m_targetEntity;
    uint16_t m_nTargetMode = MODE_NODE;
    int16_t m_nTargetNode = -1;
    gcReplicationGroup m_targetGroup = {};
};

class gcParticleSystemController : public gcSubGeomController, public gcSubGeomTarget {
    // Type id 504, parent gcSubGeomController, created by New.
    C_TYPE(gcParticleSystemController)

public:
    explicit gcParticleSystemController(cBase* pOwner) : gcSubGeomController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The opacity group, then the target group.
    void Replicate(gcReplicationVisitor* pVisitor) override;
    // The base update, then the system's attractor at the target's
    // position when there is one (a target that stops resolving leaves the
    // attractor where it was).
    void Update(cTimeValue s) override;
};

class gcGeomCurveController : public gcSubGeomController, public gcSubGeomTarget {
    // Type id 471, parent gcSubGeomController, created by New.
    C_TYPE(gcGeomCurveController)

public:
    explicit gcGeomCurveController(cBase* pOwner) : gcSubGeomController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The opacity group, then the target group.
    void Replicate(gcReplicationVisitor* pVisitor) override;
    // The curve's end takes the target (a node target only once its entity
    // has had its first update since its reset); the curve's collision
    // settings come from the configuration; when the curve's last update
    // hit something, the hit surface's "OnTouched" (with touchSurfaces)
    // and the configuration's "OnCollide" run, every such frame; then the
    // base update recomputes the curve.
    void Update(cTimeValue s) override;
};
