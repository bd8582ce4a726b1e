#pragma once
// The game's kind of surface: an eSurface with five script events that the
// entity controllers and statements fire when something touches a surface
// of that kind. The map's surface group creates its surfaces as this class.
//
// Block, version 5: the eSurface block, then the events' blocks
// "OnTouched", "OnTouchedCastRay", "OnTouchedAttack", "OnTouchedProjectile"
// and "OnTouchedRigidBody". Versions 2 to 5 are read: version 2 stores only
// "OnTouched", version 3 adds "OnTouchedCastRay", version 4 the attack and
// projectile events, version 5 the rigid-body event. An event a block does
// not store keeps its actions.
#include "script/gcEvent.h"
#include "world/eSurface.h"

class gcSurface : public eSurface {
public:
    // Type id 126 under eSurface, its folder and flags.
    C_TYPE(gcSurface)

    static constexpr unsigned int s_nVersion = 5;
    static constexpr int s_nNumEvents = 5;

    // The eSurface defaults and five named events without actions.
    explicit gcSurface(cBase* pOwner);
    // The members end in reverse order: the events' actions from
    // "OnTouchedRigidBody" back to "OnTouched", then the surface part.
    ~gcSurface() override = default;

    void Write(cFile& file) const override;
    // Another version, an eSurface block or an event block that does not
    // read: false, at the block's end.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The surface part, then deep copies of the five events' actions; from
    // another game surface only.
    void AssignCopy(cBase const* pSource) override;
    // The surface's walk, then the actions of the five events.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    gcEvent m_onTouched;
    gcEvent m_onTouchedCastRay;
    gcEvent m_onTouchedAttack;
    gcEvent m_onTouchedProjectile;
    gcEvent m_onTouchedRigidBody;

private:
    // The events in block order.
    static gcEvent gcSurface::*const s_events[s_nNumEvents];
};
