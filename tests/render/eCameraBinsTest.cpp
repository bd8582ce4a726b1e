/*
 * Fills the cameras' draw queue and checks how AddDrawInfo packs flags, layer, distance and fade
 * into a record, when it turns one down, and which layer counter goes up. The camera index and the
 * forced layer are state of the queue, so a test sets them before adding the record they are meant
 * for. In the ordering tests m_nSequence serves as a record's identity: it is given out in
 * insertion order and moves along when Sort rearranges the records. The comparison object is the
 * yardstick for the order, and where keys must be chosen bit by bit the records are written
 * directly instead of through AddDrawInfo.
 */
#include "render/eCameraBins.h"

#include "render/eVertexShader.h"
#include "tests/render/CameraBinsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST_F(CameraBinsTest, KeysOfARecord)
{
    TestGeomMtl* pMaterial = Material(3, eGeomMtl::MODE_ALPHA_WRITE | eGeomMtl::MODE_ALPHA_TEST);
    pMaterial->m_nBlendMode = 2;
    eDrawInfo* pInfo = m_pBins->AddDrawInfo(pMaterial, nullptr, 0x80, 2, &m_camera, &m_geom[0], 17, 1.5f, 0.5f, 0.5f);
    ASSERT_NE(pInfo, nullptr);
    // The layer sits in bits 9 to 11, so layer 3 adds 0x600. The caller's flag 2 passes through,
    // the other three bits are derived, and the whole key is 0x63A.
    EXPECT_EQ(pInfo->m_nSortKey, 2 | 0x08 | 0x10 | 0x20 | (3 << 9));
    EXPECT_EQ(pInfo->m_nSequence, 1);
    // Distances are kept in fifths of a unit and truncated: 1.5 x 5 = 7.5 gives 7. The fade works
    // the same way on 255 steps: 255 x 0.5 = 127.5 gives 127.
    EXPECT_EQ(pInfo->m_nDistanceKey, 7);
    EXPECT_EQ(pInfo->m_nFade, 127);
    EXPECT_EQ(pInfo->m_nUserValue, 17);
    EXPECT_EQ(pInfo->m_nTextureKey, 0);
    EXPECT_EQ(m_pBins->GetLayerCount(3, 0), 1);

    // Without a material: layer 2 and no alpha test.
    pInfo = Add(nullptr, &m_geom[1]);
    EXPECT_EQ(pInfo->m_nSortKey, 0x04 | (2 << 9));
    EXPECT_EQ(pInfo->m_nSequence, 2);
}

TEST_F(CameraBinsTest, RefusedRecords)
{
    EXPECT_EQ(m_pBins->AddDrawInfo(nullptr, nullptr, 0x02, 0, &m_camera, &m_geom[0], 0, 0, 1, 1), nullptr)
        << "no cull flag in common";
    EXPECT_EQ(Add(Material(0, eGeomMtl::MODE_NEVER_QUEUED), &m_geom[0]), nullptr);
    // The two refusals above must not have taken a place in the queue, as all 3000 adds still have
    // to succeed before the next one is turned down.
    for (int i = 0; i < eCameraBins::s_nMaxDrawInfos; ++i)
        ASSERT_NE(Add(nullptr, &m_geom[0]), nullptr);
    EXPECT_EQ(Add(nullptr, &m_geom[0]), nullptr);
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 3000);
}

TEST_F(CameraBinsTest, ForcedLayer)
{
    m_pBins->m_bForceLayer = true;
    m_pBins->m_nForcedLayer = 0;
    // The material asks for layer 5, but the forced layer replaces it both in the key and in the
    // choice of counter.
    eDrawInfo* pInfo = Add(Material(5), &m_geom[0]);
    EXPECT_EQ(pInfo->GetLayer(), 0);
    EXPECT_EQ(m_pBins->GetLayerCount(0, 0), 1);
    EXPECT_EQ(m_pBins->GetLayerCount(5, 0), 0);
}

