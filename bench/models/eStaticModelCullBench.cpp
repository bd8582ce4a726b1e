// Culling 1,000 static models, as the room walk does: each model's sphere
// tested against the frustum for its clip flags, then the model's Cull
// (level by distance, whole-level shortcut, the node walk with its stamps);
// against the naive cull written here, which takes the same level and tests
// every node box of it against the six planes (no shortcut, no pruning of
// subtrees) and queues the lists of those inside. The models stand in a
// 40 x 25 grid 30 units apart, seen from one corner with a 75 degree field
// of view; each mesh's finest level is a tree of 40 nodes, four deep, whose
// 27 leaves draw one list each.
//
// ns per cull of the 1,000 models; the ratio (naive / ours) is reported as
// a counter, with the records each cull queued.
#include "bench/BenchHelpers.h"

#include "math/mBox.h"
#include "math/mFrustum.h"
#include "math/mSphere.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/models/StaticModelFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace static_model_fixture;

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr float kSpacing = 30.0f;

// Level 0: a complete tree of three children a node, four deep (1 + 3 + 9 +
// 27 nodes, the children of node k at 3k + 1 to 3k + 3); each child's cube
// is a third of its parent's along the diagonal; the 27 leaves draw one
// list each. Level 1 one node, level 2 two, as the scene's.
constexpr int kInner = 13;
constexpr int kLeaves = 27;

std::vector<static_mesh_file::Level> BenchLevels()
{
    using static_mesh_file::Node;
    std::vector<Node> nodes(kInner + kLeaves);
    nodes[0] = Node{0xFFFF, 0, -10.0f, 10.0f};
    for (int k = 0; k < kInner; ++k) {
        nodes[k].nFirstList = 0xFFFF;
        nodes[k].nChildren = static_cast<uint16_t>(0xE000 | (3 * k + 1));
        float const fThird = (nodes[k].fHigh - nodes[k].fLow) / 3.0f;
        for (int c = 0; c < 3; ++c) {
            Node& child = nodes[3 * k + 1 + c];
            child.fLow = nodes[k].fLow + fThird * float(c);
            child.fHigh = child.fLow + fThird;
        }
    }
    for (int i = 0; i < kLeaves; ++i) {
        nodes[kInner + i].nFirstList = static_cast<uint16_t>(i);
        nodes[kInner + i].nChildren = 0;
    }
    return {{0, kLeaves, 0, nodes},
            {0, 1, kLeaves, {Node{kLeaves, 0, -10, 10}}},
            {0, 2, kLeaves + 1, {Node{kLeaves + 1, 0x8000 | 1, -10, 10}, Node{kLeaves + 2, 0, -1, 1}}}};
}

static_mesh_file::Platform BenchPlatform()
{
    static_mesh_file::Platform p = ScenePlatform();
    p.lists.clear();
    for (uint16_t i = 0; i < kLeaves + 3; ++i)
        p.lists.push_back({static_cast<uint16_t>(0x8000 | (i % 3)), 1,
                           static_mesh_file::Strip({{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}})});
    return p;
}

