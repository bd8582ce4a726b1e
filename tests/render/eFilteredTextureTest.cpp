// Derived textures: the filtered, frame-buffer, reflection, shadow-volume
// textures and the bump offset map; their blocks, the once-a-frame images
// and the typed source handle.
#include "render/eFilteredTexture.h"

#include "platform/eVideoPlatform.h"
#include "render/eBlurFilter.h"
#include "render/eBumpOffsetMap.h"
#include "render/eFrameBufferTexture.h"
#include "render/eReflectionTexture.h"
#include "render/eShadowVolumeTexture.h"
#include "tests/render/DerivedTextureFixture.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/render/RenderTestObjects.h"

#include <cstring>
#include <vector>

namespace {

// What one TestFilter::Apply was given.
struct FilterCall {
    void const* pFilter;
    uint32_t nTarget;
};
std::vector<FilterCall>& FilterCalls()
{
    static std::vector<FilterCall> s_calls;
    return s_calls;
}

class TestFilter : public eTextureFilter {
public:
    static constexpr unsigned int s_nTypeId = 848;
    C_TYPE(TestFilter)
    explicit TestFilter(cBase* pOwner) : eTextureFilter(pOwner) {}
    void Apply(cHandleT<eTexture> target, eCamera const*, eWorld const*) const override
    {
        FilterCalls().push_back({this, target.m_nHandle});
    }
};

} // namespace

C_TYPE_DEFINE(TestFilter, eTextureFilter, .m_nTypeId = TestFilter::s_nTypeId);

namespace {

class FilteredTextureTest : public DerivedTextureTest {
protected:
    void SetUp() override
    {
        DerivedTextureTest::SetUp();
        FilterCalls().clear();
    }

    // After a read, a filtered or frame-buffer texture takes the size of
    // the render target its source names; a source naming anything else,
    // or nothing, leaves the size the file held.
    template <class Texture>
    void ExpectSizeAfterRead(cHandle source, int16_t nWidth, int16_t nHeight)
    {
        Texture texture(nullptr);
        texture.m_nWidth = 7;
        texture.m_nHeight = 9;
        texture.m_hSource = source;
        // Read in the pool whose factory resolves the handle.
        Owned<Texture> pRead(new (&m_loading) Texture(nullptr));
        bool bSentinel = false;
        ASSERT_TRUE(RoundTrip(texture, *pRead, &bSentinel));
        EXPECT_TRUE(bSentinel);
        EXPECT_EQ(pRead->m_hSource.m_nHandle, source.m_nHandle);
        EXPECT_EQ(pRead->m_nWidth, nWidth);
        EXPECT_EQ(pRead->m_nHeight, nHeight);
    }
};

// Filters run once a frame however many materials apply the texture; only
// the array's last slot is told the target, the others draw into their own,
// and empty slots are skipped.
TEST_F(FilteredTextureTest, FiltersRunOnceAFrameAndOnlyTheLastGetsTheTarget)
{
    struct Case {
        char const* pName;
        std::vector<bool> slots; // true: a filter, false: an empty slot
        std::vector<bool> toTarget;
    } const cases[] = {
        {"three filters", {true, true, true}, {false, false, true}},
        {"an empty slot between", {true, false, true, true}, {false, false, true}},
        {"an empty last slot", {true, true, false}, {false, false}},
    };
    uint32_t nGuid = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        FilterCalls().clear();
        eRenderTarget target(nullptr);
        Target(target, 32, 32, nGuid++);
        eFilteredTexture texture(nullptr);
        Register(texture, nGuid++);
        texture.m_hSource = cHandle(&target);
        std::vector<TestFilter*> filters;
        for (bool bFilter : c.slots) {
            TestFilter* pFilter = bFilter ? new (&m_loading) TestFilter(nullptr) : nullptr;
            ASSERT_TRUE(static_cast<cBaseArray&>(texture.m_filters).Add(pFilter));
            if (pFilter)
                filters.push_back(pFilter);
        }
        // Two materials apply the texture in this frame, one in the next.
        texture.Apply(0, &m_camera, nullptr);
        texture.Apply(1, &m_camera, nullptr);
        ASSERT_EQ(FilterCalls().size(), filters.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(FilterCalls()[i].pFilter, filters[i]);
            EXPECT_EQ(FilterCalls()[i].nTarget, c.toTarget[i] ? target.GetHandle() : 0u);
        }
        EXPECT_EQ(target.m_nSelectHandle, texture.GetHandle());
        EXPECT_EQ(target.m_nSelectStamp, eRenderTarget::s_nMagicNum);
        eRenderTarget::Flip();
        texture.Apply(0, &m_camera, nullptr);
        EXPECT_EQ(FilterCalls().size(), 2 * filters.size());
    }
}