// A layer outside 0..7 from a material file stays in the layer bits, and
// layers and camera indices without a counter count nowhere.
TEST_F(CameraBinsTest, LayersAndCameraIndicesOutOfRange)
{
    struct Case {
        int nLayer;
        uint8_t nCameraIndex;
        int nKeyLayer;
        // Counters exist for layers 0 to 6 and camera indices 0 to 4, so {6, 4} is the last pair
        // that counts, while layer 7 and index 5 are just past the end.
        bool bCounted;
    } const cases[] = {{9, 0, 7, false}, {-3, 0, 0, true}, {7, 0, 7, false},
                       {6, 4, 6, true},  {2, 5, 2, false}, {2, 200, 2, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nLayer * 1000 + c.nCameraIndex);
        // A new queue for each case starts with its counters at zero, so the sum below is what
        // this one record added, whichever counter it landed in.
        eCameraBins bins(1, nullptr);
        bins.m_nCameraIndex = c.nCameraIndex;
        eDrawInfo* pInfo = bins.AddDrawInfo(Material(c.nLayer), nullptr, 1, 0x3, &m_camera, &m_geom[0], 0, 0, 1, 1);
        ASSERT_NE(pInfo, nullptr);
        EXPECT_EQ(pInfo->GetLayer(), c.nKeyLayer);
        // With the layer bits masked out, only the caller's 0x3 and the derived 0x04 may remain.
        // Layer 9 shifted in without a limit would be 0x1200 and set bit 12 as well.
        EXPECT_EQ(pInfo->m_nSortKey & ~0x0E00, 0x3 | 0x04);
        int nTotal = 0;
        for (int l = 0; l < eCameraBins::s_nNumCountedLayers; ++l)
            for (int k = 0; k < eCameraBins::s_nNumCountedCameras; ++k)
                nTotal += bins.GetLayerCount(l, k);
        EXPECT_EQ(nTotal, c.bCounted ? 1 : 0);
    }
}

TEST_F(CameraBinsTest, DistanceAndFadeSaturate)
{
    // Keys are five times the distance, held within int16_t: 1.1 gives 5.5 and so 5, while 7000
    // gives 35000 and stops at 32767. The 1e30 case needs the limit before the conversion, since
    // converting a float that the integer type cannot hold is undefined. Fades are held to 0..1,
    // and 255 x 0.999 = 254.7 gives 254.
    struct Case {
        float fDistance, fFade;
        int16_t nDistanceKey;
        uint8_t nFade;
    } const cases[] = {{1.1f, 1.0f, 5, 255},
                       {-2.0f, 0.0f, -10, 0},
                       {7000.0f, 2.0f, 32767, 255},
                       {-7000.0f, -1.0f, -32768, 0},
                       {1e30f, 0.999f, 32767, 254}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fDistance);
        eDrawInfo* pInfo =
            m_pBins->AddDrawInfo(nullptr, nullptr, 1, 0, &m_camera, &m_geom[0], 0, c.fDistance, 1, c.fFade);
        EXPECT_EQ(pInfo->m_nDistanceKey, c.nDistanceKey);
        EXPECT_EQ(pInfo->m_nFade, c.nFade);
    }
}

TEST_F(CameraBinsTest, FiveCameraSlots)
{
    eCamera cameras[6];
    for (int i = 0; i < 5; ++i) {
        m_pBins->m_nCameraIndex = static_cast<uint8_t>(i);
        EXPECT_TRUE(m_pBins->AddCamera(&cameras[i]));
        EXPECT_EQ(m_pBins->m_pSourceCameras[i], &cameras[i]);
        EXPECT_TRUE(m_pBins->m_screenCameras[i].IsOrtho());
    }
    // The slots are full by now: a sixth camera is turned down and leaves the number of cameras as
    // it was.
    EXPECT_FALSE(m_pBins->AddCamera(&cameras[5]));
    EXPECT_EQ(m_pBins->m_nNumCameras, 5);
}

TEST_F(CameraBinsTest, SortOrders)
{
    TestGeomMtl* pLayer0 = Material(0);
    TestGeomMtl* pLayer2 = Material(2);
    // Layer 0 keeps insertion order whatever the low key bits.
    Add(pLayer0, &m_geom[0], 0, 3);
    Add(pLayer0, &m_geom[1], 0, 0);
    // Camera index 1 follows everything of camera index 0.
    m_pBins->m_nCameraIndex = 1;
    Add(pLayer0, &m_geom[2], 0, 0);
    m_pBins->m_nCameraIndex = 0;
    Add(pLayer2, &m_geom[3], 0, 0);
    Add(pLayer0, &m_geom[3], 0, 1);
    m_pBins->Sort();
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 5);
    std::vector<int> sequence;
    for (int i = 0; i < 5; ++i)
        sequence.push_back(m_pBins->GetDrawInfo(i).m_nSequence);
    // Records 1, 2 and 5 are on layer 0 of camera index 0 and keep their insertion order although
    // their flags are 3, 0 and 1. Record 4 follows on layer 2, and record 3 comes last because the
    // camera index outranks the layer.
    EXPECT_EQ(sequence, (std::vector<int>{1, 2, 5, 4, 3}));
}

