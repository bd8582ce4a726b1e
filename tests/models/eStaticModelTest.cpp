/*
 * Checks eStaticModel from three sides: loading and saving its block, culling it into a queue of
 * draw records, and drawing those records. A ModelLayout becomes a file through Put, and Read
 * loads it into a model and confirms that the file position ends right behind the block. CullAt
 * moves the shared camera, runs Cull and returns the queue as plain Records that compare exactly.
 * The drawing tests replay the queue and inspect what reached the recording materials and the GX
 * host. The models in a test share the template, mesh and materials in m_scene, so a change there
 * reaches every model using them.
 */
#include "models/eStaticModel.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "models/eNormalTable.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/eCollisionInfo.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "sdk/gx.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/models/DynamicModelFixture.h"
#include "tests/fixtures/models/ModelPhysicsWorld.h"
#include "tests/fixtures/models/StaticModelFixture.h"
#include "tests/fixtures/physics/TestBiped.h"
#include "world/eSurfaceSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace static_model_fixture;

// A model block laid out field by field.
struct ModelLayout {
    // Version 2 adds nWord after the frame. Versions 0 and 3, on either side of the accepted
    // range, are used as refused values.
    unsigned int nVersion = 2;
    unsigned int nStaticGeomVersion = 1;
    unsigned int nGeomVersion = 1;
    // Position first, then the right, forward and up axes, in the order Describe prints them:
    // position 1,2,3 and the identity rotation.
    float frame[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // 12648430 in decimal, which is how it appears in the expected Describe strings.
    uint32_t nWord = 0xC0FFEE;
    // No value: no platform block at all.
    std::optional<unsigned int> nPlatformVersion = 1;
    // Non-zero makes the platform block go on with a colour count and the colours; zero ends it
    // after this byte.
    uint8_t nPresent = 0;
    std::vector<uint16_t> colors;
    // When set, stored in place of the colour count.
    std::optional<uint32_t> nStoredCount;
    // When set, the block ends after this many of its fields (frame floats
    // count one each).
    std::optional<int> nFields;
};

// Writes the fields in file order, asking more() before each one. The two nested geometry blocks
// together are field 0, the frame floats are fields 1 to 12, the word is field 13 and the platform
// block field 14. With nFields at 13 a version 2 block therefore ends just before the word. The
// blocks are still ended properly, so a short block is well formed but lacks data.
void WriteLayout(cFile& file, ModelLayout const& m)
{
    cWriteBlock block(file, m.nVersion);
    int nField = 0;
    // The counter moves on at each question, so once the limit is reached the later fields are
    // refused too.
    auto more = [&] { return !m.nFields || nField++ < *m.nFields; };
    if (more()) {
        cWriteBlock staticGeom(file, m.nStaticGeomVersion);
        cWriteBlock geom(file, m.nGeomVersion);
        geom.End();
        staticGeom.End();
    }
    for (float f : m.frame)
        if (more())
            block.Write(f);
    // The version is tested first, so a version 1 block does not use up a field number on the word
    // it lacks.
    if (m.nVersion >= 2 && more())
        block.Write(static_cast<unsigned int>(m.nWord));
    if (m.nPlatformVersion && more()) {
        cWriteBlock platform(file, *m.nPlatformVersion);
        platform.Write(static_cast<unsigned char>(m.nPresent));
        if (m.nPresent) {
            // A stored count that differs from the number of colours written lets a test claim
            // more data than the block holds.
            platform.Write(static_cast<unsigned int>(m.nStoredCount.value_or(static_cast<uint32_t>(m.colors.size()))));
            for (uint16_t n : m.colors)
                platform.Write(static_cast<unsigned short>(n));
        }
        platform.End();
    }
    block.End();
}

// The colours are host-order words, read from the big-endian file.
uint16_t Color(eModelInstanceColors const& colors, uint32_t i) { return colors.m_pColors[i]; }

// Puts the frame, the word and the colours into one string, so a single comparison shows whether a
// read changed any of them. Scale, radius and stamps are not included; tests that care about those
// check them separately. Each colour is followed by a space, "none" is not.
std::string Describe(eStaticModel const& m)
{
    std::ostringstream s;
    mOCS const& f = m.m_localToWorld;
    for (mVec3 const* p : {&f.position, &f.right, &f.forward, &f.up})
        s << p->x << ',' << p->y << ',' << p->z << ' ';
    s << "word " << m.m_nPersistedWord << " colours ";
    if (eModelInstanceColors const* p = m.GetInstanceColors())
        for (uint32_t i = 0; i < p->m_nNumColors; ++i)
            s << Color(*p, i) << ' ';
    else
        s << "none";
    return s.str();
}

// One queued record as the tests compare it.
struct Record {
    uint16_t nUser;
    float fOpacity;
    eMaterial const* pMaterial;
    int nPass;
    // Opacity is compared exactly and the material by address, so expected opacities have to be
    // values the cull produces without rounding error.
    bool operator==(Record const&) const = default;
};

// Lets gtest print readable records when a comparison of record vectors fails.
std::ostream& operator<<(std::ostream& s, Record const& r)
{
    return s << '{' << r.nUser << " at " << r.fOpacity << " pass " << r.nPass << " mtl " << r.pMaterial << '}';
}

class StaticModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // CullAt normally replaces this queue. It exists from the start so that Records and a cull
        // without a fresh queue have one to work on.
        m_pBins = std::make_unique<eCameraBins>(m_nGeomCullFlags, nullptr);
        StaticModelScene::PlaceCamera(&m_camera, mVec3(0, 0, 0));
    }
    void TearDown() override
    {
        // The models go here, while m_scene still exists; the vector holds raw pointers and would
        // not free them itself.
        for (eStaticModel* p : m_models)
            delete p;
        m_models.clear();
        // This pointer is static and outlives the test, so it must not go on naming a model that
        // was just deleted.
        eCameraBins::s_pLastDrawnGeom = nullptr;
    }

    // The fixture owns what this returns and deletes it in TearDown. A test that deletes models
    // itself has to call m_scene.NewModel() instead, or they would be deleted twice.
    eStaticModel* NewModel()
    {
        m_models.push_back(m_scene.NewModel());
        return m_models.back();
    }

    // Writes the layout followed by a marker block. The marker gives Read something to find if the
    // model stops at exactly the end of its own block.
    void Put(ModelLayout const& m, char const* pPath = "m.bin")
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        WriteLayout(file, m);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    bool Read(eStaticModel& model, char const* pPath = "m.bin")
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        // The result is kept while the marker is checked, so refused blocks are held to the same
        // rule as accepted ones: whatever Read returns, the file must stand behind the model's
        // block.
        bool const bRead = model.Read(file, &m_scene.m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // Culls the model at the origin from a camera fDistance away along -y,
    // into a fresh queue; the records in queue order.
    std::vector<Record> CullAt(eStaticModel const& model, float fDistance, float fOpacity = 0.75f,
                               unsigned int nClip = 0x7F, mFrustum const* pFrustum = nullptr, unsigned int nCullId = 1,
                               bool bFreshQueue = true)
    {
        // The queue is built here, with the current m_nGeomCullFlags, so a test can change the
        // flags between culls. Passing false for bFreshQueue keeps the earlier records, which
        // shows whether a second cull adds to them.
        if (bFreshQueue)
            m_pBins = std::make_unique<eCameraBins>(m_nGeomCullFlags, nullptr);
        m_camera.m_cameraToWorld.position.Set(0, -fDistance, 0);
        // Large enough to hold the model at the distances used here, so a test that passes no
        // frustum sees only the effects of distance, flags and stamps.
        mFrustum const whole = StaticModelScene::BoxFrustum(1e6f, 1e6f);
        // The default nClip of 0x7F stands for a model wholly inside the frustum, which queues a
        // level without testing its nodes. Tests of the node walk pass mFrustum::kClipStart
        // instead.
        model.Cull(nCullId, m_camera, pFrustum ? *pFrustum : whole, m_pBins.get(), nClip, m_nOverrides, m_overrides,
                   fOpacity);
        return Records();
    }

    std::vector<Record> Records() const
    {
        std::vector<Record> records;
        for (int i = 0; i < m_pBins->GetNumDrawInfos(); ++i) {
            eDrawInfo const& info = m_pBins->GetDrawInfo(i);
            // Only the pass bits of the sort key are kept, so the expectations do not depend on
            // the rest of the key.
            records.push_back(
                {info.m_nUserValue, info.m_fOpacity, info.m_pMaterial, info.m_nSortKey & eDrawInfo::KEY_PASS});
        }
        return records;
    }

    // The records of the given lists, each with the material the set gives
    // it, pass 0.
    std::vector<Record> Lists(std::vector<uint16_t> const& lists, float fOpacity) const
    {
        std::vector<Record> records;
        // The mesh's lists take the three materials in turn: list 4 uses material 4 % 3 = 1, list
        // 5 material 2 and list 6 material 0.
        for (uint16_t n : lists)
            records.push_back({n, fOpacity, m_scene.m_pMaterials[n % 3], 0});
        return records;
    }

    // Drops order and repeats, for tests that ask which lists were queued and not how often. A
    // list queued twice goes unnoticed here, so tests about duplicates compare the full records.
    static std::set<uint16_t> Users(std::vector<Record> const& records)
    {
        std::set<uint16_t> users;
        for (Record const& r : records)
            users.insert(r.nUser);
        return users;
    }

    // Declared ahead of the scene, so it is constructed first and destroyed last.
    TestDisc m_disc;
    StaticModelScene m_scene;
    eCamera m_camera;
    std::unique_ptr<eCameraBins> m_pBins;
    // Bit 0x10 would admit only materials that carry it.
    unsigned short m_nGeomCullFlags = 0x0F;
    // How many entries of m_overrides are passed to Cull, from 0 to 2.
    int m_nOverrides = 0;
    cHandleT<eMaterial> m_overrides[2];
    std::vector<eStaticModel*> m_models;
};

