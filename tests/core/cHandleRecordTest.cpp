// The file form of handles: the reference record's bytes, the embed rules of
// its writer, and its reader's finding, loading and creating.
#include "core/cHandle.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"
#include "tests/fixtures/TestObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kTextures = 11;
constexpr unsigned int kEntities = 141;

cName MakeName(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

// A name's 28-byte block form.
BigEndianBytes& NameBytes(BigEndianBytes& b, char const* pText)
{
    cName const name = MakeName(pText);
    b.U32(20);
    for (int i = 0; i < 20; ++i)
        b.U8(static_cast<uint8_t>(i < name.GetLength() ? pText[i] : 0));
    return b.U16(static_cast<uint16_t>(name.GetLength())).U16(name.GetHash());
}

// A reference record: type id, version, GUID, block size (version 1 on),
// name (not in a pack), embed byte.
BigEndianBytes& RecordBytes(BigEndianBytes& b, uint16_t nTypeId, uint16_t nVersion, cGUID guid, uint32_t nBlockSize,
                            char const* pName, uint8_t nEmbed)
{
    b.U16(nTypeId).U16(nVersion).U32(guid.m_nFirst).U32(guid.m_nSecond);
    if (nVersion >= 1)
        b.U32(nBlockSize);
    if (pName)
        NameBytes(b, pName);
    return b.U8(nEmbed);
}

class HandleRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pFactory = TestFactory::Create(&m_pool, {kTextures, kEntities});
        m_pOtherFactory = TestFactory::Create(&m_otherPool, {kTextures, kEntities});
    }
    void TearDown() override
    {
        delete m_pFactory;
        delete m_pOtherFactory;
    }

    TestEntity* Entity(TestFactory* pFactory, cGUID guid, char const* pName = "", uint32_t nValue = 0)
    {
        auto* pEntity = static_cast<TestEntity*>(pFactory->CreateObject(TestEntity::Type(), guid, false, 0, false));
        EXPECT_NE(pEntity, nullptr);
        pEntity->SetName(MakeName(pName));
        pEntity->m_nValue = nValue;
        return pEntity;
    }
    TestTexture* Texture(TestFactory* pFactory, cGUID guid)
    {
        auto* pTexture = static_cast<TestTexture*>(pFactory->CreateObject(TestTexture::Type(), guid, false, 0, true));
        EXPECT_NE(pTexture, nullptr);
        return pTexture;
    }

    // The bytes of a file written by body inside one block, as created with
    // the current settings.
    std::vector<uint8_t> Written(std::function<void(cWriteBlock&)> const& body)
    {
        cFile file;
        EXPECT_TRUE(file.Create("r.bin"));
        {
            cWriteBlock block(file, 1);
            body(block);
        }
        file.Close(false);
        return m_disc.GetFile("r.bin");
    }

    // Stores the file and runs body on it inside its first block.
    void Read(std::vector<uint8_t> const& bytes, std::function<void(cFile&, cReadBlock&)> const& body)
    {
        m_disc.PutFile("r.bin", bytes);
        cFile file;
        ASSERT_TRUE(file.Open("r.bin"));
        {
            cReadBlock block(file, 1, true);
            body(file, block);
        }
        file.Close(false);
    }

    // A file: header (of a pack when bPack), one block of version 1 around
    // content, padded, and one word after the block (a written file's
    // trailer, or a word for the reader to find there).
    static std::vector<uint8_t> FileOf(BigEndianBytes content, bool bPack = false, uint32_t nAfter = 0x5EE5EE5E)
    {
        content.Pad4();
        BigEndianBytes b;
        b.FileHeader(bPack ? 0xFAAFFAAF : 0xFBBFFBBF);
        b.BlockBegin(static_cast<uint32_t>(20 + content.Size()), 1);
        std::vector<uint8_t> bytes = b.Get();
        bytes.insert(bytes.end(), content.Get().begin(), content.Get().end());
        BigEndianBytes tail;
        tail.BlockEnd().U32(nAfter);
        bytes.insert(bytes.end(), tail.Get().begin(), tail.Get().end());
        return bytes;
    }

    FileSettings m_settings;
    TestDisc m_disc;
    cDynamicMemPool m_pool{"HandleRecordTest", 512 * 1024, 0};
    cDynamicMemPool m_otherPool{"HandleRecordTest.other", 256 * 1024, 0};
    TestFactory* m_pFactory = nullptr;
    TestFactory* m_pOtherFactory = nullptr;
};

