#pragma once
// The geometry configuration classes of the sub-geometry kinds that have a
// controller: dynamic models, trails, shadows and particle systems, which
// add no fields, and geometry curves. Each names the controller class made
// for a controllable instance.
//
// Blocks of the classes without fields, version 1 each (exactly 1 is
// read): the base configuration block, nested.
#include "core/cArray.h"
#include "core/cBasePtr.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"

#include <cstdint>

class gcDynamicModelConfig : public gcEntityGeomConfig {
    // Type id 225, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcDynamicModelConfig)

public:
    explicit gcDynamicModelConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcDynamicModelController.
    cType const* GetControllerType() const override;
};

class gcGeomTrailConfig : public gcEntityGeomConfig {
    // Type id 597, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcGeomTrailConfig)

public:
    explicit gcGeomTrailConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcGeomTrailController.
    cType const* GetControllerType() const override;
};

class gcShadowConfig : public gcEntityGeomConfig {
    // Type id 490, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcShadowConfig)

public:
    explicit gcShadowConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcShadowController.
    cType const* GetControllerType() const override;
};

class gcParticleSystemConfig : public gcEntityGeomConfig {
    // Type id 505, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcParticleSystemConfig)

public:
    explicit gcParticleSystemConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcParticleSystemController.
    cType const* GetControllerType() const override;
};

// The geometry curve's configuration: controllable by default, it makes
// the curve collide with the world and turns each collision into events.
//
// Block, version 4 (exactly 4 is read): the base configuration block,
// collide (bool), collisionSegments (s32), the "OnCollide" event's block,
// eventParams (polymorphic member), collisionMask (u32), touchSurfaces
// (bool), collisionKey (enumeration handle, entry u32; an enumeration with
// the clear-magic flag reads it with magic 1), ignoredEntities (s32 count,
// then one selector block each). A count that is negative or larger than
// the block holds fails the read before anything is allocated.
class gcGeomCurveConfig : public gcEntityGeomConfig {
    // Type id 470, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcGeomCurveConfig)

public:
    // At most this many ignored entities reach the curve.
    static constexpr int s_nMaxIgnored = 4;

    explicit gcGeomCurveConfig(cBase* pOwner);
    // Frees the event's actions, the parameters and the array.
    ~gcGeomCurveConfig() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field, the event's actions and the parameters deep (another
    // class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The base's, the key's enumeration, the event's actions, the
    // parameters and the ignored entities' handles.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // gcGeomCurveController.
    cType const* GetControllerType() const override;

    bool m_bCollide = false;
    // Rays per span of the curve's spline.
    int32_t m_nCollisionSegments = 1;
    gcEvent m_onCollide;
    cBasePtrT<gcDesiredEventParams> m_eventParams;
    uint32_t m_nCollisionMask = 0xFFFFFFFFu;
    // A collision also runs the hit surface's "OnTouched".
    bool m_bTouchSurfaces = false;
    // The first key of the collision events' stack data.
    gcEnumerationKey m_collisionKey;
    cArray<gcDesiredEntityHelper> m_ignoredEntities;
};
