#include "models/eHeightmapTemplate.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "models/eHeightmap.h"
#include "physics/collision/eHeightmapShape.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <memory>
#include <vector>

namespace {

// Doubles of the classes a template refers to.
class TestTerrainMtl : public eHeightmapMtl {
public:
    TestTerrainMtl() : eHeightmapMtl(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const&, eWorld const*, mOCS const&, float, float, mVec3 const&, float, int,
                      eTexture const*, unsigned int) const override
    {
    }
};
class TestTerrainSurface : public eSurface {
public:
    TestTerrainSurface() : eSurface(nullptr) {}
    void AssignCopy(cBase const*) override {}
};
class TestTerrainTexture : public eTexture {
public:
    TestTerrainTexture() : eTexture(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

uint32_t WordAt(std::vector<uint8_t> const& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | uint32_t{b[at + 3]};
}

void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
}

// The template block starts after the file's eight-byte header; its first
// field after the parent's block follows the parent's end marker.
constexpr size_t kOuter = 8;
size_t OwnFields(std::vector<uint8_t> const& b) { return WordAt(b, kOuter + 12 + 4) + 4; }

class HeightmapTemplateTest : public testing::Test {
protected:
    // A template made in the test's pool (so that it has a pool that can
    // name a video pool), registered so that it has a handle.
    eHeightmapTemplate* Make()
    {
        auto* p = new (&m_pool) eHeightmapTemplate(nullptr);
        cManager::Add(p);
        return p;
    }

    std::vector<uint8_t> Written(eHeightmapTemplate const& t)
    {
        cFile file;
        EXPECT_TRUE(file.Create("t.gt"));
        t.Write(file);
        WriteMarkerBlock(file);
        file.Close(false);
        return m_disc.GetFile("t.gt");
    }