// A selected target is neither re-made nor applied; a source that names
// something other than a render target gives nothing at all.
TEST_F(FilteredTextureTest, NothingWithoutAnUnselectedTarget)
{
    eRenderTarget target(nullptr);
    Target(target, 32, 32, 1);
    TestGeomMtl material(nullptr);
    Register(material, 2);
    eFilteredTexture texture(nullptr);
    Register(texture, 3);
    ASSERT_TRUE(texture.m_filters.Add(new (&m_loading) TestFilter(nullptr)));
    for (int nCase = 0; nCase < 2; ++nCase) {
        SCOPED_TRACE(nCase == 0 ? "selected target" : "source naming a material");
        if (nCase == 0) {
            texture.m_hSource = cHandle(&target);
            target.m_bSelected = true;
        } else {
            texture.m_hSource = cHandle(&material);
            target.m_bSelected = false;
        }
        eVideoPlatform::s_rstate.nNumTevStages = 0;
        GXHostClearRecord();
        texture.Apply(0, &m_camera, nullptr);
        EXPECT_TRUE(FilterCalls().empty());
        EXPECT_EQ(eVideoPlatform::s_rstate.nNumTevStages, 0);
        EXPECT_TRUE(GXHostGetCalls().empty());
        mVec4 uv{};
        texture.GetFullTexCoords(&uv);
        EXPECT_EQ(uv.z, 1.0f);
    }
    // Applied once it is free.
    texture.m_hSource = cHandle(&target);
    texture.Apply(0, &m_camera, nullptr);
    EXPECT_EQ(eVideoPlatform::s_rstate.nNumTevStages, 1);
}

// The filters round-trip as polymorphic members; a slot holding anything
// but a filter fails the read, past the block.
TEST_F(FilteredTextureTest, BlockRoundTripsFiltersAndRefusesOtherClasses)
{
    eFilteredTexture texture(nullptr);
    texture.m_nWidth = 7;
    auto* pBloom = new (&m_loading) eBloomFilter(nullptr);
    pBloom->m_fThreshold = 0.25f;
    ASSERT_TRUE(texture.m_filters.Add(pBloom));
    ASSERT_TRUE(texture.m_filters.Add(nullptr));
    ASSERT_TRUE(texture.m_filters.Add(new (&m_loading) eBlurFilter(nullptr)));
    eFilteredTexture copy(nullptr);
    bool bSentinel = false;
    ASSERT_TRUE(RoundTrip(texture, copy, &bSentinel));
    EXPECT_TRUE(bSentinel);
    ASSERT_EQ(copy.m_filters.GetSize(), 3);
    auto const* pRead = dcast<eBloomFilter const*>(copy.m_filters[0]);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_fThreshold, 0.25f);
    EXPECT_EQ(copy.m_filters[1], nullptr);
    EXPECT_NE(dcast<eBlurFilter const*>(copy.m_filters[2]), nullptr);
    EXPECT_EQ(copy.m_nWidth, 7) << "no target: the stored size stays";

    ASSERT_TRUE(static_cast<cBaseArray&>(texture.m_filters).Add(new (&m_loading) eBumpOffsetMap(nullptr)));
    eFilteredTexture refused(nullptr);
    EXPECT_FALSE(RoundTrip(texture, refused, &bSentinel));
    EXPECT_TRUE(bSentinel);
}

