#include "models/eDynamicModelTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eSkin.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eKeyframedController.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/DynamicMeshFile.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/models/DynamicModelTemplateFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A controller template that records the mesh it is handed.
class TestControllerTemplate : public ePhysicsControllerTemplate {
    C_TYPE(TestControllerTemplate)

public:
    explicit TestControllerTemplate(cBase* pOwner) : ePhysicsControllerTemplate(pOwner) {}
    void AssignCopy(cBase const* pSource) override
    {
        if (auto const* p = dcast<TestControllerTemplate const*>(pSource))
            m_nTag = p->m_nTag;
    }
    void SetMesh(cHandleT<eMesh> mesh) override
    {
        m_mesh = mesh;
        ++m_nSetMeshCalls;
    }
    cType const* GetInstanceType() const override { return nullptr; }

    int m_nTag = 0;
    cHandleT<eMesh> m_mesh;
    int m_nSetMeshCalls = 0;
};
C_TYPE_DEFINE(TestControllerTemplate, ePhysicsControllerTemplate, .m_nTypeId = 790);

namespace {

using namespace dynamic_model_template_file;

constexpr unsigned int kMaterialSetGroup = 40;
constexpr unsigned int kMeshGroup = 15;
constexpr unsigned int kSkinGroup = 70;

// Every field of a template as text; with bObjects the addresses of the
// owned templates too, so that a comparison shows they are the same ones.
std::string Describe(eDynamicModelTemplate const& t, bool bObjects = true)
{
    std::ostringstream s;
    s << t.GetName() << " flags " << t.GetFlags() << " fade " << t.m_fFadeDistance << " mesh " << t.m_mesh.m_nHandle
      << " skins";
    for (int i = 0; i < t.m_skins.GetSize(); ++i)
        s << ' ' << t.m_skins[i].m_nHandle;
    s << " detail " << t.m_fDetailFadeDistance << " near " << t.m_fNearFadeDistance << " shadow " << t.m_fShadowLength
      << " partial " << t.m_nPartialControllerCount << " flag " << t.m_bFlag << " culling " << t.m_bSeparateCulling
      << " look-ats";
    auto object = [&](cBase const* p) {
        if (!p) {
            s << " -";
            return;
        }
        s << ' ' << p->GetType()->GetTypeId();
        if (bObjects)
            s << '@' << p << " owner " << (p->GetOwner() == &t);
    };
    for (int i = 0; i < t.m_lookAtTemplates.GetSize(); ++i) {
        eDynamicModelLookAtTemplate const* p = t.m_lookAtTemplates[i];
        object(p);
        if (p)
            s << " '" << p->m_name.Get() << "' " << p->m_bHeadingLimited << ' ' << p->m_fHeadingMin << ' '
              << p->m_fHeadingMax << ' ' << p->m_fPitchMin << ' ' << p->m_fPitchMax << ' ' << p->m_fSmoothing;
    }
    s << " controllers";
    for (int i = 0; i < t.m_controllerTemplates.GetSize(); ++i)
        object(t.m_controllerTemplates[i]);
    s << " default";
    object(t.m_pDefaultControllerTemplate);
    s << " names";
    for (int i = 0; i < t.m_nodeNames.GetSize(); ++i)
        s << " '" << t.m_nodeNames[i].Get() << "'";
    s << " indices";
    for (int i = 0; i < t.m_nodeIndices.GetSize(); ++i)
        s << ' ' << t.m_nodeIndices[i];
    return s.str();
}

// Limits -fMin to fMin (a third of that in pitch), heading unlimited.
void SetLookAt(eDynamicModelLookAtTemplate& lookAt, float fMin, float fSmoothing)
{
    lookAt.m_bHeadingLimited = false;
    lookAt.m_fHeadingMin = fMin;
    lookAt.m_fHeadingMax = -fMin;
    lookAt.m_fPitchMin = fMin / 3;
    lookAt.m_fPitchMax = -fMin / 3;
    lookAt.m_fSmoothing = fSmoothing;
}

// Templates read in the pool of a factory with mesh, skin and material-set
// groups, so that their handle records resolve there; the pool lists a
// video pool for the meshes' drawing data.
class DynamicModelTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pool.SetValue(cMemPool::s_videoPoolKey, &m_video));
        SetLookAt(m_lookAt, -30.0f, 0.5f);
        m_pFactory.reset(TestFactory::Create(&m_pool, {kMeshGroup, kSkinGroup, kMaterialSetGroup}));
    }
    void TearDown() override
    {
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    Owned<eDynamicModelTemplate> NewTemplate()
    {
        return Owned<eDynamicModelTemplate>(
            static_cast<eDynamicModelTemplate*>(eDynamicModelTemplate::New(&m_pool, nullptr)));
    }

    // A registered mesh with these nodes (parents in a chain) and look-at
    // points.
    eDynamicMesh* Mesh(uint32_t nId, std::vector<char const*> const& nodes, std::vector<char const*> const& lookAts)
    {
        auto* pMesh = static_cast<eDynamicMesh*>(
            m_pFactory->CreateObject(eDynamicMesh::Type(), cGUID(0x4D450000 + nId, 0x22), false, 0, true));
        EXPECT_NE(pMesh, nullptr);
        cName name;
        name.Set("mesh%u", nId);
        pMesh->SetName(name);
        pMesh->m_nodes.SetSize(static_cast<int>(nodes.size()), eDynamicMeshNode());
        for (size_t i = 0; i < nodes.size(); ++i) {
            pMesh->m_nodes[static_cast<int>(i)].m_nParent = static_cast<int32_t>(i) - 1;
            pMesh->m_nodes[static_cast<int>(i)].m_name.Set("%s", nodes[i]);
        }
        pMesh->m_lookAts.SetSize(static_cast<int>(lookAts.size()), eDynamicMeshLookAt());
        for (size_t i = 0; i < lookAts.size(); ++i)
            pMesh->m_lookAts[static_cast<int>(i)].m_name.Set("%s", lookAts[i]);
        return pMesh;
    }

    // A registered mesh read from a laid-out file with this platform block
    // (none: no drawing data).
    eDynamicMesh* MeshWithPlatform(uint32_t nId, std::optional<dynamic_mesh_file::Platform> platform)
    {
        eDynamicMesh* pMesh = Mesh(nId, {}, {});
        dynamic_mesh_file::Mesh m;
        m.platform = std::move(platform);
        {
            cFile file;
            EXPECT_TRUE(file.Create("m.msh"));
            dynamic_mesh_file::WriteMesh(file, m);
            file.Close(true);
        }
        cFile file;
        EXPECT_TRUE(file.Open("m.msh"));
        EXPECT_TRUE(pMesh->Read(file, &m_pool));
        file.Close(false);
        return pMesh;
    }

    eSkin* Skin(uint32_t nId)
    {
        auto* pSkin =
            static_cast<eSkin*>(m_pFactory->CreateObject(eSkin::Type(), cGUID(0x534B0000 + nId, 0x33), false, 0, true));
        EXPECT_NE(pSkin, nullptr);
        cName name;
        name.Set("skin%u", nId);
        pSkin->SetName(name);
        return pSkin;
    }

    // A laid-out template block, then a marker block.
    void Put(Template const& t, char const* pPath = "t.gt")
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        WriteTemplate(file, t);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    void Write(eDynamicModelTemplate const& t, char const* pPath)
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        t.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    // Reads the template; the marker block must follow whatever the outcome.
    bool Read(eDynamicModelTemplate& t, char const* pPath = "t.gt")
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        bool const bRead = t.Read(file, &m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // A version 16 block of every kind of field: a mesh with two look-at
    // points, two skins, two look-at templates (the second slot empty), node
    // names, one empty controller slot.
    Template Full()
    {
        if (!m_pFullMesh) {
            m_pFullMesh = Mesh(1, {"root", "hip", "knee"}, {"head", "gun"});
            m_pSkins[0] = Skin(1);
            m_pSkins[1] = Skin(2);
        }
        Template t;
        t.pMesh = m_pFullMesh;
        t.skins = {m_pSkins[0], m_pSkins[1]};
        t.lookAts = {&m_lookAt, nullptr};
        t.nodeNames = {"knee", ""};
        t.controllers = {nullptr};
        return t;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"ModelTemplateTest", 512 * 1024, 0};
    cDynamicMemPool m_video{"ModelTemplateVideo", 64 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eDynamicModelLookAtTemplate m_lookAt{nullptr};
    eDynamicMesh* m_pFullMesh = nullptr;
    eSkin* m_pSkins[2] = {};
};

TEST_F(DynamicModelTemplateTest, RegistersWithItsDefaults)
{
    cType const* pType = eDynamicModelTemplate::Type();
    EXPECT_EQ(pType->GetTypeId(), 44u);
    EXPECT_EQ(pType->GetParentType()->GetTypeId(), 34u);
    EXPECT_STREQ(pType->GetDataDir(), "GeomTemplates");
    EXPECT_STREQ(pType->GetFileExt(), "gt");
    ASSERT_EQ(pType->GetNewFunc(), &eDynamicModelTemplate::New);
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    eDynamicModelTemplate const& t = *pTemplate;
    EXPECT_EQ(t.m_fFadeDistance, 1000.0f);
    EXPECT_EQ(t.m_fDetailFadeDistance, 1000.0f);
    EXPECT_EQ(t.m_fNearFadeDistance, 0.0f);
    EXPECT_EQ(t.m_fShadowLength, 3.0f);
    EXPECT_EQ(t.m_nPartialControllerCount, 0);
    EXPECT_FALSE(t.m_bFlag);
    EXPECT_FALSE(t.m_bSeparateCulling);
    EXPECT_EQ(t.m_mesh.m_nHandle, 0u);
    EXPECT_EQ(Describe(t), Describe(eDynamicModelTemplate(nullptr)));
    EXPECT_EQ(t.GetInstanceType(), eDynamicModel::Type());
    EXPECT_EQ(t.GetMesh(), nullptr);
}

// A version 16 block with the bytes as they are stored: the nested parent
// blocks (template, object, named record), the mesh and skin reference
// records, a look-at template as a polymorphic member, the names and an
// empty default controller template.
class SpelledBytes {
public:
    SpelledBytes() { U32(0xFBBFFBBF).U32(8); }
    SpelledBytes& U8(uint8_t n)
    {
        m_bytes.push_back(n);
        return *this;
    }
    SpelledBytes& U16(uint16_t n) { return U8(uint8_t(n >> 8)).U8(uint8_t(n)); }
    SpelledBytes& U32(uint32_t n) { return U16(uint16_t(n >> 16)).U16(uint16_t(n)); }
    SpelledBytes& F32(float f) { return U32(std::bit_cast<uint32_t>(f)); }
    // 20 as a word, the 20 text bytes, the length and the hash.
    SpelledBytes& Name(char const* pText)
    {
        cName name;
        name.Set("%s", pText);
        U32(20);
        for (int i = 0; i < 20; ++i)
            U8(i < name.GetLength() ? uint8_t(pText[i]) : 0);
        return U16(uint16_t(name.GetLength())).U16(name.GetHash());
    }
    // Type id, version 1, GUID, block size 0, name, embed 1 (a class with
    // files of its own: no record follows).
    SpelledBytes& Reference(uint16_t nTypeId, cGUID const& guid, char const* pName)
    {
        return U16(nTypeId).U16(1).U32(guid.m_nFirst).U32(guid.m_nSecond).U32(0).Name(pName).U8(1);
    }
    SpelledBytes& Begin(uint32_t nVersion)
    {
        Pad();
        m_open.push_back(m_bytes.size());
        return U32(0xBBBBBBBB).U32(0).U32(nVersion);
    }
    SpelledBytes& End()
    {
        Pad();
        size_t const nStart = m_open.back();
        m_open.pop_back();
        uint32_t const nEnd = static_cast<uint32_t>(m_bytes.size());
        for (int k = 0; k < 4; ++k)
            m_bytes[nStart + 4 + k] = uint8_t(nEnd >> (24 - 8 * k));
        return U32(0xBEBEBEBE);
    }
    SpelledBytes& Pad()
    {
        while (m_bytes.size() % 4 != 0)
            U8(0);
        return *this;
    }
    std::vector<uint8_t> const& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_open;
};

TEST_F(DynamicModelTemplateTest, VersionSixteenBlockAsSpelledOut)
{
    eDynamicMesh* pMesh = Mesh(1, {"root", "hip"}, {"head"});
    eSkin* pSkin = Skin(1);
    SpelledBytes b;
    b.Begin(16);
    b.Begin(2).Begin(1).Begin(2).Begin(1).Name("tm").End().U16(0).End().End().F32(40.0f).End();
    b.Reference(28, pMesh->GetGUID(), "mesh1");
    b.U32(1).Reference(69, pSkin->GetGUID(), "skin1");
    b.U8(1).F32(55.0f).U32(2);
    b.U32(1).U32(72).Begin(2).U8(0).F32(-30.0f).F32(30.0f).F32(-10.0f).F32(10.0f).F32(0.5f).End();
    b.U32(2).Name("hip").Name("");
    b.U8(1).F32(2.0f).U32(0).F32(7.5f).U32(0xFFFFFFFF);
    b.End();
    b.U32(0xFEEFFEEF);

    // The writer makes exactly these bytes.
    eDynamicModelTemplate t(nullptr);
    cName name;
    name.Set("tm");
    t.SetName(name);
    t.m_fFadeDistance = 40.0f;
    t.m_mesh = cHandleT<eDynamicMesh>(pMesh);
    t.m_skins.SetSize(1, cHandleT<eSkin>(pSkin));
    t.m_bFlag = true;
    t.m_fDetailFadeDistance = 55.0f;
    t.m_nPartialControllerCount = 2;
    t.m_lookAtTemplates.Add(static_cast<eDynamicModelLookAtTemplate*>(m_lookAt.Copy(&m_pool, nullptr)));
    t.m_nodeNames.SetSize(2, cName());
    t.m_nodeNames[0].Set("hip");
    t.m_bSeparateCulling = true;
    t.m_fNearFadeDistance = 2.0f;
    t.m_fShadowLength = 7.5f;
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.gt"));
        t.Write(file);
        file.Close(true);
    }
    EXPECT_EQ(m_disc.GetFile("w.gt"), b.Get());

    // And reads them: every field, then Reset (the look-at template named,
    // the node mapped, a keyframed default made).
    m_disc.PutFile("s.gt", b.Get());
    Owned<eDynamicModelTemplate> pRead = NewTemplate();
    {
        cFile file;
        ASSERT_TRUE(file.Open("s.gt"));
        ASSERT_TRUE(pRead->Read(file, &m_pool));
        file.Close(false);
        EXPECT_FALSE(file.HasFailed());
    }
    EXPECT_STREQ(pRead->GetName(), "tm");
    EXPECT_EQ(pRead->m_fFadeDistance, 40.0f);
    EXPECT_EQ(pRead->GetMesh(), pMesh);
    ASSERT_EQ(pRead->m_skins.GetSize(), 1);
    EXPECT_EQ(pRead->m_skins[0].Get(), pSkin);
    EXPECT_TRUE(pRead->m_bFlag);
    EXPECT_EQ(pRead->m_fDetailFadeDistance, 55.0f);
    EXPECT_EQ(pRead->m_nPartialControllerCount, 2);
    ASSERT_EQ(pRead->m_lookAtTemplates.GetSize(), 1);
    eDynamicModelLookAtTemplate const* pLookAt = pRead->m_lookAtTemplates[0];
    ASSERT_NE(pLookAt, nullptr);
    EXPECT_FALSE(pLookAt->m_bHeadingLimited);
    EXPECT_EQ(pLookAt->m_fPitchMax, 10.0f);
    EXPECT_EQ(pLookAt->m_fSmoothing, 0.5f);
    EXPECT_STREQ(pLookAt->m_name.Get(), "head");
    EXPECT_EQ(pLookAt->GetOwner(), pRead.get());
    ASSERT_EQ(pRead->m_nodeNames.GetSize(), 2);
    EXPECT_STREQ(pRead->m_nodeNames[0].Get(), "hip");
    EXPECT_TRUE(pRead->m_nodeNames[1].IsEmpty());
    ASSERT_EQ(pRead->m_nodeIndices.GetSize(), 2);
    EXPECT_EQ(pRead->m_nodeIndices[0], 1);
    EXPECT_EQ(pRead->m_nodeIndices[1], -1);
    EXPECT_TRUE(pRead->m_bSeparateCulling);
    EXPECT_EQ(pRead->m_fNearFadeDistance, 2.0f);
    EXPECT_EQ(pRead->m_controllerTemplates.GetSize(), 0);
    EXPECT_EQ(pRead->m_fShadowLength, 7.5f);
    ASSERT_NE(pRead->m_pDefaultControllerTemplate, nullptr);
    EXPECT_TRUE(pRead->m_pDefaultControllerTemplate->IsExactlyA(eKeyframedControllerTemplate::Type()));
}

// What each older version stores and lacks: the retired handle (9-11) and
// members (9) are passed over, the controller templates come with 11, the
// shadow length with 14, the detail fade distance with 15 (before, the fade
// distance stands in) and the default controller template with 16 (before,
// Reset makes a keyframed one).
TEST_F(DynamicModelTemplateTest, EachVersionReadsItsFields)
{
    eSkin* pDropped = Skin(9);
    eDynamicModelLookAtTemplate skippedLookAt(nullptr);
    SetLookAt(skippedLookAt, -5.0f, 0.25f);
    for (unsigned int nVersion = 9; nVersion <= 16; ++nVersion) {
        SCOPED_TRACE(nVersion);
        Template t = Full();
        t.nVersion = nVersion;
        t.pDropped = pDropped;
        t.skipped = {&skippedLookAt, nullptr, m_pSkins[0]};
        Put(t);
        Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
        ASSERT_TRUE(Read(*pTemplate));
        eDynamicModelTemplate const& r = *pTemplate;
        EXPECT_EQ(r.m_fFadeDistance, 40.0f);
        ASSERT_EQ(r.m_skins.GetSize(), 2);
        EXPECT_EQ(r.m_skins[0].Get(), m_pSkins[0]);
        EXPECT_EQ(r.m_skins[1].Get(), m_pSkins[1]);
        EXPECT_TRUE(r.m_bFlag);
        EXPECT_EQ(r.m_fDetailFadeDistance, nVersion >= 15 ? 55.0f : 40.0f);
        EXPECT_EQ(r.m_nPartialControllerCount, 2);
        ASSERT_EQ(r.m_lookAtTemplates.GetSize(), 2);
        ASSERT_NE(r.m_lookAtTemplates[0], nullptr);
        EXPECT_EQ(r.m_lookAtTemplates[0]->m_fSmoothing, 0.5f);
        EXPECT_EQ(r.m_lookAtTemplates[1], nullptr);
        ASSERT_EQ(r.m_nodeIndices.GetSize(), 2);
        EXPECT_EQ(r.m_nodeIndices[0], 2);
        EXPECT_TRUE(r.m_bSeparateCulling);
        EXPECT_EQ(r.m_fNearFadeDistance, 2.0f);
        EXPECT_EQ(r.m_controllerTemplates.GetSize(), nVersion >= 11 ? 1 : 0);
        EXPECT_EQ(r.m_fShadowLength, nVersion >= 14 ? 7.5f : 3.0f);
        ASSERT_NE(r.m_pDefaultControllerTemplate, nullptr);
        EXPECT_TRUE(r.m_pDefaultControllerTemplate->IsExactlyA(eKeyframedControllerTemplate::Type()));
    }
}

// Version 14 stores a shadow length, but no detail fade distance of its own.
TEST_F(DynamicModelTemplateTest, VersionFourteenReadsTheShadowLengthAndFadesDetailAtTheFadeDistance)
{
    Template t = Full();
    t.nVersion = 14;
    t.fFade = 123.0f;
    t.fDetailFade = 456.0f;
    t.fShadowLength = 9.25f;
    Put(t);
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    ASSERT_TRUE(Read(*pTemplate));
    EXPECT_EQ(pTemplate->m_fShadowLength, 9.25f);
    EXPECT_EQ(pTemplate->m_fFadeDistance, 123.0f);
    EXPECT_EQ(pTemplate->m_fDetailFadeDistance, 123.0f);
}

// The instance-colour byte of versions 9-12 turns the mesh's flag on for a
// mesh with drawing data and no skin; a flag already on stays on.
TEST_F(DynamicModelTemplateTest, VersionTwelveInstanceColourByte)
{
    using dynamic_mesh_file::Platform;
    Platform noDrawing;
    noDrawing.nPresent = 0;
    struct Case {
        char const* pWhat;
        unsigned int nVersion;
        bool bByte;
        std::optional<Platform> platform;
        bool bFlagBefore;
        bool bFlagAfter;
    } const cases[] = {
        {"drawing data, no skin", 12, true, Platform{}, false, true},
        {"version 9, drawing data, no skin", 9, true, Platform{}, false, true},
        {"skinned", 12, true, dynamic_mesh_file::GoodPlatform(), false, false},
        {"no drawing data", 12, true, noDrawing, false, false},
        {"byte clear", 12, false, Platform{}, false, false},
        {"flag already on, byte clear", 12, false, Platform{}, true, true},
        {"flag already on, skinned", 12, true, dynamic_mesh_file::GoodPlatform(), true, true},
        {"version 13 has no byte", 13, true, Platform{}, false, false},
    };
    uint32_t nId = 10;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eDynamicMesh* pMesh = MeshWithPlatform(nId++, c.platform);
        ASSERT_EQ(pMesh->GetVisData() != nullptr, c.platform && c.platform->nPresent);
        pMesh->m_bInstanceColors = c.bFlagBefore;
        Template t = Full();
        t.nVersion = c.nVersion;
        t.pMesh = pMesh;
        t.bOldInstanceColors = c.bByte;
        Put(t);
        Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
        ASSERT_TRUE(Read(*pTemplate));
        EXPECT_EQ(pTemplate->GetMesh(), pMesh);
        EXPECT_EQ(pMesh->m_bInstanceColors, c.bFlagAfter);
    }
}

