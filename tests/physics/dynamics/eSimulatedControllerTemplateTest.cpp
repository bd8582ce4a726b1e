#include "physics/dynamics/eSimulatedControllerTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cWriteBlock.h"
#include "physics/collision/eBoxShape.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/physics/TestSimulatedController.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

// The values of one configuration block as a version stores them.
struct ConfigRecord {
    unsigned int nVersion;
    std::vector<float> floats;
    // The old mask (versions up to 6).
    uint32_t nOldMask;
    // Versions 1 to 5: one byte per flag; 6 and 7: one word.
    std::vector<uint8_t> flagBytes;
    uint32_t nFlagWord;
};

// A data file with the configuration block named "Hull", then the marker
// block.
BigEndianBytes ConfigFile(ConfigRecord const& r)
{
    uint32_t nPayload = static_cast<uint32_t>(r.floats.size()) * 4;
    if (r.nVersion <= 6)
        nPayload += 4;
    nPayload += r.nVersion >= 6 ? 4 : static_cast<uint32_t>(r.flagBytes.size());
    nPayload = (nPayload + 3) & ~3u;
    // Header 8, outer block header 12, name block 12 + 28 + 4.
    uint32_t const nEnd = 64 + nPayload;
    BigEndianBytes bytes;
    bytes.FileHeader().BlockBegin(nEnd, r.nVersion);
    bytes.BlockBegin(60, 1).U32(20);
    for (char ch : std::string("Hull") + std::string(16, '\0'))
        bytes.U8(static_cast<uint8_t>(ch));
    bytes.U16(4).U16(Name("Hull").GetHash()).BlockEnd();
    for (float f : r.floats)
        bytes.U32(std::bit_cast<uint32_t>(f));
    if (r.nVersion <= 6)
        bytes.U32(r.nOldMask);
    if (r.nVersion >= 6)
        bytes.U32(r.nFlagWord);
    else
        for (uint8_t n : r.flagBytes)
            bytes.U8(n);
    bytes.Pad4().BlockEnd();
    bytes.BlockBegin(nEnd + 4 + 12, kMarkerBlockVersion).BlockEnd().FileTrailer();
    return bytes;
}

class SimulatedConfigBlockTest : public testing::Test {
protected:
    TestDisc m_disc;
    cDynamicMemPool m_pool{"SimulatedConfigBlockTest", 64 * 1024, 0};
};

} // namespace

// Each version holds its fields in file order; what it lacks keeps its
// default. The flag bytes come in the order the versions added them.
TEST_F(SimulatedConfigBlockTest, VersionsOneToSevenReadTheirFieldsInFileOrder)
{
    using F = eSimulatedControllerConfig;
    struct Case {
        ConfigRecord record;
        float fLinearFluid, fAngularFluid, fVerticalDrag;
        uint32_t nFlags;
    };
    // mass, linear, angular, [fluid linear, fluid angular], drag,
    // [vertical drag], buoyancy.
    std::vector<float> const old = {2.0f, 0.5f, 0.25f, 0.4f, 1.1f};
    std::vector<float> const full = {2.0f, 0.5f, 0.25f, 0.9f, 0.8f, 0.4f, 0.6f, 1.1f};
    Case const cases[] = {
        {{1, old, 7, {}, 0}, 0.98f, 0.96f, 0.25f, 0},
        {{2, old, 7, {1, 0}, 0}, 0.98f, 0.96f, 0.25f, F::FLAG_REPORTS_CONTACTS},
        {{3, old, 7, {0, 9, 1}, 0}, 0.98f, 0.96f, 0.25f, F::FLAG_SENSOR_CONTACT | F::FLAG_NO_ROTATION},
        {{4, full, 7, {1, 1, 0, 1}, 0},
         0.9f,
         0.8f,
         0.6f,
         F::FLAG_REPORTS_CONTACTS | F::FLAG_SENSOR_CONTACT | F::FLAG_SPLIT_DRAG},
        // Version 5: the immovable byte comes before the split-drag byte.
        {{5, full, 7, {0, 0, 0, 1, 0}, 0}, 0.9f, 0.8f, 0.6f, F::FLAG_IMMOVABLE},
        {{5, full, 7, {0, 0, 0, 0, 1}, 0}, 0.9f, 0.8f, 0.6f, F::FLAG_SPLIT_DRAG},
        {{6, full, 7, {}, 0x1FF}, 0.9f, 0.8f, 0.6f, 0x1FF},
        {{7, full, 0, {}, 0x100}, 0.9f, 0.8f, 0.6f, F::FLAG_NEVER_SLEEPS},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.record.nVersion << " flags " << c.nFlags);
        m_disc.PutFile("c.bin", ConfigFile(c.record));
        TestSimulatedConfig config;
        ASSERT_TRUE(ReadMarkedFile(config, "c.bin", &m_pool));
        EXPECT_TRUE(config.m_name == Name("Hull"));
        EXPECT_EQ(config.m_fMass, 2.0f);
        EXPECT_EQ(config.m_fLinearScale, 0.5f);
        EXPECT_EQ(config.m_fAngularScale, 0.25f);
        EXPECT_EQ(config.m_fLinearScaleInFluid, c.fLinearFluid);
        EXPECT_EQ(config.m_fAngularScaleInFluid, c.fAngularFluid);
        EXPECT_EQ(config.m_fDrag, 0.4f);
        EXPECT_EQ(config.m_fVerticalDrag, c.fVerticalDrag);
        EXPECT_EQ(config.m_fBuoyancy, 1.1f);
        EXPECT_EQ(config.m_nFlags, c.nFlags);
    }
}

