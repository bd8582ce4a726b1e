// The creature family's type records and blocks (through the creatable
// classes that nest them), and the creature movement record as the flyer
// and the biped write it.
#include "entity/controllers/gcCreatureController.h"

#include "core/cEndian.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcFlyingController.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/entity/CreatureFixture.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Version words of the blocks a creatable template's file nests: its own,
// then each parent's, 12 bytes further in each.
constexpr size_t kOuterVersion = 16;
// VersionAt(0) is 16, VersionAt(1) 28 and VersionAt(2) 40. The u32 four bytes before each version
// word is that block's end as an offset from the start of the file, which the tests read as
// VersionAt(n) - 4.
constexpr size_t VersionAt(int nDepth) { return kOuterVersion + 12 * static_cast<size_t>(nDepth); }

// Lets a test write a good file and then spoil one version word in it, so that a refused read can
// be put down to that word.
class CreatureBlockTest : public EntityRecordTest {
protected:
    // The file of object with the version word at offset nAt replaced.
    FileBytes WithVersion(cBase const& object, size_t nAt, uint32_t nVersion)
    {
        // The word is overwritten in place: the file keeps its length, so the end offsets stored
        // in its blocks stay right and the version is the only difference.
        FileBytes bytes = Write(object);
        cStoreBigEndian(bytes.data() + nAt, nVersion);
        return bytes;
    }
};

} // namespace

TEST(CreatureTypesTest, OnlyTheConcreteClassesCanBeCreated)
{
    // The classes go in pairs, template then controller. bNew says whether the type record must
    // hold a function that creates an object; the classes that serve only as bases hold null
    // there.
    struct Case {
        cType const* pType;
        unsigned int nId;
        bool bNew;
    } const cases[] = {
        {gcCreatureControllerTemplate::Type(), 184, false}, {gcCreatureController::Type(), 185, false},
        {gcBipedControllerTemplate::Type(), 186, false},    {gcBipedController::Type(), 187, false},
        {gcPCBipedControllerTemplate::Type(), 188, true},   {gcPCBipedController::Type(), 189, true},
        {gcNPCBipedControllerTemplate::Type(), 256, true},  {gcNPCBipedController::Type(), 257, true},
        {gcFlyingControllerTemplate::Type(), 428, false},   {gcFlyingController::Type(), 429, false},
        {gcNPCFlyingControllerTemplate::Type(), 430, true}, {gcNPCFlyingController::Type(), 431, true},
        {gcVehicleControllerTemplate::Type(), 571, false},  {gcVehicleController::Type(), 572, false},
    };
    for (Case const& c : cases) {
        // The trace names the type id, as every row fails on the same two lines.
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetNewFunc() != nullptr, c.bNew);
    }
    // A creatable template names the controller class to make for it, so each of the three must
    // answer with the controller from its own pair and not with a base class.
    EXPECT_EQ(gcPCBipedControllerTemplate(nullptr).GetInstanceType(), gcPCBipedController::Type());
    EXPECT_EQ(gcNPCBipedControllerTemplate(nullptr).GetInstanceType(), gcNPCBipedController::Type());
    EXPECT_EQ(gcNPCFlyingControllerTemplate(nullptr).GetInstanceType(), gcNPCFlyingController::Type());
    // The vehicle types have no creating function, so their place in the family is checked through
    // the type records alone, once for the controller and once for the template.
    EXPECT_TRUE(gcVehicleController::Type()->IsDerivedFrom(gcCreatureController::Type()));
    EXPECT_TRUE(gcVehicleControllerTemplate::Type()->IsDerivedFrom(gcCreatureControllerTemplate::Type()));
}