// The first Reset of a template without a default controller template
// makes a keyframed one; the next Write stores it (where an empty one is
// stored as all ones) and reading gives a keyframed one back.
TEST_F(DynamicModelTemplateTest, KeyframedDefaultFromTheFirstResetRoundTrips)
{
    Full();
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    pTemplate->m_mesh = cHandleT<eDynamicMesh>(m_pFullMesh);
    pTemplate->Reset(&m_pool, true);
    ePhysicsControllerTemplate* pDefault = pTemplate->m_pDefaultControllerTemplate;
    ASSERT_NE(pDefault, nullptr);
    EXPECT_TRUE(pDefault->IsExactlyA(eKeyframedControllerTemplate::Type()));
    EXPECT_EQ(pDefault->GetOwner(), pTemplate.get());
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pDefault), &m_pool);
    pTemplate->Reset(&m_pool, true);
    EXPECT_EQ(pTemplate->m_pDefaultControllerTemplate, pDefault);

    Write(*pTemplate, "k.gt");
    pTemplate->m_pDefaultControllerTemplate = nullptr;
    Write(*pTemplate, "none.gt");
    pTemplate->m_pDefaultControllerTemplate = pDefault;
    std::vector<uint8_t> const none = m_disc.GetFile("none.gt");
    std::vector<uint8_t> const keyframed = m_disc.GetFile("k.gt");
    // The files differ first in the block's end offset, then at the member.
    size_t nAt = 16;
    while (nAt < none.size() && nAt < keyframed.size() && none[nAt] == keyframed[nAt])
        ++nAt;
    ASSERT_LE(nAt + 4, none.size());
    ASSERT_LE(nAt + 4, keyframed.size());
    EXPECT_EQ(std::vector<uint8_t>(none.begin() + nAt, none.begin() + nAt + 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(keyframed.begin() + nAt, keyframed.begin() + nAt + 4),
              (std::vector<uint8_t>{0x00, 0x00, 0x02, 0x39}));

    Owned<eDynamicModelTemplate> pBack = NewTemplate();
    ASSERT_TRUE(Read(*pBack, "k.gt"));
    ASSERT_NE(pBack->m_pDefaultControllerTemplate, nullptr);
    EXPECT_TRUE(pBack->m_pDefaultControllerTemplate->IsExactlyA(eKeyframedControllerTemplate::Type()));
    EXPECT_EQ(pBack->m_pDefaultControllerTemplate->GetOwner(), pBack.get());
    EXPECT_EQ(Describe(*pBack, false), Describe(*pTemplate, false));
}

