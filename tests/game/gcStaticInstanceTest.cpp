// Static instances: their block (the old form's dropped words, a stored
// class that is no geometry), the geometry made, kept and placed by Reset,
// copies, and the geometry entering and leaving the current map's world.
#include "game/gcStaticInstance.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "models/eGeomTemplate.h"
#include "tests/fixtures/GeomRing.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "world/eStaticGeom.h"
#include "world/eStaticGeomTemplate.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr unsigned int kGeomTemplates = 31;
constexpr unsigned int kStaticInstances = 104;
constexpr uint32_t kTestGeomId = 954;
// A class that can be created by id but is no geometry.
constexpr uint32_t kLightingConfigId = 252;
// The abstract geometry base: no creation function.
constexpr uint32_t kAbstractGeomId = 22;

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// A geometry that counts its block reads, resets and world hooks; a reset
// gives it a radius, as a model takes its template's.
class TestInstanceGeom : public eStaticGeom {
public:
    C_TYPE(TestInstanceGeom)
    explicit TestInstanceGeom(cBase* pOwner) : eStaticGeom(pOwner) {}
    void AssignCopy(cBase const* pSource) override { eGeom::operator=(*static_cast<TestInstanceGeom const*>(pSource)); }
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    bool Read(cFile& file, cMemPool* pPool) override
    {
        ++m_nReads;
        return eStaticGeom::Read(file, pPool);
    }
    void Reset(cMemPool*, bool) override
    {
        ++m_nResets;
        m_fRadius = 1.0f;
    }
    void OnAddedToWorld() override
    {
        ++m_nAdded;
        m_bListedWhenAdded = IsOnUpdateList();
    }
    void OnRemovedFromWorld() override { ++m_nRemoved; }

    int m_nReads = 0;
    int m_nResets = 0;
    int m_nAdded = 0;
    int m_nRemoved = 0;
    bool m_bListedWhenAdded = false;
};
C_TYPE_DEFINE(TestInstanceGeom, eStaticGeom, .m_nTypeId = kTestGeomId);

class TestInstanceTemplate : public eStaticGeomTemplate {
public:
    C_TYPE(TestInstanceTemplate)
    explicit TestInstanceTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return TestInstanceGeom::Type(); }
};
C_TYPE_DEFINE(TestInstanceTemplate, eStaticGeomTemplate, .m_nTypeId = 955);

mOCS FrameAt(float x, float y, float z)
{
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(x, y, z);
    return frame;
}

bool SamePosition(mOCS const& frame, float x, float y, float z)
{
    return frame.position.x == x && frame.position.y == y && frame.position.z == z;
}

// A static-instance block of nVersion with no template, then the geometry
// part as given (the type id and the geometry's block), the scale, version
// 9's two words and the world-bin byte.
template <class Geometry>
std::vector<uint8_t> SpelledInstance(uint32_t nVersion, Geometry geometry, float fScale, uint8_t nWorldBin)
{
    return SpelledFile()
        .Block(nVersion,
               [&](SpelledFile& b) {
                   b.UnnamedObject().NoHandle();
                   geometry(b);
                   b.U32(Bits(fScale));
                   if (nVersion == 9)
                       b.U32(0x01010101).U32(0x01010101);
                   b.Raw({nWorldBin});
               })
        .Done();
}

// The test geometry: its id and its block (the static geometry's, holding
// the geometry base's, both version 1 and empty).
void TestGeomPart(SpelledFile& b)
{
    b.U32(kTestGeomId).Block(1, [](SpelledFile& g) { g.Block(1, [](SpelledFile&) {}); });
}

class StaticInstanceTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        m_pFactory.reset(TestFactory::Create(&m_pool, {kGeomTemplates, kStaticInstances}));
        ASSERT_NE(m_pFactory, nullptr);
    }
    void TearDown() override
    {
        m_pFactory.reset();
        GameWithMaps::TearDown();
    }

    TestInstanceTemplate* Template(uint32_t n, char const* pName = "")
    {
        auto* pTemplate = static_cast<TestInstanceTemplate*>(
            m_pFactory->CreateObject(TestInstanceTemplate::Type(), cGUID(0x5E000000u + n, 1), false, 0, false));
        cName name;
        name.Set("%s", pName);
        pTemplate->SetName(name);
        return pTemplate;
    }
    gcStaticInstance* Instance(uint32_t n)
    {
        return static_cast<gcStaticInstance*>(
            m_pFactory->CreateObject(gcStaticInstance::Type(), cGUID(0x5F000000u + n, 1), false, 0, false));
    }
    // An instance of a new template, reset: it has its geometry.
    gcStaticInstance* InstanceOf(TestInstanceTemplate* pTemplate, uint32_t n)
    {
        gcStaticInstance* pInstance = Instance(n);
        pInstance->m_template = cHandleT<eGeomTemplate>(pTemplate);
        pInstance->Reset(&m_pool, false);
        EXPECT_NE(pInstance->GetGeom(), nullptr);
        return pInstance;
    }
    static TestInstanceGeom* Geom(gcStaticInstance const* pInstance)
    {
        return static_cast<TestInstanceGeom*>(pInstance->GetGeom());
    }
    bool Read(std::vector<uint8_t> const& bytes, gcStaticInstance& instance, unsigned int* pEnd = nullptr)
    {
        return ReadRecordFile(m_disc, bytes, instance, pEnd, &m_pool);
    }
    unsigned int Used() const { return m_pool.GetAllocator()->GetUsedSize(); }

    cDynamicMemPool m_pool{"Static instances", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

} // namespace

TEST_F(StaticInstanceTest, RegistersUnderItsIdWithTheDefaults)
{
    EXPECT_EQ(gcStaticInstance::Type()->GetTypeId(), 103u);
    EXPECT_EQ(gcStaticInstance::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(gcStaticInstance::Type()->GetDataDir(), "StaticInstances");
    EXPECT_STREQ(gcStaticInstance::Type()->GetFileExt(), "sti");
    EXPECT_EQ(gcStaticInstance::Type()->GetFlags(), 0u);
    EXPECT_EQ(gcStaticInstanceGroup(nullptr).GetManagedType(), gcStaticInstance::Type());
    gcStaticInstance* pInstance = Instance(1);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->m_template.m_nHandle, 0u);
    EXPECT_EQ(pInstance->GetGeom(), nullptr);
    EXPECT_EQ(pInstance->m_fScale, 1.0f);
    EXPECT_FALSE(pInstance->m_bWorldBin);
}

// Without a template the stored geometry is made but its block is stepped
// over; Reset resets and places it without one. Written again, the bytes
// are the same.
TEST_F(StaticInstanceTest, ItsBlockHoldsTheTemplateTheGeometryTheScaleAndTheWorldBinByte)
{
    std::vector<uint8_t> const bytes = SpelledInstance(10, TestGeomPart, 2.5f, 1);
    gcStaticInstance* pInstance = Instance(1);
    unsigned int nEnd = 0;
    ASSERT_TRUE(Read(bytes, *pInstance, &nEnd));
    EXPECT_EQ(nEnd, bytes.size() - 4);
    TestInstanceGeom* pGeom = Geom(pInstance);
    ASSERT_NE(pGeom, nullptr);
    EXPECT_EQ(pGeom->GetType(), TestInstanceGeom::Type());
    EXPECT_EQ(pGeom->GetOwner(), pInstance);
    EXPECT_EQ(pGeom->m_nReads, 0);
    EXPECT_EQ(pGeom->m_nResets, 1);
    EXPECT_EQ(pGeom->GetTemplate(), nullptr);
    EXPECT_EQ(pGeom->m_fScale, 2.5f);
    EXPECT_EQ(pGeom->GetGeomFlags(), 0xE0u | eGeom::FLAG_BIN);
    EXPECT_EQ(pInstance->m_fScale, 2.5f);
    EXPECT_TRUE(pInstance->m_bWorldBin);

    EXPECT_EQ(WriteRecordFile(m_disc, *pInstance), bytes);
}

