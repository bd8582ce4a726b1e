#include "world/ePath.h"

#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "core/cOutStream.h"
#include "tests/fixtures/Owned.h"
#include "tests/world/ePathTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

struct Point {
    float x, y, z, roll;
};

class PathTest : public testing::Test {
protected:
    // A path through the given points, distances accumulated along it.
    Owned<ePath> MakePath(std::initializer_list<Point> points)
    {
        Owned<ePath> pPath(static_cast<ePath*>(ePath::New(&m_pool, nullptr)));
        pPath->m_points.SetSize(static_cast<int>(points.size()), ePathPoint());
        float fDistance = 0.0f;
        int i = 0;
        for (Point const& p : points) {
            ePathPoint& point = pPath->m_points[i];
            if (i > 0) {
                mVec3 const& prev = pPath->m_points[i - 1].m_position;
                fDistance += std::sqrt((p.x - prev.x) * (p.x - prev.x) + (p.y - prev.y) * (p.y - prev.y) +
                                       (p.z - prev.z) * (p.z - prev.z));
            }
            point.m_position = mVec3{p.x, p.y, p.z};
            point.m_fRoll = p.roll;
            point.m_fDistance = fDistance;
            ++i;
        }
        pPath->m_fTotalLength = fDistance;
        return pPath;
    }

    // The L-shaped path (0,0,0) -> (10,0,0) -> (10,5,0): distances 0, 10, 15.
    Owned<ePath> LPath() { return MakePath({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 5, 0, 0}}); }

    // A path registered and loaded, so that handles and streams resolve it.
    Owned<ePath> Registered(Owned<ePath> pPath, uint32_t n)
    {
        pPath->SetGUID(cGUID(0x50410000 + n, 0x24));
        pPath->SetFlags(cObject::FLAG_LOADED);
        EXPECT_TRUE(cManager::Add(pPath.get()));
        return pPath;
    }

    bool Read(ePath& path, char const* pPath) { return ReadBeforeMarker(pPath, path, &m_pool); }
    void Put(char const* pPath, BigEndianBytes bytes) { PathPutMarked(m_disc, pPath, std::move(bytes)); }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"PathTest", 256 * 1024, 0};
};

void ExpectVec(mVec3 const& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void ExpectBasis(mBasis const& b, float h, float p, float r)
{
    mBasis expected;
    expected.SetHPR(h, p, r);
    mVec3 const* rows[2][3] = {{&b.right, &b.forward, &b.up}, {&expected.right, &expected.forward, &expected.up}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rows[0][i]->x, rows[1][i]->x, 1e-5f) << "row " << i;
        EXPECT_NEAR(rows[0][i]->y, rows[1][i]->y, 1e-5f) << "row " << i;
        EXPECT_NEAR(rows[0][i]->z, rows[1][i]->z, 1e-5f) << "row " << i;
    }
}

TEST_F(PathTest, RegistersAndIsKeptByItsGroup)
{
    cType const* pType = ePath::Type();
    EXPECT_EQ(pType->GetTypeId(), 24u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "Paths");
    EXPECT_STREQ(pType->GetFileExt(), "pth");
    EXPECT_EQ(pType->GetFlags(), 0u);
    ePathGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 25u);
    EXPECT_EQ(group.GetManagedType(), pType);
    EXPECT_STREQ(group.GetDataDirectory(), "Paths");
    EXPECT_STREQ(group.GetFileExtension(), "pth");
}