// An old configuration's mask stands for its template's only while that is
// still the default 1; an owner that is no template drops it.
TEST_F(SimulatedConfigBlockTest, AnOldMaskReplacesOnlyTheTemplatesDefaultMask)
{
    m_disc.PutFile("c.bin", ConfigFile({3, {2.0f, 0.5f, 0.25f, 0.4f, 1.1f}, 0x30, {0, 0, 0}, 0}));
    TestSimulatedTemplate owner;
    TestSimulatedConfig config(&owner);
    ASSERT_TRUE(ReadMarkedFile(config, "c.bin", &m_pool));
    EXPECT_EQ(owner.m_nCollisionMask, 0x30u);
    m_disc.PutFile("c.bin", ConfigFile({3, {2.0f, 0.5f, 0.25f, 0.4f, 1.1f}, 0x41, {0, 0, 0}, 0}));
    ASSERT_TRUE(ReadMarkedFile(config, "c.bin", &m_pool));
    EXPECT_EQ(owner.m_nCollisionMask, 0x30u);

    TestSimulatedConfig config2(&config);
    EXPECT_TRUE(ReadMarkedFile(config2, "c.bin", &m_pool));
    // A version-7 block has no mask at all.
    owner.m_nCollisionMask = 1;
    m_disc.PutFile("c.bin", ConfigFile({7, {2.0f, 0.5f, 0.25f, 0.9f, 0.8f, 0.4f, 0.6f, 1.1f}, 0, {}, 0}));
    ASSERT_TRUE(ReadMarkedFile(config, "c.bin", &m_pool));
    EXPECT_EQ(owner.m_nCollisionMask, 1u);
}

TEST_F(SimulatedConfigBlockTest, TheWriterWritesVersionSeven)
{
    TestSimulatedConfig config;
    config.m_name = Name("Hull");
    config.m_fMass = 2.0f;
    config.m_fLinearScale = 0.5f;
    config.m_fAngularScale = 0.25f;
    config.m_fLinearScaleInFluid = 0.9f;
    config.m_fAngularScaleInFluid = 0.8f;
    config.m_fDrag = 0.4f;
    config.m_fVerticalDrag = 0.6f;
    config.m_fBuoyancy = 1.1f;
    config.m_nFlags = 0x184;
    // The derived mass data are not stored.
    config.m_fInvMass = 0.5f;
    WriteMarkedFile("w.bin", [&](cFile& file) { config.Write(file); });
    EXPECT_EQ(m_disc.GetFile("w.bin"),
              ConfigFile({7, {2.0f, 0.5f, 0.25f, 0.9f, 0.8f, 0.4f, 0.6f, 1.1f}, 0, {}, 0x184}).Get());
}

