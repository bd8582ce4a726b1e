// A golden frame of a room world drawn through the real cull and draw paths:
// room A of the three-room world with a light grid, a sky in its
// environment, and rain from a weather system in the world, seen from inside
// the room looking down its length. The world's cull fills the draw queue
// (the room's geometry, the room's sky at forced layer 0, the weather bin)
// and the queue sorts and draws it into the kit's software pipeline.
//
// The room's light grid holds four samples, one per quarter of the floor
// (x and y below or above 5): orange, yellow, teal and violet. The floor is
// sixteen tiles and two crates stand on it; each is a geometry that, like a
// dynamic model, looks up the grid sample nearest to its centre (in the
// room's frame) and draws itself through a one-pass model material lit with
// that colour. The grid's colour enters as the lit ambient term, so the
// quarters are tinted rather than saturated: the frame shows the floor in
// four quarters (brown-orange front left, olive-yellow back left, violet
// back right, teal front right), the crates tinted by their quarters
// (olive-yellow, teal) with faces shaded by a dim three-way light, the sky
// above fading from pale at the horizon to blue, and white rain streaks
// (still camera: upright quads 3.6 times as tall as wide) over all of it.
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "math/mIRand.h"
#include "math/mOCS.h"
#include "world/eStaticGeomTemplate.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eOnePassModelMtl.h"
#include "render/eTexture.h"
#include "render/eWeatherEffectMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/DirectVertexFormat.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/platform/VideoFixture.h"
#include "world/e3WayLight.h"
#include "world/eLightGrid.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"
#include "world/eSky.h"
#include "world/eWeatherEffect.h"
#include "world/eWeatherEffectTemplate.h"
#include "world/eWeatherSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The cull flag of every material here and of the queue.
constexpr unsigned int kBinMask = 0x01;

// One vertex in the format above.
void Vertex(mVec3 const& p, mVec3 const& n, GXColor c, float s, float t)
{
    GXPosition3f32(p.x, p.y, p.z);
    GXNormal3f32(n.x, n.y, n.z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(s, t);
}

// The six faces of a box of the half extents about the origin (vertex
// colours, used unlit): the top face's colour top, the other faces' corners
// above the middle sideTop and those below side; the texture once across
// each face.
void DrawBox(mVec3 const& half, GXColor top, GXColor side, GXColor sideTop)
{
    struct Face {
        mVec3 normal, u, v;
    } const faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    auto scaled = [&](mVec3 const& a) { return mVec3(a.x * half.x, a.y * half.y, a.z * half.z); };
    GXBegin(GX_QUADS, GX_VTXFMT7, 24);
    for (Face const& f : faces) {
        mVec3 const c = scaled(f.normal), u = scaled(f.u), v = scaled(f.v);
        float const signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto const& k : signs) {
            mVec3 const p(c.x + k[0] * u.x + k[1] * v.x, c.y + k[0] * u.y + k[1] * v.y, c.z + k[0] * u.z + k[1] * v.z);
            GXColor const colour = f.normal.z > 0.5f ? top : (p.z > 0.0f ? sideTop : side);
            Vertex(p, f.normal, colour, 0.5f * (k[0] + 1.0f), 0.5f * (k[1] + 1.0f));
        }
    }
    GXEnd();
}

} // namespace

