/*
 * Pins down the byte layout of the biped controller, its template and its configuration, and how
 * older versions are read. Expected files are spelled out by hand in big-endian form; writers are
 * compared with them byte by byte, and readers are run on them through the in-memory disc. Blocks
 * nest, and each opens with the absolute offset of its end marker, so the numbers in the tests
 * follow from the sizes: 8 bytes of file header, 12 to open a block, 4 to end it. Adding or
 * resizing a field moves the end offset of every block around it.
 */
#include "physics/dynamics/eBipedControllerTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "physics/dynamics/eBipedController.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

// Floats go into the expected bytes as their raw bits, so the comparison is exact.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class BipedBlockTest : public testing::Test {
protected:
    // The file has to be closed before its bytes are fetched from the disc.
    std::vector<uint8_t> Written(cBase const& object)
    {
        cFile file;
        EXPECT_TRUE(file.Create("w.bin"));
        object.Write(file);
        file.Close(false);
        return m_disc.GetFile("w.bin");
    }
    // The base configuration block at 20 (its end marker at 60): the name.
    static void BaseConfig(BigEndianBytes& bytes, unsigned int nAt, char const* pName)
    {
        // From nAt: 12 bytes to open, 4 for the field size, 20 of text, 2 of length and 2 of hash
        // put the end marker at nAt + 40.
        bytes.BlockBegin(nAt + 40, 1).U32(20);
        // The text fills a fixed field of 20 characters padded with zeros: "stand" is 5 characters
        // and 15 zeros. A longer name would make the unsigned subtraction wrap, so names here must
        // fit in 20.
        std::string const text = std::string(pName) + std::string(20 - std::string(pName).size(), '\0');
        for (char ch : text)
            bytes.U8(static_cast<uint8_t>(ch));
        bytes.U16(static_cast<uint16_t>(std::string(pName).size())).U16(Name(pName).GetHash()).BlockEnd();
    }
    // Appends an empty block, whose end marker follows its 12-byte opening at once, and closes the
    // file. Its offset comes from the current size, so call it last, when the tested block is
    // complete.
    static void Marker(BigEndianBytes& bytes)
    {
        uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
        bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer();
    }
    // Compares just the start, since a written file may go on after the block. The size test comes
    // first because the range built after it would otherwise run past the end of a short file.
    static bool StartsWith(std::vector<uint8_t> const& bytes, BigEndianBytes const& expected)
    {
        return bytes.size() >= expected.Size() &&
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())) == expected.Get();
    }

    // Each test gets a fresh fixture, so file names can be reused between tests. The pool is a
    // member too and so outlives the objects that the tests create as locals.
    TestDisc m_disc;
    cDynamicMemPool m_pool{"BipedBlockTest", 256 * 1024, 0};
};

// Version 4 as written: the base block, then the mass.
TEST_F(BipedBlockTest, TheConfigurationWritesItsMassAfterTheBaseBlock)
{
    eBipedControllerConfig config(nullptr);
    config.m_name = Name("stand");
    config.m_fMass = 2.5f;
    BigEndianBytes expected;
    // The base block ends at 64 and the mass takes 4 bytes, which puts this block's end marker at
    // 68.
    expected.FileHeader().BlockBegin(68, 4);
    BaseConfig(expected, 20, "stand");
    expected.U32(Bits(2.5f)).BlockEnd();
    EXPECT_TRUE(StartsWith(Written(config), expected));
}

// Versions 2 and 3 hold the mask of older files after the base block, which
// the owning template takes only while its own is still 1; version 2 has no
// mass.
TEST_F(BipedBlockTest, OldConfigurationsGiveTheirMaskToAnUnsetTemplate)
{
    struct Case {
        unsigned int nVersion;
        uint32_t nTemplateMask;
        uint32_t nMaskAfter;
        float fMassAfter;
    };
    // The file's mask is 0x22 throughout. An owner at 1 takes it, while one at 4 or 8 keeps its
    // own. Version 2 leaves the mass at the constructor's 1.0.
    for (Case c : {Case{2, 1, 0x22, 1.0f}, Case{2, 4, 4, 1.0f}, Case{3, 1, 0x22, 3.0f}, Case{3, 8, 8, 3.0f}}) {
        SCOPED_TRACE(testing::Message() << c.nVersion << " " << c.nTemplateMask);
        BigEndianBytes bytes;
        // Version 2 has the mask at 64 and ends at 68; version 3 adds the mass at 68 and ends at
        // 72.
        bytes.FileHeader().BlockBegin(c.nVersion == 2 ? 68 : 72, c.nVersion);
        BaseConfig(bytes, 20, "crouch");
        bytes.U32(0x22);
        if (c.nVersion == 3)
            bytes.U32(Bits(3.0f));
        bytes.BlockEnd();
        Marker(bytes);
        m_disc.PutFile("c.bin", bytes);

        eBipedControllerTemplate owner(nullptr);
        owner.m_nCollisionMask = c.nTemplateMask;
        // The configuration reaches the template's mask through the owner given here.
        eBipedControllerConfig config(&owner);
        EXPECT_TRUE(ReadBeforeMarker("c.bin", [&](cFile& file) { return config.Read(file, &m_pool); }));
        EXPECT_TRUE(config.m_name == Name("crouch"));
        EXPECT_EQ(config.m_fMass, c.fMassAfter);
        EXPECT_EQ(owner.m_nCollisionMask, c.nMaskAfter);
    }
}