// Another version, of the block or of the nested name block, or a block
// too short for its fields fails at the block's end with the fields kept.
TEST_F(SimulatedConfigBlockTest, ARefusedOrShortBlockKeepsTheFields)
{
    std::vector<float> const full = {2.0f, 0.5f, 0.25f, 0.9f, 0.8f, 0.4f, 0.6f, 1.1f};
    std::vector<uint8_t> good = ConfigFile({7, full, 0, {}, 0x1}).Get();
    struct Case {
        size_t nAt;
        uint8_t nVersion;
    };
    // The outer version's low byte is at 19, the name block's at 31.
    for (Case c : {Case{19, 0}, Case{19, 8}, Case{31, 2}}) {
        SCOPED_TRACE(testing::Message() << c.nAt << " " << int(c.nVersion));
        std::vector<uint8_t> raw = good;
        raw[c.nAt] = c.nVersion;
        m_disc.PutFile("c.bin", raw);
        TestSimulatedConfig config;
        EXPECT_FALSE(ReadMarkedFile(config, "c.bin", &m_pool));
        EXPECT_EQ(config.m_fMass, 1.0f);
        EXPECT_EQ(config.m_nFlags, 0u);
    }
    // Version 7 without its flag word.
    WriteMarkedFile("s.bin", [&](cFile& file) {
        cWriteBlock block(file, 7);
        TestSimulatedConfig named;
        named.ePhysicsControllerConfig::Write(file);
        for (float f : full)
            block.Write(f);
        block.End();
    });
    TestSimulatedConfig config;
    EXPECT_FALSE(ReadBeforeMarker("s.bin", config, &m_pool));
    EXPECT_EQ(config.m_fMass, 1.0f);
    EXPECT_EQ(config.m_fBuoyancy, 1.3f);
}

// --- The template block --------------------------------------------------