// The player template's file: its block, the biped's (2, the flag after
// the creature block), the creature's (2), the base's.
TEST_F(CreatureBlockTest, ThePlayerTemplateNestsTheBipedAndCreatureBlocks)
{
    Owned<gcPCBipedControllerTemplate> pSource = Make<gcPCBipedControllerTemplate>();
    // Set to true so that the flag byte is 1 and can be told from the zero padding behind it.
    pSource->m_bFreeOrientation = true;
    FileBytes const bytes = Write(*pSource);
    // Depth 0 is the player's own block, 1 the biped's, 2 the creature's and 3 the base's, at
    // offsets 16, 28, 40 and 52. A level added to or taken from the nesting would shift the later
    // ones.
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(0)), 1u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(1)), 2u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(2)), 2u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(3)), 6u);
    // The biped block's end marker follows the flag and its padding.
    uint32_t const nBipedEnd = cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(1) - 4);
    // nBipedEnd is the offset at which the end marker starts. The four bytes before it are the
    // flag and three bytes of padding, the four from it on are the 0xBE marker.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + nBipedEnd - 4, bytes.begin() + nBipedEnd + 4),
              (std::vector<uint8_t>{1, 0, 0, 0, 0xBE, 0xBE, 0xBE, 0xBE}));
    Owned<gcPCBipedControllerTemplate> pBack = Make<gcPCBipedControllerTemplate>();
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_TRUE(pBack->m_bFreeOrientation);
}

TEST_F(CreatureBlockTest, VersionsOutsideTheAcceptedOnesRefuseTheTemplate)
{
    // Three sources are needed because the cases reach three chains of blocks; the creature block
    // is tried both under the biped and under the flyer, at depth 2 each time.
    Owned<gcPCBipedControllerTemplate> pPlayer = Make<gcPCBipedControllerTemplate>();
    Owned<gcNPCBipedControllerTemplate> pBiped = Make<gcNPCBipedControllerTemplate>();
    Owned<gcNPCFlyingControllerTemplate> pFlyer = Make<gcNPCFlyingControllerTemplate>();
    // nDepth picks the block whose version is replaced. "creature template 3", for one, stores 3
    // at offset 40 of the player's file, where a good file has 2, and leaves the outer two
    // versions valid.
    struct Case {
        char const* pWhat;
        cBase const* pObject;
        int nDepth;
        uint32_t nVersion;
    } const cases[] = {
        {"creature template 1", pPlayer.get(), 2, 1}, {"creature template 3", pPlayer.get(), 2, 3},
        {"biped template 3", pPlayer.get(), 1, 3},    {"player template 2", pPlayer.get(), 0, 2},
        {"NPC biped template 1", pBiped.get(), 0, 1}, {"NPC flyer template 1", pFlyer.get(), 0, 1},
        {"flying template 2", pFlyer.get(), 1, 2},    {"creature under the flyer 1", pFlyer.get(), 2, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The target is made through the source's type record, so one loop serves all three
        // classes and each case reads into a fresh object.
        cBase* const pTarget = c.pObject->GetType()->GetNewFunc()(&m_pool, nullptr);
        Owned<cBase> const owned(pTarget);
        // A refusal deep in the nest has to come back out through each enclosing Read: a level
        // that ignored its parent's result would return true here.
        EXPECT_FALSE(Read(WithVersion(*c.pObject, VersionAt(c.nDepth), c.nVersion), *pTarget));
    }
}

// A version 1 biped block holds no flag: it reads as false.
TEST_F(CreatureBlockTest, ABipedTemplateOfVersionOneHasNoFreeOrientation)
{
    Owned<gcPCBipedControllerTemplate> pSource = Make<gcPCBipedControllerTemplate>();
    // The qualified call writes the biped part without the player's block around it, so the
    // biped's version is at VersionAt(0) in this file and not at VersionAt(1).
    FileBytes bytes = Write([&](cFile& file) { pSource->gcBipedControllerTemplate::Write(file); });
    // Cut the flag word: the block and the file end four bytes earlier.
    uint32_t const nEnd = cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(0) - 4);
    // nEnd is where the end marker starts, so the four bytes before it are the flag and its
    // padding. Erasing them moves everything behind down by four.
    bytes.erase(bytes.begin() + nEnd - 4, bytes.begin() + nEnd);
    // The stored end has to follow the marker to its new place, or the reader would look for the
    // marker four bytes too far on.
    cStoreBigEndian(bytes.data() + VersionAt(0) - 4, nEnd - 4);
    cStoreBigEndian(bytes.data() + VersionAt(0), uint32_t{1});
    // The marker block after it names its own end.
    uint32_t const nMarkerEnd = cLoadBigEndian<uint32_t>(bytes.data() + nEnd + 4);
    // After the erase the next block starts at nEnd, with its end offset in the second word.
    // Offsets count from the start of the file, so this one drops by four as well.
    cStoreBigEndian(bytes.data() + nEnd + 4, nMarkerEnd - 4);
    Owned<gcPCBipedControllerTemplate> pBack = Make<gcPCBipedControllerTemplate>();
    // Starts as true so that a reader which merely skipped the flag would fail: version 1 has to
    // set it to false.
    pBack->m_bFreeOrientation = true;
    m_disc.PutFile(s_pFile, bytes);
    // Reads with the same qualified call that wrote the block, since the player's own Read would
    // expect one more block around it.
    EXPECT_TRUE(
        ReadBeforeMarker(s_pFile, [&](cFile& file) { return pBack->gcBipedControllerTemplate::Read(file, &m_pool); }));
    EXPECT_FALSE(pBack->m_bFreeOrientation);
}