// Two points after the object block: count, five floats each, the total
// length. The writer makes these bytes; reading them back replaces a roll
// outside [-180, 180] by 0.
TEST_F(PathTest, BlockBytesOfATwoPointPath)
{
    Owned<ePath> pPath = MakePath({{1, 2, 3, 45}, {1, 6, 3, -180}});
    BigEndianBytes expected = PathObjectFileStart(132, 1);
    expected.U32(2);
    F32(F32(F32(F32(F32(expected, 1), 2), 3), 45), 0);
    F32(F32(F32(F32(F32(expected, 1), 6), 3), -180), 4);
    F32(expected, 4).BlockEnd();
    ASSERT_EQ(expected.Size(), 136u);
    PathWriteMarked(*pPath, "a.pth");
    std::vector<uint8_t> const written = m_disc.GetFile("a.pth");
    ASSERT_GE(written.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 136), expected.Get());

    BigEndianBytes stored = PathObjectFileStart(132, 1);
    stored.U32(2);
    F32(F32(F32(F32(F32(stored, 1), 2), 3), 200), 0);
    F32(F32(F32(F32(F32(stored, 1), 6), 3), -180.5f), 4);
    F32(stored, 4).BlockEnd();
    Put("b.pth", stored);
    Owned<ePath> pRead(static_cast<ePath*>(ePath::New(&m_pool, nullptr)));
    ASSERT_TRUE(Read(*pRead, "b.pth"));
    ASSERT_EQ(pRead->GetNumPoints(), 2);
    ExpectVec(pRead->GetPoint(1).m_position, 1, 6, 3);
    EXPECT_EQ(pRead->GetPoint(0).m_fRoll, 0.0f);
    EXPECT_EQ(pRead->GetPoint(1).m_fRoll, 0.0f);
    EXPECT_EQ(pRead->GetPoint(1).m_fDistance, 4.0f);
    EXPECT_EQ(pRead->m_fTotalLength, 4.0f);
}

// Every read ends with Reset: an empty stored path, another version and a
// count the block cannot hold all leave one point at the origin, and only
// the first reads.
TEST_F(PathTest, ReadsLeaveAtLeastOnePoint)
{
    struct Case {
        uint32_t nVersion;
        uint32_t nCount;
        bool bRead;
    } const cases[] = {{1, 0, true}, {2, 0, false}, {1, 1000, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVersion * 10000 + c.nCount);
        BigEndianBytes stored = PathObjectFileStart(92, c.nVersion);
        stored.U32(c.nCount);
        F32(stored, 7).BlockEnd();
        Put("c.pth", stored);
        Owned<ePath> pRead(static_cast<ePath*>(ePath::New(&m_pool, nullptr)));
        EXPECT_EQ(Read(*pRead, "c.pth"), c.bRead);
        ASSERT_EQ(pRead->GetNumPoints(), 1);
        ExpectVec(pRead->GetPoint(0).m_position, 0, 0, 0);
        EXPECT_EQ(pRead->GetPoint(0).m_fDistance, 0.0f);
    }
}

TEST_F(PathTest, CopyTakesPointsAndLengthByValue)
{
    Owned<ePath> pSource = LPath();
    Owned<ePath> pCopy(static_cast<ePath*>(ePath::New(&m_pool, nullptr)));
    pCopy->AssignCopy(pSource.get());
    pSource->m_points[1].m_position.x = 99.0f;
    ASSERT_EQ(pCopy->GetNumPoints(), 3);
    EXPECT_NE(pCopy->m_points.GetData(), pSource->m_points.GetData());
    ExpectVec(pCopy->GetPoint(1).m_position, 10, 0, 0);
    EXPECT_EQ(pCopy->m_fTotalLength, 15.0f);
}

// Positions and units along the L path, parameters outside the range
// (from a damaged file or a packet) clamped to its ends.
TEST_F(PathTest, PositionsAndUnitsAtParameters)
{
    Owned<ePath> pPath = LPath();
    struct Case {
        float t;
        float x, y, units;
    } const cases[] = {
        {0.0f, 0, 0, 0},   {0.5f, 5, 0, 5},  {1.0f, 10, 0, 10}, {1.5f, 10, 2.5f, 12.5f},
        {2.0f, 10, 5, 15}, {500, 10, 5, 15}, {-3.0f, 0, 0, 0},  {NAN, 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.t);
        mVec3 pos;
        pPath->GetPosAt(c.t, &pos);
        ExpectVec(pos, c.x, c.y, 0);
        EXPECT_FLOAT_EQ(pPath->PathT2Units(c.t), c.units);
    }
}

