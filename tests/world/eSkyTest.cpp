/*
 * Exercises how a sky turns its layer templates and placed pieces into geometry instances, and how
 * it culls, saves, loads, copies and walks them. TestSkyTemplate names TestSkyGeom as its instance
 * type, so the instances a sky builds log their culls and count how often a frame is applied. The
 * SkyTest fixture creates templates and skies through a factory over its own pool. A typical test
 * fills the template arrays, calls Reset or reads a file (which ends in Reset), then inspects the
 * instance arrays, whose slots match the template slots. File tests either round-trip the current
 * format or write older and malformed blocks by hand.
 */
#include "world/eSky.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "models/eGeomTemplate.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/world/eSkyTestFiles.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSkyGeomTemplate.h"
#include "world/eStaticGeom.h"
#include "world/eStaticGeomTemplate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kGeomTemplates = 31;
constexpr unsigned int kSkies = 474;

// A sky instance that records each cull with the queue's layer forcing, and
// counts how often its frame was applied.
struct SkyCull {
    // Borrowed pointer, compared for identity against the sky's instance arrays.
    eGeom const* pGeom;
    unsigned int nClipFlags;
    bool bForce;
    int nLayer;
};
// The log is one static shared by every TestSkyGeom, so it outlives a single test. SkyTest empties
// it in SetUp and TearDown; otherwise entries from an earlier test would upset the size checks.
std::vector<SkyCull>& SkyCullLog()
{
    static std::vector<SkyCull> log;
    return log;
}

// Geometry that draws nothing but leaves evidence: a log entry for a cull, and a counter for
// applied frames.
class TestSkyGeom : public eStaticGeom {
public:
    C_TYPE(TestSkyGeom)
    explicit TestSkyGeom(cBase* pOwner) : eStaticGeom(pOwner) {}
    // The source must itself be a TestSkyGeom, as the casts are unchecked. The base state is
    // copied by calling eGeom's assignment directly, and the counter comes along, so a copy starts
    // with its source's count rather than 0.
    void AssignCopy(cBase const* pSource) override
    {
        eGeom::operator=(*static_cast<TestSkyGeom const*>(pSource));
        m_nApplied = static_cast<TestSkyGeom const*>(pSource)->m_nApplied;
    }
    // Repeats the once-per-id rule that the cull test relies on: a second call with the id already
    // held in m_nCullMark returns before logging. A test that wants new entries from the same
    // instance must therefore pass a different id.
    void Cull(unsigned int nCullId, eCamera const&, mFrustum const&, eCameraBins* pBins, unsigned int nClipFlags, int,
              cHandleT<eMaterial> const*, float) const override
    {
        if (m_nCullMark == nCullId)
            return;
        m_nCullMark = nCullId;
        // The forcing state is read from the bins during the call, so the entry shows what the sky
        // had set for this very instance, not what it left behind afterwards.
        SkyCullLog().push_back({this, nClipFlags, pBins->IsForcingLayer(), pBins->GetForcedLayer()});
    }
    void Draw(eDrawInfo const&) const override {}
    // Counts the call and still passes the frame on, so m_localToWorld can be checked along with
    // the count.
    void ApplyLocalToWorld(mOCS const& frame) override
    {
        ++m_nApplied;
        eGeom::ApplyLocalToWorld(frame);
    }
    int m_nApplied = 0;
};
C_TYPE_DEFINE(TestSkyGeom, eStaticGeom, .m_nTypeId = 940);

// Concrete template that the factory can create by type, needed because eStaticGeomTemplate itself
// has no New function.
class TestSkyTemplate : public eStaticGeomTemplate {
public:
    C_TYPE(TestSkyTemplate)
    explicit TestSkyTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    // Ties the two test classes together: this is what makes the downcast in SkyTest::Instance
    // valid.
    cType const* GetInstanceType() const override { return TestSkyGeom::Type(); }
};
C_TYPE_DEFINE(TestSkyTemplate, eStaticGeomTemplate, .m_nTypeId = 941);