// ---------------------------------------------------------------------------
// Blocks

TEST_F(StaticModelTest, ReadsBothVersions)
{
    EXPECT_EQ(eStaticModel::Type()->GetTypeId(), 29u);
    EXPECT_EQ(eStaticModel::Type()->GetParentType(), eStaticGeom::Type());
    for (unsigned int nVersion : {1u, 2u}) {
        ModelLayout m;
        m.nVersion = nVersion;
        m.nPresent = 1;
        m.colors = {0xF800, 0x07E0, 0x001F};
        Put(m);
        eStaticModel* pModel = NewModel();
        // A value no file here contains. Version 1 has no word, so the 7 must survive that read,
        // while version 2 must replace it with 12648430.
        pModel->m_nPersistedWord = 7;
        unsigned int const nVideo = m_scene.m_video.GetAllocator()->GetUsedSize();
        ASSERT_TRUE(Read(*pModel)) << nVersion;
        // The colours are printed in decimal: 0xF800 is 63488, 0x07E0 is 2016 and 0x001F is 31.
        // Bytes read in the wrong order would give other numbers.
        EXPECT_EQ(Describe(*pModel),
                  std::string("1,2,3 1,0,0 0,1,0 0,0,1 word ") + (nVersion == 2 ? "12648430" : "7") +
                      " colours 63488 2016 31 ")
            << nVersion;
        EXPECT_GT(m_scene.m_video.GetAllocator()->GetUsedSize(), nVideo) << "the colours are in the video pool";
    }
}

// In each case the read as a whole succeeds and the model simply ends up without instance colours.
// Unusable colour data is thus no reason to refuse a model.
TEST_F(StaticModelTest, PlatformBlocksWithoutColours)
{
    struct Case {
        char const* pWhat;
        ModelLayout m;
    };
    std::vector<Case> cases;
    cases.push_back({"presence 0", ModelLayout()});
    ModelLayout m;
    m.nPlatformVersion = 0;
    m.nPresent = 1;
    m.colors = {1, 2};
    cases.push_back({"version 0 is skipped", m});
    m = ModelLayout();
    m.nPresent = 1;
    m.colors = {1, 2};
    // The block holds two colours, 4 bytes, where a count of 1000 would need 2000.
    m.nStoredCount = 1000;
    cases.push_back({"a count the block cannot hold", m});
    for (Case const& c : cases) {
        Put(c.m);
        eStaticModel* pModel = NewModel();
        EXPECT_TRUE(Read(*pModel)) << c.pWhat;
        EXPECT_EQ(pModel->GetInstanceColors(), nullptr) << c.pWhat;
    }
}

// A refused read must be all or nothing. The model is first loaded from a good block with colours,
// and after each bad block its description must be the same as before, which rules out storing
// fields while later ones may still fail.
TEST_F(StaticModelTest, RefusedBlocksLeaveTheModel)
{
    ModelLayout good;
    good.nPresent = 1;
    good.colors = {5, 6};
    Put(good);
    eStaticModel* pModel = NewModel();
    ASSERT_TRUE(Read(*pModel));
    std::string const before = Describe(*pModel);
    std::vector<std::pair<char const*, ModelLayout>> cases;
    // Values just outside the accepted ones: 0 and 3 around versions 1 and 2 of the model block,
    // then 0 and 2 around version 1 of each nested block.
    for (unsigned int n : {0u, 3u}) {
        ModelLayout m;
        m.nVersion = n;
        cases.push_back({"version", m});
        m = ModelLayout();
        m.nStaticGeomVersion = n == 0 ? 0 : 2;
        cases.push_back({"static geometry block", m});
        m = ModelLayout();
        m.nGeomVersion = n == 0 ? 0 : 2;
        cases.push_back({"geometry block", m});
    }
    // A version 2 block needs fields 0 to 13, which is 14 fields, so each limit up to 13 leaves
    // out something required. At 13 only the word is missing from them.
    for (int nFields = 0; nFields <= 13; ++nFields) {
        ModelLayout m;
        // Differs from the 1 already loaded, so a position stored before the read fails would show
        // up in Describe.
        m.frame[0] = 99;
        m.nFields = nFields;
        cases.push_back({"short block", m});
    }
    for (auto const& [pWhat, layout] : cases) {
        Put(layout);
        EXPECT_FALSE(Read(*pModel)) << pWhat << ' ' << layout.nVersion << ' ' << layout.nFields.value_or(-1);
        EXPECT_EQ(Describe(*pModel), before) << pWhat;
    }
}