namespace {

class SimulatedTemplateBlockTest : public testing::Test {
protected:
    // A template block of nVersion around the base's block of pSource, with
    // the given values after it.
    void WriteTemplate(char const* pPath, unsigned int nVersion, TestSimulatedTemplate const& source,
                       std::vector<float> const& values, bool bMask, uint32_t nMask = 0)
    {
        WriteMarkedFile(pPath, [&](cFile& file) {
            cWriteBlock block(file, nVersion);
            source.ePhysicsControllerTemplate::Write(file);
            for (float f : values)
                block.Write(f);
            if (bMask)
                block.Write(static_cast<unsigned int>(nMask));
            block.End();
        });
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SimulatedTemplateBlockTest", 256 * 1024, 0};
};

} // namespace

TEST_F(SimulatedTemplateBlockTest, VersionSixHoldsTheGravityFactor)
{
    TestSimulatedTemplate source;
    source.m_fGravityFactor = 0.5f;
    source.m_nCollisionMask = 6;
    WriteMarkedFile("t.bin", [&](cFile& file) { source.Write(file); });
    TestSimulatedTemplate read;
    ASSERT_TRUE(ReadMarkedFile(read, "t.bin", &m_pool));
    EXPECT_EQ(read.m_fGravityFactor, 0.5f);
    EXPECT_EQ(read.m_nCollisionMask, 6u);
    // The factor follows the base block as a float.
    std::vector<uint8_t> const bytes = m_disc.GetFile("t.bin");
    // The outer version is the low byte at 19; the factor is the word
    // before the outer end marker, which comes before the marker block
    // (16 bytes) and the trailer (4).
    EXPECT_EQ(bytes[19], 6);
    size_t const nFactor = bytes.size() - 4 - 16 - 4 - 4;
    uint32_t const nWord = (uint32_t(bytes[nFactor]) << 24) | (uint32_t(bytes[nFactor + 1]) << 16) |
        (uint32_t(bytes[nFactor + 2]) << 8) | bytes[nFactor + 3];
    EXPECT_EQ(nWord, std::bit_cast<uint32_t>(0.5f));
}

// Version 5 holds the first configuration's mass, scales, drag and
// buoyancy among the template's gravity factor and mask.
TEST_F(SimulatedTemplateBlockTest, VersionFiveFillsTheFirstConfiguration)
{
    // The base block carries no configuration array here: the test gives
    // the reader its first configuration through a derived class's way,
    // creating it before the nested block would, so the values are written
    // after a base block of version 1 (a name only).
    WriteMarkedFile("t.bin", [&](cFile& file) {
        cWriteBlock block(file, 5);
        {
            cWriteBlock base(file, 1);
            cName name = Name("Hull");
            name.Write(base);
            base.End();
        }
        for (float f : {3.0f, 0.7f, 0.6f, 0.5f, 0.45f, 1.2f})
            block.Write(f);
        block.Write(static_cast<unsigned int>(0x22));
        block.End();
    });
    TestSimulatedTemplate read;
    auto* pFirst = new (&m_pool) TestSimulatedConfig();
    ASSERT_TRUE(read.m_controllerConfigs.Add(pFirst));
    ASSERT_TRUE(ReadMarkedFile(read, "t.bin", &m_pool));
    EXPECT_TRUE(pFirst->m_name == Name("Hull"));
    EXPECT_EQ(pFirst->m_fMass, 3.0f);
    EXPECT_EQ(pFirst->m_fLinearScale, 0.7f);
    EXPECT_EQ(pFirst->m_fAngularScale, 0.6f);
    EXPECT_EQ(read.m_fGravityFactor, 0.5f);
    EXPECT_EQ(pFirst->m_fDrag, 0.45f);
    EXPECT_EQ(pFirst->m_fBuoyancy, 1.2f);
    EXPECT_EQ(read.m_nCollisionMask, 0x22u);
}

// Without a first configuration the seven values are read and the
// configuration's share dropped: the factor and mask still arrive.
TEST_F(SimulatedTemplateBlockTest, VersionFiveWithoutAConfigurationKeepsTheFactorAndMask)
{
    TestSimulatedTemplate source;
    WriteTemplate("t.bin", 5, source, {3.0f, 0.7f, 0.6f, 0.5f, 0.45f, 1.2f}, true, 0x22);
    TestSimulatedTemplate read;
    ASSERT_TRUE(ReadMarkedFile(read, "t.bin", &m_pool));
    EXPECT_EQ(read.m_controllerConfigs.GetSize(), 0);
    EXPECT_EQ(read.m_fGravityFactor, 0.5f);
    EXPECT_EQ(read.m_nCollisionMask, 0x22u);
}

TEST_F(SimulatedTemplateBlockTest, OtherVersionsAndShortBlocksFail)
{
    TestSimulatedTemplate source;
    for (unsigned int nVersion : {4u, 7u}) {
        WriteTemplate("t.bin", nVersion, source, {0.5f}, false);
        TestSimulatedTemplate read;
        EXPECT_FALSE(ReadMarkedFile(read, "t.bin", &m_pool)) << nVersion;
        EXPECT_EQ(read.m_fGravityFactor, 1.0f);
    }
    // Version 5 with six values only, version 6 with none.
    WriteTemplate("t.bin", 5, source, {3.0f, 0.7f, 0.6f, 0.5f, 0.45f, 1.2f}, false);
    TestSimulatedTemplate read;
    EXPECT_FALSE(ReadBeforeMarker("t.bin", read, &m_pool));
    EXPECT_EQ(read.m_fGravityFactor, 1.0f);
    EXPECT_EQ(read.m_nCollisionMask, 1u);
    WriteTemplate("t.bin", 6, source, {}, false);
    EXPECT_FALSE(ReadBeforeMarker("t.bin", read, &m_pool));
}

// --- Mass data from the mesh ----------------------------------------------

namespace {

class SimulatedSetMeshTest : public testing::Test {
protected:
    SimulatedSetMeshTest()
    {
        // A flat box: no extent along x and y, so the inertia about z is 0.
        auto* pFlat = new (m_rig.Pool()) eBoxShape(m_rig.Mesh());
        pFlat->SetHalfExtents(mVec3(0.0f, 0.0f, 1.0f));
        pFlat->m_name.Set("flat");
        m_rig.Mesh()->m_shapes.Add(pFlat);
    }
    TestSimulatedConfig* Add(char const* pName, float fMass = 3.0f, uint32_t nFlags = 0)
    {
        auto* pConfig = new (m_rig.Pool()) TestSimulatedConfig();
        pConfig->m_name.Set("%s", pName);
        pConfig->m_fMass = fMass;
        pConfig->m_nFlags = nFlags;
        // Stale values SetMesh must replace.
        pConfig->m_fInvMass = 7.0f;
        pConfig->m_invInertia.Set(7.0f, 7.0f, 7.0f);
        m_template.m_controllerConfigs.Add(pConfig);
        return pConfig;
    }