// Gives the raw bit pattern, so a float can be written with U32; 1.0f becomes 0x3F800000.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Every (referrer, target) a walk reports.
using Edges = std::vector<std::pair<cBase*, cBase*>>;
// Callback for VisitReferences. pData must point to an Edges, and the pairs are appended in the
// order reported, so comparing two vectors also checks the order of the walk.
void Record(cBase* pFrom, cBase* pTo, void* pData) { static_cast<Edges*>(pData)->emplace_back(pFrom, pTo); }

// Holds the pool, factory, camera and bins that the tests share. The pool is declared before the
// factory that is given it, so it is destroyed after it.
class SkyTest : public testing::Test {
protected:
    void SetUp() override
    {
        SkyCullLog().clear();
        m_pFactory.reset(TestFactory::Create(&m_pool, {kGeomTemplates, kSkies}));
        m_pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    }
    void TearDown() override
    {
        // The factory is torn down explicitly while the pool is still alive. The log is emptied
        // last, so no geometry pointers carry over into the next test.
        m_pFactory.reset();
        SkyCullLog().clear();
    }

    // The number only varies the GUID, and skies use a different base, so Template(1) and Sky(1)
    // do not collide.
    TestSkyTemplate* Template(uint32_t n)
    {
        return static_cast<TestSkyTemplate*>(
            m_pFactory->CreateObject(TestSkyTemplate::Type(), cGUID(0x5C000000u + n, 1), false, 0, false));
    }
    eSky* Sky(uint32_t n)
    {
        return static_cast<eSky*>(m_pFactory->CreateObject(eSky::Type(), cGUID(0x5D000000u + n, 1), false, 0, false));
    }
    // Allocates the piece from the sky's own pool with the sky as owner and appends it, so pieces
    // take slots in call order. No instance is built here: that waits for Reset or a read. The
    // returned pointer lets a test set the remaining fields, and a null template is allowed.
    static eSkyGeomTemplate* Piece(eSky& sky, eGeomTemplate* pTemplate, bool bPlaced, float fScale)
    {
        eSkyGeomTemplate* pPiece = new (cMemPool::GetPoolFromPtrOrFallback(&sky)) eSkyGeomTemplate(&sky);
        pPiece->m_template = cHandleT<eGeomTemplate>(pTemplate);
        pPiece->m_bPlaced = bPlaced;
        pPiece->m_fScale = fScale;
        sky.m_placedTemplates.Add(pPiece);
        return pPiece;
    }
    // An unchecked downcast, valid as long as the slot was built from a TestSkyTemplate. A null
    // slot stays null, so callers assert on the result before using it.
    static TestSkyGeom* Instance(cBaseArrayT<eGeom*> const& instances, int i)
    {
        return static_cast<TestSkyGeom*>(instances[i]);
    }
    static void WriteFile(char const* pName, std::function<void(cFile&)> const& write)
    {
        WriteWithMarker(pName, write);
    }
    bool ReadFile(char const* pName, cBase& object) { return ReadBeforeMarker(pName, object, &m_pool); }
    // Passes this fixture's bins, so a layer forced before the call is visible to the sky and what
    // the sky leaves can be read after it.
    void Cull(eSky const& sky, unsigned int nCullId)
    {
        sky.Cull(nCullId, m_camera, m_camera.m_worldFrustum, m_pBins.get());
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SkyTest", 512 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eCamera m_camera;
    std::unique_ptr<eCameraBins> m_pBins;
};

} // namespace

