// Golden frames of the models drawn through their real Cull and Draw paths
// into the kit's software pipeline, with a perspective camera: a static
// model (a cube), a skinned model (a ribbon of two bones) in its rest pose
// and bent, and heightmap terrain (a hill). The test materials keep to the
// families' own per-draw set-up and add the plainest pipeline on top: the
// rasterised colour through one stage, depth tested and written.
#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "math/mOCS.h"
#include "models/eDynamicModel.h"
#include "models/eHeightmap.h"
#include "models/eHeightmapData.h"
#include "models/eHeightmapTemplate.h"
#include "models/eNormalTable.h"
#include "models/eStaticModel.h"
#include "models/eStaticModelTemplate.h"
#include "platform/eDynamicVertCache.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eHeightmapMtl.h"
#include "render/eMaterialSet.h"
#include "render/eModelMtl.h"
#include "render/eTexture.h"
#include "sdk/gx.h"
#include "tests/fixtures/NearestNormal.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/models/DynamicDrawFixture.h"
#include "tests/fixtures/models/HeightmapDrawingFile.h"
#include "tests/fixtures/models/StaticModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The light travels right, into the screen and down: the faces turned
// left, towards the camera and up are lit.
mVec3 const kLightDirection(0.5f, 0.6f, -0.62f);

// The stage and depth every golden material draws with.
void PlainPipeline()
{
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode(GX_CULL_NONE);
}

} // namespace

// A model material lit by one white directional light (lit draws) or
// showing its vertex colours (unlit ones).
class GoldenModelMtl : public eModelMtl {
public:
    static constexpr unsigned int s_nTypeId = 776;
    C_TYPE(GoldenModelMtl)

    explicit GoldenModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override
    {
        ApplyCommonDynamic(info, frame, fPosScale, nFlags, lightColor);
        if (nFlags & DRAW_LIT)
            eVideoPlatform::SetDirectionalLight(kLightDirection, eColor(eColor::s_nWhite));
        PlainPipeline();
    }
};

// A heightmap material showing the terrain's vertex colours.
class GoldenHeightmapMtl : public eHeightmapMtl {
public:
    static constexpr unsigned int s_nTypeId = 777;
    C_TYPE(GoldenHeightmapMtl)

    explicit GoldenHeightmapMtl(cBase* pOwner) : eHeightmapMtl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const& camera, eWorld const*, mOCS const& frame, float fPosScale, float fOpacity,
                      mVec3 const& colorVector, float fValue, int nValue, eTexture const*,
                      unsigned int nFlags) const override
    {
        ApplyCommonDynamic(camera, frame, fPosScale, fOpacity, colorVector, fValue, nValue, nFlags);
        PlainPipeline();
    }
};

C_TYPE_DEFINE(GoldenModelMtl, eModelMtl, .m_nTypeId = GoldenModelMtl::s_nTypeId);
C_TYPE_DEFINE(GoldenHeightmapMtl, eHeightmapMtl, .m_nTypeId = GoldenHeightmapMtl::s_nTypeId);

namespace {

class ModelGoldenFrameTest : public testing::Test {
protected:
    void SetUp() override { StartVideo(); }
    void TearDown() override
    {
        eCameraBins::s_pLastDrawnGeom = nullptr;
        GXHostReset();
        std::memset(&eVideoPlatform::s_rstate, 0, sizeof eVideoPlatform::s_rstate);
    }

    // The kit and the state cache as at start-up, drawing into the frame
    // buffer (a scene fixture may have turned rasterising off).
    static void StartVideo()
    {
        GXHostSetRecording(false);
        GXHostReset();
        std::memset(&eVideoPlatform::s_rstate, 0, sizeof eVideoPlatform::s_rstate);
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        GXHostSetRasterizing(true);
        eCameraBins::s_pLastDrawnGeom = nullptr;
    }

    // A 60-degree camera at the position looking along +y, pitched down by
    // fPitch degrees; its projection and view loaded, the frame cleared to
    // a dark blue.
    static void PlaceCamera(eCamera& camera, mVec3 const& position, float fPitch)
    {
        camera.SetFOV(60.0f, 0.5f, 500.0f);
        mOCS pose = mOCS::Identity();
        pose.SetAxisAngle(mVec3(1, 0, 0), -fPitch);
        pose.position = position;
        camera.SetCameraToWorld(pose, true);
        eVideo::SetViewport(nullptr);
        eVideo::SetCamera(camera);
        ClearFrameBuffer(GXColor{20, 30, 60, 255});
    }