// A texture of the software pipeline: a 16 x 16 RGB565 image sampled
// nearest, clamped, applied as a texture's stages.
class GoldenTexture : public eTexture {
public:
    C_TYPE(GoldenTexture)
    explicit GoldenTexture(cBase* pOwner) : eTexture(pOwner) {}
    void SetImage(GXColor (*pTexel)(uint32_t x, uint32_t y))
    {
        m_bytes = texture_encoder::Encode(GX_TF_RGB565, 16, 16, pTexel);
        GXInitTexObj(&m_obj, m_bytes.data(), 16, 16, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&m_obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    void Apply(int nSlot, eCamera const*, eWorld const*) const override
    {
        eVideoPlatform::SetTevStages(nSlot, &m_obj, false);
    }

private:
    std::vector<uint8_t> m_bytes;
    GXTexObj m_obj{};
};
C_TYPE_DEFINE(GoldenTexture, eTexture, .m_nTypeId = 963);

// Room geometry lit from its room's light grid: a box of the half extents
// drawn through its one-pass model material with the colour of the grid
// sample nearest to its centre, found as a dynamic model finds its light
// (the room containing the centre, the search in the room's frame, RGB565
// widened to bytes); white without a grid or a sample in reach.
class GridLitBox : public eStaticGeom {
public:
    C_TYPE(GridLitBox)
    explicit GridLitBox(cBase* pOwner = nullptr) : eStaticGeom(pOwner) { m_nCullMask = kBinMask; }
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int, int,
              cHandleT<eMaterial> const*, float fOpacity) const override
    {
        if (m_nCullMark == nCullId)
            return;
        m_nCullMark = nCullId;
        if (eModelMtl const* pMaterial = m_pMaterial)
            pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, 0, &camera, this, 0,
                               camera.m_cameraToWorld.position.Distance(GetLocalToWorld().position), fOpacity, 1.0f);
    }
    void Draw(eDrawInfo const& info) const override
    {
        auto const* pMaterial = dcast<eModelMtl const*>(info.m_pMaterial);
        if (!pMaterial)
            return;
        pMaterial->ApplyDynamic(info, GetLocalToWorld(), 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM | eModelMtl::DRAW_LIT,
                                GridLight());
        LoadDirectVertexFormat();
        GXColor const white{255, 255, 255, 255};
        DrawBox(m_half, white, white, white);
    }

    eColor GridLight() const
    {
        mVec3 const& centre = GetLocalToWorld().position;
        eRoom const* pRoom = m_pWorld ? m_pWorld->GetRoomFromPos(nullptr, centre) : nullptr;
        eLightGrid const* pGrid = pRoom ? pRoom->m_pLightGrid : nullptr;
        if (!pGrid)
            return eColor(0xFFFFFFFFu);
        mVec3 local;
        local.XformInv(centre, pRoom->m_transform);
        float fBest = 1024.0f;
        int nBest = -1;
        pGrid->Locate(0, local, &fBest, &nBest);
        if (nBest < 0)
            return eColor(0xFFFFFFFFu);
        unsigned int const n = pGrid->m_samples[nBest].m_nColor;
        return eColor::FromRGBA((n >> 11 & 0x1F) * 8, (n >> 5 & 0x3F) * 4, (n & 0x1F) * 8, 255);
    }

    eModelMtl const* m_pMaterial = nullptr;
    mVec3 m_half{1.0f, 1.0f, 1.0f};
};
C_TYPE_DEFINE(GridLitBox, eStaticGeom, .m_nTypeId = 960);

// A sky layer's geometry: a box of side 80 about the camera (flag
// FLAG_WITH_CAMERA, which the model materials honour), its top deep blue and
// its sides fading from pale at the bottom to blue at the top, drawn unlit
// through its template's material.
class SkyBoxGeom : public eStaticGeom {
public:
    C_TYPE(SkyBoxGeom)
    explicit SkyBoxGeom(cBase* pOwner) : eStaticGeom(pOwner) { m_nCullMask = kBinMask; }
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int, int,
              cHandleT<eMaterial> const*, float fOpacity) const override;
    void Draw(eDrawInfo const& info) const override
    {
        auto const* pMaterial = dcast<eModelMtl const*>(info.m_pMaterial);
        if (!pMaterial)
            return;
        pMaterial->ApplyDynamic(info, GetLocalToWorld(), 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
        LoadDirectVertexFormat();
        DrawBox(mVec3(40.0f, 40.0f, 40.0f), GXColor{30, 50, 150, 255}, GXColor{215, 225, 240, 255},
                GXColor{50, 80, 180, 255});
    }
};
C_TYPE_DEFINE(SkyBoxGeom, eStaticGeom, .m_nTypeId = 961);

class SkyBoxTemplate : public eStaticGeomTemplate {
public:
    C_TYPE(SkyBoxTemplate)
    explicit SkyBoxTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return SkyBoxGeom::Type(); }
    cHandleT<eMaterial> m_material;
};
C_TYPE_DEFINE(SkyBoxTemplate, eStaticGeomTemplate, .m_nTypeId = 962);

void SkyBoxGeom::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                      int, cHandleT<eMaterial> const*, float fOpacity) const
{
    if (m_nCullMark == nCullId)
        return;
    m_nCullMark = nCullId;
    auto const* pTemplate = dcast<SkyBoxTemplate const*>(static_cast<cBase const*>(m_pTemplate));
    auto const* pMaterial = pTemplate ? dcast<eModelMtl const*>(pTemplate->m_material.Get()) : nullptr;
    if (pMaterial)
        pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, 0, &camera, this, 0, 0.0f,
                           fOpacity, 1.0f);
}

