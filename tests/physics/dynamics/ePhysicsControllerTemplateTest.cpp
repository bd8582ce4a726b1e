#include "physics/dynamics/ePhysicsControllerTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicModel.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/ePhysicsController.h"
#include "physics/dynamics/ePhysicsControllerConfig.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Concrete configurations of the three kinds that keep the base blocks
// (theirs come with the simulated controller, the constraints and the
// motors); the constraint and motor ones count their destructions.
class TestControllerConfig : public ePhysicsControllerConfig {
    C_TYPE(TestControllerConfig)

public:
    explicit TestControllerConfig(cBase* pOwner) : ePhysicsControllerConfig(pOwner) {}
    void AssignCopy(cBase const* pSource) override
    {
        ePhysicsControllerConfig::operator=(*static_cast<TestControllerConfig const*>(pSource));
    }
};

class TestConstraintConfig : public ePhysicsConstraintConfig {
    C_TYPE(TestConstraintConfig)

public:
    explicit TestConstraintConfig(cBase* pOwner) : ePhysicsConstraintConfig(pOwner) {}
    ~TestConstraintConfig() override { ++s_nDestroyed; }
    cType const* GetInstanceType() const override { return nullptr; }
    void AssignCopy(cBase const* pSource) override
    {
        ePhysicsConstraintConfig::operator=(*static_cast<TestConstraintConfig const*>(pSource));
    }
    static inline int s_nDestroyed = 0;
};

class TestMotorConfig : public ePhysicsMotorConfig {
    C_TYPE(TestMotorConfig)

public:
    explicit TestMotorConfig(cBase* pOwner) : ePhysicsMotorConfig(pOwner) {}
    ~TestMotorConfig() override { ++s_nDestroyed; }
    cType const* GetInstanceType() const override { return nullptr; }
    void AssignCopy(cBase const* pSource) override
    {
        ePhysicsMotorConfig::operator=(*static_cast<TestMotorConfig const*>(pSource));
    }
    static inline int s_nDestroyed = 0;
};

} // namespace

C_TYPE_DEFINE(TestControllerConfig, ePhysicsControllerConfig, .m_nTypeId = 792);
C_TYPE_DEFINE(TestConstraintConfig, ePhysicsConstraintConfig, .m_nTypeId = 790);
C_TYPE_DEFINE(TestMotorConfig, ePhysicsMotorConfig, .m_nTypeId = 791);

namespace {

// A template whose instance class the test chooses; it reads and writes the
// base block alone.
class TestControllerTemplate : public ePhysicsControllerTemplate {
public:
    explicit TestControllerTemplate(cType const* pInstanceType = nullptr)
        : ePhysicsControllerTemplate(nullptr), m_pInstanceType(pInstanceType)
    {
    }
    void SetMesh(cHandleT<eMesh>) override {}
    cType const* GetInstanceType() const override { return m_pInstanceType; }
    void AssignCopy(cBase const*) override {}
    cType const* m_pInstanceType;
};

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

std::string NameOf(cBase const* pObject)
{
    char buffer[32] = {};
    pObject->GetName(buffer);
    return buffer;
}

class ControllerTemplateTest : public testing::Test {
protected:
    // Writes what write() writes, then the marker block.
    void WriteFile(char const* pName, std::function<void(cFile&)> const& write)
    {
        cFile file;
        ASSERT_TRUE(file.Create(pName));
        write(file);
        WriteMarkerBlock(file);
        file.Close(false);
    }

