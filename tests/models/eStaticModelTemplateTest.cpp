#include "models/eStaticModelTemplate.h"

#include "core/cFile.h"
#include "core/cHandle.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicMesh.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModel.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/models/StaticModelFixture.h"
#include "world/eSurfaceSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace static_model_fixture;

// A template block laid out field by field.
struct Layout {
    unsigned int nVersion = 5;
    unsigned int nGeomVersion = 1;
    unsigned int nGeomTemplateVersion = 1;
    char const* pName = "rock";
    cObject const* pMesh = nullptr;
    // Versions 4 and 5: one handle each; version 3: the lists.
    std::vector<cObject const*> materialSets;
    std::vector<cObject const*> surfaceSets;
    float fNearFade = 3.5f;
    std::vector<float> distances{150.0f, 400.0f};
    // Versions 3 and 4.
    uint8_t nOldInstanceColors = 0;
    // When set, the block ends after this many of its fields (1 = after the
    // nested block).
    std::optional<int> nFields;
};

void WriteLayout(cFile& file, Layout const& t)
{
    cWriteBlock block(file, t.nVersion);
    int nField = 0;
    auto more = [&] { return !t.nFields || nField++ < *t.nFields; };
    if (more()) {
        eStaticModelTemplate base(nullptr);
        cName name;
        name.Set("%s", t.pName);
        base.SetName(name);
        cWriteBlock geom(file, t.nGeomVersion);
        {
            cWriteBlock geomTemplate(file, t.nGeomTemplateVersion);
            base.cObject::Write(file);
            geomTemplate.End();
        }
        geom.End();
    }
    if (more())
        cHandle(t.pMesh).Write(block);
    auto first = [](std::vector<cObject const*> const& list) { return list.empty() ? nullptr : list[0]; };
    if (more()) {
        if (t.nVersion == 3) {
            for (auto const* pList : {&t.materialSets, &t.surfaceSets}) {
                block.Write(static_cast<int>(pList->size()));
                for (cObject const* p : *pList)
                    cHandle(p).Write(block);
            }
        } else {
            cHandle(first(t.materialSets)).Write(block);
            cHandle(first(t.surfaceSets)).Write(block);
        }
    }
    if (more())
        block.Write(t.fNearFade);
    if (more()) {
        block.Write(static_cast<int>(t.distances.size()));
        for (float f : t.distances)
            block.Write(f);
    }
    if (t.nVersion <= 4 && more())
        block.Write(static_cast<unsigned char>(t.nOldInstanceColors));
    block.End();
}

std::string Describe(eStaticModelTemplate const& t)
{
    std::ostringstream s;
    s << t.GetName() << " mesh " << t.m_mesh.m_nHandle << " set " << t.m_materialSet.m_nHandle << " surfaces "
      << t.m_surfaceSet.m_nHandle << " near " << t.m_fNearFadeDistance << " lod";
    for (int i = 0; i < t.m_lodDistances.GetSize(); ++i)
        s << ' ' << t.m_lodDistances[i];
    return s.str();
}

std::vector<float> Distances(eStaticModelTemplate const& t)
{
    std::vector<float> v;
    for (int i = 0; i < t.m_lodDistances.GetSize(); ++i)
        v.push_back(t.m_lodDistances[i]);
    return v;
}

class StaticModelTemplateTest : public testing::Test {
protected:
    eStaticModelTemplate* NewTemplate()
    {
        return static_cast<eStaticModelTemplate*>(m_scene.Create(eStaticModelTemplate::Type()));
    }