TEST_F(HandleRecordTest, NullAndStaleHandlesAreFourBytesOfOnes)
{
    TestEntity* pGone = Entity(m_pFactory, cGUID(0x51, 1));
    cHandle const stale(pGone);
    delete pGone;
    std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) {
        cHandle().Write(block);
        stale.Write(block);
    });
    EXPECT_EQ(bytes, FileOf(BigEndianBytes().U32(0xFFFFFFFF).U32(0xFFFFFFFF), false, kFileTrailer));

    Read(bytes, [&](cFile& file, cReadBlock& block) {
        cHandle handle;
        handle.Read(block, &m_pool);
        EXPECT_EQ(handle.m_nHandle, 0u);
        EXPECT_EQ(file.GetCurrentPos(), 24u);
        block.Skip();
    });
}

TEST_F(HandleRecordTest, RecordLayoutInAFileAndInAPack)
{
    TestEntity* pCrate = Entity(m_pFactory, cGUID(0x1A, 0x2B), "Crate");
    pCrate->SetBlockSize(0x130);
    // Without a written-object list nothing is new, so nothing is embedded.
    BigEndianBytes record;
    record.U16(140)
        .U16(1)
        .U32(0x1A)
        .U32(0x2B)
        .U32(0x130)
        .U32(20)
        .Bytes({'C', 'r', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        .U16(5)
        .U16(0x09F1)
        .U8(0);
    EXPECT_EQ(Written([&](cWriteBlock& block) { cHandle(pCrate).Write(block); }), FileOf(record, false, kFileTrailer));

    // A pack stores no name: 28 bytes fewer.
    cFile::s_bWritePack = true;
    BigEndianBytes packRecord;
    packRecord.U16(140).U16(1).U32(0x1A).U32(0x2B).U32(0x130).U8(0);
    EXPECT_EQ(Written([&](cWriteBlock& block) { cHandle(pCrate).Write(block); }),
              FileOf(packRecord, true, kFileTrailer));
}

// The writer's embed byte, and whether the object's own record follows it.
TEST_F(HandleRecordTest, EmbedRules)
{
    struct Case {
        char const* pWhat;
        bool bPack;
        bool bList;
        bool bExternal;
        bool bSamePool;
        uint32_t nObjectFactoryFlags;
        uint16_t nObjectFlags;
        bool bPackLocalized;
        uint8_t nEmbed;
        bool bRecord;
    };
    Case const cases[] = {
        {"file, external: its own file", false, true, true, true, 1, 0, false, 1, false},
        {"file, external, no list", false, false, true, false, 0, 0, false, 1, false},
        {"file, internal, no list: not new", false, false, false, true, 1, 0, false, 0, false},
        {"file, internal, same pool", false, true, false, true, 1, 0, false, 1, true},
        {"file, internal, other pool", false, true, false, false, 1, 0, false, 0, false},
        {"pack, external, same pool", true, true, true, true, 0, 0, false, 1, true},
        {"pack, external, other pool, not embeddable", true, true, true, false, 0, 0, false, 0, false},
        {"pack, external, other pool, embeddable", true, true, true, false, 1, 0, false, 1, true},
        {"pack, internal, other pool, embeddable", true, true, false, false, 1, 0, false, 0, false},
        {"file, localized, pack-localized off", false, true, false, true, 1, cObject::FLAG_LANGUAGE, false, 0, false},
        {"file, language data, pack-localized off", false, true, false, true, 1, cObject::FLAG_LANGUAGE_DATA, false, 0,
         false},
        {"file, localized, pack-localized on", false, true, false, true, 1, cObject::FLAG_LANGUAGE, true, 1, true},
    };
    uint32_t n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        ++n;
        cFile::s_bWritePack = c.bPack;
        cFile::s_bWriteObjectList = c.bList;
        cFile::s_bWritePackLocalized = c.bPackLocalized;
        m_pOtherFactory->SetFactoryFlags(c.nObjectFactoryFlags);
        m_pFactory->SetFactoryFlags(c.nObjectFactoryFlags);
        TestFactory* pHome = c.bSamePool ? m_pFactory : m_pOtherFactory;
        cObject* pObject = c.bExternal ? static_cast<cObject*>(Texture(pHome, cGUID(0x600 + n, 1)))
                                       : Entity(pHome, cGUID(0x600 + n, 1));
        pObject->SetFlags(static_cast<uint16_t>(pObject->GetFlags() | c.nObjectFlags));
        // The record counts as held by the factory of m_pool.
        std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) { cHandle(pObject).Write(block, m_pFactory); });
        size_t const nEmbedAt = 8 + 12 + 16 + (c.bPack ? 0 : 28);
        ASSERT_GT(bytes.size(), nEmbedAt);
        EXPECT_EQ(bytes[nEmbedAt], c.nEmbed);
        // Block end marker and trailer follow the padded record when no
        // object record does.
        size_t const nBare = ((nEmbedAt + 1 + 3) & ~size_t{3}) + 8;
        EXPECT_EQ(bytes.size() > nBare, c.bRecord) << bytes.size();
        delete pObject;
    }
}