    // Draws every queued record in queue order, as the queue hands them
    // back.
    static void DrawQueue(eCameraBins const& bins)
    {
        for (int i = 0; i < bins.GetNumDrawInfos(); ++i) {
            eDrawInfo const& info = bins.GetDrawInfo(i);
            info.m_pGeom->Draw(info);
            eCameraBins::s_pLastDrawnGeom = info.m_pGeom;
        }
    }
};

// ---------------------------------------------------------------------------
// A static model: a cube of side 4 in one level of one node, one display
// list of six strips, each face with its own table normal; turned 30
// degrees about z and seen from above and in front.

static_mesh_file::Platform CubePlatform(uint8_t const (&normals)[6])
{
    static_mesh_file::Platform p;
    // Corner i: x, y, z = +-2 units by bits 0, 1, 2 (1/128 units).
    for (int i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            p.positions.push_back(static_cast<int16_t>(i & (1 << axis) ? 256 : -256));
    p.texCoords = {0, 0};
    // Each face's corners in strip order.
    int const faces[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    std::vector<uint8_t> list;
    for (int f = 0; f < 6; ++f) {
        std::vector<std::array<uint16_t, 4>> strip;
        for (int c : faces[f])
            strip.push_back({static_cast<uint16_t>(c), normals[f], 0, 0});
        std::vector<uint8_t> bytes = static_mesh_file::Strip(strip);
        // Unpadded: the six strips follow one another, padded once.
        bytes.resize(3 + 7 * 4);
        list.insert(list.end(), bytes.begin(), bytes.end());
    }
    while (list.size() % 32 != 0)
        list.push_back(0);
    p.lists.push_back({0x8000, 12, list});
    return p;
}

TEST_F(ModelGoldenFrameTest, StaticModel)
{
    TestDisc disc;
    static_model_fixture::StaticModelScene scene;
    uint8_t const normals[6] = {NearestNormal({-1, 0, 0}), NearestNormal({1, 0, 0}),  NearestNormal({0, -1, 0}),
                                NearestNormal({0, 1, 0}),  NearestNormal({0, 0, -1}), NearestNormal({0, 0, 1})};
    static_mesh_file::Platform const platform = CubePlatform(normals);
    eStaticMesh* pMesh = scene.ReadMesh({{0, 1, 0, {{0, 0, -2.0f, 2.0f}}}}, &platform);
    ASSERT_NE(pMesh, nullptr);
    pMesh->m_fRadius = 3.5f;
    auto* pMaterial = static_cast<GoldenModelMtl*>(scene.Create(GoldenModelMtl::Type()));
    pMaterial->m_color = eColor(0xFFE08030u);
    scene.m_pSet->m_materials[0] = cHandleT<eMaterial>(pMaterial);
    scene.m_pTemplate->m_mesh = cHandleT<eMesh>(pMesh);
    scene.m_pTemplate->Reset(&scene.m_pool, false);
    Owned<eStaticModel> pModel(scene.NewModel());
    pModel->m_localToWorld.SetAxisAngle(mVec3(0, 0, 1), 30.0f);
    pModel->m_localToWorld.position.Set(0, 0, 0);

    eCamera camera;
    PlaceCamera(camera, mVec3(0, -10, 6), 30.0f);
    eCameraBins bins(0x0F, nullptr);
    pModel->Cull(1, camera, camera.m_worldFrustum, &bins, 0x7F, 0, nullptr, 1.0f);
    ASSERT_EQ(bins.GetNumDrawInfos(), 1);
    DrawQueue(bins);
    EXPECT_GOLDEN_FRAME("static_model");
}

// ---------------------------------------------------------------------------
// A skinned model: a ribbon 2 wide and 8 tall facing the camera, rows at
// z = -4, -2, 0, 2, 4; the lower two rows on bone 0, the upper two on bone
// 1, the middle row half on each. Rest pose, then bone 1 turned 50 degrees
// about the view axis through the ribbon's middle.

dynamic_mesh_file::Mesh RibbonMesh()
{
    using namespace dynamic_mesh_file;
    Mesh m;
    m.nSlotCount = dynamic_draw_fixture::kDrawSlots;
    m.nFirstBoneNode = 1;
    m.nodes = {{-1, "root"}, {0, "lower"}, {1, "upper"}};
    m.nBones = 2;
    m.lookAts = {};
    Platform p;
    // 1024 mesh units a model unit; normals face the camera (-y).
    auto vertex = [](float x, float z, uint8_t b0, uint8_t b1, std::array<uint8_t, 4> tail) {
        return SkinVertex{
            {static_cast<int16_t>(x * 1024), 0, static_cast<int16_t>(z * 1024)}, b0, b1, {0, -64, 0}, 0, tail};
    };
    std::array<uint8_t, 4> const run4{0, 0, 0, 4}, inRun{0, 0, 0, 0}, halves{128, 127, 0, 0};
    // Chunk order: bone 0's run (rows 0, 1), bone 1's run (rows 3, 4), then
    // the two-bone row 2.
    p.skin = {vertex(-1, -4, 0, 0, run4), vertex(1, -4, 0, 0, inRun), vertex(-1, -2, 0, 0, inRun),
              vertex(1, -2, 0, 0, inRun), vertex(-1, 2, 1, 0, run4),  vertex(1, 2, 1, 0, inRun),
              vertex(-1, 4, 1, 0, inRun), vertex(1, 4, 1, 0, inRun),  vertex(-1, 0, 0, 1, halves),
              vertex(1, 0, 0, 1, halves)};
    p.nSkinTexCoords = 10;
    int const rows[5][2] = {{0, 1}, {2, 3}, {8, 9}, {4, 5}, {6, 7}};
    std::vector<std::vector<uint16_t>> triangles;
    for (int r = 0; r < 4; ++r) {
        int const a = rows[r][0], b = rows[r][1], c = rows[r + 1][0], d = rows[r + 1][1];
        for (int v : {a, b, d, a, d, c})
            triangles.push_back({static_cast<uint16_t>(v), static_cast<uint16_t>(v), static_cast<uint16_t>(v)});
    }
    Slot slot;
    slot.skinned = {{0, 10, {8, 2, 0, 0}, Primitive(triangles, kSkinnedLayout)}};
    p.slots = {{0, slot}};
    m.platform = p;
    return m;
}

TEST_F(ModelGoldenFrameTest, SkinnedModelInTwoPoses)
{
    dynamic_draw_fixture::DrawScene scene(RibbonMesh());
    StartVideo();
    eDynamicMesh* pMesh = scene.m_scene.m_pMesh;
    ASSERT_NE(pMesh->GetVisData(), nullptr);
    ASSERT_EQ(pMesh->m_bones.GetSize(), 2);
    // Bind frames at the model's origin: a bone's matrix is its node's
    // frame in model space.
    for (int j = 0; j < 2; ++j)
        pMesh->m_bones[j].m_frame = mOCS::Identity();
    auto* pMaterial = static_cast<GoldenModelMtl*>(scene.m_scene.Create(GoldenModelMtl::Type()));
    pMaterial->m_color = eColor(0xFF40C0E0u);
    scene.m_sets[0]->m_materials[0] = cHandleT<eMaterial>(pMaterial);
    eDynamicModel& model = *scene.m_pModel;
    model.UpdateLocalToWorld();
    ASSERT_GE(model.m_nodeTransforms.GetSize(), 3);

    struct Pose {
        char const* pGolden;
        float fBend;
    } const poses[] = {{"skinned_model_rest", 0.0f}, {"skinned_model_bent", 50.0f}};
    for (Pose const& pose : poses) {
        SCOPED_TRACE(pose.pGolden);
        ++eVideo::s_nCurFrame;
        eDynamicVertCache::Flip();
        eDisplayList::Flip();
        mOCS bend = mOCS::Identity();
        bend.SetAxisAngle(mVec3(0, 1, 0), pose.fBend);
        model.m_nodeTransforms[1] = model.m_localToWorld;
        model.m_nodeTransforms[2].Xform(bend, model.m_localToWorld);

        PlaceCamera(scene.m_camera, mVec3(0, -4, 0), 0.0f);
        auto pBins = dynamic_draw_fixture::DrawScene::NewBins();
        scene.Cull(pBins.get());
        // Every slot is queued; only slot 0 has geometry.
        ASSERT_EQ(pBins->GetNumDrawInfos(), dynamic_draw_fixture::kDrawSlots);
        DrawQueue(*pBins);
        EXPECT_GOLDEN_FRAME(pose.pGolden);
    }
}

// ---------------------------------------------------------------------------
// Heightmap terrain: 8 x 8 tiles of spacing 1 (32 units a side) with a hill
// and a ripple, drawn in the tile form through an override, its vertex
// colours from green in the valleys to white at the top.

float HillHeight(float x, float y) { return 6.0f * std::exp(-(x * x + y * y) / 40.0f) + 0.6f * std::sin(0.7f * x); }

uint16_t HeightColor(float fHeight)
{
    float const t = std::clamp((fHeight + 0.6f) / 6.6f, 0.0f, 1.0f);
    auto const r = static_cast<uint16_t>(std::lround(31.0f * (0.15f + 0.85f * t * t)));
    auto const g = static_cast<uint16_t>(std::lround(63.0f * (0.45f + 0.55f * t)));
    auto const b = static_cast<uint16_t>(std::lround(31.0f * (0.1f + 0.9f * t * t)));
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

TEST_F(ModelGoldenFrameTest, Heightmap)
{
    constexpr int kTiles = 8;
    TestDisc disc;
    cDynamicMemPool pool{"GoldenHeightmap", 1024 * 1024, 0};
    cDynamicMemPool video{"GoldenHeightmapVideo", 1024 * 1024, 0};
    pool.SetValue(cMemPool::s_videoPoolKey, &video);
    GoldenHeightmapMtl material(nullptr);
    cManager::Add(&material);
    HeightmapTerrain terrain(&pool, kTiles, 1.0f, HillHeight);
    eHeightmapTemplate& t = terrain.Template();
    float fMin = 0.0f, fMax = 0.0f;
    for (int i = 0; i < t.m_tiles.GetSize(); ++i) {
        float const* p = &terrain.Shape().m_heights[25 * i];
        t.m_tiles[i].m_fMinHeight = *std::min_element(p, p + 25);
        t.m_tiles[i].m_fMaxHeight = *std::max_element(p, p + 25);
        t.m_tiles[i].m_material = cHandleT<eHeightmapMtl>(&material);
        fMin = std::min(fMin, t.m_tiles[i].m_fMinHeight);
        fMax = std::max(fMax, t.m_tiles[i].m_fMaxHeight);
    }
    t.m_fMinHeight = fMin;
    t.m_fMaxHeight = fMax;
    HeightmapDrawing drawing = HeightmapDrawing::Grid(kTiles, 1.0f, HillHeight);
    for (size_t i = 0; i < drawing.colors.size(); ++i)
        drawing.colors[i] = HeightColor(drawing.positions[3 * i + 2] / 128.0f);
    {
        cFile file;
        ASSERT_TRUE(file.Create("golden.hm"));
        WriteHeightmapWithDrawing(file, mOCS::Identity(), drawing);
        file.Close(true);
    }
    Owned<eHeightmap> pHeightmap(new (&pool) eHeightmap(nullptr));
    {
        cFile file;
        ASSERT_TRUE(file.Open("golden.hm"));
        ASSERT_TRUE(pHeightmap->Read(file, &pool));
        file.Close(false);
    }
    pHeightmap->m_pTemplate = &t;
    pHeightmap->Reset(&pool, true);
    ASSERT_NE(pHeightmap->m_pData, nullptr);

    eCamera camera;
    PlaceCamera(camera, mVec3(0, -34, 16), 25.0f);
    eCameraBins bins(0x0F, nullptr);
    cHandleT<eMaterial> const override(&material);
    pHeightmap->Cull(1, camera, camera.m_worldFrustum, &bins, 0x40, 1, &override, 1.0f);
    EXPECT_GT(bins.GetNumDrawInfos(), 0);
    DrawQueue(bins);
    EXPECT_GOLDEN_FRAME("heightmap");
    pHeightmap.reset();
    pool.SetValue(cMemPool::s_videoPoolKey, nullptr);
}

} // namespace