TEST_F(SkyTest, RegistrationAndDefaults)
{
    EXPECT_EQ(eSky::Type()->GetTypeId(), 473u);
    EXPECT_EQ(eSky::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(eSky::Type()->GetDataDir(), "Skies");
    EXPECT_STREQ(eSky::Type()->GetFileExt(), "sky");
    EXPECT_EQ(eSky::Type()->GetFlags(), 0u);
    EXPECT_NE(eSky::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eSkyGroup(nullptr).GetManagedType(), eSky::Type());
    EXPECT_EQ(eSkyGeomTemplate::Type()->GetTypeId(), 443u);
    EXPECT_EQ(eSkyGeomTemplate::Type()->GetParentType(), cBase::Type());
    EXPECT_NE(eSkyGeomTemplate::Type()->GetNewFunc(), nullptr);
    // The static template is registered without a New function, unlike the sky and the piece, and
    // its parent is the general geometry template.
    EXPECT_EQ(eStaticGeomTemplate::Type()->GetTypeId(), 33u);
    EXPECT_EQ(eStaticGeomTemplate::Type()->GetParentType(), eGeomTemplate::Type());
    EXPECT_STREQ(eStaticGeomTemplate::Type()->GetDataDir(), "GeomTemplates");
    EXPECT_EQ(eStaticGeomTemplate::Type()->GetFlags(), 5u);
    EXPECT_EQ(eStaticGeomTemplate::Type()->GetNewFunc(), nullptr);

    eSkyGeomTemplate piece(nullptr);
    EXPECT_EQ(piece.m_template.m_nHandle, 0u);
    EXPECT_FALSE(piece.m_bPlaced);
    EXPECT_EQ(piece.m_position.x, 0.0f);
    EXPECT_EQ(piece.m_fHeading, 0.0f);
    EXPECT_EQ(piece.m_fPitch, 0.0f);
    // Scale defaults to 1 while the other numbers default to 0, so an untouched piece keeps its
    // natural size.
    EXPECT_EQ(piece.m_fScale, 1.0f);
    eSky sky(nullptr);
    EXPECT_EQ(sky.m_layerTemplates.GetSize(), 0);
    EXPECT_EQ(sky.m_placedTemplates.GetSize(), 0);
}

// The piece's fields follow its block header unaligned: the null handle as
// all ones, one byte for placed, then six floats.
TEST_F(SkyTest, PieceBlockLayoutAndRefusals)
{
    eSkyGeomTemplate source(nullptr);
    source.m_bPlaced = true;
    source.m_position = mVec3(1.0f, 2.0f, 3.0f);
    source.m_fHeading = 30.0f;
    source.m_fPitch = -10.0f;
    source.m_fScale = 2.5f;
    WriteFile("p.bin", [&](cFile& file) { source.Write(file); });
    std::vector<uint8_t> const bytes = m_disc.GetFile("p.bin");
    // The piece's block, 29 bytes of fields padded to 32, and after it the
    // marker; nScaleFloats leaves the last floats out.
    auto piece = [](unsigned int nVersion, int nFloats) {
        BigEndianBytes b;
        // An absolute file offset. The fields start at 20, right after the version word at 16. Six
        // floats give 5 + 24 = 29, rounded up to 32, so the block ends at 52; five floats give 25,
        // rounded to 28, so it ends at 48. The empty marker block takes 16 bytes more.
        uint32_t const nEnd = 20 + ((5 + 4 * static_cast<uint32_t>(nFloats) + 3) & ~3u);
        b.FileHeader().BlockBegin(nEnd, nVersion).U32(0xFFFFFFFF).U8(1);
        // File order: position x, y, z, then heading, pitch and scale. Dropping the last float
        // therefore drops the scale.
        float const floats[] = {1.0f, 2.0f, 3.0f, 30.0f, -10.0f, 2.5f};
        for (int i = 0; i < nFloats; ++i)
            b.U32(Bits(floats[i]));
        b.Pad4().BlockEnd().BlockBegin(nEnd + 16, kMarkerBlockVersion).BlockEnd();
        return b;
    };
    BigEndianBytes const expected = piece(1, 6);
    // Must stop the test on failure, because the next line forms a range of expected.Size() bytes
    // from the start of the file. Bytes beyond the expected ones are not compared.
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    eSkyGeomTemplate read(nullptr);
    EXPECT_TRUE(ReadFile("p.bin", read));
    EXPECT_TRUE(read.m_bPlaced);
    EXPECT_EQ(read.m_position.z, 3.0f);
    EXPECT_EQ(read.m_fHeading, 30.0f);
    EXPECT_EQ(read.m_fPitch, -10.0f);
    EXPECT_EQ(read.m_fScale, 2.5f);

    // Version 2, and a block without its scale, change nothing.
    m_disc.PutFile("v2.bin", piece(2, 6).FileTrailer());
    m_disc.PutFile("short.bin", piece(1, 5).FileTrailer());
    for (char const* pName : {"v2.bin", "short.bin"}) {
        SCOPED_TRACE(pName);
        eSkyGeomTemplate refused(nullptr);
        // Neither the default of 1 nor the file's 2.5, so both a reset to defaults and a partial
        // read would show. The placed byte is present and set to 1 even in the short file, yet it
        // must not reach the object.
        refused.m_fScale = 7.0f;
        EXPECT_FALSE(ReadFile(pName, refused));
        EXPECT_FALSE(refused.m_bPlaced);
        EXPECT_EQ(refused.m_fScale, 7.0f);
    }
}

TEST_F(SkyTest, ResetBuildsLayersAndPieces)
{
    TestSkyTemplate* pLayer = Template(1);
    TestSkyTemplate* pMoon = Template(2);
    eSky& sky = *Sky(1);
    // Both slots start with the same template; the second is then cleared to a null handle.
    sky.m_layerTemplates.SetSize(2, cHandleT<eGeomTemplate>(pLayer));
    sky.m_layerTemplates[1] = cHandleT<eGeomTemplate>(); // a layer whose template is missing
    // The slots that follow are: 0 unplaced with scale 0, 1 placed with scale 3, 2 without a
    // template, 3 placed with a NaN scale, and 4 null.
    Piece(sky, pMoon, false, 0.0f);
    Piece(sky, pMoon, true, 3.0f);
    Piece(sky, nullptr, true, 1.0f); // a template that does not resolve
    // NaN makes every ordered comparison false, so a lower limit written as "if less than the
    // minimum" would let it through. The case for slot 3 expects the minimum instead.
    Piece(sky, pMoon, true, std::numeric_limits<float>::quiet_NaN());
    sky.m_placedTemplates.SetSize(5); // and a missing piece

    sky.Reset(&m_pool, true);
    // A slot that cannot be built stays in the array as null rather than being left out, so index
    // i in the instances still belongs to index i in the templates.
    ASSERT_EQ(sky.m_layerInstances.GetSize(), 2);
    ASSERT_EQ(sky.m_placedInstances.GetSize(), 5);
    TestSkyGeom* pLayerGeom = Instance(sky.m_layerInstances, 0);
    ASSERT_NE(pLayerGeom, nullptr);
    EXPECT_EQ(pLayerGeom->GetTemplate(), pLayer);
    EXPECT_EQ(pLayerGeom->GetOwner(), &sky);
    EXPECT_EQ(sky.m_layerInstances[1], nullptr);
    EXPECT_EQ(sky.m_placedInstances[2], nullptr);
    EXPECT_EQ(sky.m_placedInstances[4], nullptr);

    // Scales of 0 and NaN both end up as 1e-5, while 3 passes unchanged. The camera flag is the
    // opposite of the piece's m_bPlaced.
    struct Case {
        int nSlot;
        float fScale;
        bool bWithCamera;
    } const cases[] = {{0, 1e-5f, true}, {1, 3.0f, false}, {3, 1e-5f, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nSlot);
        TestSkyGeom* pGeom = Instance(sky.m_placedInstances, c.nSlot);
        ASSERT_NE(pGeom, nullptr);
        EXPECT_EQ(pGeom->m_fScale, c.fScale);
        EXPECT_EQ((pGeom->GetGeomFlags() & eGeom::FLAG_WITH_CAMERA) != 0, c.bWithCamera);
        EXPECT_EQ(pGeom->GetGeomFlags() & 0xE0, 0xE0u);
        EXPECT_EQ(pGeom->m_nApplied, 0) << "an identity frame at the origin is the instance's own already";
    }

    // Layers get scale 1, flag 0x08 and the top three bits again on every
    // reset; the low five bits are their own.
    pLayerGeom->m_fScale = 4.0f;
    // Worked through: 0x13 with 0x08 added is 0x1B, and with the top bits 0xE0 it is 0xFB, the
    // value expected below.
    pLayerGeom->m_nGeomFlags = 0x13;
    sky.Reset(&m_pool, true);
    ASSERT_EQ(Instance(sky.m_layerInstances, 0), pLayerGeom) << "an instance of the same template is kept";
    EXPECT_EQ(pLayerGeom->m_fScale, 1.0f);
    EXPECT_EQ(pLayerGeom->GetGeomFlags(), 0xFBu);
}

// Follows one instance through repeated resets. The count rises when the piece's frame differs
// from the instance's, or when the instance still has an update pending.
TEST_F(SkyTest, APlacedFrameIsAppliedOnlyWhenFlaggedOrChanged)
{
    TestSkyTemplate* pMoon = Template(1);
    eSky& sky = *Sky(1);
    eSkyGeomTemplate* pPiece = Piece(sky, pMoon, true, 1.0f);
    pPiece->m_position = mVec3(5.0f, 6.0f, 7.0f);
    pPiece->m_fHeading = 90.0f;
    sky.Reset(&m_pool, true);
    TestSkyGeom* pGeom = Instance(sky.m_placedInstances, 0);
    ASSERT_NE(pGeom, nullptr);
    EXPECT_EQ(pGeom->m_nApplied, 1);
    // Built with the same SetHP call and angles as the piece, so exact float comparison is
    // reasonable here.
    mOCS expected;
    expected.SetHP(90.0f, 0.0f);
    EXPECT_EQ(pGeom->m_localToWorld.position.y, 6.0f);
    EXPECT_EQ(pGeom->m_localToWorld.right.y, expected.right.y);
    EXPECT_EQ(pGeom->m_localToWorld.forward.x, expected.forward.x);

    // Still flagged for an update: applied again.
    sky.Reset(&m_pool, true);
    EXPECT_EQ(pGeom->m_nApplied, 2);
    // Updated and unchanged: left alone.
    pGeom->UpdateLocalToWorld();
    sky.Reset(&m_pool, true);
    EXPECT_EQ(pGeom->m_nApplied, 2);
    // A changed pitch or position is applied.
    pPiece->m_fPitch = 10.0f;
    sky.Reset(&m_pool, true);
    EXPECT_EQ(pGeom->m_nApplied, 3);
    // Clears the pending update left by the pitch change. Without this step the next count could
    // rise for that reason alone and would say nothing about the new position.
    pGeom->UpdateLocalToWorld();
    pPiece->m_position.z = 8.0f;
    sky.Reset(&m_pool, true);
    EXPECT_EQ(pGeom->m_nApplied, 4);
}

TEST_F(SkyTest, CullPutsLayersInLayerZeroAndPiecesInTheirOwn)
{
    eSky& empty = *Sky(1);
    empty.Reset(&m_pool, true);
    // Starts from a forced layer 5 so that the sky's effect on the bins is visible. Even with
    // nothing to cull, it must leave forcing off and the layer at 2.
    m_pBins->SetForceLayer(true, 5);
    Cull(empty, 1);
    EXPECT_TRUE(SkyCullLog().empty());
    EXPECT_FALSE(m_pBins->IsForcingLayer());
    EXPECT_EQ(m_pBins->GetForcedLayer(), 2);

    TestSkyTemplate* pTemplate = Template(1);
    eSky& sky = *Sky(2);
    // Two layers share one template but get an instance each; with a shared instance, the cull
    // mark would swallow the second entry.
    sky.m_layerTemplates.SetSize(2, cHandleT<eGeomTemplate>(pTemplate));
    Piece(sky, pTemplate, true, 1.0f);
    sky.Reset(&m_pool, true);
    Cull(sky, 2);
    // Repeats the same id on purpose. Two layers and one piece give 3 entries, not 6.
    Cull(sky, 2);
    ASSERT_EQ(SkyCullLog().size(), 3u) << "each instance once per cull id";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        SkyCull const& entry = SkyCullLog()[static_cast<size_t>(i)];
        // Entries 0 and 1 are the layers, culled first with layer 0 forced. Entry 2 is the piece,
        // culled after forcing is off, with the layer back at 2.
        bool const bLayer = i < 2;
        EXPECT_EQ(entry.pGeom, bLayer ? sky.m_layerInstances[i] : sky.m_placedInstances[0]);
        EXPECT_EQ(entry.nClipFlags, 0x40u);
        EXPECT_EQ(entry.bForce, bLayer);
        EXPECT_EQ(entry.nLayer, bLayer ? 0 : 2);
    }
}