// Colours are not saved. A model that has them writes the same bytes as a layout with presence 0,
// and the model read back reports none, while its frame and word survive.
TEST_F(StaticModelTest, WritesAnEmptyPlatformBlock)
{
    ModelLayout m;
    m.nPresent = 1;
    m.colors = {5, 6};
    Put(m, "colours.bin");
    eStaticModel* pModel = NewModel();
    ASSERT_TRUE(Read(*pModel, "colours.bin"));
    {
        cFile file;
        ASSERT_TRUE(file.Create("written.bin"));
        pModel->Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }
    Put(ModelLayout(), "laid.bin");
    // The marker block is part of both files, so this also compares what follows the model's own
    // block.
    EXPECT_EQ(m_disc.GetFile("written.bin"), m_disc.GetFile("laid.bin"));
    eStaticModel* pBack = NewModel();
    ASSERT_TRUE(Read(*pBack, "written.bin"));
    EXPECT_EQ(Describe(*pBack), "1,2,3 1,0,0 0,1,0 0,0,1 word 12648430 colours none");
}

// ---------------------------------------------------------------------------
// Reset and copies

TEST_F(StaticModelTest, ResetTakesRadiusCullBitsAndStamps)
{
    // The expected mask is the union of the masks of the materials and their passes: 0x01 | 0x04 |
    // 0x20 = 0x25. This has to be set up before NewModel, because the checks come straight after
    // it.
    m_scene.m_pMaterials[0]->m_nBinMask = 0x01;
    m_scene.m_pMaterials[1]->m_nBinMask = 0x04;
    auto* pPass = static_cast<RecordingModelMtl*>(m_scene.Create(RecordingModelMtl::Type()));
    pPass->m_nBinMask = 0x20;
    m_scene.m_pMaterials[2]->m_nBinMask = 0x01;
    // The second pass slot stays empty, so gathering the masks has to get past a handle with no
    // material.
    m_scene.m_pMaterials[2]->m_passMaterials.SetSize(2, cHandleT<eMaterial>());
    m_scene.m_pMaterials[2]->m_passMaterials[0] = cHandleT<eMaterial>(pPass);
    eStaticModel* pModel = NewModel();
    EXPECT_EQ(pModel->m_fRadius, StaticModelScene::s_fMeshRadius);
    EXPECT_TRUE(pModel->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    EXPECT_EQ(pModel->m_nCullMask, 0x25);
    cArray<eStaticModelNodeCullIdLOD> const& stamps = pModel->GetNodeCullIds();
    ASSERT_EQ(stamps.GetSize(), 3);
    // One stamp array per mesh level and one stamp per node: levels of 4, 1 and 2 nodes.
    EXPECT_EQ(stamps[0].m_nodes.GetSize(), 4);
    EXPECT_EQ(stamps[1].m_nodes.GetSize(), 1);
    EXPECT_EQ(stamps[2].m_nodes.GetSize(), 2);

    // Without a mesh: radius -1, no stamps; the cull bits stay with the set.
    m_scene.m_pTemplate->m_mesh = cHandleT<eMesh>();
    pModel->Reset(&m_scene.m_pool, true);
    EXPECT_EQ(pModel->m_fRadius, -1.0f);
    EXPECT_EQ(pModel->GetNodeCullIds().GetSize(), 0);
    EXPECT_EQ(pModel->m_nCullMask, 0x25);
    EXPECT_TRUE(CullAt(*pModel, 10).empty());
}

// Copies refer to the same colour data and the last one to go frees it. Both orders of deletion
// are run, and the pool sizes must return to their starting values each time, so a leak shows as
// growth.
TEST_F(StaticModelTest, CopiesShareTheColoursWhicheverGoesFirst)
{
    unsigned int const nVideo = m_scene.m_video.GetAllocator()->GetUsedSize();
    unsigned int const nPool = m_scene.m_pool.GetAllocator()->GetUsedSize();
    ModelLayout m;
    m.nPresent = 1;
    m.colors = {5, 6, 7};
    Put(m);
    for (bool bSourceFirst : {true, false}) {
        // Taken from the scene directly, because this test deletes its models itself and TearDown
        // must not do so again.
        auto* pSource = m_scene.NewModel();
        ASSERT_TRUE(Read(*pSource));
        pSource->m_fScale = 2.0f;
        // Culling under id 77 stamps the nodes, which gives the copies a recognisable value to
        // take over.
        CullAt(*pSource, 10, 1.0f, 0x7F, nullptr, 77);
        auto* pCopy = new (&m_scene.m_pool) eStaticModel(nullptr);
        pCopy->AssignCopy(pSource);
        // A copy of a copy, so sharing has to work when the source is itself a sharer.
        auto* pSecond = new (&m_scene.m_pool) eStaticModel(nullptr);
        pSecond->AssignCopy(pCopy);
        for (eStaticModel const* p : {pCopy, pSecond}) {
            EXPECT_EQ(Describe(*p), Describe(*pSource));
            // Equal addresses, not just equal values: the colours are shared and not duplicated.
            EXPECT_EQ(p->GetInstanceColors(), pSource->GetInstanceColors());
            EXPECT_EQ(p->m_fScale, 2.0f);
            EXPECT_EQ(p->m_pTemplate, m_scene.m_pTemplate);
            ASSERT_EQ(p->GetNodeCullIds().GetSize(), 3);
            EXPECT_EQ(p->GetNodeCullIds()[0].m_nodes[0].GetStamp(), 77u);
            EXPECT_EQ(p->GetNodeCullIds()[2].m_nodes.GetSize(), 2);
        }
        // The stamps are each model's own.
        CullAt(*pSource, 10, 1.0f, 0x7F, nullptr, 78);
        EXPECT_EQ(pCopy->GetNodeCullIds()[0].m_nodes[0].GetStamp(), 77u);
        if (bSourceFirst) {
            delete pSource;
            delete pSecond;
            // The source and the second copy are gone, so the colours now live through this copy
            // alone.
            ASSERT_NE(pCopy->GetInstanceColors(), nullptr);
            EXPECT_EQ(Color(*pCopy->GetInstanceColors(), 2), 7);
            delete pCopy;
        } else {
            delete pCopy;
            delete pSecond;
            EXPECT_EQ(Color(*pSource->GetInstanceColors(), 1), 6);
            delete pSource;
        }
        EXPECT_EQ(m_scene.m_video.GetAllocator()->GetUsedSize(), nVideo) << bSourceFirst;
        EXPECT_EQ(m_scene.m_pool.GetAllocator()->GetUsedSize(), nPool) << bSourceFirst;
    }
}

// A missing set, an empty slot and an index outside the set all give null. The set is attached
// after the model was made and found without a Reset, so the lookup goes through the template at
// the time of the call.
TEST_F(StaticModelTest, SurfacesByIndex)
{
    eStaticModel* pModel = NewModel();
    EXPECT_EQ(pModel->GetSurface(0), nullptr);
    auto* pSet = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
    auto* pSurface = static_cast<eSurface*>(m_scene.Create(dynamic_model_fixture::TestSurface::Type()));
    pSet->m_surfaces.SetSize(2, cHandleT<eSurface>());
    pSet->m_surfaces[1] = cHandleT<eSurface>(pSurface);
    m_scene.m_pTemplate->m_surfaceSet = cHandleT<eSurfaceSet>(pSet);
    EXPECT_EQ(pModel->GetSurface(1), pSurface);
    EXPECT_EQ(pModel->GetSurface(0), nullptr);
    EXPECT_EQ(pModel->GetSurface(2), nullptr);
    EXPECT_EQ(pModel->GetSurface(-1), nullptr);
}

// The model passes the cast on to the shape in the collision info, and its result must match a
// direct cast on that shape. For a unit sphere at the origin, a ray starting at y = -5 meets the
// surface 4 units along, and a probe of radius 0.5 would touch after 3.5.
TEST_F(StaticModelTest, CollisionGoesToTheShapeOfTheInfo)
{
    eStaticModel* pModel = NewModel();
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1.0f);
    eCollisionInfo info;
    mRay ray;
    ray.origin.Set(0, -5, 0);
    ray.dir.Set(0, 1, 0);
    ray.length = 10;
    mCollideHit hit{};
    EXPECT_FALSE(pModel->CastRay(info, ray, &hit)) << "no shape, no hit";
    info.m_pShape = &sphere;
    ASSERT_TRUE(pModel->CastRay(info, ray, &hit));
    mVec3 point, normal;
    float fDistance = 0;
    ASSERT_TRUE(sphere.CastRay(ray, info, &point, &normal, &fDistance));
    EXPECT_EQ(hit.t, fDistance);
    EXPECT_EQ(hit.normal.y, normal.y);
    mCollideHit sphereHit{};
    ASSERT_TRUE(pModel->CastSphere(info, ray, 0.5f, &sphereHit));
    EXPECT_LT(sphereHit.t, hit.t) << "a fatter probe meets the sphere earlier";
}