    SimulatedModelRig m_rig{{"box", "tri"}};
    TestSimulatedTemplate m_template;
};

} // namespace

// A cube of half extent 0.5 and mass 3 has inertia 0.5 about each axis.
TEST_F(SimulatedSetMeshTest, MassDataFromTheNamedShape)
{
    using F = eSimulatedControllerConfig;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct Case {
        char const* pName;
        float fMass;
        uint32_t nFlags;
        float fInvMass;
        mVec3 invInertia;
    };
    Case const cases[] = {
        {"box", 3.0f, 0, 1.0f / 3.0f, {2.0f, 2.0f, 2.0f}},
        {"box", 3.0f, F::FLAG_NO_ROTATION, 1.0f / 3.0f, {0, 0, 0}},
        {"box", 3.0f, F::FLAG_NO_ROTATION_X | F::FLAG_NO_ROTATION_Z, 1.0f / 3.0f, {0, 2.0f, 0}},
        {"box", 3.0f, F::FLAG_NO_ROTATION_Y, 1.0f / 3.0f, {2.0f, 0, 2.0f}},
        // Immovable only stops translation.
        {"box", 3.0f, F::FLAG_IMMOVABLE, 0.0f, {2.0f, 2.0f, 2.0f}},
        // A mass that is not a positive finite number is immovable.
        {"box", 0.0f, 0, 0.0f, {0, 0, 0}},
        {"box", -2.0f, 0, 0.0f, {0, 0, 0}},
        {"box", nan, 0, 0.0f, {0, 0, 0}},
        {"box", inf, 0, 0.0f, {0, 0, 0}},
        // A mass whose inverse is no finite float.
        {"box", 1e-40f, 0, 0.0f, {0, 0, 0}},
        // An inertia component of 0 gives no rotation about that axis.
        {"flat", 3.0f, 0, 1.0f / 3.0f, {1.0f, 1.0f, 0.0f}},
        // A triangle mesh or a name without a shape is immovable.
        {"tri", 3.0f, 0, 0.0f, {0, 0, 0}},
        {"none", 3.0f, 0, 0.0f, {0, 0, 0}},
    };
    std::vector<TestSimulatedConfig*> configs;
    for (Case const& c : cases)
        configs.push_back(Add(c.pName, c.fMass, c.nFlags));
    m_template.SetMesh(m_rig.MeshHandle());
    for (size_t i = 0; i < configs.size(); ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(testing::Message() << i << " " << c.pName);
        EXPECT_FLOAT_EQ(configs[i]->m_fInvMass, c.fInvMass);
        EXPECT_FLOAT_EQ(configs[i]->m_invInertia.x, c.invInertia.x);
        EXPECT_FLOAT_EQ(configs[i]->m_invInertia.y, c.invInertia.y);
        EXPECT_FLOAT_EQ(configs[i]->m_invInertia.z, c.invInertia.z);
    }
}

// The mesh already set does nothing, even after the configurations
// changed; another handle measures again.
TEST_F(SimulatedSetMeshTest, TheSameMeshDoesNothing)
{
    TestSimulatedConfig* pConfig = Add("box");
    m_template.SetMesh(m_rig.MeshHandle());
    EXPECT_FLOAT_EQ(pConfig->m_fInvMass, 1.0f / 3.0f);
    pConfig->m_fMass = 1.0f;
    m_template.SetMesh(m_rig.MeshHandle());
    EXPECT_FLOAT_EQ(pConfig->m_fInvMass, 1.0f / 3.0f);
    m_template.SetMesh(cHandleT<eMesh>());
    EXPECT_EQ(pConfig->m_fInvMass, 0.0f);
    m_template.SetMesh(m_rig.MeshHandle());
    EXPECT_FLOAT_EQ(pConfig->m_fInvMass, 1.0f);
}

// An unresolved handle or a mesh that failed to load (a placeholder) makes
// every sub-body immovable.
TEST_F(SimulatedSetMeshTest, AnUnresolvedOrNotLoadedMeshGivesImmovableSubBodies)
{
    TestSimulatedConfig* pConfig = Add("box");
    // A new template's mesh is the empty handle already: first another.
    m_template.SetMesh(m_rig.MeshHandle());
    pConfig->m_fInvMass = 7.0f;
    m_template.SetMesh(cHandleT<eMesh>());
    EXPECT_EQ(pConfig->m_fInvMass, 0.0f);
    EXPECT_EQ(pConfig->m_invInertia.x, 0.0f);

    m_template.SetMesh(cHandleT<eMesh>());

    pConfig->m_fInvMass = 7.0f;
    m_rig.Mesh()->SetFlags(static_cast<uint16_t>(m_rig.Mesh()->GetFlags() | cObject::FLAG_NOT_LOADED));
    m_template.SetMesh(m_rig.MeshHandle());
    EXPECT_EQ(pConfig->m_fInvMass, 0.0f);
    EXPECT_EQ(pConfig->m_invInertia.y, 0.0f);
    m_rig.Mesh()->SetFlags(static_cast<uint16_t>(m_rig.Mesh()->GetFlags() & ~cObject::FLAG_NOT_LOADED));
}