TEST_F(FilteredTextureTest, ReadTakesTheSizeOnlyOfARenderTarget)
{
    // Handles in files resolve through the factory of the reader's pool.
    constexpr unsigned int kTextureGroup = 11, kMaterialGroup = 17;
    Owned<TestFactory> pFactory(TestFactory::Create(&m_loading, {kTextureGroup, kMaterialGroup}));
    auto* pTarget = static_cast<eRenderTarget*>(
        pFactory->CreateObject(eRenderTarget::Type(), cGUID(0x44540101, 5), false, 0, true));
    auto* pMaterial =
        static_cast<TestGeomMtl*>(pFactory->CreateObject(TestGeomMtl::Type(), cGUID(0x44540102, 5), false, 0, true));
    ASSERT_NE(pTarget, nullptr);
    ASSERT_NE(pMaterial, nullptr);
    pTarget->m_nWidth = 32;
    pTarget->m_nHeight = 16;
    struct Case {
        char const* pName;
        cHandle source;
        int16_t nWidth, nHeight;
    } const cases[] = {
        {"render target", cHandle(pTarget), 32, 16},
        {"material", cHandle(pMaterial), 7, 9},
        {"empty", cHandle(), 7, 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        {
            SCOPED_TRACE("filtered");
            ExpectSizeAfterRead<eFilteredTexture>(c.source, c.nWidth, c.nHeight);
        }
        {
            SCOPED_TRACE("frame buffer");
            ExpectSizeAfterRead<eFrameBufferTexture>(c.source, c.nWidth, c.nHeight);
        }
    }
    pFactory->Clean(false);
}

using FrameBufferTextureTest = DerivedTextureTest;

// The frame is copied at half size once a frame into memory of its own: a
// stencil pass afterwards, which saves the frame into the frame-copy
// memory, leaves the texture's image as it was.
TEST_F(FrameBufferTextureTest, CopyIsTakenOnceAFrameAndSurvivesAStencilPass)
{
    eRenderTarget target(nullptr);
    Target(target, 16, 16, 1);
    eFrameBufferTexture texture(nullptr);
    Register(texture, 2);
    texture.m_hSource = cHandle(&target);
    texture.m_nWidth = 12;
    texture.m_nHeight = 34;
    FramePattern pattern;
    pattern.Draw();
    GXHostClearRecord();
    texture.Apply(0, &m_camera, nullptr);
    texture.Apply(0, &m_camera, nullptr);
    EXPECT_EQ(texture.m_nWidth, 640);
    EXPECT_EQ(texture.m_nHeight, 456);
    ASSERT_EQ(GXHostGetCopies().size(), 1u);
    void* pCopy = eFrameBufferTexture::GetCopyMemory();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(GXHostGetCopies()[0].pDest, pCopy);
    EXPECT_NE(pCopy, eVideoPlatform::s_pBufferCopy);
    EXPECT_EQ(GXHostGetState().texCopyDst[0], 320u);
    EXPECT_EQ(GXHostGetState().texCopyDst[1], 228u);

    std::vector<uint8_t> const image(static_cast<uint8_t*>(pCopy),
                                     static_cast<uint8_t*>(pCopy) + eFrameBufferTexture::s_nCopySize);
    // Texel (0, 0) averages the pattern's top-left 2 x 2 pixels (one cell).
    GXColor const c = FramePattern::Colour(0, 0);
    EXPECT_EQ(image[1], c.r);
    EXPECT_EQ(image[32], c.g);
    eVideoPlatform::EnableStencil(true);
    eVideoPlatform::ApplyStencilTexture(0);
    EXPECT_EQ(std::memcmp(image.data(), pCopy, image.size()), 0);
}

TEST_F(FrameBufferTextureTest, BlockAndAlphaFlag)
{
    eFrameBufferTexture texture(nullptr);
    texture.m_bIgnoreAlpha = false;
    eFrameBufferTexture copy(nullptr);
    bool bSentinel = false;
    ASSERT_TRUE(RoundTrip(texture, copy, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_FALSE(copy.m_bIgnoreAlpha);
}

using ReflectionTextureTest = DerivedTextureTest;

// Version 1 ends before the clear colour, which keeps its default 1; a
// version 3 block is refused past its end.
TEST_F(ReflectionTextureTest, VersionsOfTheBlock)
{
    eReflectionTexture texture(nullptr);
    texture.m_planeNormal = mVec3(0.0f, 1.0f, 0.0f);
    texture.m_fPlaneOffset = -2.5f;
    texture.m_nClearColor = 0xFF102030;
    eReflectionTexture copy(nullptr);
    bool bSentinel = false;
    ASSERT_TRUE(RoundTrip(texture, copy, &bSentinel));
    EXPECT_EQ(copy.m_planeNormal.y, 1.0f);
    EXPECT_EQ(copy.m_fPlaneOffset, -2.5f);
    EXPECT_EQ(copy.m_nClearColor, 0xFF102030u);

    for (uint32_t nVersion : {1u, 3u}) {
        SCOPED_TRACE(nVersion);
        {
            cFile file;
            ASSERT_TRUE(file.Create("rt.txr"));
            cWriteBlock block(file, nVersion);
            texture.eVirtualTexture::Write(file);
            for (float f : {0.0f, 0.0f, 1.0f, 4.0f})
                block.Write(f);
            block.End();
            cWriteBlock sentinel(file, 9);
            sentinel.End();
            file.Close(true);
        }
        eReflectionTexture read(nullptr);
        EXPECT_EQ(ReadBack(read, &bSentinel), nVersion == 1);
        EXPECT_TRUE(bSentinel);
        EXPECT_EQ(read.m_nClearColor, 1u);
        EXPECT_EQ(read.m_fPlaneOffset, nVersion == 1 ? 4.0f : 0.0f);
    }
}

// While its target is selected a reflection makes no pass and applies
// nothing.
TEST_F(ReflectionTextureTest, NothingWhileItsTargetIsSelected)
{
    eRenderTarget target(nullptr);
    Target(target, 32, 32, 1);
    eReflectionTexture texture(nullptr);
    Register(texture, 2);
    texture.m_hSource = cHandle(&target);
    target.m_bSelected = true;
    GXHostClearRecord();
    texture.Apply(0, &m_camera, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty());
    EXPECT_NE(target.m_nSelectHandle, texture.GetHandle());
    target.m_bSelected = false;
    texture.Apply(0, &m_camera, nullptr);
    EXPECT_EQ(target.m_nSelectHandle, texture.GetHandle());
    EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);
    EXPECT_FALSE(target.m_bSelected);
}

// Only geometry whose cull mask has bit 0x08 goes into the reflection's
// queue, and what it sees is the viewer mirrored in the plane z = 5: from
// (5, 5, 8) looking along x, the mirrored camera stands at (5, 5, 2), so
// (8, y, 2) lies straight ahead of it (and 63 degrees below the viewer's
// view) while (8, 5, 8), ahead of the viewer, lies outside its view.
TEST_F(ReflectionTextureTest, OnlyReflectedGeometryThroughTheMirroredCamera)
{
    eRenderTarget target(nullptr);
    Target(target, 64, 64, 1);
    eReflectionTexture texture(nullptr);
    Register(texture, 2);
    texture.m_hSource = cHandle(&target);
    texture.m_fPlaneOffset = 5.0f;

    ThreeRoomWorld rooms;
    ASSERT_TRUE(rooms.RoundTrip());
    rooms.AddToWorld();
    rooms.PlaceCamera({5.0f, 5.0f, 8.0f}, {1.0f, 0.0f, 0.0f}, rooms.m_pA);
    struct Case {
        mVec3 position;
        uint32_t nCullMask;
        bool bReflected;
    } const cases[] = {
        {{8.0f, 4.0f, 2.0f}, 0x08, true}, {{8.0f, 5.0f, 2.0f}, 0x01, false}, {{8.0f, 6.0f, 2.0f}, 0x81, false},
        {{8.0f, 7.0f, 2.0f}, 0x09, true}, {{8.0f, 5.0f, 8.0f}, 0x08, false},
    };
    std::vector<TestRoomGeom*> geoms;
    for (Case const& c : cases) {
        geoms.push_back(rooms.MakeGeom(c.position, 0.3f));
        geoms.back()->m_nCullMask = c.nCullMask;
    }
    RoomCullLog().clear();
    texture.Apply(0, &rooms.m_camera, &rooms.m_world);
    for (size_t i = 0; i < geoms.size(); ++i)
        EXPECT_EQ(RoomCullCount(geoms[i]), cases[i].bReflected ? 1 : 0) << i;
    EXPECT_EQ(target.m_nSelectHandle, texture.GetHandle());
    EXPECT_FALSE(target.m_bSelected);
    EXPECT_EQ(eVideoPlatform::s_rstate.pFogCamera, nullptr);
    EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);

    // Once a frame: a second material applying it makes no second pass.
    RoomCullLog().clear();
    texture.Apply(1, &rooms.m_camera, &rooms.m_world);
    EXPECT_TRUE(RoomCullLog().empty());
    rooms.RemoveFromWorld();
}

using ShadowVolumeTextureTest = DerivedTextureTest;

TEST_F(ShadowVolumeTextureTest, AppliesTheStencilImageAtTheFrameSize)
{
    eShadowVolumeTexture texture(nullptr);
    eVideoPlatform::EnableStencil(true);
    texture.Apply(0, &m_camera, nullptr);
    EXPECT_EQ(eVideoPlatform::s_nCurStencilState, 2);
    EXPECT_EQ(texture.m_nWidth, 640);
    EXPECT_EQ(texture.m_nHeight, 456);
    EXPECT_EQ(eVideoPlatform::s_rstate.nNumTevStages, 1);
}

using BumpOffsetMapTest = DerivedTextureTest;

// The writer ends with an empty platform block of version 1, spelled out
// here; what it wrote reads back and writes the same bytes; a stored platform
// block of a later version with contents is skipped whole.
TEST_F(BumpOffsetMapTest, WritesAndSkipsThePlatformBlock)
{
    eBumpOffsetMap map(nullptr);
    map.m_bEnabled = false;
    map.m_fScale = 0.75f;
    std::vector<uint8_t> const bytes = m_disc.Written(map);
    // The file header, then the map's block up to its end marker.
    size_t const nObjectEnd = BE32(bytes, 8 + 4) + 4;
    ASSERT_LT(nObjectEnd, bytes.size());
    std::vector<uint8_t> const object(bytes.begin(), bytes.begin() + long(nObjectEnd));
    auto file = [&](uint32_t nPlatformVersion, bool bContents) {
        BigEndianBytes b;
        for (uint8_t n : object)
            b.U8(n);
        b.BlockBegin(uint32_t(b.Size()) + 12 + (bContents ? 4 : 0), nPlatformVersion);
        if (bContents)
            b.U32(0x12345678u);
        b.BlockEnd();
        return b;
    };
    BigEndianBytes expected = file(1, false);
    EXPECT_EQ(bytes, expected.FileTrailer().Get());

    BigEndianBytes stored = file(3, true);
    stored.BlockBegin(uint32_t(stored.Size()) + 12, 9).BlockEnd().FileTrailer();
    m_disc.PutFile("rt.txr", stored);
    eBumpOffsetMap copy(nullptr);
    bool bSentinel = false;
    ASSERT_TRUE(ReadBack(copy, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_FALSE(copy.m_bEnabled);
    EXPECT_EQ(copy.m_fScale, 0.75f);
    EXPECT_EQ(copy.GetNumExternalDependencies(), 0);
    EXPECT_EQ(m_disc.Written(copy), bytes);

    // Written, read and written again: the same bytes.
    eBumpOffsetMap again(nullptr);
    ASSERT_TRUE(RoundTrip(copy, again, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_EQ(m_disc.Written(again), bytes);
}

} // namespace