TEST_F(SkyTest, VersionFiveRoundTrip)
{
    TestSkyTemplate* pLayer = Template(1);
    TestSkyTemplate* pMoon = Template(2);
    eSky& source = *Sky(1);
    source.m_layerTemplates.SetSize(1, cHandleT<eGeomTemplate>(pLayer));
    // The pitch is set through the returned piece before the file is written. The source is not
    // reset, so the instances checked at the end come from the read alone.
    Piece(source, pMoon, true, 2.0f)->m_fPitch = 15.0f;
    WriteFile("s.sky", [&](cFile& file) { source.Write(file); });
    // The word at offset 16 is the version of the file's first block.
    EXPECT_EQ(BigEndianWordAt(m_disc.GetFile("s.sky"), 16), 5u);

    eSky& read = *Sky(2);
    ASSERT_TRUE(ReadFile("s.sky", read));
    ASSERT_EQ(read.m_layerTemplates.GetSize(), 1);
    EXPECT_EQ(read.m_layerTemplates[0].Get(), pLayer);
    ASSERT_EQ(read.m_placedTemplates.GetSize(), 1);
    EXPECT_EQ(read.m_placedTemplates[0]->m_template.Get(), pMoon);
    EXPECT_EQ(read.m_placedTemplates[0]->m_fPitch, 15.0f);
    // A piece read from a file belongs to the sky that read it, not to the one that wrote it.
    EXPECT_EQ(read.m_placedTemplates[0]->GetOwner(), &read);
    // The read ends with Reset.
    ASSERT_NE(read.m_layerInstances[0], nullptr);
    ASSERT_NE(read.m_placedInstances[0], nullptr);
    EXPECT_EQ(read.m_placedInstances[0]->m_fScale, 2.0f);
}