// A node name maps to the first mesh node of that name; an empty name, or
// one no node has, to -1. Look-at templates follow the mesh's look-at points
// in count and take their names; empty slots stay empty.
TEST_F(DynamicModelTemplateTest, ResetNamesLookAtsAndMapsNodeNames)
{
    eDynamicMesh* pMesh = Mesh(2, {"root", "hip", "knee", "hip"}, {"head", "gun", "tail"});
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    eDynamicModelTemplate& t = *pTemplate;
    t.m_mesh = cHandleT<eDynamicMesh>(pMesh);
    char const* const names[] = {"hip", "", "knee", "foot", "root", "hi"};
    t.m_nodeNames.SetSize(6, cName());
    for (int i = 0; i < 6; ++i)
        t.m_nodeNames[i].Set("%s", names[i]);
    t.m_nodeIndices.SetSize(9, 77);
    t.m_lookAtTemplates.Add(static_cast<eDynamicModelLookAtTemplate*>(m_lookAt.Copy(&m_pool, nullptr)));
    t.m_lookAtTemplates.Add(nullptr);
    t.Reset(&m_pool, true);
    ASSERT_EQ(t.m_nodeIndices.GetSize(), 6);
    int16_t const expected[] = {1, -1, 2, -1, 0, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t.m_nodeIndices[i], expected[i]) << names[i];
    ASSERT_EQ(t.m_lookAtTemplates.GetSize(), 3);
    ASSERT_NE(t.m_lookAtTemplates[0], nullptr);
    EXPECT_STREQ(t.m_lookAtTemplates[0]->m_name.Get(), "head");
    EXPECT_EQ(t.m_lookAtTemplates[0]->m_fSmoothing, 0.5f);
    EXPECT_EQ(t.m_lookAtTemplates[1], nullptr);
    EXPECT_EQ(t.m_lookAtTemplates[2], nullptr);

    // A mesh with fewer points drops the templates past them.
    pMesh->m_lookAts.SetSize(0, eDynamicMeshLookAt());
    t.Reset(&m_pool, true);
    EXPECT_EQ(t.m_lookAtTemplates.GetSize(), 0);
}