    void Put(Layout const& t, char const* pPath = "t.gt")
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        WriteLayout(file, t);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    // Reads the file; the marker block must follow whatever the outcome.
    bool Read(eStaticModelTemplate& t, char const* pPath = "t.gt")
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        bool const bRead = t.Read(file, &m_scene.m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // A registered mesh with nLevels levels of one node each (no drawing
    // data).
    eStaticMesh* MeshWithLevels(int nLevels)
    {
        std::vector<static_mesh_file::Level> levels;
        for (int i = 0; i < nLevels; ++i)
            levels.push_back({0, 0, 0, {static_mesh_file::Node{0xFFFF, 0, -1, 1}}});
        static_mesh_file::Platform none;
        none.nPresent = 0;
        eStaticMesh* pMesh = m_scene.ReadMesh(levels, &none);
        EXPECT_NE(pMesh, nullptr);
        return pMesh;
    }

    TestDisc m_disc;
    StaticModelScene m_scene;
};

TEST_F(StaticModelTemplateTest, RegistersAsAStaticGeometryTemplate)
{
    cType const* pType = eStaticModelTemplate::Type();
    EXPECT_EQ(pType->GetTypeId(), 30u);
    EXPECT_EQ(pType->GetParentType()->GetTypeId(), 33u);
    EXPECT_STREQ(pType->GetDataDir(), "GeomTemplates");
    EXPECT_STREQ(pType->GetFileExt(), "gt");
    EXPECT_EQ(pType->GetNewFunc(), &eStaticModelTemplate::New);
    eStaticModelTemplate t(nullptr);
    EXPECT_EQ(t.m_fNearFadeDistance, 0.0f);
    EXPECT_EQ(t.m_lodDistances.GetSize(), 0);
    cType const* pInstance = t.GetInstanceType();
    EXPECT_EQ(pInstance, eStaticModel::Type());
    EXPECT_EQ(pInstance->GetTypeId(), 29u);
    EXPECT_EQ(pInstance->GetParentType()->GetTypeId(), 26u);
    EXPECT_EQ(pInstance->GetNewFunc(), &eStaticModel::New);
}

TEST_F(StaticModelTemplateTest, ResetFitsTheDistancesToTheLevels)
{
    struct Case {
        char const* pWhat;
        int nLevels;
        std::vector<float> before;
        std::vector<float> after;
    } const cases[] = {
        {"fresh, three levels", 3, {}, {1000, 2000, 3000}},
        {"kept entries, new ones 0", 3, {500}, {500, 0, 0}},
        {"extra distances go", 2, {10, 20, 30, 40}, {10, 20}},
        {"one level", 1, {}, {1000}},
    };
    for (Case const& c : cases) {
        eStaticModelTemplate* pTemplate = NewTemplate();
        pTemplate->m_mesh = cHandleT<eMesh>(MeshWithLevels(c.nLevels));
        pTemplate->m_lodDistances.SetSize(static_cast<int>(c.before.size()), 0.0f);
        for (size_t i = 0; i < c.before.size(); ++i)
            pTemplate->m_lodDistances[static_cast<int>(i)] = c.before[i];
        pTemplate->Reset(&m_scene.m_pool, false);
        EXPECT_EQ(Distances(*pTemplate), c.after) << c.pWhat;
    }
}

TEST_F(StaticModelTemplateTest, ResetWithoutAStaticMesh)
{
    eStaticModelTemplate* pTemplate = NewTemplate();
    pTemplate->m_lodDistances.SetSize(2, 7.0f);
    // A mesh still loading keeps the distances for the Reset after its load.
    eStaticMesh* pMesh = MeshWithLevels(3);
    pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() | cObject::FLAG_NOT_LOADED));
    pTemplate->m_mesh = cHandleT<eMesh>(pMesh);
    pTemplate->Reset(&m_scene.m_pool, false);
    EXPECT_EQ(Distances(*pTemplate), (std::vector<float>{7, 7}));
    EXPECT_EQ(pTemplate->GetMesh(), pMesh);

    // A skinned mesh behind the handle is no static mesh: no distances.
    auto* pSkinned = static_cast<eDynamicMesh*>(m_scene.Create(eDynamicMesh::Type()));
    pTemplate->m_mesh = cHandleT<eMesh>(pSkinned);
    EXPECT_EQ(pTemplate->GetMesh(), nullptr);
    pTemplate->Reset(&m_scene.m_pool, false);
    EXPECT_EQ(pTemplate->m_lodDistances.GetSize(), 0);

    pTemplate->m_lodDistances.SetSize(2, 7.0f);
    pTemplate->m_mesh = cHandleT<eMesh>();
    pTemplate->Reset(&m_scene.m_pool, false);
    EXPECT_EQ(pTemplate->m_lodDistances.GetSize(), 0);
}