// Version 4 stored a scale and a second list of templates; each becomes an
// unplaced piece of that scale.
TEST_F(SkyTest, VersionFourConvertsItsSecondList)
{
    TestSkyTemplate* pLayer = Template(1);
    TestSkyTemplate* pMountains = Template(2);
    TestSkyTemplate* pClouds = Template(3);
    eSky& source = *Sky(1);
    WriteFile("v4.sky", [&](cFile& file) {
        cWriteBlock block(file, 4);
        // The qualified call writes just the cObject part. A plain Write would emit the sky's
        // current version 5 layout inside this hand-made block.
        source.cObject::Write(file);
        block.Write(0.5f);
        cArray<cHandleT<eGeomTemplate>> handles;
        handles.SetSize(1, cHandleT<eGeomTemplate>(pLayer));
        handles.Write(block);
        // Grows the list to two and then replaces the first entry, so the second list holds the
        // mountains followed by the clouds. The first list, holding the layer, is already written.
        handles.SetSize(2, cHandleT<eGeomTemplate>(pClouds));
        handles[0] = cHandleT<eGeomTemplate>(pMountains);
        handles.Write(block);
        block.End();
    });
    eSky& read = *Sky(2);
    ASSERT_TRUE(ReadFile("v4.sky", read));
    EXPECT_EQ(read.m_layerTemplates.GetSize(), 1);
    ASSERT_EQ(read.m_placedTemplates.GetSize(), 2);
    // Conversion must keep the order of the old list.
    eGeomTemplate* const expected[] = {pMountains, pClouds};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        eSkyGeomTemplate const* pPiece = read.m_placedTemplates[i];
        EXPECT_EQ(pPiece->m_template.Get(), expected[i]);
        EXPECT_FALSE(pPiece->m_bPlaced);
        EXPECT_EQ(pPiece->m_fScale, 0.5f);
        EXPECT_EQ(pPiece->m_fHeading, 0.0f);
        EXPECT_EQ(pPiece->m_position.x, 0.0f);
        ASSERT_NE(read.m_placedInstances[i], nullptr);
        // Being unplaced, a converted piece gets an instance that moves with the camera.
        EXPECT_NE(read.m_placedInstances[i]->GetGeomFlags() & eGeom::FLAG_WITH_CAMERA, 0u);
    }
}