struct CullScene {
    CullScene()
    {
        static_mesh_file::Platform const platform = BenchPlatform();
        eStaticMesh* pMesh = scene.ReadMesh(BenchLevels(), &platform);
        pMesh->m_fRadius = 18.0f;
        scene.m_pTemplate->m_mesh = cHandleT<eMesh>(pMesh);
        scene.m_pTemplate->m_lodDistances.RemoveAll();
        scene.m_pTemplate->Reset(&scene.m_pool, false);
        scene.m_pTemplate->m_lodDistances[0] = 300.0f;
        scene.m_pTemplate->m_lodDistances[1] = 600.0f;
        scene.m_pTemplate->m_lodDistances[2] = 900.0f;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                eStaticModel* pModel = scene.NewModel();
                pModel->m_localToWorld.position.Set(kSpacing * float(c), kSpacing * float(r), 0.0f);
                pModel->GetLocalToWorld();
                models.emplace_back(pModel);
            }
        camera.SetFOV(75.0f, 1.0f, 1000.0f);
        mOCS pose = mOCS::Identity();
        pose.position = {-40.0f, -40.0f, 20.0f};
        pose.forward = mVec3(0.7071f, 0.7071f, 0.0f);
        pose.right = mVec3(0.7071f, -0.7071f, 0.0f);
        camera.SetCameraToWorld(pose, true);
        pBins = std::make_unique<eCameraBins>(0x0F, nullptr);
    }

    // The clip flags of the room walk's sphere test; 0 when outside.
    unsigned int SphereClip(eStaticModel const& model) const
    {
        mSphere const sphere(model.m_localToWorld.position, model.GetRadius());
        return camera.m_worldFrustum.Clip(sphere, mFrustum::kClipStart);
    }

    void Ours()
    {
        pBins->m_nNumDrawInfos = 0;
        ++nCullId;
        for (auto const& pModel : models)
            if (unsigned int const nClip = SphereClip(*pModel))
                pModel->Cull(nCullId, camera, camera.m_worldFrustum, pBins.get(), nClip, 0, nullptr, 1.0f);
    }

    // The same level choice; every node box of the level tested.
    void Naive()
    {
        pBins->m_nNumDrawInfos = 0;
        eStaticModelTemplate const& t = *scene.m_pTemplate;
        eStaticMesh const& mesh = *t.GetMesh();
        eStaticMeshVisData const& data = *mesh.GetVisData();
        eMaterialSet const* pSet = t.m_materialSet.Get();
        for (auto const& pModel : models) {
            if (!SphereClip(*pModel))
                continue;
            mOCS const& frame = pModel->m_localToWorld;
            float const fDistance = camera.m_cameraToWorld.position.Distance(frame.position) * camera.m_fFOVScale;
            int nLevel = 0;
            while (nLevel < t.m_lodDistances.GetSize() && fDistance >= t.m_lodDistances[nLevel])
                ++nLevel;
            if (nLevel == t.m_lodDistances.GetSize())
                continue;
            mFrustum local;
            for (int i = 0; i < mFrustum::kPlaneCount; ++i)
                local.planes[i].XformInv(camera.m_worldFrustum.planes[i], frame);
            eStaticMeshVisLOD const& lod = mesh.GetLODs()[nLevel];
            for (int n = 0; n < lod.m_nodes.GetSize(); ++n) {
                eStaticMeshVisNode const& node = lod.m_nodes[n];
                if (node.m_nFirstDisplayList == eStaticMeshVisNode::s_nNoDisplayList ||
                    local.Clip(lod.m_boxes[n], mFrustum::kClipStart) == 0)
                    continue;
                for (uint32_t l = node.m_nFirstDisplayList; l < data.m_nNumDisplayLists; ++l) {
                    uint16_t const nWord = data.m_pDisplayLists[l].m_nMaterial;
                    auto const* pMaterial = dcast<eModelMtl const*>(
                        pSet->m_materials[nWord & eStaticMeshDisplayList::s_nMaterialMask].Get());
                    if (pMaterial)
                        pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, 0, &camera,
                                           pModel.get(), static_cast<unsigned short>(l), fDistance, 1.0f, 1.0f);
                    if (nWord & eStaticMeshDisplayList::s_nLastFlag)
                        break;
                }
            }
        }
    }

    // The scene reads its mesh from the disc.
    bool bDisc = (BenchDisc(), true);
    StaticModelScene scene;
    std::vector<std::unique_ptr<eStaticModel>> models;
    eCamera camera;
    std::unique_ptr<eCameraBins> pBins;
    unsigned int nCullId = 1;
};

CullScene& GetScene()
{
    static CullScene s_scene;
    return s_scene;
}

void BM_StaticModelCull(benchmark::State& state)
{
    CullScene& scene = GetScene();
    for (auto _ : state) {
        scene.Ours();
        benchmark::DoNotOptimize(scene.pBins->m_nNumDrawInfos);
    }
    state.counters["records"] = scene.pBins->GetNumDrawInfos();
    state.counters["vs_naive"] =
        BenchSpeedVsReference([&] { GetScene().Ours(); }, [&] { GetScene().Naive(); }, kBenchRuns);
}

void BM_NaiveStaticModelCull(benchmark::State& state)
{
    CullScene& scene = GetScene();
    for (auto _ : state) {
        scene.Naive();
        benchmark::DoNotOptimize(scene.pBins->m_nNumDrawInfos);
    }
    state.counters["records"] = scene.pBins->GetNumDrawInfos();
}

} // namespace

BENCHMARK(BM_StaticModelCull)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NaiveStaticModelCull)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