// An object is new at most once per file: the second record of it does not
// embed it again.
TEST_F(HandleRecordTest, AnObjectIsEmbeddedOncePerFile)
{
    cFile::s_bWriteObjectList = true;
    TestEntity* pEntity = Entity(m_pFactory, cGUID(0x71, 1), "Twice");
    std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) {
        cHandle(pEntity).Write(block, m_pFactory);
        cHandle(pEntity).Write(block, m_pFactory);
    });
    Read(bytes, [&](cFile& file, cReadBlock& block) {
        cHandle first;
        first.Read(block, &m_otherPool);
        cHandle second;
        second.Read(block, &m_otherPool);
        ASSERT_NE(first.Get(), nullptr);
        EXPECT_EQ(second, first);
        EXPECT_FALSE(file.HasFailed());
        EXPECT_EQ(first.Get()->GetFlags() & cObject::FLAG_NOT_LOADED, 0);
        EXPECT_STREQ(first.Get()->GetName(), "Twice");
    });
}

TEST_F(HandleRecordTest, VersionZeroHasNoBlockSize)
{
    BigEndianBytes content;
    RecordBytes(content, 140, 0, cGUID(0x81, 2), 0, "Old", 0).U8(0x77);
    Read(FileOf(content), [&](cFile&, cReadBlock& block) {
        cHandle handle;
        handle.Read(block, &m_pool);
        unsigned char nNext = 0;
        block.Read(nNext);
        EXPECT_EQ(nNext, 0x77);
        ASSERT_NE(handle.Get(), nullptr);
        EXPECT_EQ(handle.Get()->GetBlockSize(), 0u);
    });
}

// A reference to an object that exists skips the inline record behind it:
// the object is not read a second time.
TEST_F(HandleRecordTest, ExistingObjectKeepsItsNameAndData)
{
    TestEntity* pEntity = Entity(m_pFactory, cGUID(0x91, 3), "Keep", 7);
    cFile::s_bWriteObjectList = true;
    TestEntity* pStored = Entity(m_pOtherFactory, cGUID(0x91, 3), "Other", 99);
    std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) {
        cHandle(pStored).Write(block, m_pOtherFactory);
        block.Write(static_cast<unsigned char>(0x77));
    });
    Read(bytes, [&](cFile& file, cReadBlock& block) {
        cHandle handle;
        handle.Read(block, &m_pool);
        unsigned char nNext = 0;
        block.Read(nNext);
        EXPECT_EQ(nNext, 0x77);
        EXPECT_FALSE(file.HasFailed());
        EXPECT_EQ(handle.Get(), pEntity);
    });
    EXPECT_STREQ(pEntity->GetName(), "Keep");
    EXPECT_EQ(pEntity->m_nValue, 7u);
}