namespace {

class LitRoomGoldenFrameTest : public testing::Test {
protected:
    static constexpr unsigned int kTextures = 11;
    static constexpr unsigned int kMaterials = 17;
    static constexpr unsigned int kGeomTemplates = 31;
    static constexpr unsigned int kSkies = 474;
    static constexpr unsigned int kEnvironments = 566;

    void SetUp() override
    {
        cGetRandomSeed(&m_nSavedSeed, &m_nSavedCounter);
        cIRand(); // takes the clock seed first, so that the state set below stays
        m_nSavedIRandSeed = nIRandSeed.load();
        m_nSavedIRandCounter = nIRandCounter.load();
        cSetRandomSeed(29, 0);
        nIRandSeed = 0x2905u;
        nIRandCounter = 0;

        ResetVideoStatics();
        GXHostReset();
        std::memset(&eVideoPlatform::s_rstate, 0, sizeof eVideoPlatform::s_rstate);
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        GXHostSetRasterizing(true);
        ASSERT_TRUE(eDisplayList::Initialize());
        eCameraBins::s_pLastDrawnGeom = nullptr;
        m_pFactory.reset(TestFactory::Create(&m_pool, {kTextures, kMaterials, kGeomTemplates, kSkies, kEnvironments}));
    }
    void TearDown() override
    {
        cManager::Set3WayLight(nullptr);
        m_pFactory.reset();
        eDisplayList::Uninitialize();
        eCameraBins::s_pLastDrawnGeom = nullptr;
        GXHostReset();
        std::memset(&eVideoPlatform::s_rstate, 0, sizeof eVideoPlatform::s_rstate);
        ResetVideoStatics();
        nIRandSeed = m_nSavedIRandSeed;
        nIRandCounter = m_nSavedIRandCounter;
        cSetRandomSeed(m_nSavedSeed, m_nSavedCounter);
    }

    template <class T>
    T* Create(uint32_t n)
    {
        return static_cast<T*>(m_pFactory->CreateObject(T::Type(), cGUID(0x29F00000u + n, 3), false, 0, false));
    }
    GoldenTexture* Texture(uint32_t n, GXColor (*pTexel)(uint32_t x, uint32_t y))
    {
        auto* pTexture = Create<GoldenTexture>(n);
        pTexture->SetImage(pTexel);
        return pTexture;
    }
    eOnePassModelMtl* ModelMaterial(uint32_t n, eTexture const* pTexture, uint32_t nColor, uint32_t nAmbient)
    {
        auto* pMaterial = Create<eOnePassModelMtl>(n);
        pMaterial->m_textures[0] = cHandleT<eTexture>(pTexture);
        pMaterial->m_nBinMask = kBinMask;
        pMaterial->m_color = eColor(nColor);
        pMaterial->m_ambientColor = eColor(nAmbient);
        return pMaterial;
    }

    // Four samples in room A's frame, one per floor quarter, under a split
    // on x at 5 and a split on y at 5 on each side (near side first).
    static void FillGrid(eLightGrid& grid)
    {
        auto split = [](uint32_t nAxis, uint32_t nChild, int16_t n) {
            return nAxis << 30 | nChild << 16 | static_cast<uint16_t>(n);
        };
        auto leaf = [](uint32_t nFirst) { return 3u << 30 | 1u << 24 | nFirst; };
        uint32_t const nodes[] = {split(0, 1, 35), split(1, 3, 35), split(1, 5, 35), leaf(0),
                                  leaf(1),         leaf(2),         leaf(3)};
        grid.m_nodes.SetSize(7, eLightGridNode());
        for (int i = 0; i < 7; ++i)
            grid.m_nodes[i].m_nWord = nodes[i];
        auto rgb565 = [](unsigned r, unsigned g, unsigned b) {
            return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        };
        // (x, y) quarters: low-low orange, low-high yellow, high-low teal,
        // high-high violet; each sample 1 unit above the floor.
        eLightGridSample const samples[] = {
            {{17, 17, 7}, rgb565(255, 120, 30)},
            {{17, 53, 7}, rgb565(240, 220, 40)},
            {{53, 17, 7}, rgb565(30, 200, 180)},
            {{53, 53, 7}, rgb565(150, 70, 230)},
        };
        grid.m_samples.SetSize(4, eLightGridSample());
        for (int i = 0; i < 4; ++i)
            grid.m_samples[i] = samples[i];
    }

