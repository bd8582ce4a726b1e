#pragma once
// Collidable geometry in the three-room world, for the tests and benchmarks
// of the world's collision walks:
//   WalkSurface: a surface with a chosen collision mask and flags.
//   CollisionGeomBuilder: builders, into a given world, of
//       static models whose mesh carries a given collision shape, read back
//         through a static mesh file (so the shape passes the reader's
//         checks), with a surface set;
//       animated models whose mesh lists the given collider shapes, each
//         collider placed at the model's position plus its offset;
//       heightmaps of n x n tiles of spacing s, tile heights and surfaces
//         chosen per tile;
//     each placed (in the world, collidable) at a point with a radius. The
//     builder deletes everything it made; files go to the current disc.
//   CollisionWalkScene: the three-room world (A, B beside it, C inside A),
//     in the world, with a builder of its own.
#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelTemplate.h"
#include "models/eHeightmap.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModel.h"
#include "models/eStaticModelTemplate.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eCollisionCullBins.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "tests/physics/collision/MeshFixtures.h"
#include "world/eSurface.h"
#include "world/eSurfaceSet.h"

#include <memory>
#include <string>
#include <vector>

class WalkSurface : public eSurface {
public:
    explicit WalkSurface(uint32_t nMask = 1, uint32_t nFlags = 0) : eSurface(nullptr)
    {
        m_collisionMask = nMask;
        m_nFlags = nFlags;
    }
    void AssignCopy(cBase const*) override {}
};

// One candidate as the bins hold it, for comparing lists.
struct WalkCandidate {
    eGeom const* pGeom;
    eShape const* pShape;
    int nElement;
    int nSubObject;
    int nSurface;
    bool operator==(WalkCandidate const&) const = default;
};

// One bin's candidates in order.
inline std::vector<WalkCandidate> Candidates(eCollisionCullBins const& bins, bool bStatic)
{
    std::vector<WalkCandidate> out;
    eCollisionInfo const* pInfos = bStatic ? bins.m_staticInfos : bins.m_dynamicInfos;
    int const nCount = bStatic ? bins.m_nStaticCount : bins.m_nDynamicCount;
    for (int i = 0; i < nCount; ++i) {
        eCollisionInfo const& c = pInfos[i];
        out.push_back({c.m_pGeom, c.m_pShape, c.m_nElement, c.m_nSubObject, c.m_nSurface});
    }
    return out;
}
inline std::vector<WalkCandidate> StaticCandidates(eCollisionCullBins const& bins) { return Candidates(bins, true); }
inline std::vector<WalkCandidate> DynamicCandidates(eCollisionCullBins const& bins) { return Candidates(bins, false); }

class CollisionGeomBuilder {
public:
    // The pool's default suits the tests' scenes; a scene kept for a whole
    // benchmark run names a size of its own, since its pool and its world's
    // room pool are taken from the console's 64 MB main arena for as long
    // as the process lives and two such scenes at 16 MB each do not fit.
    static constexpr unsigned int s_nDefaultPoolSize = 16u << 20;
    explicit CollisionGeomBuilder(eWorld& world, unsigned int nPoolSize = s_nDefaultPoolSize)
        : m_pool("CollisionGeomBuilder", nPoolSize, 0), m_pWorld(&world)
    {
    }
    ~CollisionGeomBuilder()
    {
        for (auto it = m_geoms.rbegin(); it != m_geoms.rend(); ++it)
            delete *it;
        m_terrains.clear();
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
            delete *it;
        eGeom::CleanNeedsUpdateList();
    }
    CollisionGeomBuilder(CollisionGeomBuilder const&) = delete;
    CollisionGeomBuilder& operator=(CollisionGeomBuilder const&) = delete;

    eWorld& World() { return *m_pWorld; }