// References that nothing resolves: placeholders where the object's data
// would be in this file, nothing otherwise.
TEST_F(HandleRecordTest, UnresolvedReferences)
{
    struct Case {
        char const* pWhat;
        bool bPack;
        uint16_t nTypeId;
        uint32_t nBlockSize;
        bool bPlaceholder;
    };
    Case const cases[] = {
        {"file, internal class", false, 140, 0, true},
        {"file, external class: its data is not in this file", false, 811, 0, false},
        {"pack, internal class, no block size", true, 140, 0, false},
        {"pack, internal class, block size", true, 140, 64, true},
        {"pack, external class, block size", true, 811, 64, true},
        {"file, class without a group", false, 800, 0, false},
    };
    uint32_t n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        cGUID const guid(0xA00 + ++n, 5);
        BigEndianBytes content;
        RecordBytes(content, c.nTypeId, 1, guid, c.nBlockSize, c.bPack ? nullptr : "Lost", 0).U8(0x77);
        Read(FileOf(content, c.bPack), [&](cFile& file, cReadBlock& block) {
            cHandle handle;
            handle.Read(block, &m_pool);
            unsigned char nNext = 0;
            block.Read(nNext);
            EXPECT_EQ(nNext, 0x77);
            EXPECT_FALSE(file.HasFailed());
            cObject* pObject = handle.Get();
            ASSERT_EQ(pObject != nullptr, c.bPlaceholder);
            if (!pObject)
                return;
            EXPECT_EQ(pObject->GetFlags() & (cObject::FLAG_KEEP | cObject::FLAG_NOT_LOADED),
                      cObject::FLAG_KEEP | cObject::FLAG_NOT_LOADED);
            EXPECT_EQ(pObject->GetType()->GetTypeId(), c.nTypeId);
            EXPECT_STREQ(pObject->GetName(), c.bPack ? "" : "Lost");
            EXPECT_EQ(m_pFactory->FindObject(pObject->GetType(), guid, false), pObject);
        });
    }
}

// A reference with its object's record inline loads the object from it.
TEST_F(HandleRecordTest, InlineRecordLoadsTheObject)
{
    cFile::s_bWriteObjectList = true;
    TestEntity* pStored = Entity(m_pOtherFactory, cGUID(0xB1, 6), "Inline", 42);
    std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) { cHandle(pStored).Write(block, m_pOtherFactory); });
    Read(bytes, [&](cFile& file, cReadBlock& block) {
        cHandle handle;
        handle.Read(block, &m_pool);
        EXPECT_FALSE(file.HasFailed());
        auto* pEntity = static_cast<TestEntity*>(handle.Get());
        ASSERT_NE(pEntity, nullptr);
        EXPECT_EQ(pEntity->GetOwner(), m_pFactory->Group(1));
        EXPECT_EQ(pEntity->m_nValue, 42u);
        EXPECT_STREQ(pEntity->GetName(), "Inline");
        EXPECT_EQ(pEntity->GetFlags() & (cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED), cObject::FLAG_LOADED);
        EXPECT_GT(pEntity->GetBlockSize(), 0u);
    });
}

// Inline records that nothing can take are stepped over: classes without a
// group here, ids that no class has, pools without a factory. A class id
// below 1,024 without a creation function still finds an existing object.
TEST_F(HandleRecordTest, InlineRecordsThatNothingTakesArePassedOver)
{
    TestTexture* pTexture = Texture(m_pFactory, cGUID(0xC1, 7));
    cFile::s_bWritePack = true;
    cFile::s_bWriteObjectList = true;
    TestEntity* pStored = Entity(m_pOtherFactory, cGUID(0xC2, 7), "Skipped", 5);
    // In a pack, only a recorded block size lets the reader load it.
    pStored->SetBlockSize(64);
    std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) {
        cHandle(pStored).Write(block, m_pOtherFactory);
        block.Write(static_cast<unsigned char>(0x77));
    });
    // The stored class id becomes one that no class uses, then one that no
    // group here manages; the pool without a factory is the last case.
    size_t const nTypeAt = 20;
    ASSERT_EQ(bytes[nTypeAt + 1], 140);
    cDynamicMemPool bare("HandleRecordTest.bare", 64 * 1024, 0);
    struct Case {
        uint16_t nTypeId;
        cMemPool* pPool;
    };
    for (Case c : {Case{999, &m_pool}, Case{800, &m_pool}, Case{140, &bare}, Case{140, &m_pool}}) {
        SCOPED_TRACE(c.nTypeId);
        bool const bTaken = c.nTypeId == 140 && c.pPool == &m_pool;
        bytes[nTypeAt] = static_cast<uint8_t>(c.nTypeId >> 8);
        bytes[nTypeAt + 1] = static_cast<uint8_t>(c.nTypeId);
        Read(bytes, [&](cFile& file, cReadBlock& block) {
            cHandle handle;
            handle.Read(block, c.pPool);
            unsigned char nNext = 0;
            block.Read(nNext);
            EXPECT_EQ(nNext, 0x77);
            EXPECT_FALSE(file.HasFailed());
            // The last case shows that the record is one the reader takes.
            EXPECT_EQ(handle.Get() != nullptr, bTaken);
        });
    }

    // The abstract texture class (10) has no creation function and names
    // an existing texture.
    cFile::s_bWritePack = false;
    BigEndianBytes content;
    RecordBytes(content, 10, 1, cGUID(0xC1, 7), 0, "", 1).U8(0x77);
    Read(FileOf(content), [&](cFile&, cReadBlock& block) {
        cHandle handle;
        handle.Read(block, &m_pool);
        EXPECT_EQ(handle.Get(), pTexture);
    });
}

