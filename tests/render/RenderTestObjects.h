#pragma once
// Stand-ins for the material and geometry families in tests of the draw
// queue and the material protocol: a geometry material whose Apply and
// Unapply write to a shared log, and a geometry whose Draw writes the record
// and the queue's statics as it finds them.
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
        RenderLog().push_back(entry);
    }
};
