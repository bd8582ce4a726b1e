#pragma once
// The ramp scene of the character benchmarks: a floored room with a
// 45-degree ramp rising along +y, and up to 50 characters (spheres of radius
// 0.4, each an eBipedController on a dynamic model) standing on the ramp in
// rows of ten, whose surfaces lie outside their collision mask so that they
// meet the triangles only. Walk puts the first n back at their starts and
// walks them +y at 2 units per second for 60 frames of 10 ticks.
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <cmath>
#include <memory>
#include <vector>

namespace biped_ramp {

constexpr int kMaxCharacters = 50;
constexpr int kFrames = 60;
constexpr int kFrameTicks = 10;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kRadius = 0.4f;
constexpr float kSpeed = 2.0f;
constexpr float kGravity = 9.8f;
constexpr float kSlopeLimit = 50.0f;

// The room's floor and a ramp across it rising along +y from y = 1 to a
// height of 8, in world coordinates.
inline std::vector<MeshTri> const& SceneTriangles()
{
    static std::vector<MeshTri> const s_tris = [] {
        std::vector<MeshTri> tris = Floor(0, 0, 10, 10, 0);
        mVec3 const a(0, 1, 0), b(10, 1, 0), c(10, 9, 8), d(0, 9, 8);
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
        return tris;
    }();
    return s_tris;
}

// Character i's start: rows of ten 0.9 apart, on the ramp (its centre
// kRadius off the 45-degree face, a hair above it).
inline mVec3 Start(int i)
{
    float const y = 1.5f + 0.9f * static_cast<float>(i / 10);
    return mVec3(0.6f + 0.9f * static_cast<float>(i % 10), y, y - 1.0f + kRadius * std::sqrt(2.0f) + 0.001f);
}

struct OurScene {
    OurScene() : geoms(std::make_unique<CollisionGeomBuilder>(rooms.m_world, 8u << 20))
    {
        rooms.AddToWorld();
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(SceneTriangles(), {5, 5, 4}));
        geoms->AddStaticModel({5, 5, 4}, geoms->ReadStaticMesh(shape), 9.0f);
        auto* pConfig = new (&geoms->m_pool) eBipedControllerConfig(&biped);
        pConfig->m_name.Set("body");
        biped.m_controllerConfigs.Add(pConfig);
        biped.m_fSlopeLimit = kSlopeLimit;
        // Mask 2 against the characters' 1: characters do not see each other.
        eSurfaceSet* pCharacterSurfaces = geoms->AddSurfaceSet({geoms->AddSurface(2)});
        for (int i = 0; i < kMaxCharacters; ++i) {
            eSphereShape* pBody = geoms->NewSphere(kRadius);
            pBody->m_name.Set("body");
            eDynamicModel* pModel = geoms->AddDynamicModel(Start(i), {pBody}, kRadius, {}, pCharacterSurfaces);
            auto* pBiped = new (&geoms->m_pool) eBipedController(pModel);
            pBiped->m_pTemplate = &biped;
            pBiped->m_pModel = pModel;
            pBiped->Reset(&geoms->m_pool, true);
            eRigidBodyState& collider = pModel->m_colliders[0];
            collider.m_nFlags = eRigidBodyState::FLAG_REGISTERED | eRigidBodyState::FLAG_CHARACTER;
            collider.m_pController = pBiped;
            characters.push_back(pBiped);
        }
    }
    ~OurScene()
    {
        for (eBipedController* pBiped : characters) {
            pBiped->m_states[0].m_pCollider->m_pController = nullptr;
            delete pBiped;
        }
    }
    void Put(int i)
    {
        eBipedController& character = *characters[static_cast<size_t>(i)];
        eRigidBodyState& collider = *character.m_states[0].m_pCollider;
        collider.m_localToWorld = mOCS::Identity();
        collider.m_localToWorld.position = Start(i);
        character.m_fFallSpeed = 0.0f;
        character.m_pGroundGeom = nullptr;
        character.m_bProbeGround = false;
        character.m_desiredVelocity.Set(0.0f, kSpeed, 0.0f);
    }
    // One walk of n characters.
    void Walk(int n)
    {
        for (int i = 0; i < n; ++i)
            Put(i);
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < n; ++i)
                characters[static_cast<size_t>(i)]->Update(cTimeValue(kFrameTicks), kGravity);
    }

    ThreeRoomWorld rooms;
    std::unique_ptr<CollisionGeomBuilder> geoms;
    // After the geometry, whose pool holds its configurations: it goes
    // first.
    eBipedControllerTemplate biped{nullptr};
    std::vector<eBipedController*> characters;
};

} // namespace biped_ramp