TEST_F(PathTest, OnePointPath)
{
    Owned<ePath> pPath = MakePath({{3, 4, 5, 30}});
    mVec3 pos;
    pPath->GetPosAt(0.0f, &pos);
    ExpectVec(pos, 3, 4, 5);
    mBasis basis;
    pPath->GetBasisAt(0.0f, &basis, false);
    ExpectBasis(basis, 0, 0, 30);
    EXPECT_EQ(pPath->Units2PathT(1.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(PathTest, UnitsToParameters)
{
    Owned<ePath> pPath = LPath();
    struct Case {
        float units, tFrom, tTo, t;
    } const cases[] = {
        {5, 0, 2, 0.5f},      {12.5f, 0, 2, 1.5f}, {100, 0, 2, 2}, // beyond the total: clamped
        {12, 0, 1, 1},                                             // forward miss: ceil(tTo)
        {12, 0, 0.5f, 1},                                          // ceil(tTo) again
        {5, 2, 0, 0.5f},      {12.5f, 2, 0, 1.5f}, {5, 2, 1, 0},   // backward miss: 0
        {5, -100, 500, 0.5f},                                      // parameters clamped
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " " << c.tFrom << " " << c.tTo);
        EXPECT_FLOAT_EQ(pPath->Units2PathT(c.units, c.tFrom, c.tTo), c.t);
    }
}

// Equal or falling distances in a damaged path give the interval's start
// instead of a division by zero or less.
TEST_F(PathTest, DamagedDistancesGiveTheIntervalStart)
{
    Owned<ePath> pFlat = LPath();
    pFlat->m_points[2].m_fDistance = 10.0f;
    EXPECT_EQ(pFlat->Units2PathT(5.0f, 1.0f, 2.0f), 1.0f);
    Owned<ePath> pFalling = LPath();
    pFalling->m_points[2].m_fDistance = 4.0f;
    EXPECT_EQ(pFalling->Units2PathT(3.0f, 1.0f, 2.0f), 1.0f);
    pFalling->m_points[1].m_fDistance = 12.0f;
    pFalling->m_points[2].m_fDistance = 12.0f;
    EXPECT_EQ(pFalling->Units2PathT(12.0f, 2.0f, 1.0f), 1.0f);
}

// Damaged distances may leave the units sought outside the interval the
// search stops at: a first point beyond 0, a total beyond the last point, a
// negative total. The result still names a place on the path, at the nearer
// end of that interval.
TEST_F(PathTest, DamagedDistancesKeepTheResultOnThePath)
{
    struct Case {
        char const* pWhat;
        float d0, d1, d2, total, units, tFrom, tTo, t;
    } const cases[] = {
        {"first point beyond 0, forward", 5, 10, 15, 15, 0, 0, 2, 0},
        {"total beyond the last point, backward", 0, 10, 15, 100, 50, 2, 0, 2},
        {"negative total", 0, 10, 15, -1, 5, 0, 2, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Owned<ePath> pPath = LPath();
        pPath->m_points[0].m_fDistance = c.d0;
        pPath->m_points[1].m_fDistance = c.d1;
        pPath->m_points[2].m_fDistance = c.d2;
        pPath->m_fTotalLength = c.total;
        EXPECT_EQ(pPath->Units2PathT(c.units, c.tFrom, c.tTo), c.t);
    }
}

TEST_F(PathTest, BasisHeadingPitchAndRoll)
{
    struct Case {
        Point a, b;
        float t;
        bool bReverse;
        float h, p, r;
    } const cases[] = {
        {{0, 0, 0, 0}, {0, 1, 0, 0}, 0.0f, false, 0, 0, 0},
        {{0, 0, 0, 0}, {1, 0, 0, 0}, 0.0f, false, -90, 0, 0},
        {{0, 0, 0, 0}, {-1, 0, 0, 0}, 0.0f, false, 90, 0, 0},
        {{0, 0, 0, 0}, {0, -1, 0, 0}, 0.0f, false, 180, 0, 0}, // atan2 gives -180: one turn on
        {{0, 0, 0, 0}, {0, 1, 1, 0}, 0.0f, false, 0, 45, 0},
        {{0, 0, 0, 0}, {0, 1, 0, 0}, 1.0f, true, 180, 0, 0},
        {{0, 0, 0, 10}, {0, 1, 0, 30}, 0.25f, false, 0, 0, 15},
        {{0, 0, 0, 10}, {0, 1, 0, 30}, 0.25f, true, 180, 0, -15},  // mirrored
        {{0, 0, 0, 170}, {0, 1, 0, -170}, 0.5f, false, 0, 0, 180}, // the short way round
        {{0, 0, 0, 170}, {0, 1, 0, -170}, 0.75f, false, 0, 0, -175},
        {{0, 0, 0, 170}, {0, 1, 0, -170}, 0.75f, true, 180, 0, 175},
        {{2, 2, 2, 40}, {2, 2, 2, 60}, 0.5f, false, 0, 0, 50}, // zero-length step
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y << "," << c.b.z << " t " << c.t << " " << c.bReverse);
        Owned<ePath> pPath = MakePath({c.a, c.b});
        mBasis basis;
        pPath->GetBasisAt(c.t, &basis, c.bReverse);
        ExpectBasis(basis, c.h, c.p, c.r);
    }
}

TEST_F(PathTest, ClosestPoint)
{
    Owned<ePath> pPath = LPath();
    struct Case {
        mVec3 point;
        float tFrom, tTo;
        bool bUse3D;
        float fMaxLength;
        float t, distanceSquared;
    } const cases[] = {
        {{5, 3, 7}, 0, 2, false, 100, 0.5f, 9},
        {{5, 3, 7}, 0, 2, true, 100, 0.5f, 58},
        {{10, 4, 0}, 0, 2, false, 100, 1.8f, 0},
        {{10, 4, 0}, 0, 2, false, 5, 1.0f, 16}, // stops after the first segment
        {{10, 4, 0}, 0, 2, false, 10, 1.8f, 0}, // the sum must pass the limit
        {{10, 4, 0}, 2, 0, false, 100, 1.8f, 0},
        {{2, -1, 0}, 2, 0, false, 100, 0.2f, 1},
        {{2, -1, 0}, 2, 0, false, 1, 1.0f, 65}, // backward, stopped after one
        {{-4, 0, 0}, 0, 2, false, 100, 0.0f, 16},
        {{5, 3, 0}, 1, 1, false, 100, 1.0f, 0}, // no segment: tFrom
        {{5, 3, 0}, -50, 900, false, 100, 0.5f, 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " " << c.tFrom << "->" << c.tTo << " "
                                        << c.fMaxLength);
        float fDistanceSquared = -1.0f;
        EXPECT_FLOAT_EQ(pPath->FindClosestPoint(c.point, c.tFrom, c.tTo, c.bUse3D, c.fMaxLength, &fDistanceSquared),
                        c.t);
        EXPECT_FLOAT_EQ(fDistanceSquared, c.distanceSquared);
    }
}

TEST_F(PathTest, ControllerResetAndLead)
{
    Owned<ePath> pPath = Registered(MakePath({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}), 1);
    ePathController controller;
    controller.Reset(cHandleT<ePath>(pPath.get()), mVec3{0, 0, 0}, 0.5f, 1.0f, false, false);
    EXPECT_FLOAT_EQ(controller.m_fCurrent, 1.5f);
    EXPECT_FLOAT_EQ(controller.m_fEnd, 3.0f);
    EXPECT_FLOAT_EQ(controller.m_fLead, 2.0f); // a whole index at least 0.1 ahead

    controller.Reset(cHandleT<ePath>(pPath.get()), mVec3{1.25f, 0.05f, 0}, 1.0f, 0.0f, true, false);
    EXPECT_FLOAT_EQ(controller.m_fCurrent, 1.25f);
    EXPECT_FLOAT_EQ(controller.m_fEnd, 0.0f);
    EXPECT_FLOAT_EQ(controller.m_fLead, 1.0f); // backward: floor

    // Four lead distances or more off the path: steer to the current point.
    controller.Reset(cHandleT<ePath>(pPath.get()), mVec3{1.25f, 0.4f, 0}, 0.0f, 1.0f, true, false);
    EXPECT_FLOAT_EQ(controller.m_fLead, 1.25f);
    EXPECT_FLOAT_EQ(controller.CalcLead(pPath.get(), 0.1f, 0.159f), 2.0f);

    // A path that does not resolve changes nothing but the handle.
    ePathController other = controller;
    other.Reset(cHandleT<ePath>(), mVec3{0, 0, 0}, 0.0f, 0.0f, false, false);
    EXPECT_EQ(other.m_path.m_nHandle, 0u);
    EXPECT_EQ(other.m_fCurrent, controller.m_fCurrent);
    EXPECT_EQ(other.m_fLead, controller.m_fLead);
}

TEST_F(PathTest, ControllerUpdate)
{
    Owned<ePath> pPath = Registered(MakePath({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}}), 2);
    ePathController controller;
    controller.Reset(cHandleT<ePath>(pPath.get()), mVec3{0, 0, 0}, 0.0f, 1.0f, false, false);
    // Speed 0 never finishes, even at the end.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(controller.Update(cTimeValue(600), 0.0f, mVec3{20, 0, 0}, false, 1.0f));
    EXPECT_EQ(controller.m_fCurrent, 0.0f);

    // One second at speed 5 searches 5 units of segments: the search stops
    // after the first one.
    EXPECT_FALSE(controller.Update(cTimeValue(600), 5.0f, mVec3{12, 1, 0}, false, 1.0f));
    EXPECT_FLOAT_EQ(controller.m_fCurrent, 1.0f);
    EXPECT_FLOAT_EQ(controller.m_fLead, 2.0f);
    EXPECT_FALSE(controller.Update(cTimeValue(600), 10.0f, mVec3{12, 1, 0}, false, 1.0f));
    EXPECT_FLOAT_EQ(controller.m_fCurrent, 1.2f);
    EXPECT_FLOAT_EQ(controller.m_fLead, 2.0f);
    EXPECT_TRUE(controller.Update(cTimeValue(600), 10.0f, mVec3{19.5f, 0, 0}, false, 1.0f));

    // An unloaded path finishes at once.
    ePathController gone = controller;
    pPath.reset();
    EXPECT_TRUE(gone.Update(cTimeValue(1), 0.0f, mVec3{0, 0, 0}, false, 0.0f));
}

// Stream form: the handle's key, then three 10.10 fixed-point floats with
// the shortcut. A replicated controller may carry any value in -512..512:
// the first update brings them into the path's range.
TEST_F(PathTest, ControllerStream)
{
    Owned<ePath> pPath = Registered(MakePath({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}), 3);
    ePathController sent;
    sent.m_path = cHandleT<ePath>(pPath.get());
    sent.m_fLead = 500.0f;
    sent.m_fEnd = -300.0f;
    sent.m_fCurrent = 1.5f;
    uint8_t bytes[32] = {};
    cOutStream out(bytes, sizeof bytes);
    sent.Write(out);

    uint8_t expected[32] = {};
    cOutStream keys(expected, sizeof expected);
    cHandle(pPath.get()).Write(keys);
    keys.Write(500.0f, 10, 10, true);
    keys.Write(-300.0f, 10, 10, true);
    keys.Write(1.5f, 10, 10, true);
    ASSERT_EQ(out.m_nBitPos, keys.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 32), std::vector<uint8_t>(expected, expected + 32));

    cInStream in(bytes, sizeof bytes);
    ePathController read;
    read.Read(in);
    EXPECT_FALSE(in.m_bOverflow);
    EXPECT_EQ(read.m_path.Get(), pPath.get());
    EXPECT_FLOAT_EQ(read.m_fLead, 500.0f);
    EXPECT_FLOAT_EQ(read.m_fEnd, -300.0f);
    EXPECT_FLOAT_EQ(read.m_fCurrent, 1.5f);

    read.Update(cTimeValue(60), 1.0f, mVec3{1.5f, 0, 0}, false, 0.0f);
    for (float t : {read.m_fLead, read.m_fEnd, read.m_fCurrent}) {
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 2.0f);
    }
}

} // namespace