// Another version, or a base block that fails, refuses the block at its end
// and keeps the values.
TEST_F(BipedBlockTest, OtherVersionsFailAtTheBlocksEnd)
{
    struct Case {
        char const* pWhat;
        unsigned int nVersion;
        unsigned int nBaseVersion;
    };
    for (Case c : {Case{"version 1", 1, 1}, Case{"version 5", 5, 1}, Case{"base version 2", 4, 2}}) {
        SCOPED_TRACE(c.pWhat);
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(68, c.nVersion);
        // Spelled out instead of using BaseConfig, which fixes the base version at 1. Everything
        // but the one version number is well formed, so that number alone causes the refusal.
        bytes.BlockBegin(60, c.nBaseVersion).U32(20);
        for (int i = 0; i < 20; ++i)
            bytes.U8(i < 4 ? 'f' : 0);
        bytes.U16(4).U16(Name("ffff").GetHash()).BlockEnd();
        bytes.U32(Bits(9.0f)).BlockEnd();
        Marker(bytes);
        m_disc.PutFile("bad.bin", bytes);
        eBipedControllerConfig config(nullptr);
        config.m_fMass = 1.5f;
        EXPECT_FALSE(ReadBeforeMarker("bad.bin", [&](cFile& file) { return config.Read(file, &m_pool); }));
        // The file holds 9.0, so 1.5 shows that nothing was taken from the refused block.
        EXPECT_EQ(config.m_fMass, 1.5f);
    }
}

// Version 4 as written: the base template block (version 5: three empty
// arrays and the mask), then gravity scale and slope limit.
TEST_F(BipedBlockTest, TheTemplateWritesItsTwoFloatsAfterTheBaseBlock)
{
    eBipedControllerTemplate source(nullptr);
    source.m_nCollisionMask = 7;
    source.m_fGravityScale = 0.5f;
    source.m_fSlopeLimit = 40.0f;
    BigEndianBytes expected;
    // The base block opens at 20, holds four words from 32 and ends at 48; the two floats start at
    // 52 and the outer block ends at 60.
    expected.FileHeader().BlockBegin(60, 4).BlockBegin(48, 5).U32(0).U32(0).U32(0).U32(7).BlockEnd();
    expected.U32(Bits(0.5f)).U32(Bits(40.0f)).BlockEnd();
    EXPECT_TRUE(StartsWith(Written(source), expected));

    // Through its own writer, with a configuration.
    auto* pConfig = new (&m_pool) eBipedControllerConfig(&source);
    pConfig->m_name = Name("stand");
    pConfig->m_fMass = 80.0f;
    ASSERT_TRUE(source.m_controllerConfigs.Add(pConfig));
    {
        cFile file;
        ASSERT_TRUE(file.Create("t.bin"));
        source.Write(file);
        // The template writes just its own block, so the marker that ReadBeforeMarker needs is
        // added by hand.
        WriteMarkerBlock(file);
        file.Close(false);
    }
    eBipedControllerTemplate read(nullptr);
    EXPECT_TRUE(ReadBeforeMarker("t.bin", [&](cFile& file) { return read.Read(file, &m_pool); }));
    ASSERT_EQ(read.m_controllerConfigs.GetSize(), 1);
    // The array holds base-class pointers; the cast shows that reading created the biped type and
    // not just a base configuration.
    auto const* pRead = dcast<eBipedControllerConfig const*>(read.m_controllerConfigs[0]);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_fMass, 80.0f);
    EXPECT_EQ(read.m_nCollisionMask, 7u);
    EXPECT_EQ(read.m_fGravityScale, 0.5f);
    EXPECT_EQ(read.m_fSlopeLimit, 40.0f);
    EXPECT_EQ(read.GetInstanceType(), eBipedController::Type());

    eBipedControllerTemplate copy(nullptr);
    // Copies from the template that was read, so these values have been through both the file and
    // the copy.
    copy.AssignCopy(&read);
    EXPECT_EQ(copy.m_fSlopeLimit, 40.0f);
    EXPECT_EQ(copy.m_fGravityScale, 0.5f);
    ASSERT_EQ(copy.m_controllerConfigs.GetSize(), 1);
    EXPECT_EQ(dcast<eBipedControllerConfig const*>(copy.m_controllerConfigs[0])->m_fMass, 80.0f);
}