TEST_F(CreatureBlockTest, TheReservedValuesAreKeptAndCopied)
{
    Owned<gcNPCBipedControllerTemplate> pBiped = Make<gcNPCBipedControllerTemplate>();
    Owned<gcNPCFlyingControllerTemplate> pFlyer = Make<gcNPCFlyingControllerTemplate>();
    // A new template starts with 1 in the field; the values stored below differ from it, so a
    // field that was not read or copied would show.
    EXPECT_EQ(pBiped->m_nReservedValue, 1u);
    EXPECT_EQ(pFlyer->m_nReservedValue, 1u);
    // Four different bytes, so a value cut short or stored in the wrong byte order would not
    // compare equal.
    pBiped->m_nReservedValue = 0xA1B2C3D4;
    pFlyer->m_nReservedValue = 77;
    FileBytes const bytes = Write(*pBiped);
    // Depth 0 is the NPC biped's own block here, and its last word before the end marker is the
    // reserved value, written after the nested biped block.
    uint32_t const nEnd = cLoadBigEndian<uint32_t>(bytes.data() + VersionAt(0) - 4);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + nEnd - 4), 0xA1B2C3D4u) << "the u32 after the biped block";
    Owned<gcNPCBipedControllerTemplate> pBipedBack = Make<gcNPCBipedControllerTemplate>();
    ASSERT_TRUE(Read(bytes, *pBipedBack));
    EXPECT_EQ(pBipedBack->m_nReservedValue, 0xA1B2C3D4u);
    Owned<gcNPCFlyingControllerTemplate> pFlyerBack = Make<gcNPCFlyingControllerTemplate>();
    ASSERT_TRUE(RoundTrip(*pFlyer, *pFlyerBack));
    EXPECT_EQ(pFlyerBack->m_nReservedValue, 77u);
    Owned<gcNPCBipedControllerTemplate> pCopy = Make<gcNPCBipedControllerTemplate>();
    // Copying is a path of its own beside Write and Read, so a field added to the template has to
    // be added there too.
    pCopy->AssignCopy(pBiped.get());
    EXPECT_EQ(pCopy->m_nReservedValue, 0xA1B2C3D4u);
}