// A mesh that is not loaded yet leaves the look-at templates and node
// indices as they are (the look-ats as read, no indices for new names); the
// Reset after the mesh has loaded sizes both. Without a mesh the look-at
// templates go.
TEST_F(DynamicModelTemplateTest, MeshNotLoadedLeavesLookAtsAndNodeIndicesUnsized)
{
    eDynamicMesh* pMesh = Mesh(3, {"root", "knee"}, {"head", "gun"});
    pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() | cObject::FLAG_NOT_LOADED));
    Template laid = Full();
    laid.pMesh = pMesh;
    laid.lookAts = {&m_lookAt};
    laid.nodeNames = {"knee", "root", "gun"};
    Put(laid);
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    eDynamicModelTemplate& t = *pTemplate;
    t.m_nodeIndices.SetSize(1, 5);
    ASSERT_TRUE(Read(t));
    ASSERT_EQ(t.m_lookAtTemplates.GetSize(), 1);
    EXPECT_TRUE(t.m_lookAtTemplates[0]->m_name.IsEmpty());
    EXPECT_EQ(t.m_nodeIndices.GetSize(), 0);
    ASSERT_NE(t.m_pDefaultControllerTemplate, nullptr);

    pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() & ~cObject::FLAG_NOT_LOADED));
    t.Reset(&m_pool, true);
    ASSERT_EQ(t.m_lookAtTemplates.GetSize(), 2);
    EXPECT_STREQ(t.m_lookAtTemplates[0]->m_name.Get(), "head");
    ASSERT_EQ(t.m_nodeIndices.GetSize(), 3);
    EXPECT_EQ(t.m_nodeIndices[0], 1);
    EXPECT_EQ(t.m_nodeIndices[1], 0);
    EXPECT_EQ(t.m_nodeIndices[2], -1);

    // The mesh gone: no look-at templates; the node indices stay.
    t.m_mesh = cHandleT<eDynamicMesh>();
    t.Reset(&m_pool, true);
    EXPECT_EQ(t.m_lookAtTemplates.GetSize(), 0);
    EXPECT_EQ(t.m_nodeIndices.GetSize(), 3);
}