TEST_F(CameraBinsTest, DepthSortedRecordsOrderByDistance)
{
    eCameraBinsCompareDrawInfos const compare;
    TestGeomMtl* pMaterial = Material(2);
    // The results of Add are copied at once, so the comparison works on values that later changes
    // to the queue cannot touch. Distances 3.0 and 1.0 give keys 15 and 5, and the smaller key
    // goes first.
    eDrawInfo far = *Add(pMaterial, &m_geom[0], 3.0f, 0x80);
    eDrawInfo near = *Add(pMaterial, &m_geom[1], 1.0f, 0x80);
    EXPECT_EQ(compare(near, far), -1);
    EXPECT_EQ(compare(far, near), 1);
    // Distances 1.0 and 1.1 give key 5 both: a tie, however the rest differs.
    eDrawInfo a = *Add(pMaterial, &m_geom[2], 1.0f, 0x80);
    eDrawInfo b = *Add(Material(2), &m_geom[3], 1.1f, 0x80);
    EXPECT_EQ(compare(a, b), 0);
    // Without 0x80 the distance plays no part; the geometry decides.
    eDrawInfo c = *Add(pMaterial, &m_geom[2], 9.0f);
    eDrawInfo d = *Add(pMaterial, &m_geom[1], 1.0f);
    EXPECT_EQ(compare(d, c), -1);
}

// Random records: the sorted queue is ordered by the comparison, holds the
// records it was given, and comes out the same every time.
TEST_F(CameraBinsTest, SortIsAnOrderedPermutationAndRepeats)
{
    TestGeomMtl* materials[4] = {Material(0), Material(2), Material(3), Material(5)};
    materials[2]->m_nBlendMode = 1;
    std::mt19937 random(1234);
    eCamera cameras[2];
    // Counts 0 and 1 leave nothing to order, and 3000 fills the queue to its limit.
    for (int nCount : {0, 1, 2, 7, 8, 9, 31, 500, 3000}) {
        SCOPED_TRACE(nCount);
        eCameraBins bins(1, nullptr);
        for (int i = 0; i < nCount; ++i) {
            bins.m_nCameraIndex = static_cast<uint8_t>(random() % 3);
            unsigned short const nFlags = static_cast<unsigned short>((random() % 4) | (random() % 3 == 0 ? 0x80 : 0));
            // The queue's mask and the cull flag are both 1 and nCount stays within the limit, so
            // each add is expected to succeed. The copies below rely on that, as they take nCount
            // records from the array.
            bins.AddDrawInfo(materials[random() % 4], nullptr, 1, nFlags, &cameras[random() % 2], &m_geom[random() % 4],
                             static_cast<unsigned short>(random() % 3), static_cast<float>(random() % 50) * 0.3f,
                             random() % 2 ? 1.0f : 0.5f, 1.0f);
        }
        std::vector<eDrawInfo> const input(bins.m_drawInfos, bins.m_drawInfos + nCount);
        bins.Sort();
        std::vector<eDrawInfo> const output(bins.m_drawInfos, bins.m_drawInfos + nCount);
        eCameraBinsCompareDrawInfos const compare;
        for (int i = 1; i < nCount; ++i)
            ASSERT_LE(compare(output[i - 1], output[i]), 0) << i;
        std::vector<int> seqIn, seqOut;
        for (int i = 0; i < nCount; ++i) {
            seqIn.push_back(input[i].m_nSequence);
            seqOut.push_back(output[i].m_nSequence);
        }
        // Sequence numbers are given out as 1, 2, 3 and so on, so seqIn is ascending already. Once
        // the output is sorted too, a lost or doubled record shows as a difference.
        std::sort(seqOut.begin(), seqOut.end());
        EXPECT_EQ(seqIn, seqOut);

        // Sort works in place, so the unsorted records have to be put back first. Checking the
        // sequence numbers also pins down the order of records that compare as equal.
        std::copy(input.begin(), input.end(), bins.m_drawInfos);
        bins.Sort();
        for (int i = 0; i < nCount; ++i)
            ASSERT_EQ(bins.m_drawInfos[i].m_nSequence, output[i].m_nSequence);
    }
}

