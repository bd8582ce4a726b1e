#include "models/eDynamicModel.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eSkin.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eKeyframedController.h"
#include "render/eCamera.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/models/DynamicModelFixture.h"
#include "world/eLightGrid.h"
#include "world/eRoom.h"
#include "world/eSurfaceSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace dynamic_model_fixture;

// A class derived from the model: a child of one samples its own light.
class TestModelSubtype : public eDynamicModel {
public:
    C_TYPE(TestModelSubtype)
    explicit TestModelSubtype(cBase* pOwner) : eDynamicModel(pOwner) {}
};

} // namespace

C_TYPE_DEFINE(TestModelSubtype, eDynamicModel, .m_nTypeId = 905);

namespace {

// The colours are host-order words, read from the big-endian file.
uint16_t Color(eModelInstanceColors const& colors, uint32_t i) { return colors.m_pColors[i]; }

class DynamicModelTest : public testing::Test {
protected:
    Owned<eDynamicModel> NewModel() { return Owned<eDynamicModel>(m_scene.NewModel()); }

    TestDisc m_disc;
    DynamicModelScene m_scene;
};

// --- Blocks ------------------------------------------------------------------

// A block at absolute position nStart holding content (a multiple of four
// bytes): header, content, end marker.
std::vector<uint8_t> Block(size_t nStart, uint32_t nVersion,
                           std::function<std::vector<uint8_t>(size_t nContentStart)> const& content)
{
    std::vector<uint8_t> const inside = content(nStart + 12);
    BigEndianBytes b;
    b.BlockBegin(static_cast<uint32_t>(nStart + 12 + inside.size()), nVersion);
    std::vector<uint8_t> bytes = b.Get();
    bytes.insert(bytes.end(), inside.begin(), inside.end());
    BigEndianBytes end;
    end.BlockEnd();
    bytes.insert(bytes.end(), end.Get().begin(), end.Get().end());
    return bytes;
}

void Append(std::vector<uint8_t>& to, std::vector<uint8_t> const& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A model file spelled out: the model block (outer, nested and eGeom
// versions, the word for version 3 and later), the platform part of
// nPlatformVersion holding platform (the presence byte and what follows,
// padded), then a marker block and the trailer.
struct ModelFile {
    uint32_t nVersion = 3;
    uint32_t nNested = 1;
    uint32_t nGeom = 1;
    uint32_t nWord = 0x01020304;
    uint32_t nPlatformVersion = 1;
    std::vector<uint8_t> platform = {0, 0, 0, 0};

    std::vector<uint8_t> Bytes() const
    {
        BigEndianBytes header;
        header.FileHeader();
        std::vector<uint8_t> bytes = header.Get();
        Append(bytes, Block(bytes.size(), nVersion, [&](size_t nAt) {
                   std::vector<uint8_t> inside = Block(nAt, nNested, [&](size_t nGeomAt) {
                       return Block(nGeomAt, nGeom, [](size_t) { return std::vector<uint8_t>(); });
                   });
                   if (nVersion >= 3) {
                       BigEndianBytes word;
                       word.U32(nWord);
                       Append(inside, word.Get());
                   }
                   Append(inside, Block(nAt + inside.size(), nPlatformVersion, [&](size_t) { return platform; }));
                   return inside;
               }));
        BigEndianBytes tail;
        tail.BlockBegin(static_cast<uint32_t>(bytes.size() + 12), kMarkerBlockVersion).BlockEnd().FileTrailer();
        Append(bytes, tail.Get());
        return bytes;
    }
};

// The platform part's content: presence 1, a count, the colours, padding.
std::vector<uint8_t> Colors(uint32_t nCount, std::vector<uint16_t> const& colors)
{
    BigEndianBytes b;
    b.U8(1).U32(nCount);
    for (uint16_t n : colors)
        b.U16(n);
    b.Pad4();
    return b.Get();
}

class DynamicModelBlockTest : public DynamicModelTest {
protected:
    // Reads the file into model from pPool; the marker block must follow.
    bool Read(eDynamicModel& model, std::vector<uint8_t> const& bytes, cMemPool* pPool)
    {
        m_disc.PutFile("m.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("m.bin"));
        bool const bRead = model.Read(file, pPool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }
    bool Read(eDynamicModel& model, std::vector<uint8_t> const& bytes) { return Read(model, bytes, &m_scene.m_pool); }

    unsigned int VideoUsed() const { return m_scene.m_video.GetAllocator()->GetUsedSize(); }
};

TEST_F(DynamicModelBlockTest, RegistersUnderItsIdAndStartsWithTheDefaults)
{
    EXPECT_EQ(eDynamicModel::Type()->GetTypeId(), 45u);
    EXPECT_EQ(eDynamicModel::Type()->GetParentType(), eDynamicGeom::Type());
    Owned<cBase> pBase(eDynamicModel::GetNewFunc()(&m_scene.m_pool, nullptr));
    auto* pModel = dcast<eDynamicModel*>(pBase.get());
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(pModel->m_pInstanceColors, nullptr);
    EXPECT_EQ(pModel->m_nStoredWord, 0u);
    EXPECT_EQ(pModel->m_nodeTransforms.GetSize(), 0);
    EXPECT_EQ(pModel->m_nCurrentController, -1);
    EXPECT_EQ(pModel->m_pDefaultController, nullptr);
    EXPECT_EQ(pModel->m_lightColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(pModel->GetDynamicGeomFlags(), unsigned{eDynamicGeom::DYN_NEEDS_UPDATE});
    EXPECT_EQ(pModel->GetModelTemplate(), nullptr);
    EXPECT_EQ(pModel->GetMesh(), nullptr);
}

// The writer's bytes, spelled out: the model block of version 3 holding the
// version-1 eDynamicGeom block (which holds the empty eGeom block) and the
// word, then an empty platform part (version 1, presence 0) inside it.
TEST_F(DynamicModelBlockTest, WritesTheBlockWithAnEmptyPlatformPartThatReadsBack)
{
    eDynamicModel model(nullptr);
    model.m_nStoredWord = 0xCAFEF00D;
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.bin"));
        model.Write(file);
        file.Close(true);
    }
    BigEndianBytes expected;
    expected.FileHeader()
        .BlockBegin(76, 3)
        .BlockBegin(48, 1)
        .BlockBegin(44, 1)
        .BlockEnd()
        .BlockEnd()
        .U32(0xCAFEF00D)
        .BlockBegin(72, 1)
        .U8(0)
        .Pad4()
        .BlockEnd()
        .BlockEnd()
        .FileTrailer();
    EXPECT_EQ(m_disc.GetFile("w.bin"), expected.Get());

    // What this system wrote reads back (before the mend it failed: the
    // reader found no platform part).
    std::vector<uint8_t> bytes = m_disc.GetFile("w.bin");
    bytes.resize(bytes.size() - 4);
    BigEndianBytes marker;
    marker.BlockBegin(static_cast<uint32_t>(bytes.size() + 12), kMarkerBlockVersion).BlockEnd().FileTrailer();
    Append(bytes, marker.Get());
    eDynamicModel back(nullptr);
    ASSERT_TRUE(Read(back, bytes));
    EXPECT_EQ(back.m_nStoredWord, 0xCAFEF00Du);
    EXPECT_EQ(back.m_pInstanceColors, nullptr);
}

TEST_F(DynamicModelBlockTest, ReadsVersionsTwoAndThreeAndTheInstanceColoursIntoTheVideoPool)
{
    eDynamicModel model(nullptr);
    ModelFile file;
    ASSERT_TRUE(Read(model, file.Bytes()));
    EXPECT_EQ(model.m_nStoredWord, 0x01020304u);
    EXPECT_EQ(model.m_pInstanceColors, nullptr);

    // Version 2 has no word: the model keeps its own.
    file.nVersion = 2;
    model.m_nStoredWord = 77;
    ASSERT_TRUE(Read(model, file.Bytes()));
    EXPECT_EQ(model.m_nStoredWord, 77u);

    file.nVersion = 3;
    file.platform = Colors(3, {0xF800, 0x07E0, 0x001F});
    ASSERT_TRUE(Read(model, file.Bytes()));
    ASSERT_NE(model.m_pInstanceColors, nullptr);
    EXPECT_EQ(model.m_pInstanceColors->m_nNumColors, 3u);
    EXPECT_EQ(Color(*model.m_pInstanceColors, 0), 0xF800);
    EXPECT_EQ(Color(*model.m_pInstanceColors, 2), 0x001F);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(model.m_pInstanceColors), &m_scene.m_video);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(model.m_pInstanceColors->m_pColors), &m_scene.m_video);
    // A second read replaces them; PlatformFree gives everything back.
    file.platform = Colors(1, {0x1234});
    ASSERT_TRUE(Read(model, file.Bytes()));
    EXPECT_EQ(model.m_pInstanceColors->m_nNumColors, 1u);
    model.PlatformFree();
    EXPECT_EQ(model.m_pInstanceColors, nullptr);
    EXPECT_EQ(VideoUsed(), 0u);
}

// Platform parts that hold no colours for this model: skipped, the file
// loads, and nothing stays in the video pool.
TEST_F(DynamicModelBlockTest, APlatformPartWithoutUsableColoursLeavesNoneAndTheFileLoads)
{
    struct Case {
        char const* pName;
        uint32_t nVersion;
        std::vector<uint8_t> platform;
    } const cases[] = {
        {"version 0 skipped whole", 0, Colors(2, {1, 2})},
        {"another platform's version", 2, Colors(2, {1, 2})},
        {"presence 0", 1, {0, 0, 0, 0}},
        {"count past the block", 1, Colors(1000, {1, 2, 3})},
        {"count word cut short", 1, {1, 0, 0, 0}},
        {"count of 2^31", 1, Colors(0x80000000u, {})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        ModelFile file;
        file.nPlatformVersion = c.nVersion;
        file.platform = c.platform;
        eDynamicModel model(nullptr);
        EXPECT_TRUE(Read(model, file.Bytes()));
        EXPECT_EQ(model.m_pInstanceColors, nullptr);
        EXPECT_EQ(VideoUsed(), 0u);
    }
    // A pool without a video companion has nowhere to put them.
    cDynamicMemPool alone("NoVideo", 64 * 1024, 0);
    ModelFile file;
    file.platform = Colors(2, {1, 2});
    eDynamicModel model(nullptr);
    EXPECT_TRUE(Read(model, file.Bytes(), &alone));
    EXPECT_EQ(model.m_pInstanceColors, nullptr);
}

TEST_F(DynamicModelBlockTest, DamagedModelsFailAtTheirBlocksEnd)
{
    struct Case {
        char const* pName;
        std::function<void(ModelFile&)> damage;
    } const cases[] = {
        {"version 1", [](ModelFile& f) { f.nVersion = 1; }},
        {"version 4", [](ModelFile& f) { f.nVersion = 4; }},
        {"nested version 2", [](ModelFile& f) { f.nNested = 2; }},
        {"eGeom version 0", [](ModelFile& f) { f.nGeom = 0; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        ModelFile file;
        file.platform = Colors(1, {5});
        c.damage(file);
        eDynamicModel model(nullptr);
        model.m_nStoredWord = 9;
        EXPECT_FALSE(Read(model, file.Bytes()));
        EXPECT_EQ(model.m_pInstanceColors, nullptr);
        EXPECT_EQ(model.m_nStoredWord, 9u);
    }
    // A platform part whose header is broken fails the file and the read;
    // the colours of an earlier read are gone with it.
    ModelFile file;
    file.platform = Colors(1, {5});
    std::vector<uint8_t> bytes = file.Bytes();
    eDynamicModel model(nullptr);
    ASSERT_TRUE(Read(model, bytes));
    ASSERT_NE(model.m_pInstanceColors, nullptr);
    bytes[56] = 0x00; // the platform part's begin marker
    EXPECT_FALSE(Read(model, bytes));
    EXPECT_EQ(model.m_pInstanceColors, nullptr);
    EXPECT_EQ(VideoUsed(), 0u);
}

// --- Reset -------------------------------------------------------------------

TEST_F(DynamicModelTest, ResetSizesEverythingFromTheMeshAndTheTemplate)
{
    RecordingControllerTemplate* pA = m_scene.AddControllerTemplate();
    m_scene.AddControllerTemplate(OtherRecordingController::Type());
    m_scene.m_pTemplate->m_bSeparateCulling = true;
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;

    EXPECT_EQ(model.m_fRadius, kMeshRadius);
    EXPECT_EQ(model.m_nodeTransforms.GetSize(), kNumNodes);
    EXPECT_EQ(model.m_animationStates.GetSize(), eDynamicModel::s_nNumAnimationStates);
    EXPECT_EQ(model.m_partialControllers.GetSize(), 2);
    EXPECT_EQ(model.m_lookAtControllers.GetSize(), 1);
    EXPECT_EQ(model.m_nodeControllers.GetSize(), 1);
    EXPECT_EQ(model.m_morphState.m_weights.GetSize(), 0);
    // No drawing data, so no skin: no skinning stamps.
    EXPECT_EQ(model.m_skinningStamps.GetSize(), 0);
    EXPECT_TRUE(model.GetDynamicGeomFlags() & eDynamicGeom::DYN_CULLED_ALONE);
    EXPECT_TRUE(model.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    // The static pose: the spine one above the model, the head two.
    EXPECT_EQ(model.m_nodeTransforms[2].position.z, 2.0f);

    // One controller per template, of its class, made for this model and
    // reset; the default one keyframed.
    ASSERT_EQ(model.m_physicsControllers.GetSize(), 2);
    auto* pFirst = dcast<RecordingController*>(model.m_physicsControllers[0]);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->IsExactlyA(RecordingController::Type()));
    EXPECT_TRUE(model.m_physicsControllers[1]->IsExactlyA(OtherRecordingController::Type()));
    EXPECT_EQ(pFirst->GetModel(), &model);
    EXPECT_EQ(pFirst->GetTemplate(), pA);
    EXPECT_EQ(pFirst->m_nResets, 1);
    EXPECT_EQ(model.m_nCurrentController, -1);
    auto* pDefault = dcast<eKeyframedController*>(model.m_pDefaultController);
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(pDefault->m_pColliders, &model.m_colliders);

    // Colliders come after the controllers: each is pending, driven by the
    // default controller, on its mesh shape; the mesh shape's alone is
    // flagged as one.
    ASSERT_EQ(model.m_colliders.GetSize(), kNumShapes);
    for (int i = 0; i < kNumShapes; ++i) {
        SCOPED_TRACE(i);
        eRigidBodyState const& collider = model.m_colliders[i];
        EXPECT_EQ(collider.m_pShape, m_scene.m_pMesh->m_shapes[i]);
        EXPECT_EQ(collider.m_pController, model.m_pDefaultController);
        EXPECT_EQ(collider.m_pGeom, &model);
        unsigned int const nExpected = eRigidBodyState::FLAG_UNPLACED | eRigidBodyState::FLAG_ASLEEP |
            (i == 2 ? unsigned{eRigidBodyState::FLAG_MESH_SHAPE} : 0u);
        EXPECT_EQ(collider.m_nFlags, nExpected);
        EXPECT_EQ(collider.m_box.min.x, FLT_MAX);
        EXPECT_EQ(collider.m_box.max.x, -FLT_MAX);
    }
    EXPECT_TRUE(model.HasCollision());
}

// A second Reset keeps what is made from the same templates, clears the
// playback records, and replaces a controller whose template changed.
TEST_F(DynamicModelTest, ResetAgainKeepsControllersOfTheSameTemplatesAndClearsThePlayback)
{
    m_scene.AddControllerTemplate();
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    ePhysicsController* pKept = model.m_physicsControllers[0];
    ePhysicsController* pDefault = model.m_pDefaultController;
    model.m_partialControllers[1].m_nActive = 1;
    model.m_partialControllers[1].m_states[2].m_fWeight = 0.5f;
    model.m_partialControllers[1].m_states[2].m_fInfluence = 0.25f;
    model.m_lookAtControllers[0].m_fHeading = 30.0f;
    model.m_lookAtControllers[0].m_target.Set(1, 2, 3);
    model.m_lookAtControllers[0].m_nFlags = eModelLookAtController::FLAG_LOOK;
    model.m_lookAtControllers[0].m_nBlend = 40;
    model.m_nodeControllers[0].m_fWeight = 1.0f;
    model.m_nodeControllers[0].m_position.Set(4, 5, 6);
    model.m_colliders[0].m_nFlags |= eRigidBodyState::FLAG_SIMULATED;

    model.Reset(&m_scene.m_pool, true);
    EXPECT_EQ(model.m_physicsControllers[0], pKept);
    EXPECT_EQ(static_cast<RecordingController*>(pKept)->m_nResets, 2);
    EXPECT_EQ(model.m_pDefaultController, pDefault);
    EXPECT_EQ(model.m_partialControllers[1].m_nActive, 0);
    EXPECT_EQ(model.m_partialControllers[1].m_states[2].m_fWeight, 0.0f);
    EXPECT_EQ(model.m_partialControllers[1].m_states[2].m_fInfluence, 1.0f);
    EXPECT_EQ(model.m_lookAtControllers[0].m_fHeading, 0.0f);
    EXPECT_EQ(model.m_lookAtControllers[0].m_target.y, 0.0f);
    EXPECT_EQ(model.m_lookAtControllers[0].m_nFlags, 0);
    EXPECT_EQ(model.m_lookAtControllers[0].m_nBlend, 40);
    EXPECT_EQ(model.m_nodeControllers[0].m_fWeight, 0.0f);
    EXPECT_EQ(model.m_nodeControllers[0].m_position.x, 0.0f);
    EXPECT_EQ(model.m_nodeControllers[0].m_scale.y, 1.0f);
    EXPECT_EQ(model.m_colliders[0].m_nFlags & eRigidBodyState::FLAG_SIMULATED, 0);
    EXPECT_EQ(model.m_colliders[0].m_pController, pDefault);

    // Another template in the slot: the old controller goes, once.
    int const nDestroyed = RecordingController::s_nDestroyed;
    auto* pOther = new (&m_scene.m_pool) RecordingControllerTemplate(m_scene.m_pTemplate);
    m_scene.m_pTemplate->m_controllerTemplates.Set(0, pOther);
    model.Reset(&m_scene.m_pool, true);
    EXPECT_EQ(RecordingController::s_nDestroyed, nDestroyed + 1);
    ASSERT_NE(model.m_physicsControllers[0], nullptr);
    EXPECT_EQ(model.m_physicsControllers[0]->GetTemplate(), pOther);
}

// A mesh that is not loaded yet (or no mesh at all): radius -1, no nodes,
// colliders or controllers, and the pose flag; on a model that had them,
// the colliders go too, with the default controller they pointed to.
TEST_F(DynamicModelTest, ResetWithoutALoadedMeshKeepsNothing)
{
    m_scene.AddControllerTemplate();
    eDynamicMesh& mesh = *m_scene.m_pMesh;
    mesh.SetFlags(static_cast<uint16_t>(mesh.GetFlags() | cObject::FLAG_NOT_LOADED));
    Owned<eDynamicModel> pFresh = NewModel();
    EXPECT_EQ(pFresh->m_fRadius, -1.0f);
    EXPECT_EQ(pFresh->m_nodeTransforms.GetSize(), 0);
    EXPECT_EQ(pFresh->m_colliders.GetSize(), 0);
    EXPECT_EQ(pFresh->m_physicsControllers.GetSize(), 0);
    EXPECT_EQ(pFresh->m_pDefaultController, nullptr);
    EXPECT_TRUE(pFresh->GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    EXPECT_FALSE(pFresh->HasCollision());

    mesh.SetFlags(static_cast<uint16_t>(mesh.GetFlags() & ~cObject::FLAG_NOT_LOADED));
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    ASSERT_EQ(model.m_colliders.GetSize(), kNumShapes);
    ASSERT_TRUE(model.SetPhysicsController(RecordingController::Type()));
    model.m_nCullMask = 0x13;
    eGeom::CleanNeedsUpdateList();
    model.UpdateLocalToWorld();
    model.SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);

    for (bool const bStale : {false, true}) {
        SCOPED_TRACE(bStale ? "no mesh" : "mesh not loaded");
        if (bStale)
            m_scene.m_pTemplate->m_mesh = cHandleT<eDynamicMesh>();
        else
            mesh.SetFlags(static_cast<uint16_t>(mesh.GetFlags() | cObject::FLAG_NOT_LOADED));
        model.Reset(&m_scene.m_pool, true);
        EXPECT_EQ(model.m_fRadius, -1.0f);
        EXPECT_EQ(model.m_nCullMask, 0);
        EXPECT_EQ(model.m_nodeTransforms.GetSize(), 0);
        EXPECT_EQ(model.m_animationStates.GetSize(), 0);
        EXPECT_EQ(model.m_partialControllers.GetSize(), 0);
        EXPECT_EQ(model.m_lookAtControllers.GetSize(), 0);
        EXPECT_EQ(model.m_nodeControllers.GetSize(), 0);
        EXPECT_EQ(model.m_physicsControllers.GetSize(), 0);
        EXPECT_EQ(model.m_pDefaultController, nullptr);
        EXPECT_EQ(model.m_nCurrentController, -1);
        EXPECT_EQ(model.GetCurrentPhysicsController(), nullptr);
        EXPECT_EQ(model.m_colliders.GetSize(), 0);
        EXPECT_TRUE(model.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    }
    // The radius changed: the frame is flagged for an update.
    EXPECT_TRUE(model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
}

// --- Skins, material sets and the cross-fade ---------------------------------

// Three material sets on one skin: A holds a material of cull bits 0x01, B
// one of 0x02 whose pass material has 0x10, C one of 0x04 and a material
// that no longer resolves. Two surface sets: S0 = {s0, s1}, S1 = {s1}.
class ModelSkinTest : public DynamicModelTest {
protected:
    void SetUp() override
    {
        TestModelMtl* m[4];
        uint8_t const bits[4] = {0x01, 0x02, 0x04, 0x10};
        for (int i = 0; i < 4; ++i) {
            m[i] = static_cast<TestModelMtl*>(m_scene.Create(TestModelMtl::Type()));
            m[i]->m_nBinMask = bits[i];
        }
        m[1]->m_passMaterials.SetSize(1, cHandleT<eMaterial>(m[3]));
        cObject* pGone = m_scene.Create(TestModelMtl::Type());
        cHandleT<eMaterial> const stale(static_cast<eMaterial*>(pGone));
        delete pGone;
        std::vector<std::vector<cHandleT<eMaterial>>> const lists = {
            {cHandleT<eMaterial>(m[0])}, {cHandleT<eMaterial>(m[1])}, {cHandleT<eMaterial>(m[2]), stale}};
        m_pSkin = static_cast<eSkin*>(m_scene.Create(eSkin::Type()));
        m_pSkin->m_materialSets.SetSize(3, cHandleT<eMaterialSet>());
        for (int i = 0; i < 3; ++i) {
            m_sets[i] = static_cast<eMaterialSet*>(m_scene.Create(eModelMtlSet::Type()));
            m_sets[i]->m_materials.SetSize(static_cast<int>(lists[i].size()), cHandleT<eMaterial>());
            for (size_t j = 0; j < lists[i].size(); ++j)
                m_sets[i]->m_materials[static_cast<int>(j)] = lists[i][j];
            m_pSkin->m_materialSets[i] = cHandleT<eMaterialSet>(m_sets[i]);
        }
        for (auto*& pSurface : m_surfaces)
            pSurface = static_cast<eSurface*>(m_scene.Create(TestSurface::Type()));
        m_pSkin->m_surfaceSets.SetSize(2, cHandleT<eSurfaceSet>());
        for (int i = 0; i < 2; ++i) {
            m_surfaceSets[i] = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
            m_pSkin->m_surfaceSets[i] = cHandleT<eSurfaceSet>(m_surfaceSets[i]);
        }
        m_surfaceSets[0]->m_surfaces.SetSize(2, cHandleT<eSurface>(m_surfaces[0]));
        m_surfaceSets[0]->m_surfaces[1] = cHandleT<eSurface>(m_surfaces[1]);
        m_surfaceSets[1]->m_surfaces.SetSize(1, cHandleT<eSurface>(m_surfaces[1]));
        m_scene.m_pTemplate->m_skins.SetSize(1, cHandleT<eSkin>(m_pSkin));
        m_pModel = NewModel();
        m_pModel->SetSkin(0, 0, 0, 0);
    }

    cHandleT<eMaterialSet> Set(int i) const { return cHandleT<eMaterialSet>(m_sets[i]); }
    void ExpectWeights(float fCurrent, float fNext) const
    {
        float fC = -1.0f, fN = -1.0f;
        m_pModel->GetMaterialSetWeights(&fC, &fN);
        EXPECT_FLOAT_EQ(fC, fCurrent);
        EXPECT_FLOAT_EQ(fN, fNext);
    }

    eSkin* m_pSkin = nullptr;
    eMaterialSet* m_sets[3] = {};
    eSurface* m_surfaces[2] = {};
    eSurfaceSet* m_surfaceSets[2] = {};
    Owned<eDynamicModel> m_pModel;
};

TEST_F(ModelSkinTest, SetSkinByIndexResolvesTheTemplatesSkinOrClearsAll)
{
    eDynamicModel& model = *m_pModel;
    EXPECT_EQ(model.m_skin.Get(), m_pSkin);
    EXPECT_EQ(model.GetSkinIndex(), 0);
    EXPECT_EQ(model.m_materialSet, Set(0));
    EXPECT_EQ(model.GetMaterialSetIndex(), 0);
    EXPECT_EQ(model.GetSurfaceSetIndex(), 0);
    EXPECT_EQ(model.m_nCullMask, 0x01);

    model.SetMaterialSet(1, 300);
    for (int const nSkin : {1, -1}) {
        SCOPED_TRACE(nSkin);
        model.SetSkin(nSkin, 0, 0, 0);
        EXPECT_EQ(model.m_skin.m_nHandle, 0u);
        EXPECT_EQ(model.m_materialSet.m_nHandle, 0u);
        EXPECT_EQ(model.m_surfaceSet.m_nHandle, 0u);
        // The fade's set and counters stay.
        EXPECT_EQ(model.m_nextMaterialSet, Set(1));
        EXPECT_EQ(model.m_nFadeTicksLeft, 300);
        EXPECT_EQ(model.GetSkinIndex(), -1);
        EXPECT_EQ(model.GetMaterialSetIndex(), -1);
        EXPECT_EQ(model.GetSurfaceSetIndex(), -1);
    }
    // By handle, unchecked.
    model.SetSkin(cHandleT<eSkin>(m_pSkin), 2, 1, 0);
    EXPECT_EQ(model.GetSkinIndex(), 0);
    EXPECT_EQ(model.GetMaterialSetIndex(), 2);
    EXPECT_EQ(model.GetSurfaceSetIndex(), 1);
    // A model without template has no skin index.
    eDynamicModel bare(nullptr);
    EXPECT_EQ(bare.GetSkinIndex(), -1);
}

TEST_F(ModelSkinTest, AFadeBelowOneTickShowsTheSetAtOnceAndCancelsARunningFade)
{
    eDynamicModel& model = *m_pModel;
    for (int const nFade : {0, -20}) {
        SCOPED_TRACE(nFade);
        model.SetMaterialSet(0, 0);
        model.SetMaterialSet(1, 300);
        ASSERT_EQ(model.m_nFadeTicksLeft, 300);
        model.SetMaterialSet(2, nFade);
        EXPECT_EQ(model.m_materialSet, Set(2));
        EXPECT_EQ(model.m_nextMaterialSet.m_nHandle, 0u);
        EXPECT_EQ(model.m_nFadeDuration, 0);
        EXPECT_EQ(model.m_nFadeTicksLeft, 0);
        EXPECT_EQ(model.GetMaterialSetIndex(), 2);
        // C's resolving material only.
        EXPECT_EQ(model.m_nCullMask, 0x04);
        ExpectWeights(1.0f, 0.0f);
    }
}

TEST_F(ModelSkinTest, AFadeToTheCurrentSetLeavesNoFadeRunning)
{
    eDynamicModel& model = *m_pModel;
    model.SetMaterialSet(0, 300);
    EXPECT_EQ(model.m_materialSet, Set(0));
    EXPECT_EQ(model.m_nextMaterialSet.m_nHandle, 0u);
    EXPECT_EQ(model.m_nFadeDuration, 0);
    EXPECT_EQ(model.m_nFadeTicksLeft, 0);
    EXPECT_EQ(model.m_nCullMask, 0x01);
}

TEST_F(ModelSkinTest, TwoFadesInARowCompleteTheFirstBeforeTheSecondStarts)
{
    eDynamicModel& model = *m_pModel;
    model.SetMaterialSet(1, 300);
    EXPECT_EQ(model.m_materialSet, Set(0));
    EXPECT_EQ(model.m_nextMaterialSet, Set(1));
    EXPECT_EQ(model.m_nFadeDuration, 300);
    EXPECT_EQ(model.m_nFadeTicksLeft, 300);
    EXPECT_EQ(model.GetMaterialSetIndex(), 1);
    // Both sets' materials and B's pass.
    EXPECT_EQ(model.m_nCullMask, 0x01 | 0x02 | 0x10);

    model.Update(100);
    model.SetMaterialSet(2, 300);
    EXPECT_EQ(model.m_materialSet, Set(1));
    EXPECT_EQ(model.m_nextMaterialSet, Set(2));
    EXPECT_EQ(model.m_nFadeTicksLeft, 300);
    EXPECT_EQ(model.GetMaterialSetIndex(), 2);
    EXPECT_EQ(model.m_nCullMask, 0x02 | 0x10 | 0x04);
}

// A 600-tick fade: the next set rises over the first half, the current set
// falls over the second, then the next set is current.
TEST_F(ModelSkinTest, SixHundredTickFadeWeightsAtOneFiftyFourFiftyAndSixHundred)
{
    eDynamicModel& model = *m_pModel;
    model.SetMaterialSet(1, 600);
    ExpectWeights(1.0f, 0.0f);
    model.Update(150);
    EXPECT_EQ(model.m_nFadeTicksLeft, 450);
    ExpectWeights(1.0f, 0.5f);
    model.Update(300);
    ExpectWeights(0.5f, 1.0f);
    EXPECT_EQ(model.m_materialSet, Set(0));
    model.Update(150);
    EXPECT_EQ(model.m_materialSet, Set(1));
    EXPECT_EQ(model.m_nextMaterialSet.m_nHandle, 0u);
    EXPECT_EQ(model.m_nFadeDuration, 0);
    EXPECT_EQ(model.m_nFadeTicksLeft, 0);
    ExpectWeights(1.0f, 0.0f);
    // From the new current set alone.
    EXPECT_EQ(model.m_nCullMask, 0x02 | 0x10);
}

TEST_F(ModelSkinTest, AMaterialSetOutOfRangeClearsTheCurrentSetAndTheCullBits)
{
    eDynamicModel& model = *m_pModel;
    for (int const nSet : {3, -1}) {
        SCOPED_TRACE(nSet);
        model.SetMaterialSet(0, 0);
        model.SetMaterialSet(nSet, 0);
        EXPECT_EQ(model.m_materialSet.m_nHandle, 0u);
        EXPECT_EQ(model.m_nCullMask, 0);
        EXPECT_EQ(model.GetMaterialSetIndex(), -1);
    }
}

TEST_F(ModelSkinTest, SurfaceSetsGiveTheCollidersTheirSurfacesExceptOnMeshShapes)
{
    eDynamicModel& model = *m_pModel;
    ASSERT_EQ(model.m_colliders.GetSize(), kNumShapes);
    model.m_colliders[2].m_surface = cHandleT<eSurface>(m_surfaces[1]);
    model.m_colliders[0].m_box = mBox{{1, 1, 1}, {2, 2, 2}};
    model.SetSurfaceSet(0);
    EXPECT_EQ(model.m_colliders[0].m_surface.Get(), m_surfaces[0]);
    EXPECT_EQ(model.m_colliders[1].m_surface.Get(), m_surfaces[1]);
    EXPECT_EQ(model.m_colliders[2].m_surface.Get(), m_surfaces[1]);
    // Emptied for the body update to recompute (it does so in a world).
    EXPECT_EQ(model.m_colliders[0].m_box.min.x, FLT_MAX);
    EXPECT_EQ(model.GetSurface(0), m_surfaces[0]);
    EXPECT_EQ(model.GetSurface(1), m_surfaces[1]);
    EXPECT_EQ(model.GetSurface(2), nullptr);
    EXPECT_EQ(model.GetSurface(-1), nullptr);

    // S1 has no surface at the fist's index 1.
    model.SetSurfaceSet(1);
    EXPECT_EQ(model.GetSurfaceSetIndex(), 1);
    EXPECT_EQ(model.m_colliders[0].m_surface.Get(), m_surfaces[1]);
    EXPECT_EQ(model.m_colliders[1].m_surface.m_nHandle, 0u);

    model.SetSurfaceSet(2);
    EXPECT_EQ(model.m_surfaceSet.m_nHandle, 0u);
    EXPECT_EQ(model.GetSurfaceSetIndex(), -1);
    EXPECT_EQ(model.m_colliders[0].m_surface.m_nHandle, 0u);
    EXPECT_EQ(model.m_colliders[2].m_surface.Get(), m_surfaces[1]);
    EXPECT_EQ(model.GetSurface(0), nullptr);
}

// --- Sub-objects ---------------------------------------------------------------

TEST_F(DynamicModelTest, SubObjectsAreTheMeshNodesByName)
{
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    auto name = [](char const* p) {
        cName n;
        n.Set("%s", p);
        return n;
    };
    EXPECT_EQ(model.GetSubObjectIndex(name("head"), 0), 2);
    EXPECT_EQ(model.GetSubObjectIndex(name("head"), 2), 2);
    EXPECT_EQ(model.GetSubObjectIndex(name("head"), 3), -1);
    EXPECT_EQ(model.GetSubObjectIndex(name("root"), 0), 0);
    EXPECT_EQ(model.GetSubObjectIndex(name("hand"), kNumNodes), -1);
    EXPECT_EQ(model.GetSubObjectIndex(name("hand"), 1000), -1);
    EXPECT_EQ(model.GetSubObjectIndex(name("tail"), 0), -1);
    EXPECT_EQ(model.GetSubObjectIndex(cName(), 0), -1);
    eDynamicModel bare(nullptr);
    EXPECT_EQ(bare.GetSubObjectIndex(name("head"), 0), -1);

    mOCS frame;
    model.GetSubObjectToWorld(3, &frame);
    EXPECT_TRUE(VecNear(frame.position, mVec3(0.5f, 0, 1)));
    // Below 0: the model's own frame, brought up to date first.
    model.m_localFrame.position.Set(0, 0, 7);
    model.SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
    model.GetSubObjectToWorld(-1, &frame);
    EXPECT_EQ(frame.position.z, 7.0f);
    EXPECT_FALSE(model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
}

// --- Light ---------------------------------------------------------------------

// A room at x = 100 with a light grid of one sample at its origin; the
// model stands 1 from it along x.
class ModelLightTest : public DynamicModelTest {
protected:
    void SetUp() override
    {
        m_room.m_transform = mOCS::Identity();
        m_room.m_transform.position.Set(100, 0, 0);
        m_room.m_box = mBox{{90, -10, -10}, {110, 10, 10}};
        m_room.m_pLightGrid = new (&m_scene.m_pool) eLightGrid(&m_room);
        m_room.m_pLightGrid->m_nodes.SetSize(1, eLightGridNode{0xC1000000u});
        m_room.m_pLightGrid->m_samples.SetSize(1, eLightGridSample());
        m_pModel = NewModel();
        m_pModel->m_pRoom = &m_room;
        Place(101, 0, 0);
    }
    void TearDown() override { m_pModel->m_pRoom = nullptr; }

    void Place(float fX, float fY, float fZ)
    {
        m_pModel->m_localFrame.position.Set(fX, fY, fZ);
        m_pModel->m_localToWorld.position.Set(fX, fY, fZ);
    }
    void SetSampleColor(uint16_t nColor) { m_room.m_pLightGrid->m_samples[0].m_nColor = nColor; }
    uint32_t Light() const { return m_pModel->m_lightColor.GetValue(); }

    eRoom m_room{nullptr};
    Owned<eDynamicModel> m_pModel;
};

TEST_F(ModelLightTest, NoLightIsSampledWithoutTheFlag)
{
    m_pModel->m_lightColor = eColor(0x80102030);
    SetSampleColor(0);
    m_pModel->UpdateLocalToWorld();
    EXPECT_EQ(Light(), 0x80102030u);
}

// Without a grid the sample is white: 1.5 x 1 clamps to 1. Blending moves
// 5 % of the way a call (from black: 12.75, truncated); at once it jumps.
TEST_F(ModelLightTest, WhiteWithoutAGrid)
{
    eDynamicModel& model = *m_pModel;
    model.m_pRoom = nullptr;
    model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_SAMPLE_LIGHT, 0);
    model.m_lightColor = eColor(0x7F000000);
    model.UpdateLocalToWorld();
    EXPECT_EQ(Light(), 0x7F0C0C0Cu);
    model.UpdateLocalToWorld();
    EXPECT_EQ(Light(), 0x7F181818u);
    model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_LIGHT_AT_ONCE, 0);
    model.UpdateLocalToWorld();
    EXPECT_EQ(Light(), 0x7FFFFFFFu);
    EXPECT_FALSE(model.GetDynamicGeomFlags() & eDynamicModel::DYN_LIGHT_AT_ONCE);
    // An empty grid or a position outside the room's box give white too.
    for (int const nCase : {0, 1}) {
        SCOPED_TRACE(nCase);
        model.m_pRoom = &m_room;
        SetSampleColor(0);
        if (nCase == 0)
            m_room.m_pLightGrid->m_samples.RemoveAll();
        else
            Place(110.5f, 0, 0);
        model.m_lightColor = eColor(0xFF000000);
        model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_LIGHT_AT_ONCE, 0);
        model.UpdateLocalToWorld();
        EXPECT_EQ(Light(), 0xFFFFFFFFu);
        m_room.m_pLightGrid->m_samples.SetSize(1, eLightGridSample());
    }
}

// RGB565: red bits 1 (8, 1.5 x 8 / 255 under the floor: 0.2), green 63 (252,
// above 1: 1), blue 16 (128: 1.5 x 128 / 255, 192 within rounding); the
// box's face counts as inside.
TEST_F(ModelLightTest, TheSampleDecodesScalesAndStaysInsideTheFloorAndOne)
{
    eDynamicModel& model = *m_pModel;
    SetSampleColor(1 << 11 | 63 << 5 | 16);
    model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_SAMPLE_LIGHT | eDynamicModel::DYN_LIGHT_AT_ONCE, 0);
    Place(110, 0, 0);
    model.m_lightColor = eColor(0x40000000);
    model.UpdateLocalToWorld();
    EXPECT_EQ(model.m_lightColor.GetAlpha(), 0x40);
    EXPECT_EQ(model.m_lightColor.GetRed(), 51);
    EXPECT_EQ(model.m_lightColor.GetGreen(), 255);
    EXPECT_NEAR(model.m_lightColor.GetBlue(), 192, 1);
}

// A black sample's target is the floor: blending down from white reaches
// 0.2 (51) and never goes below.
TEST_F(ModelLightTest, ADarkSampleConvergesToTheFloor)
{
    eDynamicModel& model = *m_pModel;
    SetSampleColor(0);
    model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_SAMPLE_LIGHT, 0);
    int nLowest = 255;
    for (int i = 0; i < 400; ++i) {
        model.UpdateLocalToWorld();
        nLowest = std::min<int>(nLowest, model.m_lightColor.GetRed());
    }
    EXPECT_EQ(nLowest, 51);
    EXPECT_EQ(Light(), 0xFF333333u);
}

// A child of a model copies its parent's light word exactly, unless the
// parent is culled alone (0x20) or is of another class than the model.
TEST_F(ModelLightTest, AChildOfAModelCopiesItsParentsLight)
{
    Owned<eDynamicModel> pParent = NewModel();
    TestModelSubtype subtype(nullptr);
    for (int const nCase : {0, 1, 2}) {
        SCOPED_TRACE(nCase);
        eDynamicModel& parent = nCase == 2 ? subtype : *pParent;
        if (nCase == 1)
            parent.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_CULLED_ALONE, 0);
        parent.m_lightColor = eColor(0x80123456);
        eDynamicModel& child = *m_pModel;
        child.m_pRoom = nullptr;
        parent.AddChild(&child, 2);
        child.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_SAMPLE_LIGHT | eDynamicModel::DYN_LIGHT_AT_ONCE, 0);
        child.m_lightColor = eColor(0x10000000);
        child.UpdateLocalToWorld();
        EXPECT_EQ(Light(), nCase == 0 ? 0x80123456u : 0x10FFFFFFu);
        child.Detach();
    }
}

// --- Opacity -------------------------------------------------------------------

// The model (radius 2) on the y axis, a camera at the origin; the template
// fades from 10 (far factor 1 up to 12, 0 from 16).
class ModelOpacityTest : public DynamicModelTest {
protected:
    void SetUp() override
    {
        m_scene.m_pTemplate->m_fFadeDistance = 10.0f;
        m_pModel = NewModel();
        m_camera.m_cameraToWorld = mOCS::Identity();
        m_camera.m_fFOVScale = 1.0f;
    }
    float At(float fY, float fOpacity = 1.0f)
    {
        m_pModel->m_localFrame.position.Set(0, fY, 0);
        m_pModel->SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
        return m_pModel->GetOpacity(m_camera, fOpacity);
    }

    eCamera m_camera;
    Owned<eDynamicModel> m_pModel;
};

TEST_F(ModelOpacityTest, FarFadeOverTwiceTheRadius)
{
    EXPECT_FLOAT_EQ(At(12), 1.0f);
    EXPECT_FLOAT_EQ(At(14), 0.5f);
    EXPECT_FLOAT_EQ(At(16), 0.0f);
    EXPECT_FLOAT_EQ(At(30), 0.0f);
    // The distance is scaled by the field of view.
    m_camera.m_fFOVScale = 2.0f;
    EXPECT_FLOAT_EQ(At(7), 0.5f);
    // Incoming opacity and the model's scale multiply.
    m_camera.m_fFOVScale = 1.0f;
    m_pModel->m_fOpacityScale = 0.5f;
    EXPECT_FLOAT_EQ(At(14, 0.8f), 0.5f * 0.8f * 0.5f);
}

TEST_F(ModelOpacityTest, NearFadeOverOneRadiusUnlessTheCameraSkipsIt)
{
    m_scene.m_pTemplate->m_fNearFadeDistance = 5.0f;
    EXPECT_FLOAT_EQ(At(4), 0.0f);
    EXPECT_FLOAT_EQ(At(6), 0.5f);
    EXPECT_FLOAT_EQ(At(7), 1.0f);
    m_camera.m_nFlags |= 0x10;
    EXPECT_FLOAT_EQ(At(4), 1.0f);
    m_camera.m_nFlags &= ~0x10u;
    // An orthographic camera is at distance 0: inside the near fade.
    m_camera.SetOrtho(10.0f);
    ASSERT_TRUE(m_camera.IsOrtho());
    EXPECT_FLOAT_EQ(At(30), 0.0f);
    m_scene.m_pTemplate->m_fNearFadeDistance = 0.0f;
    EXPECT_FLOAT_EQ(At(30), 1.0f);
}

TEST_F(ModelOpacityTest, AnAttachedModelFadesWithItsParentAndNoTemplateIsInvisible)
{
    Owned<eDynamicModel> pParent = NewModel();
    pParent->m_localFrame.position.Set(0, 14, 0);
    pParent->SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
    pParent->AddChild(m_pModel.get(), 0);
    m_pModel->m_fOpacityScale = 0.5f;
    // The parent's 0.5 of the child's 0.5 of 1.
    EXPECT_FLOAT_EQ(m_pModel->GetOpacity(m_camera, 1.0f), 0.25f);
    m_pModel->Detach();
    eDynamicModel bare(nullptr);
    EXPECT_EQ(bare.GetOpacity(m_camera, 1.0f), 0.0f);
}

// --- Copies and destruction ------------------------------------------------------

// A source with instance colours, a controller of its own current, and a
// collider handed to that controller.
class ModelCopyTest : public DynamicModelBlockTest {
protected:
    void SetUp() override
    {
        m_scene.AddControllerTemplate();
        m_pSource = NewModel();
        ModelFile file;
        file.platform = Colors(2, {0xABCD, 0x1234});
        ASSERT_TRUE(Read(*m_pSource, file.Bytes()));
        ASSERT_TRUE(m_pSource->SetPhysicsController(RecordingController::Type()));
        m_pSource->SetShapeController(&m_pSource->m_colliders[1], m_pSource->GetCurrentPhysicsController(),
                                      eRigidBodyState::FLAG_SIMULATED);
        m_pSource->m_nStoredWord = 0x5151;
        m_pSource->m_nFadeDuration = 40;
        m_pSource->m_nFadeTicksLeft = 30;
        m_pSource->m_nLiveAnimations = 2;
        m_pSource->m_nodeTransforms[3].position.Set(7, 8, 9);
    }

    eDynamicModel* Copy() { return dcast<eDynamicModel*>(m_pSource->Copy(&m_scene.m_pool, nullptr)); }

    Owned<eDynamicModel> m_pSource;
};

// Each model frees what it owns once: the copy has its own colours and
// controllers, and no copied collider refers to the source.
TEST_F(ModelCopyTest, TheCopyOwnsItsColoursAndControllersAndItsCollidersAreItsOwn)
{
    Owned<eDynamicModel> pCopy(Copy());
    ASSERT_NE(pCopy, nullptr);
    eDynamicModel& copy = *pCopy;
    eDynamicModel& source = *m_pSource;

    EXPECT_EQ(copy.GetTemplate(), source.GetTemplate());
    EXPECT_EQ(copy.m_nStoredWord, 0x5151u);
    EXPECT_EQ(copy.m_nFadeTicksLeft, 30);
    EXPECT_EQ(copy.m_nLiveAnimations, 2);
    EXPECT_EQ(copy.m_nodeTransforms[3].position.y, 8.0f);
    EXPECT_EQ(copy.m_animationStates.GetSize(), source.m_animationStates.GetSize());
    EXPECT_EQ(copy.m_partialControllers.GetSize(), 2);

    ASSERT_NE(copy.m_pInstanceColors, nullptr);
    EXPECT_NE(copy.m_pInstanceColors, source.m_pInstanceColors);
    EXPECT_NE(copy.m_pInstanceColors->m_pColors, source.m_pInstanceColors->m_pColors);
    EXPECT_EQ(copy.m_pInstanceColors->m_nNumColors, 2u);
    EXPECT_EQ(Color(*copy.m_pInstanceColors, 0), 0xABCD);
    EXPECT_EQ(Color(*copy.m_pInstanceColors, 1), 0x1234);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(copy.m_pInstanceColors->m_pColors), &m_scene.m_video);

    ASSERT_NE(copy.m_pDefaultController, nullptr);
    EXPECT_NE(copy.m_pDefaultController, source.m_pDefaultController);
    EXPECT_EQ(copy.m_pDefaultController->GetModel(), &copy);
    EXPECT_EQ(copy.m_pDefaultController->GetTemplate(), source.m_pDefaultController->GetTemplate());
    auto* pKeyframed = dcast<eKeyframedController*>(copy.m_pDefaultController);
    ASSERT_NE(pKeyframed, nullptr);
    EXPECT_EQ(pKeyframed->m_pColliders, &copy.m_colliders);
    ASSERT_EQ(copy.m_physicsControllers.GetSize(), 1);
    EXPECT_NE(copy.m_physicsControllers[0], source.m_physicsControllers[0]);
    EXPECT_EQ(copy.m_physicsControllers[0]->GetModel(), &copy);
    // The copy's controllers stand inactive.
    EXPECT_EQ(copy.m_nCurrentController, -1);
    EXPECT_EQ(source.m_nCurrentController, 0);

    ASSERT_EQ(copy.m_colliders.GetSize(), kNumShapes);
    for (int i = 0; i < kNumShapes; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.m_colliders[i].m_pGeom, &copy);
        EXPECT_EQ(copy.m_colliders[i].m_pController, copy.m_pDefaultController);
        EXPECT_EQ(copy.m_colliders[i].m_pShape, source.m_colliders[i].m_pShape);
        EXPECT_EQ(copy.m_colliders[i].m_nFlags & (eRigidBodyState::FLAG_SIMULATED | eRigidBodyState::FLAG_CHARACTER),
                  0);
    }
    EXPECT_TRUE(source.m_colliders[1].m_nFlags & eRigidBodyState::FLAG_SIMULATED);
    EXPECT_EQ(source.m_colliders[1].m_pController, source.GetCurrentPhysicsController());
}

