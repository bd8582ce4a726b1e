#pragma once
// Stand-ins for the material and geometry families in tests of the draw
// queue and the material protocol: a geometry material whose Apply and
// Unapply write to a shared log, and a geometry whose Draw writes the record
// and the queue's statics as it finds them.
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "render/eGeomMtl.h"
#include "world/eGeom.h"

#include <string>
#include <vector>

// What Apply, Unapply and Draw saw, in call order.
struct RenderLogEntry {
    enum Kind { APPLY, UNAPPLY, DRAW } m_kind;
    void const* m_pWho;
    // For draws: the record and the statics at that moment.
    eDrawInfo m_info{};
    eGeom const* m_pLastDrawnGeom = nullptr;
    eMaterial const* m_pLastMaterial = nullptr;
    // The pipeline state the queue set for the draw.
    eCamera const* m_pFogCamera = nullptr;
    bool m_bAlphaBlend = false;
    bool m_bAlphaWrite = false;
};
std::vector<RenderLogEntry>& RenderLog();

class TestGeomMtl : public eGeomMtl {
public:
    static constexpr unsigned int s_nTypeId = 840;
    C_TYPE(TestGeomMtl)
    explicit TestGeomMtl(cBase* pOwner) : eGeomMtl(pOwner) {}
    void AssignCopy(cBase const* pSource) override
    {
        if (auto const* p = dcast<TestGeomMtl const*>(pSource))
            AssignGeomMtl(*p);
    }
    void Apply(eCamera const*, eWorld const*) const override { RenderLog().push_back({RenderLogEntry::APPLY, this}); }
    void Unapply() const override { RenderLog().push_back({RenderLogEntry::UNAPPLY, this}); }
};

class TestDrawGeom : public eGeom {
public:
    TestDrawGeom() : eGeom(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const& info) const override
    {
        RenderLogEntry entry{RenderLogEntry::DRAW, this, info};
        entry.m_pLastDrawnGeom = eCameraBins::s_pLastDrawnGeom;
        entry.m_pLastMaterial = eMaterial::s_pLastMaterial;
        entry.m_pFogCamera = eVideoPlatform::s_rstate.pFogCamera;
        entry.m_bAlphaBlend = eVideoPlatform::s_rstate.bAlphaBlend != 0;
        entry.m_bAlphaWrite = eVideoPlatform::s_rstate.bAlphaWrite != 0;
        RenderLog().push_back(entry);
    }
};