// Version 9 has two words after the scale (here all 0x01 bytes, which a
// reader taking the first as the world-bin byte would see as set); the
// geometry's scale is at least 0.00001.
TEST_F(StaticInstanceTest, VersionNineDropsTwoWordsAndTheScaleIsAtLeastTheMinimum)
{
    struct Case {
        uint32_t nVersion;
        float fStored;
        uint8_t nWorldBin;
        float fGiven;
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    Case const cases[] = {
        {9, 0.0f, 0, 0.00001f},  {9, 2.0f, 1, 2.0f},          {10, -3.0f, 0, 0.00001f},
        {10, fNaN, 1, 0.00001f}, {10, 0.00001f, 0, 0.00001f},
    };
    for (Case const& c : cases) {
        std::vector<uint8_t> const bytes = SpelledInstance(c.nVersion, TestGeomPart, c.fStored, c.nWorldBin);
        gcStaticInstance* pInstance = Instance(1);
        unsigned int nEnd = 0;
        EXPECT_TRUE(Read(bytes, *pInstance, &nEnd)) << c.nVersion << " " << c.fStored;
        EXPECT_EQ(nEnd, bytes.size() - 4) << c.nVersion << " " << c.fStored;
        EXPECT_EQ(pInstance->m_bWorldBin, c.nWorldBin != 0) << c.nVersion << " " << c.fStored;
        ASSERT_NE(pInstance->GetGeom(), nullptr);
        EXPECT_EQ(pInstance->GetGeom()->m_fScale, c.fGiven) << c.nVersion << " " << c.fStored;
        EXPECT_EQ((pInstance->GetGeom()->GetGeomFlags() & eGeom::FLAG_BIN) != 0, c.nWorldBin != 0);
        delete pInstance;
    }
}

// Other versions fail; a stored class that cannot be created leaves no
// geometry; one that is no geometry is never made, its block is stepped
// over and the read fails. The file is left at the block's end and the
// pool as it was.
TEST_F(StaticInstanceTest, OtherVersionsAndStoredClassesThatAreNoGeometryLeaveNoGeometry)
{
    auto lightingPart = [](SpelledFile& b) {
        b.U32(kLightingConfigId).Block(5, [](SpelledFile& l) {
            for (int i = 0; i < 7; ++i)
                l.U32(0);
        });
    };
    auto abstractPart = [](SpelledFile& b) { b.U32(kAbstractGeomId).Block(1, [](SpelledFile&) {}); };
    auto nonePart = [](SpelledFile& b) { b.U32(0xFFFFFFFF); };
    struct Case {
        char const* pWhat;
        std::vector<uint8_t> bytes;
        bool bRead;
    };
    Case const cases[] = {
        {"version 8", SpelledInstance(8, TestGeomPart, 1.0f, 0), false},
        {"version 11", SpelledInstance(11, TestGeomPart, 1.0f, 0), false},
        {"no geometry class", SpelledInstance(10, lightingPart, 1.0f, 0), false},
        {"an abstract class", SpelledInstance(10, abstractPart, 1.0f, 0), true},
        {"none", SpelledInstance(10, nonePart, 1.0f, 0), true},
    };
    for (Case const& c : cases) {
        gcStaticInstance* pInstance = Instance(1);
        unsigned int const nUsed = Used();
        unsigned int nEnd = 0;
        EXPECT_EQ(Read(c.bytes, *pInstance, &nEnd), c.bRead) << c.pWhat;
        EXPECT_EQ(nEnd, c.bytes.size() - 4) << c.pWhat;
        EXPECT_EQ(pInstance->GetGeom(), nullptr) << c.pWhat;
        EXPECT_EQ(Used(), nUsed) << c.pWhat;
        delete pInstance;
    }
}

TEST_F(StaticInstanceTest, WithATemplateTheGeometryReadsItsBlockAndTheInstanceTakesTheTemplatesName)
{
    TestInstanceTemplate* pTemplate = Template(1, "Crate");
    gcStaticInstance* pSource = InstanceOf(pTemplate, 1);
    EXPECT_STREQ(pSource->GetName(), "Crate");
    pSource->m_fScale = 4.0f;
    std::vector<uint8_t> const written = WriteRecordFile(m_disc, *pSource);

    gcStaticInstance* pRead = Instance(2);
    ASSERT_TRUE(Read(written, *pRead));
    TestInstanceGeom* pGeom = Geom(pRead);
    ASSERT_NE(pGeom, nullptr);
    EXPECT_EQ(pGeom->GetTemplate(), pTemplate);
    EXPECT_EQ(pGeom->m_nReads, 1);
    EXPECT_EQ(pGeom->m_fScale, 4.0f);
    EXPECT_STREQ(pRead->GetName(), "Crate");

    // The walk reaches the template through the instance.
    pRead->VisitReferences(0x0200, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(pTemplate->GetFlags() & 0x0200, 0);

    TestInstanceTemplate* pUnnamed = Template(2);
    EXPECT_STREQ(InstanceOf(pUnnamed, 3)->GetName(), "( Unnamed )");
}

TEST_F(StaticInstanceTest, ResetKeepsTheGeometryOfItsTemplateAtItsFrameAndFollowsTheFields)
{
    TestInstanceTemplate* pTemplate = Template(1, "Crate");
    gcStaticInstance* pInstance = InstanceOf(pTemplate, 1);
    TestInstanceGeom* pGeom = Geom(pInstance);
    pGeom->ApplyLocalToWorld(FrameAt(1.0f, 2.0f, 3.0f));
    pGeom->m_nGeomFlags &= static_cast<uint8_t>(~0xE0u);

    pInstance->m_bWorldBin = true;
    pInstance->Reset(&m_pool, false);
    ASSERT_EQ(Geom(pInstance), pGeom);
    EXPECT_EQ(pGeom->m_nResets, 2);
    EXPECT_TRUE(SamePosition(pGeom->m_localToWorld, 1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pGeom->GetGeomFlags(), 0xE0u | eGeom::FLAG_BIN) << "the frame was current: not applied again";
    pInstance->m_bWorldBin = false;
    pInstance->Reset(&m_pool, false);
    EXPECT_EQ(pGeom->GetGeomFlags() & eGeom::FLAG_BIN, 0u);

    // Another template: a new geometry of it, at the old one's frame.
    TestInstanceTemplate* pOther = Template(2, "Barrel");
    pInstance->m_template = cHandleT<eGeomTemplate>(pOther);
    pInstance->Reset(&m_pool, false);
    ASSERT_NE(Geom(pInstance), nullptr);
    EXPECT_EQ(Geom(pInstance)->GetTemplate(), pOther);
    EXPECT_TRUE(SamePosition(Geom(pInstance)->GetLocalToWorld(), 1.0f, 2.0f, 3.0f));
    EXPECT_STREQ(pInstance->GetName(), "Barrel");

    // Its template gone, the geometry goes; the name stays.
    delete pOther;
    pInstance->Reset(&m_pool, false);
    EXPECT_EQ(pInstance->GetGeom(), nullptr);
    EXPECT_STREQ(pInstance->GetName(), "Barrel");
}

TEST_F(StaticInstanceTest, ACopyTakesTemplateScaleAndFrameButNotTheWorldBin)
{
    TestInstanceTemplate* pTemplate = Template(1, "Crate12");
    gcStaticInstance* pSource = InstanceOf(pTemplate, 1);
    pSource->m_fScale = 3.0f;
    pSource->m_bWorldBin = true;
    pSource->Reset(&m_pool, false);
    Geom(pSource)->ApplyLocalToWorld(FrameAt(5.0f, 0.0f, -1.0f));

    gcStaticInstance* pCopy = Instance(2);
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->m_template.Get(), pTemplate);
    EXPECT_EQ(pCopy->m_fScale, 3.0f);
    EXPECT_FALSE(pCopy->m_bWorldBin);
    TestInstanceGeom* pGeom = Geom(pCopy);
    ASSERT_NE(pGeom, nullptr);
    EXPECT_NE(pGeom, Geom(pSource));
    EXPECT_EQ(pGeom->m_fScale, 3.0f);
    EXPECT_EQ(pGeom->GetGeomFlags() & eGeom::FLAG_BIN, 0u);
    EXPECT_TRUE(SamePosition(pGeom->GetLocalToWorld(), 5.0f, 0.0f, -1.0f));
    // A generated name: the template's without its digits, two digits after.
    EXPECT_EQ(std::strlen(pCopy->GetName()), 7u);
    EXPECT_EQ(std::strncmp(pCopy->GetName(), "Crate", 5), 0);
}

class StaticInstanceWorldTest : public StaticInstanceTest {
protected:
    void SetUp() override
    {
        StaticInstanceTest::SetUp();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_Regions);
        ASSERT_NE(m_pMap->GetWorld(), nullptr);
    }

    gcMap* m_pMap = nullptr;
};

// The geometry was moved out of a world: it waits for a location update but
// is on no list. Entering the map's world puts it on the list once, tells it
// once and locates it; a second activation only switches the flags again.
TEST_F(StaticInstanceWorldTest, ActivatingTwiceEntersTheWorldOnceAndDeactivatingLeavesIt)
{
    for (bool bWorldBin : {false, true}) {
        SCOPED_TRACE(bWorldBin ? "world bin" : "rooms");
        gcStaticInstance* pInstance = InstanceOf(Template(1), 1);
        pInstance->m_bWorldBin = bWorldBin;
        pInstance->Reset(&m_pool, false);
        TestInstanceGeom* pGeom = Geom(pInstance);
        pGeom->ApplyLocalToWorld(FrameAt(0.0f, 4.0f, 0.0f));
        ASSERT_FALSE(pGeom->IsOnUpdateList());
        eWorld* const pWorld = m_pMap->GetWorld();
        auto ring = [&] { return bWorldBin ? pWorld->GetBinRing(eWorld::BIN_DECALS) : pWorld->GetGeomRing(); };

        pInstance->Activate(true);
        EXPECT_EQ(pGeom->m_pWorld, pWorld);
        EXPECT_EQ(pGeom->m_nAdded, 1);
        EXPECT_TRUE(pGeom->m_bListedWhenAdded);
        unsigned int const kOn = eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE;
        EXPECT_EQ(pGeom->GetGeomFlags() & (kOn | eGeom::FLAG_NEEDS_UPDATE), kOn);
        EXPECT_FALSE(pGeom->IsOnUpdateList());
        EXPECT_EQ(TimesInGeomRing(ring(), pGeom), 1);

        pInstance->Activate(true);
        EXPECT_EQ(pGeom->m_nAdded, 1);
        EXPECT_EQ(pGeom->GetGeomFlags() & kOn, kOn);
        EXPECT_EQ(TimesInGeomRing(ring(), pGeom), 1);
        EXPECT_EQ(eGeom::s_pFirstUpdate, nullptr);

        pInstance->Activate(false);
        EXPECT_EQ(pGeom->GetGeomFlags() & kOn, 0u);
        EXPECT_EQ(pGeom->m_nRemoved, 1);
        EXPECT_EQ(pGeom->m_pWorld, nullptr);
        EXPECT_EQ(TimesInGeomRing(ring(), pGeom), 0);
        delete pInstance;
    }
    // Without a geometry nothing happens.
    gcStaticInstance* pEmpty = Instance(2);
    pEmpty->Activate(true);
    pEmpty->Activate(false);
    EXPECT_EQ(pEmpty->GetGeom(), nullptr);
}

TEST_F(StaticInstanceWorldTest, ARegionEnteringAndLeavingTheWorldSwitchesItsStaticInstances)
{
    cStaticMemPool regionPool("Region", 0x40000, 0);
    Owned<gcRegion> pRegion(new (&regionPool) gcRegion(nullptr));
    ASSERT_NE(pRegion, nullptr);
    pRegion->SetWorld(m_pMap->GetWorld());
    auto* pInstance = static_cast<gcStaticInstance*>(
        pRegion->CreateObject(gcStaticInstance::Type(), cGUID(0x5F00FFFF, 1), false, 0, false));
    ASSERT_NE(pInstance, nullptr);
    pInstance->m_template = cHandleT<eGeomTemplate>(Template(1));
    pInstance->Reset(&regionPool, false);
    TestInstanceGeom* pGeom = Geom(pInstance);
    ASSERT_NE(pGeom, nullptr);
    unsigned int const kOn = eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE;

    ASSERT_TRUE(pRegion->AddToWorld());
    EXPECT_EQ(pGeom->m_pWorld, m_pMap->GetWorld());
    EXPECT_EQ(pGeom->GetGeomFlags() & kOn, kOn);
    EXPECT_EQ(TimesInGeomRing(m_pMap->GetWorld()->GetGeomRing(), pGeom), 1);
    ASSERT_TRUE(pRegion->RemoveFromWorld());
    EXPECT_EQ(pGeom->GetGeomFlags() & kOn, 0u);
    EXPECT_EQ(pGeom->m_pWorld, nullptr);
    EXPECT_EQ(pGeom->m_nRemoved, 1);
}