// A reference whose object cannot be made (a class with a group but no
// creation function, or an object manager without a free slot) reserves the
// block its record asks for; the failed creation gives it back.
TEST_F(HandleRecordTest, AFailedCreationGivesItsBlockBack)
{
    struct Case {
        char const* pWhat;
        bool bPack;
        uint16_t nTypeId;
        uint8_t nEmbed;
        bool bFullManager;
    };
    Case const cases[] = {
        // The shape a fuzzed entity file found: an inline record of a texture
        // class that cannot be created, whose reservation stayed in the pool.
        {"file, abstract external class: loaded", false, 10, 1, false},
        {"pack, abstract class: a placeholder", true, 10, 0, false},
        {"pack, abstract class inline: loaded", true, 10, 1, false},
        {"file, internal class, full manager: a placeholder", false, 140, 0, true},
        {"pack, internal class inline, full manager: loaded", true, 140, 1, true},
    };
    uint32_t n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        BigEndianBytes content;
        RecordBytes(content, c.nTypeId, 1, cGUID(0xF00 + ++n, 9), 4096, c.bPack ? nullptr : "Lost", c.nEmbed);
        if (c.nEmbed == 1 && c.bPack) {
            // The inline record that nothing will read: a block of one word.
            content.Pad4();
            uint32_t const nStart = static_cast<uint32_t>(content.Size()) + 20;
            content.U32(0xBBBBBBBB).U32(nStart + 16).U32(1).U32(0x11).U32(0xBEBEBEBE);
        }
        content.U8(0x77);
        std::vector<TestObject*> fillers;
        while (c.bFullManager) {
            auto* pObject = static_cast<TestObject*>(TestObject::New(TestObjectPool(), nullptr));
            pObject->SetGUID(cGUID(0x7D000000 + static_cast<uint32_t>(fillers.size()), 0x5EED));
            if (!cManager::Add(pObject)) {
                delete pObject;
                break;
            }
            fillers.push_back(pObject);
        }
        cDynamicMemPool pool("HandleRecordTest.failed", 64 * 1024, 0);
        TestFactory* pFactory = TestFactory::Create(&pool, {kTextures, kEntities});
        unsigned int const nUsed = pool.GetAllocator()->GetUsedSize();
        Read(FileOf(content, c.bPack), [&](cFile& file, cReadBlock& block) {
            cHandle handle;
            handle.Read(block, &pool);
            unsigned char nNext = 0;
            block.Read(nNext);
            EXPECT_EQ(nNext, 0x77);
            EXPECT_FALSE(file.HasFailed());
            EXPECT_EQ(handle.Get(), nullptr);
        });
        EXPECT_EQ(pool.GetAllocator()->GetUsedSize(), nUsed);
        delete pFactory;
        EXPECT_EQ(pool.GetAllocator()->GetUsedSize(), 0u);
        for (TestObject* pObject : fillers)
            delete pObject;
    }
}