    // A source with one configuration of each kind and mask 9.
    void FillSource(ePhysicsControllerTemplate& source)
    {
        auto* pConfig = new (&m_pool) eKeyframedControllerConfig(nullptr);
        pConfig->m_name = Name("Axle");
        auto* pConstraint = new (&m_pool) TestConstraintConfig(nullptr);
        pConstraint->m_name = Name("Hinge");
        auto* pMotor = new (&m_pool) TestMotorConfig(nullptr);
        pMotor->m_name = Name("Drive");
        ASSERT_TRUE(source.m_controllerConfigs.Add(pConfig));
        ASSERT_TRUE(source.m_constraintConfigs.Add(pConstraint));
        ASSERT_TRUE(source.m_motorConfigs.Add(pMotor));
        source.m_nCollisionMask = 9;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"ControllerTemplateTest", 256 * 1024, 0};
};

// The three configuration blocks: the name alone, version 1 only; a refused
// block keeps the name and leaves the file at its end.
TEST_F(ControllerTemplateTest, ConfigurationsKeepTheirNameInAVersionOneBlock)
{
    struct Case {
        char const* m_pClass;
        std::function<cBase*(cMemPool*)> m_make;
        std::function<cName&(cBase*)> m_name;
    };
    Case const cases[] = {
        {"controller", [](cMemPool* p) -> cBase* { return new (p) TestControllerConfig(nullptr); },
         [](cBase* p) -> cName& { return static_cast<ePhysicsControllerConfig*>(p)->m_name; }},
        {"constraint", [](cMemPool* p) -> cBase* { return new (p) TestConstraintConfig(nullptr); },
         [](cBase* p) -> cName& { return static_cast<ePhysicsConstraintConfig*>(p)->m_name; }},
        {"motor", [](cMemPool* p) -> cBase* { return new (p) TestMotorConfig(nullptr); },
         [](cBase* p) -> cName& { return static_cast<ePhysicsMotorConfig*>(p)->m_name; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pClass);
        Owned<cBase> pSource(c.m_make(&m_pool));
        c.m_name(pSource.get()) = Name("Wheel");
        EXPECT_EQ(NameOf(pSource.get()), "Wheel");
        WriteFile("c.bin", [&](cFile& file) { pSource->Write(file); });
        Owned<cBase> pRead(c.m_make(&m_pool));
        EXPECT_TRUE(ReadBeforeMarker("c.bin", [&](cFile& file) { return pRead->Read(file, &m_pool); }));
        EXPECT_TRUE(c.m_name(pRead.get()) == Name("Wheel"));

        WriteFile("v2.bin", [&](cFile& file) {
            cWriteBlock block(file, 2);
            Name("Other").Write(block);
            block.End();
        });
        EXPECT_FALSE(ReadBeforeMarker("v2.bin", [&](cFile& file) { return pRead->Read(file, &m_pool); }));
        EXPECT_EQ(NameOf(pRead.get()), "Wheel");
    }
}

// The template block as written: version 5, three empty arrays, the mask.
TEST_F(ControllerTemplateTest, TheTemplateWritesVersionFive)
{
    TestControllerTemplate source;
    source.m_nCollisionMask = 7;
    {
        cFile file;
        ASSERT_TRUE(file.Create("t.bin"));
        source.Write(file);
        file.Close(false);
    }
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(8 + 12 + 16, 5).U32(0).U32(0).U32(0).U32(7).BlockEnd();
    std::vector<uint8_t> const bytes = m_disc.GetFile("t.bin");
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());
}

// A version-2 block, spelled out: one keyframed controller configuration
// (its block around the base configuration block around the name); the
// constraint and motor arrays and the mask are not stored and stay as a new
// template has them.
TEST_F(ControllerTemplateTest, AVersionTwoBlockHoldsOnlyTheControllerConfigurations)
{
    cName const wheel = Name("Wheel");
    BigEndianBytes bytes;
    bytes.FileHeader().BlockBegin(88, 2).U32(1).U32(613);
    bytes.BlockBegin(84, 1).BlockBegin(80, 1).U32(20);
    for (char ch : std::string("Wheel") + std::string(15, '\0'))
        bytes.U8(static_cast<uint8_t>(ch));
    bytes.U16(5).U16(wheel.GetHash()).BlockEnd().BlockEnd().BlockEnd();
    bytes.BlockBegin(92 + 12, kMarkerBlockVersion).BlockEnd().FileTrailer();
    m_disc.PutFile("v2.bin", bytes);

    TestControllerTemplate read;
    EXPECT_TRUE(ReadBeforeMarker("v2.bin", [&](cFile& file) { return read.Read(file, &m_pool); }));
    ASSERT_EQ(read.m_controllerConfigs.GetSize(), 1);
    ASSERT_NE(read.m_controllerConfigs[0], nullptr);
    EXPECT_TRUE(read.m_controllerConfigs[0]->IsExactlyA(eKeyframedControllerConfig::Type()));
    EXPECT_TRUE(read.m_controllerConfigs[0]->m_name == wheel);
    EXPECT_EQ(read.m_controllerConfigs[0]->GetOwner(), &read);
    EXPECT_EQ(read.m_constraintConfigs.GetSize(), 0);
    EXPECT_EQ(read.m_motorConfigs.GetSize(), 0);
    EXPECT_EQ(read.m_nCollisionMask, 1u);
}

// Each older version stores a prefix of the newest block; what it lacks
// keeps the new template's value. Version 1 holds one name, for the first
// controller configuration.
TEST_F(ControllerTemplateTest, OlderVersionsLeaveWhatTheyLackAsItWas)
{
    TestControllerTemplate source;
    FillSource(source);
    struct Case {
        unsigned int m_nVersion;
        int m_nConstraints;
        int m_nMotors;
        unsigned int m_nMask;
    };
    for (Case c : {Case{2, 0, 0, 1}, Case{3, 1, 0, 1}, Case{4, 1, 1, 1}, Case{5, 1, 1, 9}}) {
        SCOPED_TRACE(c.m_nVersion);
        WriteFile("t.bin", [&](cFile& file) {
            cWriteBlock block(file, c.m_nVersion);
            source.m_controllerConfigs.Write(block);
            if (c.m_nVersion >= 3)
                source.m_constraintConfigs.Write(block);
            if (c.m_nVersion >= 4)
                source.m_motorConfigs.Write(block);
            if (c.m_nVersion >= 5)
                block.Write(9u);
            block.End();
        });
        TestControllerTemplate read;
        EXPECT_TRUE(ReadBeforeMarker("t.bin", [&](cFile& file) { return read.Read(file, &m_pool); }));
        ASSERT_EQ(read.m_controllerConfigs.GetSize(), 1);
        EXPECT_EQ(NameOf(read.m_controllerConfigs[0]), "Axle");
        ASSERT_EQ(read.m_constraintConfigs.GetSize(), c.m_nConstraints);
        if (c.m_nConstraints) {
            EXPECT_EQ(NameOf(read.m_constraintConfigs[0]), "Hinge");
        }
        ASSERT_EQ(read.m_motorConfigs.GetSize(), c.m_nMotors);
        if (c.m_nMotors) {
            EXPECT_EQ(NameOf(read.m_motorConfigs[0]), "Drive");
        }
        EXPECT_EQ(read.m_nCollisionMask, c.m_nMask);
    }

    WriteFile("v1.bin", [&](cFile& file) {
        cWriteBlock block(file, 1);
        Name("Chassis").Write(block);
        block.End();
    });
    // The derived reader made the configuration the name goes to.
    TestControllerTemplate withConfig;
    ASSERT_TRUE(withConfig.m_controllerConfigs.Add(new (&m_pool) eKeyframedControllerConfig(nullptr)));
    EXPECT_TRUE(ReadBeforeMarker("v1.bin", [&](cFile& file) { return withConfig.Read(file, &m_pool); }));
    EXPECT_EQ(NameOf(withConfig.m_controllerConfigs[0]), "Chassis");
    EXPECT_EQ(withConfig.m_nCollisionMask, 1u);
    // Without one the name has nowhere to go: it is dropped.
    TestControllerTemplate withoutConfig;
    EXPECT_TRUE(ReadBeforeMarker("v1.bin", [&](cFile& file) { return withoutConfig.Read(file, &m_pool); }));
    EXPECT_EQ(withoutConfig.m_controllerConfigs.GetSize(), 0);
}

// Outside 1 to 5 the block is refused whole: the file moves to its end and
// the template keeps what it had.
TEST_F(ControllerTemplateTest, AnotherVersionFailsAtTheBlocksEnd)
{
    for (unsigned int nVersion : {0u, 6u}) {
        SCOPED_TRACE(nVersion);
        WriteFile("t.bin", [&](cFile& file) {
            cWriteBlock block(file, nVersion);
            for (int i = 0; i < 3; ++i)
                block.Write(0);
            block.Write(5u);
            block.End();
        });
        TestControllerTemplate read;
        FillSource(read);
        EXPECT_FALSE(ReadBeforeMarker("t.bin", [&](cFile& file) { return read.Read(file, &m_pool); }));
        EXPECT_EQ(read.m_controllerConfigs.GetSize(), 1);
        EXPECT_EQ(read.m_constraintConfigs.GetSize(), 1);
        EXPECT_EQ(read.m_motorConfigs.GetSize(), 1);
        EXPECT_EQ(read.m_nCollisionMask, 9u);
    }
}

// A member that is not of its array's class (a data file is outside input)
// or a count the block cannot hold fails the read at the block's end, with
// no half-read configurations left behind.
TEST_F(ControllerTemplateTest, AMemberThatFailsFailsTheTemplate)
{
    struct Case {
        char const* m_pName;
        std::function<void(cWriteBlock&)> m_write;
    };
    TestRecord record;
    TestConstraintConfig constraint(nullptr);
    eKeyframedControllerConfig config(nullptr);
    Case const cases[] = {
        {"a constraint among the controller configurations",
         [&](cWriteBlock& block) {
             block.Write(2);
             block.WriteBase(&config);
             block.WriteBase(&constraint);
         }},
        {"a record among the motors",
         [&](cWriteBlock& block) {
             block.Write(1);
             block.WriteBase(&config);
             block.Write(0);
             block.Write(1);
             block.WriteBase(&record);
         }},
        {"more controller configurations than the block holds", [](cWriteBlock& block) { block.Write(1000); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        WriteFile("t.bin", [&](cFile& file) {
            cWriteBlock block(file, 4);
            c.m_write(block);
            block.End();
        });
        TestControllerTemplate read;
        FillSource(read);
        EXPECT_FALSE(ReadBeforeMarker("t.bin", [&](cFile& file) { return read.Read(file, &m_pool); }));
        EXPECT_EQ(read.m_controllerConfigs.GetSize(), 0);
        EXPECT_EQ(read.m_constraintConfigs.GetSize(), 0);
        EXPECT_EQ(read.m_motorConfigs.GetSize(), 0);
    }
}

// A copy owns configurations of its own; destroying a template deletes
// every configuration of its three arrays.
TEST_F(ControllerTemplateTest, CopiesOwnTheirConfigurationsAndDestructionDeletesThem)
{
    auto* pSource = new (&m_pool) eKeyframedControllerTemplate(nullptr);
    FillSource(*pSource);
    Owned<cBase> pCopyBase(pSource->Copy(&m_pool, nullptr));
    auto* pCopy = dcast<eKeyframedControllerTemplate*>(pCopyBase.get());
    ASSERT_NE(pCopy, nullptr);
    ASSERT_EQ(pCopy->m_controllerConfigs.GetSize(), 1);
    ASSERT_EQ(pCopy->m_constraintConfigs.GetSize(), 1);
    ASSERT_EQ(pCopy->m_motorConfigs.GetSize(), 1);
    EXPECT_NE(pCopy->m_controllerConfigs[0], pSource->m_controllerConfigs[0]);
    EXPECT_EQ(pCopy->m_controllerConfigs[0]->GetOwner(), pCopy);
    EXPECT_EQ(NameOf(pCopy->m_controllerConfigs[0]), "Axle");
    EXPECT_EQ(NameOf(pCopy->m_constraintConfigs[0]), "Hinge");
    EXPECT_EQ(NameOf(pCopy->m_motorConfigs[0]), "Drive");
    EXPECT_EQ(pCopy->m_nCollisionMask, 9u);
    // A template of another class is not copied from.
    TestControllerTemplate other;
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_controllerConfigs.GetSize(), 1);

    TestConstraintConfig::s_nDestroyed = 0;
    TestMotorConfig::s_nDestroyed = 0;
    delete pSource;
    EXPECT_EQ(TestConstraintConfig::s_nDestroyed, 1);
    EXPECT_EQ(TestMotorConfig::s_nDestroyed, 1);
    EXPECT_EQ(NameOf(pCopy->m_constraintConfigs[0]), "Hinge");
}

// The keyframed classes nest the base block in a version-1 block of their
// own; another version of either block skips the whole and fails.
TEST_F(ControllerTemplateTest, KeyframedBlocksNestTheBaseBlock)
{
    struct Class {
        char const* m_pName;
        std::function<cBase*(cMemPool*)> m_make;
        // The base block's version as written and one it refuses, and what
        // the block holds.
        unsigned int m_nBaseVersion;
        unsigned int m_nBadBaseVersion;
        std::function<void(cWriteBlock&)> m_baseFields;
    };
    Class const classes[] = {
        {"controller", [](cMemPool* p) -> cBase* { return new (p) eKeyframedController(nullptr); }, 1, 2,
         [](cWriteBlock&) {}},
        {"configuration", [](cMemPool* p) -> cBase* { return new (p) eKeyframedControllerConfig(nullptr); }, 1, 2,
         [](cWriteBlock& block) { Name("Hull").Write(block); }},
        {"template", [](cMemPool* p) -> cBase* { return new (p) eKeyframedControllerTemplate(nullptr); }, 5, 6,
         [](cWriteBlock& block) {
             for (int i = 0; i < 3; ++i)
                 block.Write(0);
             block.Write(3u);
         }},
    };
    struct Versions {
        unsigned int m_nOuter;
        bool m_bBadBase;
    };
    for (Class const& k : classes) {
        for (Versions v : {Versions{1, false}, Versions{2, false}, Versions{1, true}}) {
            unsigned int const nBase = v.m_bBadBase ? k.m_nBadBaseVersion : k.m_nBaseVersion;
            SCOPED_TRACE(testing::Message() << k.m_pName << " " << v.m_nOuter << "/" << nBase);
            WriteFile("k.bin", [&](cFile& file) {
                cWriteBlock outer(file, v.m_nOuter);
                cWriteBlock base(file, nBase);
                k.m_baseFields(base);
                base.End();
                outer.End();
            });
            Owned<cBase> pRead(k.m_make(&m_pool));
            EXPECT_EQ(ReadBeforeMarker("k.bin", [&](cFile& file) { return pRead->Read(file, &m_pool); }),
                      v.m_nOuter == 1 && !v.m_bBadBase);
        }
    }

    // The controller's blocks, spelled out: two empty version-1 blocks.
    eKeyframedController controller(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Create("c.bin"));
        controller.Write(file);
        file.Close(false);
    }
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(8 + 12 + 12 + 4, 1).BlockBegin(8 + 12 + 12, 1).BlockEnd().BlockEnd();
    std::vector<uint8_t> const bytes = m_disc.GetFile("c.bin");
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    // A keyframed template round-trips through its own writer.
    eKeyframedControllerTemplate source(nullptr);
    FillSource(source);
    WriteFile("t.bin", [&](cFile& file) { source.Write(file); });
    eKeyframedControllerTemplate read(nullptr);
    EXPECT_TRUE(ReadBeforeMarker("t.bin", [&](cFile& file) { return read.Read(file, &m_pool); }));
    ASSERT_EQ(read.m_motorConfigs.GetSize(), 1);
    EXPECT_EQ(NameOf(read.m_controllerConfigs[0]), "Axle");
    EXPECT_EQ(NameOf(read.m_motorConfigs[0]), "Drive");
    EXPECT_EQ(read.m_nCollisionMask, 9u);
}

// A model's reset makes its controller slot match the template.
class CreateAndResetInstanceTest : public ControllerTemplateTest {
protected:
    CreateAndResetInstanceTest() : m_pModel(new (&m_pool) eDynamicModel(nullptr)) {}
    ~CreateAndResetInstanceTest() override
    {
        ePhysicsControllerTemplate::CreateAndResetInstance(&m_pool, m_pModel, nullptr, &m_pSlot);
        delete m_pModel;
    }
    void Reset(ePhysicsControllerTemplate const* pTemplate)
    {
        ePhysicsControllerTemplate::CreateAndResetInstance(&m_pool, m_pModel, pTemplate, &m_pSlot);
    }
    eKeyframedController* Keyframed() const { return dcast<eKeyframedController*>(m_pSlot); }