TEST_F(StaticModelTemplateTest, ReadsEveryVersionsLayout)
{
    eStaticMesh* pMesh = MeshWithLevels(3);
    auto* pSetA = m_scene.m_pSet;
    auto* pSetB = static_cast<eModelMtlSet*>(m_scene.Create(eModelMtlSet::Type()));
    auto* pSurfacesA = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
    auto* pSurfacesB = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
    for (unsigned int nVersion : {3u, 4u, 5u}) {
        Layout t;
        t.nVersion = nVersion;
        t.pMesh = pMesh;
        // Version 3 keeps the first of each list.
        t.materialSets = {pSetA, pSetB, pSetB};
        t.surfaceSets = {pSurfacesA, pSurfacesB};
        t.distances = {150, 400, 900, 1600};
        Put(t);
        eStaticModelTemplate* pTemplate = NewTemplate();
        ASSERT_TRUE(Read(*pTemplate)) << nVersion;
        EXPECT_EQ(pTemplate->GetName(), std::string("rock")) << nVersion;
        EXPECT_EQ(pTemplate->GetMesh(), pMesh) << nVersion;
        EXPECT_EQ(pTemplate->m_materialSet.Get(), pSetA) << nVersion;
        EXPECT_EQ(pTemplate->m_surfaceSet.Get(), pSurfacesA) << nVersion;
        EXPECT_EQ(pTemplate->m_fNearFadeDistance, 3.5f) << nVersion;
        // Read ends with Reset: three levels keep three distances.
        EXPECT_EQ(Distances(*pTemplate), (std::vector<float>{150, 400, 900})) << nVersion;
    }
}

TEST_F(StaticModelTemplateTest, VersionThreeEmptyListsKeepTheHandles)
{
    Layout t;
    t.nVersion = 3;
    Put(t);
    eStaticModelTemplate* pTemplate = NewTemplate();
    pTemplate->m_materialSet = cHandleT<eMaterialSet>(m_scene.m_pSet);
    ASSERT_TRUE(Read(*pTemplate));
    EXPECT_EQ(pTemplate->m_materialSet.Get(), m_scene.m_pSet);
    // Without a mesh Reset leaves no distances.
    EXPECT_EQ(pTemplate->m_lodDistances.GetSize(), 0);
}

TEST_F(StaticModelTemplateTest, OldInstanceColourByteGoesToTheMesh)
{
    struct Case {
        unsigned int nVersion;
        uint8_t nByte;
        bool bMeshFlag;
        bool bExpected;
    } const cases[] = {
        {4, 1, false, true}, {3, 2, false, true}, {4, 0, false, false}, {4, 0, true, true}, {5, 0, false, false},
    };
    for (Case const& c : cases) {
        eStaticMesh* pMesh = MeshWithLevels(1);
        pMesh->m_bInstanceColors = c.bMeshFlag;
        Layout t;
        t.nVersion = c.nVersion;
        t.pMesh = pMesh;
        t.nOldInstanceColors = c.nByte;
        Put(t);
        eStaticModelTemplate* pTemplate = NewTemplate();
        ASSERT_TRUE(Read(*pTemplate)) << c.nVersion;
        EXPECT_EQ(pMesh->m_bInstanceColors, c.bExpected) << c.nVersion << ' ' << int(c.nByte);
    }
}

TEST_F(StaticModelTemplateTest, RefusedBlocksLeaveTheTemplate)
{
    eStaticMesh* pMesh = MeshWithLevels(2);
    Layout good;
    good.pMesh = pMesh;
    good.materialSets = {m_scene.m_pSet};
    Put(good);
    eStaticModelTemplate* pTemplate = NewTemplate();
    ASSERT_TRUE(Read(*pTemplate));
    std::string const before = Describe(*pTemplate);

    std::vector<std::pair<char const*, Layout>> cases;
    for (unsigned int nVersion : {2u, 6u}) {
        Layout t;
        t.nVersion = nVersion;
        cases.push_back({"version", t});
    }
    for (unsigned int nVersion : {0u, 2u}) {
        Layout t;
        t.nGeomVersion = nVersion;
        cases.push_back({"static geometry block", t});
        t = Layout();
        t.nGeomTemplateVersion = nVersion;
        cases.push_back({"geometry template block", t});
    }
    for (int nFields = 1; nFields <= 5; ++nFields) {
        for (unsigned int nVersion : {3u, 4u, 5u}) {
            if (nVersion == 5 && nFields == 5)
                continue;
            Layout t;
            t.nVersion = nVersion;
            t.pName = "other";
            t.nFields = nFields;
            cases.push_back({"short block", t});
        }
    }
    for (auto const& [pWhat, layout] : cases) {
        Put(layout);
        EXPECT_FALSE(Read(*pTemplate)) << pWhat << ' ' << layout.nVersion;
        EXPECT_EQ(Describe(*pTemplate), before) << pWhat << ' ' << layout.nVersion;
    }
}