    GridLitBox* Box(ThreeRoomWorld& rooms, eModelMtl const* pMaterial, mVec3 const& centre, mVec3 const& half)
    {
        auto* pBox = new (&m_pool) GridLitBox;
        pBox->m_pMaterial = pMaterial;
        pBox->m_half = half;
        pBox->m_fRadius = mVec3(0, 0, 0).Distance(half);
        pBox->m_pWorld = &rooms.m_world;
        mOCS frame = mOCS::Identity();
        frame.position = centre;
        pBox->ApplyLocalToWorld(frame);
        pBox->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        m_boxes.push_back(Owned<GridLitBox>(pBox));
        return pBox;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"LitRoomGoldenFrame", 2 * 1024 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    std::vector<Owned<GridLitBox>> m_boxes;
    unsigned int m_nSavedSeed = 0, m_nSavedCounter = 0;
    uint32_t m_nSavedIRandSeed = 0, m_nSavedIRandCounter = 0;
};

} // namespace

TEST_F(LitRoomGoldenFrameTest, RoomLitByItsGridWithSkyAndRain)
{
    ThreeRoomWorld rooms;
    eRoom& room = *rooms.m_pA;
    auto* pGrid = new (&rooms.m_pool) eLightGrid(&room);
    FillGrid(*pGrid);
    room.m_pLightGrid = pGrid;

    // The sky: one layer template, a sky box drawn unlit.
    // A white texture for the sky and the rain, a light tile with darker
    // edges for the lit geometry.
    GoldenTexture* pWhite = Texture(8, [](uint32_t, uint32_t) { return GXColor{255, 255, 255, 255}; });
    GoldenTexture* pTile = Texture(9, [](uint32_t x, uint32_t y) {
        bool const bEdge = x == 0 || y == 0 || x == 15 || y == 15;
        return bEdge ? GXColor{120, 120, 120, 255} : GXColor{235, 235, 235, 255};
    });
    auto* pSkyMaterial = ModelMaterial(1, pWhite, 0xFFFFFFFFu, 0x00E6E6E6u);
    // Seen from inside: both faces drawn.
    pSkyMaterial->m_nCullMode = eGeomMtl::s_nCullBoth;
    auto* pSkyTemplate = Create<SkyBoxTemplate>(2);
    pSkyTemplate->m_material = cHandleT<eMaterial>(pSkyMaterial);
    auto* pSky = Create<eSky>(3);
    pSky->m_layerTemplates.SetSize(1, cHandleT<eGeomTemplate>(pSkyTemplate));
    pSky->Reset(&m_pool, false);
    ASSERT_EQ(pSky->m_layerInstances.GetSize(), 1);
    ASSERT_NE(pSky->m_layerInstances[0], nullptr);
    auto* pEnvironment = Create<eRoomEnvironment>(4);
    pEnvironment->m_sky = cHandleT<eSky>(pSky);
    room.m_environment = cHandleT<eRoomEnvironment>(pEnvironment);

    // The lit geometry: sixteen floor tiles and two crates, one material
    // of white with a little ambient; a key light from above and behind the
    // camera shades the crates' faces.
    auto* pLitMaterial = ModelMaterial(5, pTile, 0xFFFFFFFFu, 0x00303030u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            Box(rooms, pLitMaterial, mVec3(1.25f + 2.5f * i, 1.25f + 2.5f * j, 0.1f), mVec3(1.2f, 1.2f, 0.1f));
    Box(rooms, pLitMaterial, mVec3(3.0f, 6.5f, 1.0f), mVec3(0.8f, 0.8f, 0.8f));
    Box(rooms, pLitMaterial, mVec3(7.2f, 3.2f, 0.8f), mVec3(0.6f, 0.6f, 0.6f));
    e3WayLight light(nullptr);
    light.m_nColors[0] = 0xFF808080;
    light.m_nColors[1] = 0xFF303030;
    light.m_nColors[2] = 0xFF202020;
    light.m_vectors[0] = mVec3(-30.0f, -60.0f, 100.0f);
    light.m_vectors[1] = mVec3(100.0f, 0.0f, 20.0f);
    light.m_vectors[2] = mVec3(-100.0f, 50.0f, 20.0f);
    cManager::Set3WayLight(&light);

    // Rain: one effect of 1,500 streaked particles in a box of 12 units,
    // through the standard weather material, translucent white.
    auto* pRainMaterial = Create<eStandardWeatherEffectMtl>(6);
    pRainMaterial->m_nBinMask = kBinMask;
    pRainMaterial->m_textures[0] = cHandleT<eTexture>(pWhite);
    pRainMaterial->m_color = eColor(0xA0E0E8FFu);
    auto* pRain = Create<eWeatherEffectTemplate>(7);
    pRain->m_material = cHandleT<eMaterial>(pRainMaterial);
    pRain->m_nParticleCount = 1500;
    pRain->m_fBoxSize = 12.0f;
    pRain->m_fFarFade = 4.0f;
    pRain->m_fNearDistance = 0.5f;
    pRain->m_fNearFade = 1.0f;
    pRain->m_fParticleSize = 0.03f;
    pRain->m_fFallSpeed = 9.0f;
    // A still camera: the streak is the fall of a frame (0.3 units) times
    // 12, past the full length, so each quad is 3.6 times as tall as wide.
    pRain->m_bStreaks = true;
    pRain->m_fStreakScale = 12.0f;
    pRain->m_fStreakMin = 0.5f;
    pRain->m_fStreakFull = 2.0f;
    Owned<eWeatherSystem> pWeather(static_cast<eWeatherSystem*>(eWeatherSystem::New(&m_pool, nullptr)));
    pWeather->m_effectTemplates.SetSize(1, cHandleT<eGeomTemplate>(pRain));
    pWeather->Reset(&m_pool, false);
    ASSERT_EQ(pWeather->m_effects.GetSize(), 1);
    ASSERT_NE(pWeather->m_effects[0], nullptr);

    rooms.AddToWorld();
    pWeather->AddToWorld(&rooms.m_world);
    for (int i = 0; i < 3; ++i)
        pWeather->Update(cTimeValue(20));

    // From the front of room A, 3 units up, looking along +y and down.
    eCamera& camera = rooms.m_camera;
    int nWidth = 0, nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    eViewport const screen(0, 0, nWidth, nHeight);
    camera.SetViewport(&screen, false);
    camera.SetFOV(70.0f, 0.1f, 100.0f);
    mOCS pose = mOCS::Identity();
    pose.SetAxisAngle(mVec3(1, 0, 0), -22.0f);
    pose.position = mVec3(5.0f, 0.3f, 3.2f);
    camera.SetCameraToWorld(pose, true);
    camera.m_pWorld = &rooms.m_world;
    camera.m_pRoom = &room;
    camera.m_smoothedMotion = mVec3(0.0f, 0.0f, 0.0f);

    eVideo::SetViewport(nullptr);
    ClearFrameBuffer(GXColor{0, 0, 0, 255});

    auto pBins = std::make_unique<eCameraBins>(kBinMask, &rooms.m_world);
    ASSERT_TRUE(pBins->AddCamera(&camera));
    rooms.m_world.Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, pBins.get(), 0, nullptr, 1.0f);

    // The sky at layer 0, the boxes in view, the rain.
    int nSky = 0, nBoxes = 0, nRain = 0;
    for (int i = 0; i < pBins->GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = pBins->GetDrawInfo(i);
        if (info.m_pGeom == pSky->m_layerInstances[0]) {
            ++nSky;
            EXPECT_EQ(info.GetLayer(), 0);
        }
        nBoxes += info.m_pGeom->GetType() == GridLitBox::Type();
        nRain += info.m_pGeom == pWeather->m_effects[0];
    }
    EXPECT_EQ(nSky, 1);
    // The front row of tiles lies below the view.
    EXPECT_EQ(nBoxes, 16);
    EXPECT_EQ(nRain, 1);
    // Each box takes its quarter's sample.
    EXPECT_EQ(m_boxes[0]->GridLight().GetRed(), 248u);
    EXPECT_EQ(m_boxes[16]->GridLight().GetGreen(), 220u);

    pBins->Draw(true);
    EXPECT_GOLDEN_FRAME("lit_room_sky_rain");

    pWeather->RemoveFromWorld();
    for (Owned<GridLitBox>& pBox : m_boxes)
        pBox->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    m_boxes.clear();
    rooms.RemoveFromWorld();
}