TEST_F(CreatureTest, TheMoveAnglesGoOnlyWhenTheSpeedScaleIsNotSentAsZero)
{
    // Both creatures get the same speed in each case, so the flyer's length serves as the measure
    // for the biped's.
    gcEntity* const pFlyer = Creature<gcNPCFlyingControllerTemplate>(1, false);
    gcEntity* const pBiped = Creature<gcNPCBipedControllerTemplate>(2, false);
    pFlyer->SetPrimaryController(0, true);
    pBiped->SetPrimaryController(0, true);
    // 75 bits of position; three angles of 0 and a speed of 0 in 2 bits
    // each; a speed of 1/256 in 12 bits, then two angles of 0.
    struct Case {
        float fSpeed;
        int nBits;
    } const cases[] = {{0.0f, 83}, {0.001f, 83}, {0.003f, 97}, {1.0f, 87}};
    // The speed goes in steps of 1/256. 0.001 is 0.256 of a step and is sent as 0, so no move
    // angles follow; 0.003 is 0.768 of a step and is sent as one: 75 + 6 + 12 + 4 = 97 bits. 1.0
    // has a 2-bit form: 75 + 6 + 2 + 4 = 87.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fSpeed);
        Common(*pFlyer).m_fMoveSpeedScale = c.fSpeed;
        Common(*pBiped).m_fMoveSpeedScale = c.fSpeed;
        EXPECT_EQ(WriteRecord(*pFlyer, false), c.nBits) << "the flyer writes the record alone";
        // The reader has to decide from the speed it received whether the angles follow, and so
        // stop at the same bit as the writer.
        EXPECT_EQ(ReadRecord(*pFlyer, false), c.nBits);
        EXPECT_EQ(WriteRecord(*pBiped, false), c.nBits + 1) << "a biped without physics adds one bit";
        // The added bit comes right after the shared record, counted from the low end of each
        // byte: with 83 bits before it, it is bit 3 of byte 10. It is 0 for a biped without
        // physics.
        EXPECT_EQ(m_buffer[c.nBits / 8] >> (c.nBits % 8) & 1, 0);
        EXPECT_EQ(ReadRecord(*pBiped, false), c.nBits + 1);
    }
}

TEST_F(CreatureTest, TheRecordCarriesTheDesiredOrientationOrInFullStateTheModels)
{
    // The flyer is used because its record has nothing after the shared part.
    gcEntity* const pFlyer = Creature<gcNPCFlyingControllerTemplate>(1, false);
    pFlyer->SetPrimaryController(0, true);
    // The model faces 30 degrees and the desired heading is 45, so the value found in the record
    // tells which of the two was written.
    PlaceAt(*pFlyer, 3.0f, -4.0f, 5.5f, 30.0f);
    Common(*pFlyer).m_desiredHPR[0] = 45.0f;
    Common(*pFlyer).m_fMoveSpeedScale = 0.5f;
    Common(*pFlyer).m_fDesiredMoveHeading = -90.0f;
    Common(*pFlyer).m_fDesiredMovePitch = 10.0f;
    for (bool bFull : {false, true}) {
        SCOPED_TRACE(bFull);
        WriteRecord(*pFlyer, bFull);
        // The fields are decoded by hand instead of through ReadRecord, so a change made alike to
        // writer and reader would still be caught.
        cInStream in(m_buffer, sizeof(m_buffer));
        float f[11] = {};
        // Three coordinates of 14 + 11 bits each make the 75 bits of position.
        for (int i = 0; i < 3; ++i)
            in.Read(f[i], 14, 11, false);
        for (int i = 3; i < 6; ++i)
            in.Read(f[i], 9, 2, true);
        // The speed of 0.5 is not sent as zero, so the move heading and pitch follow it and may be
        // read.
        in.Read(f[6], 3, 8, true);
        in.Read(f[7], 9, 2, true);
        in.Read(f[8], 9, 2, true);
        // Halves and whole numbers fit the 11 fraction bits exactly, so the coordinates are
        // compared without a tolerance.
        EXPECT_EQ(f[0], 3.0f);
        EXPECT_EQ(f[1], -4.0f);
        EXPECT_EQ(f[2], 5.5f);
        // A network update carries the desired 45 degrees, a full state the model's own 30.
        EXPECT_NEAR(f[3], bFull ? 30.0f : 45.0f, 0.25f);
        EXPECT_EQ(f[6], 0.5f);
        EXPECT_EQ(f[7], -90.0f);
        EXPECT_EQ(f[8], 10.0f);
    }
}