// Leaving the world drops every broadphase pair with the model and none
// with other geometry, and the characters standing on the model forget
// their ground; those on other geometry keep theirs.
TEST_F(StaticModelTest, LeavingTheWorldDropsTheModelsPairsAndGround)
{
    model_physics::ModelPhysicsWorld world;
    ASSERT_TRUE(world.IsInitialized());
    // The models find their surfaces through the template, so the set is attached before any pair
    // names surface 0 of the shape.
    auto* pSet = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
    pSet->m_surfaces.SetSize(1, world.SurfaceHandle());
    m_scene.m_pTemplate->m_surfaceSet = cHandleT<eSurfaceSet>(pSet);
    // Two triangle lists of surface 0: the elements pairs name.
    eMeshShape shape(nullptr);
    shape.m_triLists.SetSize(2, eMeshShapeTriList{0, 0, 0, 0});
    eStaticModel* pLeaving = NewModel();
    eStaticModel* pStaying = NewModel();
    eRigidBodyState* pBody = world.AddNeighbour(mVec3(0, 0, 0));
    eBroadphase& broadphase = world.Broadphase();
    // The leaving model gets two pairs, one per triangle list, with the other model's pair added
    // between them. Dropping just the first match would leave one behind.
    broadphase.AddStaticPair(pBody, pLeaving, &shape, 0);
    broadphase.AddStaticPair(pBody, pStaying, &shape, 0);
    broadphase.AddStaticPair(pBody, pLeaving, &shape, 1);
    auto geomsOf = [&] {
        // A multiset, so two pairs with the same model count as two.
        std::multiset<eGeom const*> geoms;
        if (eCollisionPair* pHead = pBody->m_pPairs) {
            eCollisionPair* pPair = pHead;
            // The body's pairs form a ring, so the walk ends when it is back at the head. The test
            // comes after the step because the head itself must be counted; a null m_pPairs means
            // no pairs.
            do {
                geoms.insert(pPair->m_pGeom);
                pPair = eBroadphase::NextBodyPair(pPair, pBody);
            } while (pPair != pHead);
        }
        return geoms;
    };
    ASSERT_EQ(geomsOf(), (std::multiset<eGeom const*>{pLeaving, pLeaving, pStaying}));
    // Two characters stand on the leaving model, with one on the other model between them, so
    // stopping at the first match would be noticed.
    TestBiped onLeaving, onStaying, onLeavingToo;
    for (auto [pBiped, pGround] :
         {std::pair{&onLeaving, pLeaving}, {&onStaying, pStaying}, {&onLeavingToo, pLeaving}}) {
        pBiped->m_pGroundGeom = pGround;
        // Not zero, so that the reset to 0 can be told from a value never touched.
        pBiped->m_nGroundSubObject = 3;
        ePhysics::Get()->AddToUpdateList(pBiped);
    }

    pLeaving->OnRemovedFromWorld();
    EXPECT_EQ(geomsOf(), std::multiset<eGeom const*>{pStaying});
    for (TestBiped const* pBiped : {&onLeaving, &onLeavingToo}) {
        EXPECT_EQ(pBiped->m_pGroundGeom, nullptr);
        EXPECT_EQ(pBiped->m_nGroundSubObject, 0);
    }
    EXPECT_EQ(onStaying.m_pGroundGeom, pStaying);
    EXPECT_EQ(onStaying.m_nGroundSubObject, 3);
    // The bipeds are local to this test, so they leave the update list before they are destroyed.
    for (TestBiped* pBiped : {&onLeaving, &onStaying, &onLeavingToo})
        ePhysics::Get()->RemoveFromUpdateList(pBiped);
#if ENGINE_DEBUG
    EXPECT_TRUE(broadphase.Validate());
#endif
    // The body still has its pair with pStaying, which was made with the local shape. The shape is
    // destroyed before the world, so the body leaves the broadphase first.
    broadphase.RemoveRigidBody(pBody);
}

// ---------------------------------------------------------------------------
// Level of detail and fades