    eDynamicModel* m_pModel;
    ePhysicsController* m_pSlot = nullptr;
    eKeyframedControllerTemplate m_first{nullptr};
    eKeyframedControllerTemplate m_second{nullptr};
};

TEST_F(CreateAndResetInstanceTest, TheSameTemplateKeepsItsControllerAndResetsItAgain)
{
    Reset(&m_first);
    eKeyframedController* pController = Keyframed();
    ASSERT_NE(pController, nullptr);
    EXPECT_EQ(pController->GetTemplate(), &m_first);
    EXPECT_EQ(pController->GetModel(), m_pModel);
    EXPECT_EQ(pController->GetOwner(), m_pModel);
    // The keyframed reset takes the model's collider array.
    EXPECT_EQ(pController->m_pColliders, &m_pModel->m_colliders);

    pController->m_nConfigIndex = 7;
    pController->m_pColliders = nullptr;
    Reset(&m_first);
    EXPECT_EQ(Keyframed(), pController);
    EXPECT_EQ(pController->m_nConfigIndex, 7);
    EXPECT_EQ(pController->m_pColliders, &m_pModel->m_colliders);
}

TEST_F(CreateAndResetInstanceTest, AnotherTemplateReplacesTheControllerAndNoneEmptiesTheSlot)
{
    Reset(&m_first);
    ASSERT_NE(Keyframed(), nullptr);
    Keyframed()->m_nConfigIndex = 7;
    Reset(&m_second);
    ASSERT_NE(Keyframed(), nullptr);
    EXPECT_EQ(Keyframed()->GetTemplate(), &m_second);
    EXPECT_EQ(Keyframed()->m_nConfigIndex, 0);
    EXPECT_EQ(Keyframed()->m_pColliders, &m_pModel->m_colliders);
    Reset(nullptr);
    EXPECT_EQ(m_pSlot, nullptr);
    // An empty slot and no template: nothing to do.
    Reset(nullptr);
    EXPECT_EQ(m_pSlot, nullptr);
}

// A template whose instance class cannot be made (abstract, not built,
// none) or is no controller leaves the slot empty; the old controller is
// gone all the same.
TEST_F(CreateAndResetInstanceTest, AClassThatGivesNoControllerLeavesTheSlotEmpty)
{
    TestRecord::s_nDestroyed = 0;
    struct Case {
        char const* m_pName;
        cType const* m_pType;
    };
    Case const cases[] = {
        {"abstract", ePhysicsController::Type()},
        {"no class", nullptr},
        {"not a controller", TestRecord::Type()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        Reset(&m_first);
        ASSERT_NE(m_pSlot, nullptr);
        TestControllerTemplate broken(c.m_pType);
        Reset(&broken);
        EXPECT_EQ(m_pSlot, nullptr);
    }
    // The record made for the last case was deleted again.
    EXPECT_EQ(TestRecord::s_nDestroyed, 1);
}

// What a controller inherits from the base: no collision mask, and the
// unembedding, constraint and snap hooks do nothing.
TEST_F(CreateAndResetInstanceTest, TheBaseControllerHasNoMaskAndIgnoresItsHooks)
{
    ASSERT_TRUE(m_pModel->m_colliders.SetSize(1, eRigidBodyState()));
    eRigidBodyState& collider = m_pModel->m_colliders[0];
    collider.m_unembedVelocity.Set(1, 2, 3);
    collider.m_nCollisionMask = 0x10;
    Reset(&m_first);
    ePhysicsController* pController = m_pSlot;
    ASSERT_NE(pController, nullptr);
    pController->SetCollisionMask(0xFF);
    EXPECT_EQ(pController->GetCollisionMask(), 0u);
    pController->ApplyUnembedImpulse(0, mVec3(5, 5, 5));
    pController->SnapConstraints();
    pController->OnSnappedTo();
    EXPECT_EQ(collider.m_nCollisionMask, 0x10u);
    EXPECT_EQ(collider.m_unembedVelocity.x, 1.0f);
    EXPECT_EQ(collider.m_unembedVelocity.z, 3.0f);
}

} // namespace