// Version 3 stored the layer instances; each keeps its object and takes the
// template of its index.
TEST_F(SkyTest, VersionThreeKeepsItsInstances)
{
    TestSkyTemplate* pLayer = Template(1);
    eSky& source = *Sky(1);
    // Writes the same version 3 sky around whichever object is passed, so the good and the bad
    // file differ just in the stored instance.
    auto writeV3 = [&](char const* pName, cBase const& instance) {
        WriteFile(pName, [&](cFile& file) {
            cWriteBlock block(file, 3);
            source.cObject::Write(file);
            // A word that version 3 has ahead of its layer templates. Nothing below checks its
            // value; it has to be there for the reader to find the fields after it.
            block.Write(0x12345678u);
            cArray<cHandleT<eGeomTemplate>> handles;
            handles.SetSize(1, cHandleT<eGeomTemplate>(pLayer));
            handles.Write(block);
            // The number of stored instances, followed by the one instance.
            block.Write(1);
            block.WriteBase(&instance);
            block.End();
        });
    };
    TestSkyGeom instance(nullptr);
    instance.m_fScale = 9.0f;
    writeV3("v3.sky", instance);
    eSky& read = *Sky(2);
    ASSERT_TRUE(ReadFile("v3.sky", read));
    TestSkyGeom* pGeom = Instance(read.m_layerInstances, 0);
    ASSERT_NE(pGeom, nullptr);
    // The instance was written with no owner and no template set, so both must have been supplied
    // by the read: the template from index 0 of the layer list, the owner from the sky itself.
    EXPECT_EQ(pGeom->GetTemplate(), pLayer);
    EXPECT_EQ(pGeom->GetOwner(), &read);

    // An instance of a class that is not geometry fails the read.
    eSkyGeomTemplate notGeometry(nullptr);
    // A piece derives straight from cBase, so it is a valid object to store but not an eGeom.
    writeV3("bad3.sky", notGeometry);
    eSky& refused = *Sky(3);
    EXPECT_FALSE(ReadFile("bad3.sky", refused));
}