TEST_F(StaticModelTest, LevelByDistance)
{
    eStaticModel* pModel = NewModel();
    // Level 0 queues lists 0-2 (list 3's material is past the set), level 1
    // list 4, level 2 lists 5-7.
    std::vector<uint16_t> const levels[] = {{0, 1, 2}, {4}, {5, 6, 7}};
    // A level of -1 means that nothing is queued. A level takes over at exactly its distance, as
    // 999.9 and 1000 show. From 3000 to 3010 the model fades out, and the fade replaces the given
    // opacity instead of scaling it: 3005 gives 0.5, not 0.5 * 0.75 = 0.375, and 3000 gives 1.0.
    struct Case {
        float fDistance;
        int nLevel;
        float fOpacity;
    } const cases[] = {
        {0, 0, 0.75f},   {999.9f, 0, 0.75f}, {1000, 1, 0.75f}, {2999.9f, 2, 0.75f},
        {3000, 2, 1.0f}, {3005, 2, 0.5f},    {3010, -1, 0},    {50000, -1, 0},
    };
    for (Case const& c : cases) {
        std::vector<Record> const records = CullAt(*pModel, c.fDistance);
        if (c.nLevel < 0)
            EXPECT_TRUE(records.empty()) << c.fDistance;
        else
            EXPECT_EQ(records, Lists(levels[c.nLevel], c.fOpacity)) << c.fDistance;
    }
}

TEST_F(StaticModelTest, FieldOfViewAndOrthographicCameras)
{
    eStaticModel* pModel = NewModel();
    // The scale multiplies the distance before a level is chosen: 1200 * 2 = 2400 selects level 2,
    // and 1200 * 0.5 = 600 selects level 0.
    m_camera.m_fFOVScale = 2.0f;
    EXPECT_EQ(Users(CullAt(*pModel, 1200)), (std::set<uint16_t>{5, 6, 7})) << "2400 units";
    m_camera.m_fFOVScale = 0.5f;
    EXPECT_EQ(Users(CullAt(*pModel, 1200)), (std::set<uint16_t>{0, 1, 2})) << "600 units";
    m_camera.m_fFOVScale = 1.0f;
    m_camera.m_localFrustum = StaticModelScene::BoxFrustum(10);
    ASSERT_TRUE(m_camera.IsOrtho());
    // At 5000 units a perspective camera would queue nothing, since the model is gone from 3010
    // on.
    EXPECT_EQ(CullAt(*pModel, 5000), Lists({0, 1, 2}, 0.75f)) << "orthographic: distance 0";
}

TEST_F(StaticModelTest, NearFade)
{
    m_scene.m_pTemplate->m_fNearFadeDistance = 5.0f;
    eStaticModel* pModel = NewModel();
    // The near fade rises from 0 at distance 5, through 0.5 at 6, to the given opacity of 0.75 at
    // 7. As with the far fade, the value at 6 is not multiplied by 0.75. At exactly 5 the lists
    // are still queued with opacity 0, while below 5 nothing is, which is why the expected opacity
    // is optional. The camera flag turns the near fade off.
    struct Case {
        float fDistance;
        bool bCameraFlag;
        std::optional<float> opacity;
    } const cases[] = {
        {6, false, 0.5f},  {4, false, std::nullopt}, {5, false, 0.0f},
        {7, false, 0.75f}, {4, true, 0.75f},         {6, true, 0.75f},
    };
    for (Case const& c : cases) {
        m_camera.m_nFlags = c.bCameraFlag ? eStaticModel::s_nCameraNoNearFade : 0;
        std::vector<Record> const records = CullAt(*pModel, c.fDistance);
        if (!c.opacity)
            EXPECT_TRUE(records.empty()) << c.fDistance;
        else
            EXPECT_EQ(records, Lists({0, 1, 2}, *c.opacity)) << c.fDistance << ' ' << c.bCameraFlag;
    }
}

TEST_F(StaticModelTest, NoLODFlagQueuesTheFinestLevelWhole)
{
    // The camera at 50000 is nearer than this and also far past the last level. Together with the
    // tiny frustum, each of these would normally hide the model, so the result shows that the flag
    // bypasses them all and passes the opacity on unchanged.
    m_scene.m_pTemplate->m_fNearFadeDistance = 100000.0f;
    eStaticModel* pModel = NewModel();
    pModel->SetGeomFlagsOnOff(eStaticModel::s_nFlagNoLOD, 0);
    mFrustum const far = StaticModelScene::BoxFrustum(1);
    EXPECT_EQ(CullAt(*pModel, 50000, 0.25f, 0x40, &far), Lists({0, 1, 2}, 0.25f));
    EXPECT_EQ(pModel->GetNodeCullIds()[0].m_nodes[0].GetStamp(), 0u) << "no stamps";
}

// ---------------------------------------------------------------------------
// The node walk

TEST_F(StaticModelTest, WalkQueuesWhatTheFrustumHolds)
{
    eStaticModel* pModel = NewModel();
    // Holds the root and node 2 but neither node 1 nor node 3. The root brings list 0 and node 2
    // brings list 2.
    mFrustum const middle = StaticModelScene::BoxFrustum(3);
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &middle, 5), Lists({0, 2}, 1.0f));
    // The walk stamps every node it reaches (the two outside too) and counts
    // the root's one queued child.
    cArray<eStaticModelNodeCullId> const& stamps = pModel->GetNodeCullIds()[0].m_nodes;
    // A stamp packs the cull id into its low 30 bits and the count of queued children into the
    // bits above: id 5 with one child is 5 | (1 << 30).
    EXPECT_EQ(stamps[0].m_nWord, 5u | (1u << 30));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(stamps[i].m_nWord, 5u) << i;

    // A second cull under the same id (another portal) re-tests the root
    // and queues nothing more; a new id queues again.
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &middle, 5, false), Lists({0, 2}, 1.0f));
    // Id 6 goes into a fresh queue, so both records here come from this cull and not from the
    // earlier ones.
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &middle, 6), Lists({0, 2}, 1.0f));
    // A wider frustum under the same id still adds nothing: every node was
    // visited (children are only reached through a re-tested parent).
    mFrustum const wide = StaticModelScene::BoxFrustum(100);
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &wide, 6, false), Lists({0, 2}, 1.0f));
    // The stamp keeps only 30 bits of the id.
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &middle, 6u | (1u << 30)), std::vector<Record>());
}

TEST_F(StaticModelTest, WalkScalesTheBoxes)
{
    eStaticModel* pModel = NewModel();
    // x from -15 to -13: outside the unscaled tree, inside node 1 (x -10 to
    // -6) at twice the size.
    mFrustum side = StaticModelScene::BoxFrustum(1000);
    // At scale 2 node 1 reaches from -20 to -12, which covers the slab from -15 to -13; unscaled
    // it ends at -10.
    side.SetOrtho(-1000, 1000, -15, -13, 1000, -1000);
    EXPECT_TRUE(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &side, 1).empty());
    pModel->m_fScale = 2.0f;
    // A new id is needed, because the cull before it may have stamped nodes under id 1 and those
    // would not be queued again.
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &side, 2), Lists({0, 1}, 1.0f));
}

