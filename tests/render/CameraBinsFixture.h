/*
 * SetUp gives each test a new queue, and it also empties the render log and clears the
 * last-material pointer, because those two are shared between tests. A test makes its materials
 * with Material, queues draws through Add, runs the queue and then reads from Draws what was
 * drawn, in logged order.
 */
#pragma once
// A draw queue with registered test materials, for the tests of queuing,
// sorting and drawing.
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/render/RenderTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class CameraBinsTest : public testing::Test {
protected:
    void SetUp() override
    {
        RenderLog().clear();
        eMaterial::s_pLastMaterial = nullptr;
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
    }
    void TearDown() override { eMaterial::s_pLastMaterial = nullptr; }

    // A registered material, so that it has a handle.
    TestGeomMtl* Material(int nLayer = 2, uint8_t nModeFlags = 0)
    {
        auto* p = static_cast<TestGeomMtl*>(TestGeomMtl::New(TestObjectPool(), nullptr));
        // The count of materials made so far keeps the GUIDs of one test apart: the first gets
        // 0x6E000000, the second 0x6E000001. It must be read before the new material joins
        // m_materials.
        p->SetGUID(cGUID(0x6E000000u + static_cast<uint32_t>(m_materials.size()), 7));
        EXPECT_TRUE(cManager::Add(p));
        p->m_nDrawLayer = static_cast<int8_t>(nLayer);
        p->m_nModeFlags = nModeFlags;
        m_materials.emplace_back(p);
        return p;
    }
    eDrawInfo* Add(eGeomMtl const* pMaterial, eGeom const* pGeom, float fDistance = 0.0f, unsigned short nSortFlags = 0,
                   float fOpacity = 1.0f, eCamera const* pCamera = nullptr)
    {
        return m_pBins->AddDrawInfo(pMaterial, nullptr, 1, nSortFlags, pCamera ? pCamera : &m_camera, pGeom, 0,
                                    fDistance, fOpacity, 1.0f);
    }
    std::vector<RenderLogEntry> Draws() const
    {
        std::vector<RenderLogEntry> draws;
        for (RenderLogEntry const& e : RenderLog())
            if (e.m_kind == RenderLogEntry::DRAW)
                draws.push_back(e);
        return draws;
    }

    eCamera m_camera;
    // Members are destroyed in reverse order, so the queue declared below goes before these
    // materials and the camera.
    std::vector<Owned<TestGeomMtl>> m_materials;
    std::unique_ptr<eCameraBins> m_pBins;
    TestDrawGeom m_geom[4];
};