    // A registered surface.
    WalkSurface* AddSurface(uint32_t nMask = 1, uint32_t nFlags = 0)
    {
        return Register(new (&m_pool) WalkSurface(nMask, nFlags));
    }
    // A registered surface set listing the surfaces.
    eSurfaceSet* AddSurfaceSet(std::vector<eSurface*> const& surfaces)
    {
        auto* pSet = Register(new (&m_pool) eSurfaceSet(nullptr));
        pSet->m_surfaces.SetSize(static_cast<int>(surfaces.size()), cHandleT<eSurface>());
        for (size_t i = 0; i < surfaces.size(); ++i)
            pSet->m_surfaces[static_cast<int>(i)] = cHandleT<eSurface>(surfaces[i]);
        return pSet;
    }
    // One surface of mask 1 at every index the tests use (0 to 7).
    eSurfaceSet* DefaultSurfaces()
    {
        if (!m_pDefaultSet) {
            std::vector<eSurface*> surfaces;
            for (int i = 0; i < 8; ++i)
                surfaces.push_back(AddSurface());
            m_pDefaultSet = AddSurfaceSet(surfaces);
        }
        return m_pDefaultSet;
    }

    // A static mesh whose collision shape is read back from shape's block;
    // null when the mesh (and so the shape) fails its read.
    eStaticMesh* ReadStaticMesh(eMeshShape const& shape)
    {
        std::string const name = "walk" + std::to_string(m_nFiles++) + ".msh";
        {
            cFile out;
            if (!out.Create(name.c_str()))
                return nullptr;
            static_mesh_file::Platform none;
            none.nPresent = 0;
            static_mesh_file::WriteStaticMesh(out, 6, {}, &none, &shape);
            out.Close(true);
        }
        auto* pMesh = Register(new (&m_pool) eStaticMesh(nullptr));
        cFile in;
        if (!in.Open(name.c_str()))
            return nullptr;
        bool const bRead = pMesh->Read(in, &m_pool);
        in.Close(false);
        return bRead ? pMesh : nullptr;
    }
    // A static model of the mesh (may be null) and surface set at p, of the
    // radius, placed unless bPlace is false.
    eStaticModel* AddStaticModel(mVec3 const& p, eStaticMesh* pMesh, float fRadius, eSurfaceSet* pSurfaces = nullptr,
                                 bool bPlace = true)
    {
        auto* pTemplate = Register(new (&m_pool) eStaticModelTemplate(nullptr));
        pTemplate->m_mesh = cHandleT<eMesh>(pMesh);
        pTemplate->m_surfaceSet = cHandleT<eSurfaceSet>(pSurfaces ? pSurfaces : DefaultSurfaces());
        auto* pModel = new (&m_pool) eStaticModel(nullptr);
        pModel->m_pTemplate = pTemplate;
        pModel->Reset(&m_pool, true);
        pModel->m_fRadius = fRadius;
        if (bPlace)
            Place(pModel, p);
        else
            SetFrame(pModel, p);
        m_geoms.push_back(pModel);
        return pModel;
    }
    // A static model whose shape is the mesh the builder fills.
    eStaticModel* AddStaticModel(mVec3 const& p, std::vector<MeshTri> const& tris, float fRadius, int nPerList = 127)
    {
        eMeshShape shape(nullptr);
        BuildMesh(shape, tris, {}, nPerList);
        return AddStaticModel(p, ReadStaticMesh(shape), fRadius);
    }