// No class can have an id of 1,024 or more, so whether a record follows is
// unknowable: the enclosing record fails, and the blocks around it stay
// readable.
TEST_F(HandleRecordTest, TypeIdBeyondTheRegistryFailsTheEnclosingRecord)
{
    for (uint16_t nTypeId : {uint16_t{1024}, uint16_t{0x7FFF}}) {
        SCOPED_TRACE(nTypeId);
        BigEndianBytes inner;
        inner.BlockBegin(0, 1);
        RecordBytes(inner, nTypeId, 1, cGUID(0xD1, 8), 0, "Far", 1);
        inner.U32(0x12345678).U32(0x12345678).Pad4();
        // The inner block's end offset: 20 (outer header) + its size.
        std::vector<uint8_t> innerBytes = inner.Get();
        uint32_t const nInnerEnd = static_cast<uint32_t>(20 + innerBytes.size());
        innerBytes[4] = static_cast<uint8_t>(nInnerEnd >> 24);
        innerBytes[5] = static_cast<uint8_t>(nInnerEnd >> 16);
        innerBytes[6] = static_cast<uint8_t>(nInnerEnd >> 8);
        innerBytes[7] = static_cast<uint8_t>(nInnerEnd);
        BigEndianBytes content;
        for (uint8_t byte : innerBytes)
            content.U8(byte);
        content.BlockEnd().U32(0x7777);

        Read(FileOf(content), [&](cFile& file, cReadBlock& outer) {
            {
                cReadBlock block(file, 1, true);
                cHandle handle;
                handle.Read(block, &m_pool);
                EXPECT_EQ(handle.m_nHandle, 0u);
                EXPECT_TRUE(file.HasFailed());
                EXPECT_EQ(file.GetCurrentPos(), nInnerEnd);
            }
            unsigned int nAfter = 0;
            outer.Read(nAfter);
            EXPECT_EQ(nAfter, 0x7777u);
        });
        EXPECT_EQ(m_pFactory->Group(1)->GetMembers(), nullptr);
    }
}

} // namespace

// An object whose own file is named from inside two open files finds both
// file slots taken: the open is refused, and the next reference read while a
// slot is free loads it. A file that was missing stays a failed load.
TEST_F(HandleRecordTest, AnOwnFileRefusedForWantOfASlotLoadsAtTheNextReference)
{
    struct Case {
        char const* pWhat;
        bool bSlotsTaken;
        uint16_t nFlagsAfterFirst;
        uint32_t nValueAfterSecond;
    };
    Case const cases[] = {
        {"both slots taken at the first reference", true, cObject::FLAG_NOT_LOADED, 23},
        {"the file missing at the first reference", false, cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED, 0},
    };
    cFile::s_bWriteObjectList = true;
    m_disc.PutFile("other.bin", FileOf(BigEndianBytes()));
    uint32_t n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TestTexture* pStored = Texture(m_pOtherFactory, cGUID(0xC10 + ++n, 2));
        pStored->m_nValue = 23;
        if (c.bSlotsTaken) {
            ASSERT_TRUE(pStored->Save());
        }
        std::vector<uint8_t> bytes = Written([&](cWriteBlock& block) {
            cHandle(pStored).Write(block, m_pOtherFactory);
            cHandle(pStored).Write(block, m_pOtherFactory);
        });
        Read(bytes, [&](cFile& file, cReadBlock& block) {
            cFile other;
            if (c.bSlotsTaken) {
                ASSERT_TRUE(other.Open("other.bin"));
            }
            cHandle first;
            first.Read(block, &m_pool);
            auto* pTexture = static_cast<TestTexture*>(first.Get());
            ASSERT_NE(pTexture, nullptr);
            EXPECT_EQ(pTexture->GetFlags() & (cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED), c.nFlagsAfterFirst);
            other.Close(false);
            if (!c.bSlotsTaken) {
                ASSERT_TRUE(pStored->Save());
            }
            cHandle second;
            second.Read(block, &m_pool);
            EXPECT_EQ(second, first);
            EXPECT_FALSE(file.HasFailed());
            EXPECT_EQ(pTexture->m_nValue, c.nValueAfterSecond);
            EXPECT_EQ((pTexture->GetFlags() & cObject::FLAG_NOT_LOADED) == 0, c.nValueAfterSecond != 0);
        });
        delete pStored;
    }
}
