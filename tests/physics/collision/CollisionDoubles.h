#pragma once
// Test doubles of the world's classes that the collision code reads: a
// surface with chosen flags and a geometry whose parts all have one surface.
#include "world/eGeom.h"
#include "world/eSurface.h"

class TestSurface : public eSurface {
public:
    explicit TestSurface(uint32_t flags) : eSurface(nullptr) { m_nFlags = flags; }
    void AssignCopy(cBase const*) override {}
};

class TestGeom : public eGeom {
public:
    explicit TestGeom(cBase* pOwner) : eGeom(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    eSurface* GetSurface(int) const override { return m_pSurface; }

    eSurface* m_pSurface = nullptr;
};