// The queue's sort against the quicksort run on the records themselves with
// the comparison: the same order, equal records included, over records
// drawn from few values so that every tie-break and tie comes up. Keys
// with bits above the layer on layer 0 make the comparison inconsistent
// across layers, and the order must still be the same.
TEST_F(CameraBinsTest, SortOrdersAsTheComparisonDoes)
{
    eGeomMtl const* const materials[3] = {nullptr, Material(1), Material(4)};
    eVertexShader shaders[3];
    eVertexShader const* const shaderChoices[4] = {nullptr, &shaders[2], &shaders[0], &shaders[1]};
    struct Case {
        // Bits to set above the layer field: 0x3000 is bits 12 and 13, which about a quarter of
        // the records then carry.
        uint16_t nHighKeyBits;
        int nCount;
    };
    for (Case const c : {Case{0, 2}, Case{0, 9}, Case{0, 200}, Case{0, 3000}, Case{0x3000, 200}, Case{0x3000, 3000}}) {
        SCOPED_TRACE(testing::Message() << c.nHighKeyBits << " " << c.nCount);
        std::mt19937 random(static_cast<unsigned>(c.nCount + c.nHighKeyBits));
        std::vector<eDrawInfo> records(c.nCount);
        for (int i = 0; i < c.nCount; ++i) {
            eDrawInfo& r = records[i];
            r.m_nCameraIndex = static_cast<uint8_t>(random() % 8 == 0 ? 255 : random() % 2);
            // Layer 0 comes up about 5 times in 12 (1/3 + 2/3 x 1/8), so there are plenty of
            // records that must keep their insertion order among those ordered by the tie-breaks.
            uint16_t const nLayer = static_cast<uint16_t>(random() % 3 == 0 ? 0 : random() % 8);
            uint16_t const nLowBits = static_cast<uint16_t>((random() % 2) | (random() % 2 ? 0x80 : 0));
            uint16_t const nHighBits = static_cast<uint16_t>(random() % 4 == 0 ? c.nHighKeyBits : 0);
            r.m_nSortKey = static_cast<uint16_t>(nHighBits | nLayer << eDrawInfo::KEY_LAYER_SHIFT | nLowBits);
            r.m_nTextureKey = static_cast<uint16_t>(random() % 2);
            r.m_pVertexShader = shaderChoices[random() % 4];
            r.m_pMaterial = materials[random() % 3];
            r.m_pGeom = &m_geom[random() % 4];
            r.m_nUserValue = static_cast<uint16_t>(random() % 2);
            r.m_nDistanceKey = static_cast<int16_t>(static_cast<int>(random() % 5) - 2);
            r.m_nSequence = static_cast<uint16_t>(i + 1);
        }
        std::vector<eDrawInfo> expected = records;
        cQuickSort(expected.data(), c.nCount, eCameraBinsCompareDrawInfos());
        // The records bypass AddDrawInfo, so the count is set by hand too: Sort takes no arguments
        // and has to find it in the queue.
        std::copy(records.begin(), records.end(), m_pBins->m_drawInfos);
        m_pBins->m_nNumDrawInfos = c.nCount;
        m_pBins->Sort();
        for (int i = 0; i < c.nCount; ++i)
            ASSERT_EQ(m_pBins->GetDrawInfo(i).m_nSequence, expected[i].m_nSequence) << i;
    }
}

TEST_F(CameraBinsTest, ShortSortTakesTheFirstOfEqualGreatest)
{
    // Records equal but for their sequence: the comparison ignores it
    // outside layer 0, so the order shows how the selection moves them.
    eDrawInfo records[4] = {};
    for (int i = 0; i < 4; ++i) {
        records[i].m_nSortKey = 0x0400;
        records[i].m_nSequence = static_cast<uint16_t>(i + 1);
    }
    // The second pointer is the last record itself, not one past it. From 1 2 3 4 the swaps give 4
    // 2 3 1, then 3 2 4 1, then 2 3 4 1.
    cShortSort(records, records + 3, eCameraBinsCompareDrawInfos());
    std::vector<int> order;
    for (eDrawInfo const& r : records)
        order.push_back(r.m_nSequence);
    // The first greatest (record 1) swaps with the last each time.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 1}));
}

} // namespace