TEST_F(SkyTest, RefusedSkies)
{
    eSky& source = *Sky(1);
    // A placed template of another class (a geometry instance) fails.
    WriteFile("wrong.sky", [&](cFile& file) {
        cWriteBlock block(file, 5);
        source.cObject::Write(file);
        // No layer templates, then a count of one piece, whose place is taken by a geometry
        // object.
        block.Write(0);
        block.Write(1);
        TestSkyGeom geom(nullptr);
        block.WriteBase(&geom);
        block.End();
    });
    // The versions on either side of the range 3 to 5 that the other tests read. The body is two
    // empty lists, so no stored object can be the cause of the refusal.
    for (unsigned int nVersion : {2u, 6u}) {
        std::string const name = "v" + std::to_string(nVersion) + ".sky";
        WriteFile(name.c_str(), [&](cFile& file) {
            cWriteBlock block(file, nVersion);
            source.cObject::Write(file);
            block.Write(0);
            block.Write(0);
            block.End();
        });
    }
    for (char const* pName : {"wrong.sky", "v2.sky", "v6.sky"}) {
        SCOPED_TRACE(pName);
        eSky& read = *Sky(2);
        EXPECT_FALSE(ReadFile(pName, read));
        // Either no piece or a null first slot is accepted. What must not appear is the wrongly
        // typed object held as a piece.
        EXPECT_EQ(read.m_placedTemplates.GetSize() > 0 ? read.m_placedTemplates[0] : nullptr, nullptr);
        // Sky(2) uses the same GUID on each pass, so the refused sky is deleted before the next
        // one is created.
        delete &read;
    }
}