// Every controller template and the default one are handed the mesh, also
// when the mesh is not loaded or missing.
TEST_F(DynamicModelTemplateTest, ResetHandsTheMeshToTheControllerTemplates)
{
    eDynamicMesh* pMesh = Mesh(4, {"root"}, {});
    pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() | cObject::FLAG_NOT_LOADED));
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    eDynamicModelTemplate& t = *pTemplate;
    t.m_mesh = cHandleT<eDynamicMesh>(pMesh);
    auto* a = new (&m_pool) TestControllerTemplate(nullptr);
    auto* b = new (&m_pool) TestControllerTemplate(nullptr);
    auto* d = new (&m_pool) TestControllerTemplate(&t);
    t.m_controllerTemplates.Add(a);
    t.m_controllerTemplates.Add(nullptr);
    t.m_controllerTemplates.Add(b);
    t.m_pDefaultControllerTemplate = d;
    t.Reset(&m_pool, true);
    for (TestControllerTemplate* p : {a, b, d}) {
        EXPECT_EQ(p->m_nSetMeshCalls, 1);
        EXPECT_EQ(p->m_mesh.m_nHandle, pMesh->GetHandle());
    }
    // A template that holds a default one keeps it.
    EXPECT_EQ(t.m_pDefaultControllerTemplate, d);
    t.m_mesh = cHandleT<eDynamicMesh>();
    t.Reset(&m_pool, true);
    EXPECT_EQ(a->m_nSetMeshCalls, 2);
    EXPECT_EQ(a->m_mesh.m_nHandle, 0u);
}