TEST_F(StaticModelTest, WholeLevelShortcuts)
{
    // Stamps from a whole-level shortcut hold back a later walk under the same id, but not another
    // shortcut, because the shortcut does not look at them before it queues. Both halves of that
    // rule are checked below.
    eStaticModel* pModel = NewModel();
    mFrustum const nowhere = StaticModelScene::BoxFrustum(1);
    // A level of 2 nodes is queued whole whatever the frustum, and every
    // node stamped (counters cleared).
    pModel->GetNodeCullIds();
    EXPECT_EQ(CullAt(*pModel, 2500, 1.0f, mFrustum::kClipStart, &nowhere, 9), Lists({5, 6, 7}, 1.0f));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pModel->GetNodeCullIds()[2].m_nodes[i].m_nWord, 9u);
    // Two culls that both take the shortcut queue the level twice.
    EXPECT_EQ(CullAt(*pModel, 2500, 1.0f, mFrustum::kClipStart, &nowhere, 9, false), Lists({5, 6, 7, 5, 6, 7}, 1.0f));
    // Wholly inside: level 0 whole, its four nodes stamped; a walk under the
    // same id then queues nothing.
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, 0x7F, nullptr, 10), Lists({0, 1, 2}, 1.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pModel->GetNodeCullIds()[0].m_nodes[i].GetStamp(), 10u);
    // The queue is fresh and the frustum holds everything, so the stamps alone keep this empty.
    EXPECT_TRUE(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, nullptr, 10).empty());
}

// Swapping the mesh leaves the template's distances and the model's stamps sized for the old one.
// Until both are Reset, a cull has to stay within the smaller of what the mesh has and what these
// arrays cover, whether the new mesh is larger or smaller.
TEST_F(StaticModelTest, CullBeforeTheNextResetUsesWhatTheModelCovers)
{
    eStaticModel* pModel = NewModel();
    // The template's mesh is replaced by one with more levels and a deeper
    // first level; neither the template nor the model has been Reset.
    using static_mesh_file::Node;
    std::vector<static_mesh_file::Level> levels = SceneLevels();
    // Node 2 now leads on to index 4. The three nodes added below become 4, 5 and 6: node 4 leads
    // to node 6, which holds list 2 a second time, and nodes 4 and 5 add no list of their own.
    levels[0].nodes[2].nChildren = 0xC000 | 4;
    levels[0].nodes.push_back(Node{0xFFFF, 0x8000 | 6, -2, 2});
    levels[0].nodes.push_back(Node{0xFFFF, 0, -2, 2});
    levels[0].nodes.push_back(Node{2, 0, -2, 2});
    // A fourth level whose one node holds list 7, so that list shows when this level is chosen.
    levels.push_back({0, 1, 7, {Node{7, 0, -10, 10}}});
    static_mesh_file::Platform const platform = ScenePlatform();
    eStaticMesh* pBigger = m_scene.ReadMesh(levels, &platform);
    ASSERT_NE(pBigger, nullptr);
    m_scene.m_pTemplate->m_mesh = cHandleT<eMesh>(pBigger);

    mFrustum const middle = StaticModelScene::BoxFrustum(3);
    // Nodes 4-6 have no stamps yet: the walk stops at the four it knows.
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &middle, 1), Lists({0, 2}, 1.0f));
    // Three distances cover three of the four levels.
    EXPECT_TRUE(CullAt(*pModel, 3500).empty());
    // A mesh of fewer levels than the stamps: level 0 alone.
    std::vector<static_mesh_file::Level> one{SceneLevels()[0]};
    eStaticMesh* pSmaller = m_scene.ReadMesh(one, &platform);
    ASSERT_NE(pSmaller, nullptr);
    m_scene.m_pTemplate->m_mesh = cHandleT<eMesh>(pSmaller);
    // At 1500 the distances choose a level past the mesh's single one, so nothing is queued; at 10
    // level 0 still works.
    EXPECT_TRUE(CullAt(*pModel, 1500).empty());
    EXPECT_EQ(Users(CullAt(*pModel, 10)), (std::set<uint16_t>{0, 1, 2}));

    // After the Resets the deeper tree is walked whole.
    m_scene.m_pTemplate->m_mesh = cHandleT<eMesh>(pBigger);
    // The template's Reset extends the distances to four levels, and the model's Reset gives
    // stamps to the new nodes. With both done, the walk reaches node 6 and list 2 appears twice.
    m_scene.m_pTemplate->Reset(&m_scene.m_pool, false);
    pModel->Reset(&m_scene.m_pool, true);
    EXPECT_EQ(CullAt(*pModel, 10, 1.0f, mFrustum::kClipStart, &middle, 2), Lists({0, 2, 2}, 1.0f));
    ASSERT_EQ(m_scene.m_pTemplate->m_lodDistances.GetSize(), 4);
    // A level added by Reset starts with distance 0 and cannot be selected usefully until a real
    // one is set. With 4000 in place, 3500 falls into the fourth level.
    EXPECT_EQ(m_scene.m_pTemplate->m_lodDistances[3], 0.0f);
    m_scene.m_pTemplate->m_lodDistances[3] = 4000.0f;
    EXPECT_EQ(Users(CullAt(*pModel, 3500)), (std::set<uint16_t>{7}));
}

// ---------------------------------------------------------------------------
// Materials

TEST_F(StaticModelTest, MissingMaterialsSkipTheirListsAlone)
{
    auto* pPlain = static_cast<PlainGeomMtl*>(m_scene.Create(PlainGeomMtl::Type()));
    eStaticModel* pModel = NewModel();
    struct Case {
        char const* pWhat;
        int nSlot;
        std::function<void()> change;
        std::set<uint16_t> lists;
    } const cases[] = {
        {"the set as it is", 0, [] {}, {0, 1, 2}},
        {"a material of another family",
         1,
         [&] { m_scene.m_pSet->m_materials[1] = cHandleT<eMaterial>(pPlain); },
         {0, 2}},
        {"a stale handle too", 0, [&] { m_scene.m_pSet->m_materials[0] = cHandleT<eMaterial>(); }, {2}},
        {"no set", 0, [&] { m_scene.m_pTemplate->m_materialSet = cHandleT<eMaterialSet>(); }, {}},
    };
    for (Case const& c : cases) {
        // The changes add up, as nothing is undone between cases. Losing material 1 drops list 1,
        // then losing material 0 drops list 0 as well, and without a set nothing remains.
        c.change();
        EXPECT_EQ(Users(CullAt(*pModel, 10)), c.lists) << c.pWhat;
    }
}