// A copy owns copies of the pieces and instances and shares the template
// handles.
TEST_F(SkyTest, ACopyOwnsItsInstances)
{
    TestSkyTemplate* pTemplate = Template(1);
    eSky& source = *Sky(1);
    source.m_layerTemplates.SetSize(1, cHandleT<eGeomTemplate>(pTemplate));
    Piece(source, pTemplate, true, 2.0f)->m_fHeading = 45.0f;
    // Builds the source's instances first, so that there is something to copy.
    source.Reset(&m_pool, true);

    // Made directly from the pool instead of through the factory, so this test deletes it itself.
    eSky* pCopy = static_cast<eSky*>(eSky::New(&m_pool, nullptr));
    pCopy->AssignCopy(&source);
    ASSERT_EQ(pCopy->m_layerTemplates.GetSize(), 1);
    EXPECT_EQ(pCopy->m_layerTemplates[0].m_nHandle, source.m_layerTemplates[0].m_nHandle);
    ASSERT_EQ(pCopy->m_placedTemplates.GetSize(), 1);
    EXPECT_NE(pCopy->m_placedTemplates[0], source.m_placedTemplates[0]);
    EXPECT_EQ(pCopy->m_placedTemplates[0]->m_fHeading, 45.0f);
    EXPECT_EQ(pCopy->m_placedTemplates[0]->GetOwner(), pCopy);
    // The same checks run over the layer and the placed arrays: a distinct object, owned by the
    // copy, with the same template as its source.
    for (auto arrays : {std::pair(&pCopy->m_layerInstances, &source.m_layerInstances),
                        std::pair(&pCopy->m_placedInstances, &source.m_placedInstances)}) {
        ASSERT_EQ(arrays.first->GetSize(), 1);
        eGeom* pCopied = (*arrays.first)[0];
        ASSERT_NE(pCopied, nullptr);
        EXPECT_NE(pCopied, (*arrays.second)[0]);
        EXPECT_EQ(pCopied->GetOwner(), pCopy);
        EXPECT_EQ(pCopied->GetTemplate(), pTemplate);
    }
    eGeom* pSourcePlaced = source.m_placedInstances[0];
    EXPECT_EQ(pCopy->m_placedInstances[0]->m_fScale, 2.0f);
    // Had the copy shared its instances, this would destroy the source's as well. The pointer
    // saved above is then used to check that the source still holds its own instance with its
    // scale intact.
    delete pCopy;
    EXPECT_EQ(source.m_placedInstances[0], pSourcePlaced);
    EXPECT_EQ(pSourcePlaced->m_fScale, 2.0f);
}

// The walk reports the layer templates and enters every piece on every
// walk (pieces carry no mark); file objects are entered once per mask, and
// the instances are not followed.
TEST_F(SkyTest, WalkEntersPiecesEveryTime)
{
    TestSkyTemplate* pLayer = Template(1);
    TestSkyTemplate* pMoon = Template(2);
    eSky& sky = *Sky(1);
    // Both slots name the same template, and it is reported once per slot rather than once per
    // object.
    sky.m_layerTemplates.SetSize(2, cHandleT<eGeomTemplate>(pLayer));
    eSkyGeomTemplate* pPiece = Piece(sky, pMoon, true, 1.0f);
    sky.m_placedTemplates.SetSize(2); // a null piece is skipped
    // Gives the sky instances, so their absence from the expected edges shows that the walk passes
    // over them.
    sky.Reset(&m_pool, true);

    Edges first;
    sky.VisitReferences(0x0200, nullptr, Record, &first, 0);
    // In order: the sky from a null referrer, its two layer slots, the piece, and then the piece's
    // own template. The null second piece adds no edge.
    Edges const expected = {{nullptr, &sky}, {&sky, pLayer}, {&sky, pLayer}, {&sky, pPiece}, {pPiece, pMoon}};
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(pLayer->WasReferenceVisited(0x0200));

    // With the same mask the sky and the piece are walked again from their
    // owner; the templates are only reported.
    Edges second;
    sky.VisitReferences(0x0200, nullptr, Record, &second, 0);
    EXPECT_EQ(second, expected);

    // Through a marked template the walk does not go on: a template's own
    // walk reports only itself.
    Edges own;
    // Uses a new mask because 0x0200 is already marked on this template by the walks above.
    pLayer->VisitReferences(0x0400, nullptr, Record, &own, 0);
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators.
    EXPECT_EQ(own, (Edges{{nullptr, pLayer}}));
}