    // An animated model at p whose mesh owns the shapes (in collider order),
    // collider i at p + offsets[i] (p when offsets is short).
    eDynamicModel* AddDynamicModel(mVec3 const& p, std::vector<eShape*> const& shapes, float fRadius,
                                   std::vector<mVec3> const& offsets = {}, eSurfaceSet* pSurfaces = nullptr)
    {
        auto* pMesh = Register(new (&m_pool) eDynamicMesh(nullptr));
        pMesh->m_fRadius = fRadius;
        for (eShape* pShape : shapes)
            pMesh->m_shapes.Add(pShape);
        auto* pTemplate = Register(new (&m_pool) eDynamicModelTemplate(nullptr));
        pTemplate->m_mesh = cHandleT<eDynamicMesh>(pMesh);
        pTemplate->Reset(&m_pool, true);
        auto* pModel = new (&m_pool) eDynamicModel(nullptr);
        pModel->SetTemplate(cHandleT<eGeomTemplate>(pTemplate), true);
        pModel->m_surfaceSet = cHandleT<eSurfaceSet>(pSurfaces ? pSurfaces : DefaultSurfaces());
        for (int i = 0; i < pModel->m_colliders.GetSize(); ++i) {
            mOCS frame = mOCS::Identity();
            frame.position = p;
            if (i < static_cast<int>(offsets.size()))
                frame.position.AddScaled(offsets[static_cast<size_t>(i)], 1.0f);
            pModel->m_colliders[i].m_localToWorld = frame;
        }
        Place(pModel, p);
        m_geoms.push_back(pModel);
        return pModel;
    }
    // A sphere collider shape of the radius and surface index, for a mesh
    // to own.
    eSphereShape* NewSphere(float fRadius, int nSurface = 0)
    {
        auto* pShape = new (&m_pool) eSphereShape(nullptr);
        pShape->SetRadius(fRadius);
        pShape->m_nSurfaceIndex = nSurface;
        return pShape;
    }
    // A mesh collider shape the builder fills, for a mesh to own.
    eMeshShape* NewMeshShape(std::vector<MeshTri> const& tris, int nPerList = 127)
    {
        auto* pShape = new (&m_pool) eMeshShape(nullptr);
        BuildMesh(*pShape, tris, {}, nPerList);
        return pShape;
    }

    // A heightmap of n x n tiles of spacing s at p, every tile from height
    // fMin to fMax with its own surface of mask 1 (Tile surfaces: tile i's
    // surface), the template's range fMin to fMax.
    eHeightmap* AddHeightmap(mVec3 const& p, int n, float fSpacing, float fRadius, float fMin = 0.0f, float fMax = 1.0f)
    {
        m_terrains.push_back(std::make_unique<HeightmapTerrain>(&m_pool, n, fSpacing));
        eHeightmapTemplate& t = m_terrains.back()->Template();
        t.m_fMinHeight = fMin;
        t.m_fMaxHeight = fMax;
        for (int i = 0; i < t.m_tiles.GetSize(); ++i) {
            t.m_tiles[i].m_fMinHeight = fMin;
            t.m_tiles[i].m_fMaxHeight = fMax;
            t.m_tiles[i].m_surface = cHandleT<eSurface>(AddSurface());
        }
        auto* pHeightmap = new (&m_pool) eHeightmap(nullptr);
        pHeightmap->m_pTemplate = &t;
        pHeightmap->m_fRadius = fRadius;
        Place(pHeightmap, p);
        m_geoms.push_back(pHeightmap);
        return pHeightmap;
    }
    static eHeightmapTemplate& TemplateOf(eHeightmap const* pHeightmap)
    {
        return *const_cast<eHeightmapTemplate*>(pHeightmap->GetHeightmapTemplate());
    }

    // Puts a geometry in the world at p, collidable.
    void Place(eGeom* pGeom, mVec3 const& p)
    {
        SetFrame(pGeom, p);
        pGeom->m_pWorld = &World();
        pGeom->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
        eGeom::CleanNeedsUpdateList();
    }
    static void SetFrame(eGeom* pGeom, mVec3 const& p)
    {
        mOCS frame = mOCS::Identity();
        frame.position = p;
        pGeom->ApplyLocalToWorld(frame);
    }

    cDynamicMemPool m_pool;

private:
    template <class T>
    T* Register(T* pObject)
    {
        cManager::Add(pObject);
        m_objects.push_back(pObject);
        return pObject;
    }

    std::vector<cObject*> m_objects;
    std::vector<eGeom*> m_geoms;
    std::vector<std::unique_ptr<HeightmapTerrain>> m_terrains;
    eSurfaceSet* m_pDefaultSet = nullptr;
    eWorld* m_pWorld;
    int m_nFiles = 0;
};

// The three-room world in the world; it outlives the builder's geometry.
struct ThreeRoomWorldInWorld {
    ThreeRoomWorldInWorld() { m_rooms.AddToWorld(); }
    ThreeRoomWorld m_rooms;
};

class CollisionWalkScene : public ThreeRoomWorldInWorld, public CollisionGeomBuilder {
public:
    CollisionWalkScene() : CollisionGeomBuilder(m_rooms.m_world) {}
};