// An old template, spelled out: version 3 around a version-4 base block
// (no mask of its own) holding one version-2 configuration, whose mask the
// template takes. Versions 2 and 5 are refused.
TEST_F(BipedBlockTest, AnOldTemplateTakesItsConfigurationsMask)
{
    for (unsigned int nVersion : {3u, 2u, 5u}) {
        SCOPED_TRACE(nVersion);
        BigEndianBytes bytes;
        // Working inwards: the base block opens at 20, the configuration at 40 and its own base at
        // 52. That one closes at 96, the mask fills 96 to 100, two empty arrays bring the base
        // block's end to 112, and two floats bring the outer end to 124.
        bytes.FileHeader().BlockBegin(124, nVersion).BlockBegin(112, 4).U32(1).U32(576);
        bytes.BlockBegin(100, 2);
        BaseConfig(bytes, 52, "stand");
        bytes.U32(0x22).BlockEnd();
        bytes.U32(0).U32(0).BlockEnd();
        bytes.U32(Bits(2.0f)).U32(Bits(55.0f)).BlockEnd();
        Marker(bytes);
        m_disc.PutFile("old.bin", bytes);
        eBipedControllerTemplate read(nullptr);
        bool const bRead = ReadBeforeMarker("old.bin", [&](cFile& file) { return read.Read(file, &m_pool); });
        EXPECT_EQ(bRead, nVersion == 3);
        if (!bRead) {
            // The file holds 55 and 2 for every version, so 50 and 1 are the constructor's values,
            // left alone by the refused read.
            EXPECT_EQ(read.m_fSlopeLimit, 50.0f);
            EXPECT_EQ(read.m_fGravityScale, 1.0f);
            continue;
        }
        ASSERT_EQ(read.m_controllerConfigs.GetSize(), 1);
        auto const* pConfig = dcast<eBipedControllerConfig const*>(read.m_controllerConfigs[0]);
        ASSERT_NE(pConfig, nullptr);
        EXPECT_TRUE(pConfig->m_name == Name("stand"));
        // A version 2 configuration carries no mass, so the constructor's value stays.
        EXPECT_EQ(pConfig->m_fMass, 1.0f);
        EXPECT_EQ(read.m_nCollisionMask, 0x22u);
        EXPECT_EQ(read.m_fGravityScale, 2.0f);
        EXPECT_EQ(read.m_fSlopeLimit, 55.0f);
    }
}

// The controller's block: version 1 around the base's.
TEST_F(BipedBlockTest, TheControllerBlockNestsTheBaseBlock)
{
    eBipedController controller(nullptr);
    BigEndianBytes expected;
    // The inner block opens at 20 and, being empty, ends at 32; the outer end marker follows its 4
    // bytes at 36. The controller adds no data of its own.
    expected.FileHeader().BlockBegin(8 + 12 + 12 + 4, 1).BlockBegin(8 + 12 + 12, 1).BlockEnd().BlockEnd();
    EXPECT_TRUE(StartsWith(Written(controller), expected));
    // The same bytes with the outer version raised to 2 must be refused, although the inner block
    // is still valid.
    for (unsigned int nVersion : {1u, 2u}) {
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(36, nVersion).BlockBegin(32, 1).BlockEnd().BlockEnd();
        Marker(bytes);
        m_disc.PutFile("b.bin", bytes);
        eBipedController read(nullptr);
        EXPECT_EQ(ReadBeforeMarker("b.bin", [&](cFile& file) { return read.Read(file, &m_pool); }), nVersion == 1);
    }
}

} // namespace