    // Reads bytes into t; bExpectMarker checks that the reader left the
    // file at the block written after it.
    bool ReadFrom(eHeightmapTemplate& t, std::vector<uint8_t> const& bytes, bool bExpectMarker = true)
    {
        m_disc.PutFile("r.gt", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("r.gt"));
        bool const bRead = t.Read(file, &m_pool);
        if (bExpectMarker)
            ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // A template with a value in every stored field and a shape of two
    // heights.
    void Fill(eHeightmapTemplate& t)
    {
        t.m_rawName.Set("hill");
        t.m_nSpare1 = 7;
        t.m_nSpare2 = 8;
        t.m_nVertsPerSide = 9;
        t.m_nTilesPerSide = 2;
        t.m_fSpacing = 2.5f;
        t.m_fMaxHeight = 10.0f;
        t.m_fMinHeight = -3.0f;
        eHeightmapTile tile;
        tile.m_fMinHeight = -1.0f;
        tile.m_fMaxHeight = 4.0f;
        tile.m_nTileWord = 0xA1B2C3D4;
        t.m_tiles.SetSize(1, tile);
        t.CreateColData();
        t.GetShape()->m_heights.SetSize(2, 0.0f);
        t.GetShape()->m_heights[0] = 1.5f;
        t.GetShape()->m_heights[1] = -2.0f;
        PlaceAsShapeBlock(*t.GetShape());
    }

    cDynamicMemPool m_pool{"HeightmapTemplateTest", 256 * 1024, 0};
    TestDisc m_disc;
};

using TemplatePtr = std::unique_ptr<eHeightmapTemplate>;

TEST_F(HeightmapTemplateTest, RegistrationDefaultsAndInstanceType)
{
    cType const* pType = eHeightmapTemplate::Type();
    EXPECT_EQ(pType->GetTypeId(), 84u);
    EXPECT_EQ(pType->GetParentType()->GetTypeId(), 33u);
    EXPECT_NE(pType->GetNewFunc(), nullptr);
    EXPECT_STREQ(pType->GetDataDir(), "GeomTemplates");
    EXPECT_STREQ(pType->GetFileExt(), "gt");
    EXPECT_EQ(pType->GetFlags(), 5u);

    TemplatePtr t(static_cast<eHeightmapTemplate*>(pType->GetNewFunc()(&m_pool, nullptr)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_nVertsPerSide, 65);
    EXPECT_EQ(t->m_nTilesPerSide, 16);
    EXPECT_EQ(t->m_fSpacing, 4.0f);
    EXPECT_EQ(t->m_tiles.GetSize(), 0);
    EXPECT_EQ(t->GetShape(), nullptr);
    EXPECT_EQ(t->m_pPlatformMarker, nullptr);

    // The instance class is declared by its record alone: created by no
    // one until the instance is built.
    cType const* pInstance = t->GetInstanceType();
    EXPECT_EQ(pInstance, eHeightmap::Type());
    EXPECT_EQ(pInstance->GetTypeId(), 85u);
    EXPECT_EQ(pInstance->GetParentType()->GetTypeId(), 26u);
    EXPECT_EQ(pInstance->GetParentType()->GetParentType()->GetTypeId(), 22u);
}

TEST_F(HeightmapTemplateTest, TileIndexAndTheRawFileDependency)
{
    eHeightmapTemplate t(nullptr);
    EXPECT_EQ(t.GetTileIndex(3, 2), 35);

    cFilename path("stale");
    EXPECT_EQ(t.GetNumExternalDependencies(), 0);
    t.GetExternalDependency(0, &path);
    EXPECT_STREQ(path.Get(), "");

    t.m_rawName.Set("name");
    EXPECT_EQ(t.GetNumExternalDependencies(), 1);
    t.GetExternalDependency(5, &path);
    EXPECT_STREQ(path.Get(), "Heightmaps/name.raw");
}

TEST_F(HeightmapTemplateTest, CreateColDataSizesFlatHeightsFromVerticesPerSide)
{
    struct Case {
        int nVertsPerSide;
        int nHeights;
    };
    // A negative side would square to a positive count: it has no tiles.
    Case const cases[] = {{65, 6400}, {9, 100}, {5, 25}, {1, 0}, {0, 0}, {-7, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVertsPerSide);
        TemplatePtr t(Make());
        t->m_nVertsPerSide = c.nVertsPerSide;
        t->CreateColData();
        eHeightmapShape* pShape = t->GetShape();
        ASSERT_NE(pShape, nullptr);
        EXPECT_EQ(pShape->GetOwner(), t.get());
        EXPECT_EQ(pShape->GetRadius(), -1.0f);
        EXPECT_EQ(pShape->m_heightmap.Get(), t.get());
        ASSERT_EQ(pShape->m_heights.GetSize(), c.nHeights);
        for (int i = 0; i < c.nHeights; ++i)
            ASSERT_EQ(pShape->m_heights[i], 0.0f) << i;
    }
    // An existing shape is kept and flattened; an unregistered template
    // gives it no handle.
    eHeightmapTemplate loose(nullptr);
    loose.m_nVertsPerSide = 5;
    loose.CreateColData();
    eHeightmapShape* pShape = loose.GetShape();
    pShape->m_heights[3] = 9.0f;
    loose.CreateColData();
    EXPECT_EQ(loose.GetShape(), pShape);
    EXPECT_EQ(pShape->m_heights[3], 0.0f);
    EXPECT_EQ(pShape->m_heightmap.m_nHandle, 0u);
}

// The fields after the parent's block, spelled out: the name, four
// integers and the spacing, the texture, the tiles, maximum height before
// minimum, the shape as a polymorphic member and an empty platform block.
TEST_F(HeightmapTemplateTest, BlockLayoutAfterTheParentBlock)
{
    TemplatePtr t(Make());
    Fill(*t);
    std::vector<uint8_t> const bytes = Written(*t);
    size_t const at = OwnFields(bytes);

    BigEndianBytes b;
    b.U32(20).Bytes({'h', 'i', 'l', 'l'});
    for (int i = 4; i < 20; ++i)
        b.U8(0);
    b.U16(4).U16(t->m_rawName.GetHash());
    b.U32(7).U32(8).U32(9).U32(2).U32(Bits(2.5f));
    b.U32(0xFFFFFFFF);
    b.U32(1).U32(Bits(-1.0f)).U32(Bits(4.0f)).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0xA1B2C3D4);
    b.U32(Bits(10.0f)).U32(Bits(-3.0f));
    uint32_t const nShape = static_cast<uint32_t>(at + b.Size() + 4);
    b.U32(743).BlockBegin(nShape + 12 + kShapeBlockSize + 12, 1);
    ShapeBlock(b, nShape + 12);
    b.U32(2).U32(Bits(1.5f)).U32(Bits(-2.0f)).BlockEnd();
    uint32_t const nPlatform = static_cast<uint32_t>(at + b.Size());
    b.BlockBegin(nPlatform + 16, 1).U8(0).Pad4().BlockEnd();

    ASSERT_GE(bytes.size(), at + b.Size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + b.Size())), b.Get());
    EXPECT_EQ(WordAt(bytes, at + b.Size()), kBlockEndMarker) << "the template block ends after the platform block";
    EXPECT_EQ(WordAt(bytes, kOuter + 8), 6u);
}

// What this system writes reads back (the reader always opens a platform
// block, so the writer writes an empty one).
TEST_F(HeightmapTemplateTest, RoundTripThroughTheSystemsOwnWriterAndReader)
{
    TemplatePtr source(Make());
    Fill(*source);
    source->m_nSpare3 = 99;
    std::vector<uint8_t> const bytes = Written(*source);

    TemplatePtr read(Make());
    ASSERT_TRUE(ReadFrom(*read, bytes));
    EXPECT_STREQ(read->m_rawName.Get(), "hill");
    EXPECT_EQ(read->m_nSpare1, 7);
    EXPECT_EQ(read->m_nSpare2, 8);
    EXPECT_EQ(read->m_nSpare3, 0) << "not stored";
    EXPECT_EQ(read->m_nVertsPerSide, 9);
    EXPECT_EQ(read->m_nTilesPerSide, 2);
    EXPECT_EQ(read->m_fSpacing, 2.5f);
    EXPECT_EQ(read->m_fMaxHeight, 10.0f);
    EXPECT_EQ(read->m_fMinHeight, -3.0f);
    ASSERT_EQ(read->m_tiles.GetSize(), 1);
    EXPECT_EQ(read->m_tiles[0].m_fMinHeight, -1.0f);
    EXPECT_EQ(read->m_tiles[0].m_fMaxHeight, 4.0f);
    EXPECT_EQ(read->m_tiles[0].m_nTileWord, 0xA1B2C3D4u);
    eHeightmapShape* pShape = read->GetShape();
    ASSERT_NE(pShape, nullptr);
    ASSERT_EQ(pShape->m_heights.GetSize(), 2) << "stored heights are kept";
    EXPECT_EQ(pShape->m_heights[0], 1.5f);
    EXPECT_EQ(pShape->m_heights[1], -2.0f);
    EXPECT_EQ(pShape->m_nSurfaceIndex, 3);
    EXPECT_EQ(pShape->GetOwner(), read.get());
    EXPECT_EQ(pShape->m_heightmap.Get(), read.get()) << "the shape reaches its template";
    EXPECT_EQ(read->m_pPlatformMarker, nullptr);

    // Rereading into the same template reads into its own shape.
    ASSERT_TRUE(ReadFrom(*read, bytes));
    EXPECT_EQ(read->GetShape()->m_heights.GetSize(), 2);
}

// Version 5 stores no shape; a stored shape without heights and a stored
// null shape are made flat from the vertices per side.
TEST_F(HeightmapTemplateTest, MissingOrEmptyShapesGetFlatCollisionData)
{
    struct Case {
        char const* pName;
        bool bShape;
        bool bVersion5;
    };
    Case const cases[] = {{"no shape", false, false}, {"no heights", true, false}, {"version 5", false, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        TemplatePtr source(Make());
        source->m_nVertsPerSide = 9;
        if (c.bShape) {
            source->CreateColData();
            source->GetShape()->m_heights.SetSize(0, 0.0f);
        }
        std::vector<uint8_t> bytes = Written(*source);
        if (c.bVersion5) {
            // Drop the null member word: the blocks that follow move up.
            size_t const at = OwnFields(bytes) + 28 + 20 + 4 + 4 + 8;
            ASSERT_EQ(WordAt(bytes, at), 0xFFFFFFFFu);
            bytes.erase(bytes.begin() + long(at), bytes.begin() + long(at + 4));
            PutWord(bytes, kOuter + 4, WordAt(bytes, kOuter + 4) - 4);
            PutWord(bytes, kOuter + 8, 5);
            PutWord(bytes, at + 4, WordAt(bytes, at + 4) - 4);
            PutWord(bytes, WordAt(bytes, kOuter + 4) + 8, WordAt(bytes, WordAt(bytes, kOuter + 4) + 8) - 4);
        }
        TemplatePtr read(Make());
        ASSERT_TRUE(ReadFrom(*read, bytes));
        ASSERT_NE(read->GetShape(), nullptr);
        EXPECT_EQ(read->GetShape()->m_heights.GetSize(), 100);
        EXPECT_EQ(read->GetShape()->m_heightmap.Get(), read.get());
    }
}

// Versions other than 5 and 6, a damaged tile count and a stored shape of
// another class fail the read; the file stands at the next block.
TEST_F(HeightmapTemplateTest, RefusedAndDamagedBlocksFailCleanly)
{
    TemplatePtr source(Make());
    Fill(*source);
    std::vector<uint8_t> const good = Written(*source);
    size_t const at = OwnFields(good);
    size_t const nTiles = at + 28 + 20 + 4;
    size_t const nShapeType = nTiles + 4 + 20 + 8;
    ASSERT_EQ(WordAt(good, nShapeType), 743u);

    struct Case {
        char const* pName;
        size_t nAt;
        uint32_t nWord;
    };
    Case const cases[] = {
        {"version 4", kOuter + 8, 4},
        {"version 7", kOuter + 8, 7},
        {"tile count past the block", nTiles, 0x00100000},
        {"negative tile count", nTiles, 0xFFFFFFFF},
        {"a sphere shape", nShapeType, 552},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::vector<uint8_t> bytes = good;
        PutWord(bytes, c.nAt, c.nWord);
        TemplatePtr read(Make());
        EXPECT_FALSE(ReadFrom(*read, bytes));
        if (read->GetShape()) {
            EXPECT_TRUE(read->GetShape()->IsA(eHeightmapShape::Type()));
        }
    }
    // A truncated file fails without reading past its end.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(nShapeType + 40));
    TemplatePtr read(Make());
    EXPECT_FALSE(ReadFrom(*read, cut, false));
}

// A nonzero presence byte takes a one-byte marker from the video pool that
// the template's pool names; a pool naming none, or a block of version 0,
// leaves the template without one.
TEST_F(HeightmapTemplateTest, PlatformMarkerComesFromTheVideoPool)
{
    TemplatePtr source(Make());
    std::vector<uint8_t> bytes = Written(*source);
    size_t const nOuterEnd = WordAt(bytes, kOuter + 4);
    size_t const nPlatform = nOuterEnd - 20;
    ASSERT_EQ(WordAt(bytes, nPlatform), kBlockBeginMarker);
    bytes[nPlatform + 12] = 1;

    TemplatePtr noVideo(Make());
    EXPECT_TRUE(ReadFrom(*noVideo, bytes));
    EXPECT_EQ(noVideo->m_pPlatformMarker, nullptr);

    cDynamicMemPool video("HeightmapVideo", 4096, 0);
    ASSERT_TRUE(m_pool.SetValue(cMemPool::s_videoPoolKey, &video));
    TemplatePtr withVideo(Make());
    EXPECT_TRUE(ReadFrom(*withVideo, bytes));
    ASSERT_NE(withVideo->m_pPlatformMarker, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(withVideo->m_pPlatformMarker), &video);

    std::vector<uint8_t> version0 = bytes;
    PutWord(version0, nPlatform + 8, 0);
    TemplatePtr skipped(Make());
    EXPECT_TRUE(ReadFrom(*skipped, version0));
    EXPECT_EQ(skipped->m_pPlatformMarker, nullptr);
    withVideo.reset();
    m_pool.SetValue(cMemPool::s_videoPoolKey, nullptr);
}

// A copy shares the source's shape, marker and texture; the shape is
// released once, by whichever of the two lets go of it last.
TEST_F(HeightmapTemplateTest, ACopySharesTheShapeAndEitherMayBeDestroyedFirst)
{
    for (bool bSourceFirst : {true, false}) {
        SCOPED_TRACE(bSourceFirst ? "source first" : "copy first");
        TemplatePtr source(Make());
        Fill(*source);
        source->m_nSpare3 = 5;
        uint8_t marker = 0;
        source->m_pPlatformMarker = &marker;
        TemplatePtr copy(Make());
        copy->CreateColData();
        copy->AssignCopy(source.get());
        EXPECT_EQ(copy->m_nSpare3, 5);
        EXPECT_EQ(copy->m_nVertsPerSide, 9);
        EXPECT_EQ(copy->m_tiles.GetSize(), 1);
        EXPECT_EQ(copy->m_tiles[0].m_nTileWord, 0xA1B2C3D4u);
        EXPECT_EQ(copy->m_pPlatformMarker, &marker);
        eHeightmapShape* pShape = source->GetShape();
        ASSERT_EQ(copy->GetShape(), pShape);
        EXPECT_EQ(pShape->m_nHolders, 2);

        TemplatePtr& first = bSourceFirst ? source : copy;
        TemplatePtr& last = bSourceFirst ? copy : source;
        first.reset();
        ASSERT_EQ(last->GetShape(), pShape);
        EXPECT_EQ(pShape->m_nHolders, 1);
        EXPECT_EQ(pShape->m_heights[0], 1.5f) << "still alive";
        last.reset();
    }
    // A source of another class changes nothing.
    TemplatePtr t(Make());
    TestRecord other;
    t->AssignCopy(&other);
    EXPECT_EQ(t->m_nVertsPerSide, 65);
}

// Rereading a template whose shape a copy shares gives the reader a shape of
// its own; the copy's stays as it was.
TEST_F(HeightmapTemplateTest, RereadingDoesNotWriteIntoASharedShape)
{
    TemplatePtr source(Make());
    Fill(*source);
    std::vector<uint8_t> const bytes = Written(*source);
    source->GetShape()->m_heights[0] = 42.0f;
    TemplatePtr copy(Make());
    copy->AssignCopy(source.get());
    ASSERT_TRUE(ReadFrom(*source, bytes));
    ASSERT_NE(source->GetShape(), copy->GetShape());
    EXPECT_EQ(source->GetShape()->m_heights[0], 1.5f);
    EXPECT_EQ(copy->GetShape()->m_heights[0], 42.0f);
    EXPECT_EQ(copy->GetShape()->m_nHolders, 1);
    EXPECT_EQ(source->GetShape()->m_nHolders, 1);
}

using Edges = std::vector<std::pair<cBase*, cBase*>>;
void Record(cBase* pFrom, cBase* pTo, void* pData) { static_cast<Edges*>(pData)->push_back({pFrom, pTo}); }

// After the object part: each tile's material and surface, then the
// texture; a handle that does not resolve is passed over.
TEST_F(HeightmapTemplateTest, TheWalkVisitsTileReferencesThenTheTexture)
{
    TestTerrainMtl material;
    TestTerrainSurface surface;
    TestTerrainTexture texture;
    for (cObject* p :
         {static_cast<cObject*>(&material), static_cast<cObject*>(&surface), static_cast<cObject*>(&texture)})
        cManager::Add(p);
    TemplatePtr t(Make());
    eHeightmapTile tile;
    tile.m_material = cHandleT<eHeightmapMtl>(&material);
    t->m_tiles.SetSize(2, tile);
    t->m_tiles[1].m_surface = cHandleT<eSurface>(&surface);
    t->m_texture = cHandleT<eTexture>(&texture);

    Edges edges;
    t->VisitReferences(0x0200, nullptr, Record, &edges, 0);
    // The material is reached twice: walked the first time, marked after.
    cBase* const pT = t.get();
    EXPECT_EQ(edges, (Edges{{nullptr, pT}, {pT, &material}, {pT, &material}, {pT, &surface}, {pT, &texture}}));
    EXPECT_TRUE(texture.WasReferenceVisited(0x0200));

    TemplatePtr copy(Make());
    copy->AssignCopy(t.get());
    EXPECT_EQ(copy->m_texture, t->m_texture);
    EXPECT_EQ(copy->m_tiles[1].m_surface, t->m_tiles[1].m_surface);
}

} // namespace