// Destroyed before or after its source (under the address checker a double
// free or a use after free would show), everything goes back.
TEST_F(ModelCopyTest, ACopyDestroyedBeforeOrAfterItsSource)
{
    unsigned int const nVideo = VideoUsed();
    unsigned int const nPool = m_scene.m_pool.GetAllocator()->GetUsedSize();
    Owned<eDynamicModel> pCopy(Copy());
    ASSERT_NE(pCopy, nullptr);
    pCopy.reset();
    EXPECT_EQ(VideoUsed(), nVideo);
    EXPECT_EQ(m_scene.m_pool.GetAllocator()->GetUsedSize(), nPool);

    pCopy.reset(Copy());
    ASSERT_NE(pCopy, nullptr);
    m_pSource.reset();
    EXPECT_EQ(Color(*pCopy->m_pInstanceColors, 1), 0x1234);
    EXPECT_EQ(pCopy->m_pDefaultController->GetModel(), pCopy.get());
    pCopy->UpdateColliders(pCopy->GetMesh(), 20);
    pCopy.reset();
    EXPECT_EQ(VideoUsed(), 0u);
}

// A destroyed model lets its children go where they hang: at their node.
TEST_F(DynamicModelTest, DestroyingAModelLeavesItsChildrenAtTheirNodes)
{
    Owned<eDynamicModel> pParent = NewModel();
    eDynamicModel child(nullptr);
    child.m_localFrame.position.Set(0, 0, 0.5f);
    pParent->AddChild(&child, 2);
    child.UpdateLocalToWorld();
    EXPECT_EQ(child.m_localToWorld.position.z, 2.5f);
    pParent.reset();
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(child.m_localFrame.position.z, 2.5f);
}

} // namespace