TEST_F(StaticModelTest, OverridesMustBeModelMaterials)
{
    auto* pPlain = static_cast<PlainGeomMtl*>(m_scene.Create(PlainGeomMtl::Type()));
    auto* pOverride = static_cast<RecordingModelMtl*>(m_scene.Create(RecordingModelMtl::Type()));
    eStaticModel* pModel = NewModel();
    m_nOverrides = 1;
    m_overrides[0] = cHandleT<eMaterial>(pPlain);
    // An override list with no usable entry queues nothing; the lists do not fall back to their
    // own materials.
    EXPECT_TRUE(CullAt(*pModel, 10).empty()) << "no model material among the overrides";
    m_nOverrides = 2;
    // The first entry is still of the wrong family, so the search has to go on to the second.
    m_overrides[1] = cHandleT<eMaterial>(pOverride);
    std::vector<Record> const records = CullAt(*pModel, 10);
    // Every list whose own material exists draws with the override.
    EXPECT_EQ(records,
              (std::vector<Record>{{0, 0.75f, pOverride, 0}, {1, 0.75f, pOverride, 0}, {2, 0.75f, pOverride, 0}}));
}

TEST_F(StaticModelTest, CameraOverridesApplyToOwnModelMaterials)
{
    auto* pPlain = static_cast<PlainGeomMtl*>(m_scene.Create(PlainGeomMtl::Type()));
    auto* pNight = static_cast<RecordingModelMtl*>(m_scene.Create(RecordingModelMtl::Type()));
    auto* pForced = static_cast<RecordingModelMtl*>(m_scene.Create(RecordingModelMtl::Type()));
    RecordingModelMtl* pMaterial = m_scene.m_pMaterials[0];
    // The camera's m_nMaterialOverride is an index into this array of the list's own material:
    // slot 0 holds a model material, slot 1 one of another family.
    pMaterial->m_overrideMaterials.SetSize(2, cHandleT<eMaterial>());
    pMaterial->m_overrideMaterials[0] = cHandleT<eMaterial>(pNight);
    pMaterial->m_overrideMaterials[1] = cHandleT<eMaterial>(pPlain);
    eStaticModel* pModel = NewModel();
    m_camera.m_nMaterialOverride = 0;
    EXPECT_EQ(CullAt(*pModel, 10)[0].pMaterial, pNight);
    m_camera.m_nMaterialOverride = 1;
    EXPECT_EQ(CullAt(*pModel, 10)[0].pMaterial, pMaterial) << "an override of another family is ignored";
    // Back to the slot that gives pNight, so the two kinds of override compete and the winner can
    // be seen.
    m_camera.m_nMaterialOverride = 0;
    m_nOverrides = 1;
    m_overrides[0] = cHandleT<eMaterial>(pForced);
    EXPECT_EQ(CullAt(*pModel, 10)[0].pMaterial, pForced) << "a given override beats the camera's";
}

TEST_F(StaticModelTest, PassesAndCullMask)
{
    auto* pPass = static_cast<RecordingModelMtl*>(m_scene.Create(RecordingModelMtl::Type()));
    auto* pPlain = static_cast<PlainGeomMtl*>(m_scene.Create(PlainGeomMtl::Type()));
    RecordingModelMtl* pMaterial = m_scene.m_pMaterials[1];
    // Slot 0 has a material of another family and slot 1 is empty, so both are passed over. Slot 2
    // keeps its position and is queued as pass 3, one more than its index, since pass 0 is the
    // material itself.
    pMaterial->m_passMaterials.SetSize(3, cHandleT<eMaterial>());
    pMaterial->m_passMaterials[0] = cHandleT<eMaterial>(pPlain);
    pMaterial->m_passMaterials[2] = cHandleT<eMaterial>(pPass);
    eStaticModel* pModel = NewModel();
    std::vector<Record> const records = CullAt(*pModel, 2500);
    // List 7 uses material 1: its third pass follows it.
    EXPECT_EQ(records,
              (std::vector<Record>{{5, 0.75f, m_scene.m_pMaterials[2], 0},
                                   {6, 0.75f, m_scene.m_pMaterials[0], 0},
                                   {7, 0.75f, pMaterial, 0},
                                   {7, 0.75f, pPass, 3}}));

    // A queue that asks for bit 0x10 takes lists whose own material has it.
    m_nGeomCullFlags = 0x11;
    // Materials 1 and 2 do not carry bit 0x10, so their lists drop out and list 0 is left.
    m_scene.m_pMaterials[0]->m_nBinMask = 0x11;
    EXPECT_EQ(Users(CullAt(*pModel, 10)), (std::set<uint16_t>{0}));
}

// ---------------------------------------------------------------------------
// Drawing

class StaticModelDrawTest : public StaticModelTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the host is reset and its vertex formats are
        // configured before recording starts, so that the setup is not part of the record.
        StaticModelTest::SetUp();
        GXHostReset();
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        // The record is what is compared: nothing sets up a projection.
        GXHostSetRasterizing(false);
        GXHostSetRecording(true);
        GXHostClearRecord();
        // A static running total, cleared so that a test can expect an absolute number.
        eVideo::s_nRenderedStaticTris = 0;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the host is stopped and reset before the base class deletes the
        // models whose arrays it may still point at.
        GXHostSetRecording(false);
        GXHostReset();
        StaticModelTest::TearDown();
    }

    // Draws every queued record in queue order.
    void DrawAll()
    {
        for (int i = 0; i < m_pBins->GetNumDrawInfos(); ++i) {
            eDrawInfo const& info = m_pBins->GetDrawInfo(i);
            info.m_pGeom->Draw(info);
            // Draw does its geometry setup when the model differs from this one. Updating it after
            // each record is what lets later records of the same model skip that step.
            eCameraBins::s_pLastDrawnGeom = info.m_pGeom;
        }
    }
};