// Members created by type id that are not of their field's class, another
// version, a refused parent block, counts the block cannot hold and content
// left over fail the read at the block's end; the template keeps every
// field it had, its owned templates the very same objects.
TEST_F(DynamicModelTemplateTest, DamagedBlocksFailAndKeepThePreviousFields)
{
    eSphereShape sphere(nullptr);
    sphere.SetRadius(0.5f);
    eDynamicModelLookAtTemplate lookAt(nullptr);
    SetLookAt(lookAt, -1.0f, 0.0f);
    struct Case {
        char const* pWhat;
        std::function<void(Template&)> change;
    };
    Case const cases[] = {
        {"version 8", [](Template& t) { t.nVersion = 8; }},
        {"version 17", [](Template& t) { t.nVersion = 17; }},
        {"template block version 1", [](Template& t) { t.nGeomVersion = 1; }},
        {"template block version 3", [](Template& t) { t.nGeomVersion = 3; }},
        {"a shape as a look-at template",
         [&](Template& t) {
             t.lookAts = {&m_lookAt, &sphere};
         }},
        {"a shape as a controller template",
         [&](Template& t) {
             t.controllers = {nullptr, &sphere};
         }},
        {"a look-at template as a controller template", [&](Template& t) { t.controllers = {&lookAt}; }},
        {"a look-at template as the default one", [&](Template& t) { t.pDefault = &lookAt; }},
        {"a shape as the default one", [&](Template& t) { t.pDefault = &sphere; }},
        {"skin count 2^31 - 1", [](Template& t) { t.nSkinCount = 0x7FFFFFFF; }},
        {"negative skin count", [](Template& t) { t.nSkinCount = -1; }},
        {"look-at count 2^31 - 1", [](Template& t) { t.nLookAtCount = 0x7FFFFFFF; }},
        {"look-at count past the block", [](Template& t) { t.nLookAtCount = 1000; }},
        {"negative look-at count", [](Template& t) { t.nLookAtCount = -2; }},
        {"name count 2^31 - 1", [](Template& t) { t.nNodeNameCount = 0x7FFFFFFF; }},
        {"name count one too many", [](Template& t) { t.nNodeNameCount = 3; }},
        {"controller count 2^31 - 1", [](Template& t) { t.nControllerCount = 0x7FFFFFFF; }},
        {"version 9 skipped count 2^31 - 1",
         [](Template& t) {
             t.nVersion = 9;
             t.nSkippedCount = 0x7FFFFFFF;
         }},
        {"version 9 skipped count past its members",
         [&](Template& t) {
             t.nVersion = 9;
             t.skipped = {&lookAt};
             t.nSkippedCount = 4;
         }},
        {"a word left over", [](Template& t) { t.nTrailingWords = 1; }},
    };
    // The template before: everything read from a sound block, then changed
    // by hand so that no field matches what the damaged blocks hold.
    Template sound = Full();
    Put(sound, "sound.gt");
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    eDynamicModelTemplate& t = *pTemplate;
    ASSERT_TRUE(Read(t, "sound.gt"));
    t.m_fFadeDistance = 1.0f;
    t.m_fDetailFadeDistance = 3.0f;
    t.m_fShadowLength = 4.0f;
    t.m_nPartialControllerCount = 5;
    t.m_bFlag = false;
    t.m_nodeNames.SetSize(1, cName());
    t.m_mesh = cHandleT<eDynamicMesh>();
    std::string const before = Describe(t);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Template damaged = Full();
        damaged.pName = "damaged";
        damaged.fFade = 2.0f;
        c.change(damaged);
        Put(damaged);
        EXPECT_FALSE(Read(t));
        EXPECT_EQ(Describe(t), before);
    }
}