TEST_F(StaticModelTemplateTest, WritesVersionFive)
{
    eStaticMesh* pMesh = MeshWithLevels(2);
    auto* pSurfaces = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
    Layout t;
    t.pMesh = pMesh;
    t.materialSets = {m_scene.m_pSet};
    t.surfaceSets = {pSurfaces};
    Put(t, "laid.gt");
    eStaticModelTemplate* pTemplate = NewTemplate();
    ASSERT_TRUE(Read(*pTemplate, "laid.gt"));
    {
        cFile file;
        ASSERT_TRUE(file.Create("written.gt"));
        pTemplate->Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }
    EXPECT_EQ(m_disc.GetFile("written.gt"), m_disc.GetFile("laid.gt"));
    eStaticModelTemplate* pBack = NewTemplate();
    ASSERT_TRUE(Read(*pBack, "written.gt"));
    EXPECT_EQ(Describe(*pBack), Describe(*pTemplate));
}

TEST_F(StaticModelTemplateTest, CopyAndReferenceWalk)
{
    eStaticMesh* pMesh = MeshWithLevels(3);
    auto* pSurfaces = static_cast<eSurfaceSet*>(m_scene.Create(eSurfaceSet::Type()));
    eStaticModelTemplate* pSource = NewTemplate();
    cName name;
    name.Set("source");
    pSource->SetName(name);
    pSource->m_mesh = cHandleT<eMesh>(pMesh);
    pSource->m_materialSet = cHandleT<eMaterialSet>(m_scene.m_pSet);
    pSource->m_surfaceSet = cHandleT<eSurfaceSet>(pSurfaces);
    pSource->m_fNearFadeDistance = 8.0f;
    pSource->Reset(&m_scene.m_pool, false);
    pSource->m_lodDistances[1] = 1500.0f;

    eStaticModelTemplate* pCopy = NewTemplate();
    pCopy->m_lodDistances.SetSize(5, 1.0f);
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(Describe(*pCopy), Describe(*pSource));
    pSource->m_lodDistances[0] = 1.0f;
    EXPECT_EQ(pCopy->m_lodDistances[0], 1000.0f) << "the distances are the copy's own";

    // Marked references go to the visitor; unmarked ones walk themselves
    // (which reports them too): either way in the order mesh, material set,
    // surface set.
    cObject* const refs[] = {pMesh, m_scene.m_pSet, pSurfaces};
    constexpr uint16_t kMark = 0x4000;
    auto walk = [&] {
        std::vector<cBase*> seen;
        pCopy->VisitReferences(
            kMark, nullptr,
            [](cBase*, cBase* pChild, void* pData) { static_cast<std::vector<cBase*>*>(pData)->push_back(pChild); },
            &seen, 0);
        std::vector<cBase*> ours;
        for (cBase* p : seen)
            if (p == refs[0] || p == refs[1] || p == refs[2])
                ours.push_back(p);
        return ours;
    };
    std::vector<cBase*> const expected{pMesh, m_scene.m_pSet, pSurfaces};
    for (cObject* p : refs)
        p->SetFlags(static_cast<uint16_t>(p->GetFlags() & ~kMark));
    EXPECT_EQ(walk(), expected);
    for (cObject* p : refs)
        EXPECT_TRUE(p->WasReferenceVisited(kMark));
    EXPECT_EQ(walk(), expected);
}

} // namespace