TEST_F(StaticModelDrawTest, DrawsOneListOnTheQuantisedArrays)
{
    eStaticModel* pModel = NewModel();
    // Moves the model about 5 units, to roughly 2505 from the camera, which is still level 2.
    pModel->m_localToWorld.position.Set(4, 5, 6);
    // Raised here so that the check after drawing can show that it was cleared on the way.
    pModel->SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
    ASSERT_EQ(Users(CullAt(*pModel, 2500)), (std::set<uint16_t>{5, 6, 7}));
    DrawAll();

    std::vector<ApplyCall> const& calls = RecordingModelMtl::s_calls;
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].nUserValue, 5 + i);
        EXPECT_EQ(calls[i].pMaterial, m_scene.m_pMaterials[(5 + i) % 3]);
        // Stored positions are integers in steps of 1/128, so a stored 128 means 1.0.
        EXPECT_EQ(calls[i].fPosScale, 1.0f / 128.0f);
        // Lit with white; only the first record changes geometry.
        EXPECT_EQ(calls[i].nFlags, i == 0 ? 5u : 4u) << i;
        EXPECT_EQ(calls[i].nColor, 0xFFFFFFFFu);
        EXPECT_EQ(calls[i].position.x, 4.0f);
    }
    EXPECT_FALSE(pModel->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);

    eStaticMeshVisData const* pData = m_scene.m_pMesh->GetVisData();
    GXHostState const& state = GXHostGetState();
    EXPECT_EQ(state.arrayBase[GX_VA_POS], pData->m_pPositions);
    EXPECT_EQ(state.arrayStride[GX_VA_POS], 6);
    EXPECT_EQ(state.arrayBase[GX_VA_NRM], eNormalTable::s_normalTable);
    EXPECT_EQ(state.arrayStride[GX_VA_NRM], 16);
    EXPECT_EQ(state.arrayBase[GX_VA_TEX0], pData->m_pTexCoords);
    EXPECT_EQ(state.arrayStride[GX_VA_TEX0], 4);
    // The vertices carry a colour index even when the model has no colours, so the array must
    // point at readable memory.
    EXPECT_EQ(state.arrayBase[GX_VA_CLR0], pData->m_pPositions) << "no colours: the positions stand in";
    EXPECT_EQ(state.arrayStride[GX_VA_CLR0], 2);

    std::vector<GXHostDraw> const& draws = GXHostGetDraws();
    ASSERT_EQ(draws.size(), 3u);
    for (GXHostDraw const& draw : draws) {
        EXPECT_TRUE(draw.fromDisplayList);
        EXPECT_EQ(draw.vtxFmt, 1);
        // Each strip is a single triangle, yet the total checked below is 21. The counter
        // therefore adds the triangle count stored with each list instead of deriving it from the
        // vertices.
        EXPECT_EQ(draw.vertexCount, 3);
    }
    // List 6's strip starts at position 0, list 5's and 7's at position 1.
    ASSERT_EQ(draws[0].vertices.size(), 3u);
    EXPECT_EQ(draws[0].vertices[0].idx[0], 1);
    EXPECT_EQ(draws[1].vertices[0].idx[0], 0);
    EXPECT_EQ(draws[1].vertices[1].idx[1], 1) << "normal index";
    EXPECT_EQ(draws[1].vertices[2].idx[3], 2) << "texture coordinate index";
    // Triangles of lists 5, 6 and 7: 6 + 7 + 8.
    EXPECT_EQ(eVideo::s_nRenderedStaticTris, 21);
}

// Colours are used if the mesh permits them and there are enough for the highest index the list
// reads. Otherwise the model is still drawn, but lit with white, as if it had none.
TEST_F(StaticModelDrawTest, InstanceColours)
{
    struct Case {
        char const* pWhat;
        bool bMeshFlag;
        std::vector<uint16_t> colors;
        bool bDrawnWithColours;
    } const cases[] = {
        {"the mesh allows them", true, {0xF800, 0x07E0, 0x001F}, true},
        {"the mesh does not", false, {0xF800, 0x07E0, 0x001F}, false},
        // List 5 reads colour 1: one colour is too few.
        {"too few for the list", true, {0xF800}, false},
    };
    for (Case const& c : cases) {
        // The flag belongs to the shared mesh, so each case sets it anew.
        m_scene.m_pMesh->m_bInstanceColors = c.bMeshFlag;
        ModelLayout m;
        m.nPresent = 1;
        m.colors = c.colors;
        Put(m);
        eStaticModel* pModel = NewModel();
        ASSERT_TRUE(Read(*pModel));
        // The cases share one fixture, so the recorded calls, the host's draws and the last drawn
        // model are cleared each time. The checks for exactly one call and for the geometry change
        // flag rely on it.
        RecordingModelMtl::s_calls.clear();
        GXHostClearRecord();
        eCameraBins::s_pLastDrawnGeom = nullptr;
        m_pBins = std::make_unique<eCameraBins>(m_nGeomCullFlags, nullptr);
        m_camera.m_cameraToWorld.position.Set(0, -2500, 0);
        pModel->Cull(1, m_camera, StaticModelScene::BoxFrustum(1e6f), m_pBins.get(), 0x7F, 0, nullptr, 1.0f);
        ASSERT_GE(m_pBins->GetNumDrawInfos(), 1);
        eDrawInfo const& info = m_pBins->GetDrawInfo(0);
        ASSERT_EQ(info.m_nUserValue, 5);
        pModel->Draw(info);
        ASSERT_EQ(RecordingModelMtl::s_calls.size(), 1u) << c.pWhat;
        ApplyCall const& call = RecordingModelMtl::s_calls[0];
        GXHostState const& state = GXHostGetState();
        if (c.bDrawnWithColours) {
            // Flag 1 marks the change of geometry and flag 4 the white lighting: 1 alone with
            // instance colours, 1 + 4 = 5 without.
            EXPECT_EQ(call.nFlags, 1u) << c.pWhat;
            EXPECT_EQ(call.nColor, 0xFF000000u) << c.pWhat;
            EXPECT_EQ(state.arrayBase[GX_VA_CLR0], pModel->GetInstanceColors()->m_pColors) << c.pWhat;
            ASSERT_EQ(GXHostGetDraws().size(), 1u);
            // Vertex 0 of list 5 takes colour 1: pure green.
            EXPECT_EQ(GXHostGetDraws()[0].vertices[0].clr[1], 255) << c.pWhat;
            // 0x07E0 sets the six green bits of a 5-6-5 colour and no others, so green expands to
            // 255 and red stays 0.
            EXPECT_EQ(GXHostGetDraws()[0].vertices[0].clr[0], 0) << c.pWhat;
        } else {
            EXPECT_EQ(call.nFlags, 5u) << c.pWhat;
            EXPECT_EQ(call.nColor, 0xFFFFFFFFu) << c.pWhat;
            EXPECT_EQ(state.arrayBase[GX_VA_CLR0], m_scene.m_pMesh->GetVisData()->m_pPositions) << c.pWhat;
        }
        // The same in both branches: a colour is one 16-bit word, and the positions stand in with
        // that stride too.
        EXPECT_EQ(state.arrayStride[GX_VA_CLR0], 2);
    }
}

TEST_F(StaticModelDrawTest, RecordsOfAnotherMeshOrMaterialDrawNothing)
{
    eStaticModel* pModel = NewModel();
    ASSERT_FALSE(CullAt(*pModel, 10).empty());
    // A copy, so the changes below leave the queued record intact for the second half.
    eDrawInfo info = m_pBins->GetDrawInfo(0);
    // The mesh's lists run from 0 to 7, so 8 is the first number past the end.
    info.m_nUserValue = 8;
    pModel->Draw(info);
    auto* pPlain = static_cast<PlainGeomMtl*>(m_scene.Create(PlainGeomMtl::Type()));
    // Taken afresh to get a valid list number back, so that the material is the one thing wrong
    // with this record.
    info = m_pBins->GetDrawInfo(0);
    info.m_pMaterial = pPlain;
    pModel->Draw(info);
    // The check has to come before the material is applied as well as before drawing, so neither
    // may have left a trace.
    EXPECT_TRUE(RecordingModelMtl::s_calls.empty());
    EXPECT_TRUE(GXHostGetDraws().empty());
}

} // namespace