// A file cut anywhere fails the read without reaching past it, and the
// template keeps its fields.
TEST_F(DynamicModelTemplateTest, TruncatedFilesFailCleanly)
{
    eDynamicModelLookAtTemplate skippedLookAt(nullptr);
    SetLookAt(skippedLookAt, -5.0f, 0.25f);
    for (unsigned int nVersion : {9u, 16u}) {
        SCOPED_TRACE(nVersion);
        Template laid = Full();
        laid.nVersion = nVersion;
        laid.skipped = {&skippedLookAt};
        laid.pDropped = m_pSkins[1];
        {
            cFile file;
            ASSERT_TRUE(file.Create("whole.gt"));
            WriteTemplate(file, laid);
            file.Close(true);
        }
        std::vector<uint8_t> const whole = m_disc.GetFile("whole.gt");
        Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
        std::string const before = Describe(*pTemplate);
        // Without the trailer's four bytes the block is whole.
        for (size_t n = 8; n + 4 < whole.size(); ++n) {
            m_disc.PutFile("cut.gt", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
            cFile file;
            ASSERT_TRUE(file.Open("cut.gt"));
            EXPECT_FALSE(pTemplate->Read(file, &m_pool)) << n;
            file.Close(false);
            ASSERT_EQ(Describe(*pTemplate), before) << n;
        }
    }
}

// The copy holds the same values and handles and copies of the owned
// templates, owned by the copy (so each may be destroyed first); the
// default controller template is a copy of the source's.
TEST_F(DynamicModelTemplateTest, CopyOwnsCopiesOfTheOwnedTemplates)
{
    for (bool bSourceFirst : {true, false}) {
        SCOPED_TRACE(bSourceFirst);
        Put(Full());
        Owned<eDynamicModelTemplate> pSource = NewTemplate();
        ASSERT_TRUE(Read(*pSource));
        auto* pController = new (&m_pool) TestControllerTemplate(nullptr);
        pController->m_nTag = 7;
        pSource->m_controllerTemplates.Set(0, pController);
        Owned<eDynamicModelTemplate> pCopy = NewTemplate();
        pCopy->m_nodeIndices.SetSize(5, 1);
        pCopy->m_lookAtTemplates.Add(static_cast<eDynamicModelLookAtTemplate*>(m_lookAt.Copy(&m_pool, nullptr)));
        pCopy->AssignCopy(pSource.get());
        std::string const expected = Describe(*pSource, false);
        EXPECT_EQ(Describe(*pCopy, false), expected);
        eDynamicModelTemplate const& c = *pCopy;
        ASSERT_EQ(c.m_lookAtTemplates.GetSize(), 2);
        EXPECT_NE(c.m_lookAtTemplates[0], pSource->m_lookAtTemplates[0]);
        EXPECT_EQ(c.m_lookAtTemplates[0]->GetOwner(), &c);
        auto const* pCopiedController = dcast<TestControllerTemplate const*>(c.m_controllerTemplates[0]);
        ASSERT_NE(pCopiedController, nullptr);
        EXPECT_NE(pCopiedController, pController);
        EXPECT_EQ(pCopiedController->m_nTag, 7);
        EXPECT_EQ(pCopiedController->GetOwner(), &c);
        ASSERT_NE(c.m_pDefaultControllerTemplate, nullptr);
        EXPECT_NE(c.m_pDefaultControllerTemplate, pSource->m_pDefaultControllerTemplate);
        EXPECT_TRUE(c.m_pDefaultControllerTemplate->IsExactlyA(eKeyframedControllerTemplate::Type()));
        EXPECT_EQ(c.m_pDefaultControllerTemplate->GetOwner(), &c);
        EXPECT_EQ(c.m_nodeIndices.GetSize(), 2);
        (bSourceFirst ? pSource : pCopy).reset();
        eDynamicModelTemplate const& survivor = pSource ? *pSource : *pCopy;
        EXPECT_EQ(Describe(survivor, false), expected);
    }
    // A source without a default controller template gives a copy without
    // one; a source of another class changes nothing.
    Owned<eDynamicModelTemplate> pEmpty = NewTemplate();
    Owned<eDynamicModelTemplate> pCopy = NewTemplate();
    pCopy->Reset(&m_pool, true);
    pCopy->AssignCopy(pEmpty.get());
    EXPECT_EQ(pCopy->m_pDefaultControllerTemplate, nullptr);
}

// The object part reports the template, then the mesh, each skin (entered:
// its material set follows), each look-at template, each controller
// template and the default one; empty slots and handles that do not resolve
// are skipped. A file object already marked is only reported.
TEST_F(DynamicModelTemplateTest, WalksMeshSkinsAndOwnedTemplatesInOrder)
{
    constexpr unsigned int kMask = 0x0400;
    auto* pSet = static_cast<eModelMtlSet*>(
        m_pFactory->CreateObject(eModelMtlSet::Type(), cGUID(0x6D730001, 3), false, 0, true));
    Put(Full());
    Owned<eDynamicModelTemplate> pTemplate = NewTemplate();
    eDynamicModelTemplate& t = *pTemplate;
    ASSERT_TRUE(Read(t));
    m_pSkins[1]->m_materialSets.SetSize(1, cHandleT<eMaterialSet>(pSet));
    auto* pController = new (&m_pool) TestControllerTemplate(nullptr);
    t.m_controllerTemplates.Add(pController);
    t.m_skins.SetSize(3, cHandleT<eSkin>());
    t.m_skins[2].m_nHandle = 0x00FF0077;
    using Edges = std::vector<std::pair<cBase*, cBase*>>;
    auto walk = [&] {
        Edges edges;
        t.VisitReferences(
            kMask, nullptr, [](cBase* pFrom, cBase* pTo, void* p) { static_cast<Edges*>(p)->emplace_back(pFrom, pTo); },
            &edges, 0);
        return edges;
    };
    Edges const first = walk();
    Edges const expected{{nullptr, &t},       {&t, m_pFullMesh},
                         {&t, m_pSkins[0]},   {&t, m_pSkins[1]},
                         {m_pSkins[1], pSet}, {&t, t.m_lookAtTemplates[0]},
                         {&t, pController},   {&t, t.m_pDefaultControllerTemplate}};
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(m_pFullMesh->WasReferenceVisited(kMask));
    EXPECT_TRUE(m_pSkins[1]->WasReferenceVisited(kMask));
    // Marked now: reported, not entered again.
    Edges again = expected;
    again.erase(again.begin() + 4);
    EXPECT_EQ(walk(), again);
}

} // namespace
