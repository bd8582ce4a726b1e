/*
 * Checks a collision shape built from placed children against values worked out by hand or given
 * by a lone child. The tests add children at frames, then ask the compound for ray and sphere
 * hits, contacts, bounds, inertia and submerged volume. Contact queries fill a collector whose
 * frame has to come back unchanged; volume queries gather triangles in a drag record. The file
 * tests compare written bytes with a block laid out by hand, read blocks back, and require a
 * refused block to leave an empty compound and the file at the next block.
 */
#include "physics/collision/eCompoundShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/CompoundFixtures.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<eDragAreaUtil> EmptyDrag()
{
    auto pDrag = std::make_unique<eDragAreaUtil>();
    pDrag->frame = mOCS::Identity();
    pDrag->extraArea = 0;
    pDrag->triangleCount = 0;
    return pDrag;
}

// The sweep runs 10 units along -X, matching the moves used with it. The frame is set after Clear,
// so clearing cannot undo it.
std::unique_ptr<eContactCollector> EmptyCollector(mOCS const& toWorld)
{
    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    pCollector->toWorld = toWorld;
    pCollector->dir = mVec3(-1, 0, 0);
    pCollector->length = 10;
    return pCollector;
}

// With the child at the identity frame nothing separates its space from the compound's, so the
// child's own answers serve as the expected ones for each kind of shape.
TEST(eCompoundShapeTest, OneChildAtTheOriginAnswersAsTheChild)
{
    struct Case {
        char const* name;
        std::function<eShape*(eCompoundShape&)> add;
    };
    Case const cases[] = {
        {"sphere", [](eCompoundShape& c) { return AddSphere(c, mOCS::Identity(), 1.0f); }},
        {"box", [](eCompoundShape& c) { return AddBox(c, mOCS::Identity(), mVec3(1, 2, 0.5f)); }},
        {"capsule",
         [](eCompoundShape& c) {
             return AddChild<eCapsuleShape>(c, mOCS::Identity(), [](eCapsuleShape& s) { s.Set(0.5f, 1.0f); });
         }},
    };
    eCollisionInfo const info;
    mRay const rays[] = {{{5, 0.2f, 0.1f}, {-1, 0, 0}, 10}, {{0.3f, 0, 6}, {0, 0, -1}, 10}, {{5, 5, 5}, {1, 0, 0}, 3}};
    for (Case const& c : cases) {
        eCompoundShape compound(nullptr);
        eShape const* pChild = c.add(compound);
        for (mRay const& ray : rays) {
            mVec3 p0, n0, p1, n1;
            // No hit gives a distance of -1, so a compound that returns without writing its output
            // shows up in the comparisons.
            float d0 = -1, d1 = -1;
            bool const b0 = pChild->CastRay(ray, info, &p0, &n0, &d0);
            ASSERT_EQ(compound.CastRay(ray, info, &p1, &n1, &d1), b0) << c.name;
            if (b0) {
                EXPECT_FLOAT_EQ(d1, d0) << c.name;
                EXPECT_TRUE(VecNear(p1, p0)) << c.name;
                EXPECT_TRUE(VecNear(n1, n0)) << c.name;
            } else {
                EXPECT_EQ(d1, FLT_MAX) << c.name;
            }
        }
        mSphere const moving(mVec3(6, 0.1f, 0), 0.5f);
        mCollideInfo const move{{6, 0.1f, 0}, {-6, 0.1f, 0}, {-1, 0, 0}, 12};
        mVec3 c0, n0, c1, n1;
        float t0 = -1, t1 = -1;
        ASSERT_TRUE(pChild->CastSphere(moving, move, info, &c0, &n0, &t0)) << c.name;
        ASSERT_TRUE(compound.CastSphere(moving, move, info, &c1, &n1, &t1)) << c.name;
        EXPECT_FLOAT_EQ(t1, t0) << c.name;
        EXPECT_TRUE(VecNear(c1, c0)) << c.name;
        EXPECT_TRUE(VecNear(n1, n0)) << c.name;

        // The skew turn tells a tight box from a loose one: turning the sphere's local box and
        // boxing it again would reach past the radius, while the child's own answer stays at the
        // radius.
        mOCS const frame = Turned(mVec3(1, 2, 3), 40, mVec3(1, -2, 3));
        mBox a, b;
        pChild->GetAABB(&a, frame);
        compound.GetAABB(&b, frame);
        EXPECT_TRUE(VecNear(b.min, a.min)) << c.name;
        EXPECT_TRUE(VecNear(b.max, a.max)) << c.name;
        EXPECT_FLOAT_EQ(compound.GetVolume(), pChild->GetVolume()) << c.name;
        mVec3 i0, i1;
        pChild->GetInertialTensor(3, &i0);
        compound.GetInertialTensor(3, &i1);
        EXPECT_TRUE(VecNear(i1, i0)) << c.name;
        EXPECT_FLOAT_EQ(compound.GetRadius(), pChild->GetRadius()) << c.name;
        mBox own;
        pChild->GetAABB(&own, mOCS::Identity());
        float const smallest =
            std::fmin(own.max.x - own.min.x, std::fmin(own.max.y - own.min.y, own.max.z - own.min.z));
        // The box with half extents (1, 2, 0.5) has sides 2, 4 and 1, so its expected value is
        // 0.49 * 1, just under half of the thinnest side.
        EXPECT_FLOAT_EQ(compound.GetMinAxis(), 0.49f * smallest) << c.name;
    }
}

// A query has to be carried into each child's frame and its point and normal carried back out. The
// box is longer on one axis, so a turn left out would show in the distances.
TEST(eCompoundShapeTest, QueriesGoIntoPlacedChildrenAndTheNearestAnswerComesBack)
{
    eCompoundShape compound(nullptr);
    // A box 2 long in its own X, turned a quarter about Z, so that it is 2
    // long along the compound's Y; a ball on the other side.
    AddBox(compound, Turned(mVec3(0, 0, 1), 90, mVec3(3, 0, 0)), mVec3(2, 1, 1));
    AddSphere(compound, At(-3, 0, 0), 1.0f);
    eCollisionInfo const info;
    mVec3 point, normal;
    float distance = 0;
    // The box's near face is at x = 3 + 1 = 4, so the distance is 10 - 4 = 6. The ball behind it
    // starts at x = -2, distance 12, and must lose although it was added later.
    ASSERT_TRUE(compound.CastRay(mRay{{10, 0, 0}, {-1, 0, 0}, 30}, info, &point, &normal, &distance));
    EXPECT_FLOAT_EQ(distance, 6.0f);
    EXPECT_TRUE(VecNear(point, mVec3(4, 0, 0)));
    EXPECT_TRUE(VecNear(normal, mVec3(1, 0, 0)));
    // Along the compound's Y the turned box reaches 2 from its centre.
    ASSERT_TRUE(compound.CastRay(mRay{{3, 10, 0}, {0, -1, 0}, 30}, info, &point, &normal, &distance));
    EXPECT_FLOAT_EQ(distance, 8.0f);
    EXPECT_TRUE(VecNear(normal, mVec3(0, 1, 0)));
    ASSERT_TRUE(compound.CastRay(mRay{{-10, 0, 0}, {1, 0, 0}, 30}, info, &point, &normal, &distance));
    EXPECT_FLOAT_EQ(distance, 6.0f);
    EXPECT_TRUE(VecNear(point, mVec3(-4, 0, 0)));
    // The ray starts above both children and moves up. The miss has to overwrite the distance of 6
    // left by the previous cast.
    EXPECT_FALSE(compound.CastRay(mRay{{0, 0, 10}, {0, 0, 1}, 30}, info, &point, &normal, &distance));
    EXPECT_EQ(distance, FLT_MAX);

    mVec3 centre;
    float time = 0;
    // The ball touches the face at x = 4 with its centre at 4.5. The time is the distance
    // travelled, 10 - 4.5 = 5.5, not a fraction of the length 20.
    ASSERT_TRUE(compound.CastSphere(mSphere({10, 0, 0}, 0.5f), mCollideInfo{{10, 0, 0}, {-10, 0, 0}, {-1, 0, 0}, 20},
                                    info, &centre, &normal, &time));
    EXPECT_NEAR(time, 5.5f, 1e-4f);
    EXPECT_TRUE(VecNear(centre, mVec3(4.5f, 0, 0), 1e-4f));
    EXPECT_TRUE(VecNear(normal, mVec3(1, 0, 0)));

    // The box around both children, placed and projected.
    EXPECT_TRUE(VecNear(compound.m_boxCentre, mVec3(0, 0, 0)));
    EXPECT_TRUE(VecNear(compound.m_boxHalfExtents, mVec3(4, 2, 1)));
    // The radius is the largest sum of a child's offset and its own radius: 3 + sqrt(4 + 1 + 1)
    // for the box, about 5.45, against 3 + 1 for the ball.
    EXPECT_FLOAT_EQ(compound.GetRadius(), 3 + std::sqrt(6.0f));
    float lo = 0, hi = 0;
    compound.GetProjectedMinMax(mVec3(0, 1, 0), Turned(mVec3(0, 0, 1), 90, mVec3(0, 0, 5)), &lo, &hi);
    // The compound's X lies along Y there.
    EXPECT_NEAR(lo, -4, 1e-5f);
    EXPECT_NEAR(hi, 4, 1e-5f);
    eBoxShape box(nullptr);
    mOCS boxFrame;
    compound.GetBoxShape(At(0, 0, 5), &box, &boxFrame);
    EXPECT_TRUE(VecNear(box.m_halfExtents, mVec3(4, 2, 1)));
    EXPECT_TRUE(VecNear(boxFrame.position, mVec3(0, 0, 5)));
}

// The collector takes contacts to the world through toWorld, so a child's placement has to be
// accounted for without leaving a trace in that frame. The comparison is bit for bit because
// undoing a transform by its inverse could leave rounding behind.
TEST(eCompoundShapeTest, SweptAndEmbeddedContactsComeFromTheChildrenAndKeepTheCollectorsFrame)
{
    eCompoundShape compound(nullptr);
    AddSphere(compound, At(3, 0, 0), 1.0f);
    AddBox(compound, At(-3, 0, 0), mVec3(1, 1, 1));
    mOCS const toWorld = At(0, 10, 0);
    auto pCollector = EmptyCollector(toWorld);
    eCollisionInfo const info;
    // The first ball heads for the child at x = 3 and touches it with its centre at 3 + 1 + 0.5 =
    // 4.5, after 5.5. Its path ends at x = 0, short of the box face at x = -2. The second runs at
    // z = 5 and clears both children.
    mSphere const spheres[2] = {{{10, 0, 0}, 0.5f}, {{10, 0, 5}, 0.5f}};
    mCollideInfo const moves[2] = {{{10, 0, 0}, {0, 0, 0}, {-1, 0, 0}, 10}, {{10, 0, 5}, {0, 0, 5}, {-1, 0, 0}, 10}};
    EXPECT_TRUE(compound.GetSweptContacts(2, spheres, moves, info, pCollector.get()));
    EXPECT_TRUE(BitEqual(pCollector->toWorld.position, toWorld.position));
    ASSERT_EQ(pCollector->count[eContactCollector::kSwept], 1);
    eContact const& swept = pCollector->contacts[eContactCollector::kSwept][0];
    EXPECT_NEAR(swept.distance, 5.5f, 1e-4f);
    EXPECT_NEAR(swept.position.y, 10.0f, 1e-4f);
    EXPECT_TRUE(VecNear(swept.normal, mVec3(1, 0, 0), 1e-4f));

    // The ball reaches x = -1.8 - 0.5 = -2.3, which is 0.3 inside the box face at x = -2. The
    // collector is not cleared first; embedded contacts have their own list, still empty here.
    mSphere const embedded[1] = {{{-1.8f, 0, 0}, 0.5f}};
    EXPECT_TRUE(compound.GetEmbedContacts(1, embedded, info, pCollector.get()));
    EXPECT_TRUE(BitEqual(pCollector->toWorld.position, toWorld.position));
    ASSERT_EQ(pCollector->count[eContactCollector::kEmbedded], 1);
    EXPECT_TRUE(VecNear(pCollector->contacts[eContactCollector::kEmbedded][0].normal, mVec3(1, 0, 0), 1e-4f));
    EXPECT_NEAR(pCollector->contacts[eContactCollector::kEmbedded][0].position.y, 10.0f, 1e-4f);

    mSphere const far[1] = {{{0, 0, 9}, 0.5f}};
    EXPECT_FALSE(compound.GetEmbedContacts(1, far, info, pCollector.get()));

    // The same ball one level down, in a turned inner compound: the same
    // contact in the world.
    eCompoundShape outer(nullptr);
    AddChild<eCompoundShape>(outer, Turned(mVec3(0, 0, 1), 90, mVec3(3, 0, 0)),
                             [](eCompoundShape& inner) { AddSphere(inner, mOCS::Identity(), 1.0f); });
    auto pNested = EmptyCollector(toWorld);
    EXPECT_TRUE(outer.GetSweptContacts(2, spheres, moves, info, pNested.get()));
    EXPECT_TRUE(BitEqual(pNested->toWorld.position, toWorld.position));
    ASSERT_EQ(pNested->count[eContactCollector::kSwept], 1);
    eContact const& nested = pNested->contacts[eContactCollector::kSwept][0];
    EXPECT_NEAR(nested.distance, swept.distance, 1e-4f);
    EXPECT_TRUE(VecNear(nested.position, swept.position, 1e-4f));
    EXPECT_TRUE(VecNear(nested.normal, swept.normal, 1e-4f));
}

TEST(eCompoundShapeTest, InertiaAddsEachChildsShareAndItsOffsetOnTheSameAxis)
{
    // A ball at (2, 0, 0): X grows by 4m, Y and Z hold the ball's own.
    eCompoundShape one(nullptr);
    AddSphere(one, At(2, 0, 0), 1.0f);
    mVec3 inertia;
    one.GetInertialTensor(3, &inertia);
    EXPECT_TRUE(VecNear(inertia, mVec3(0.4f * 3 + 4 * 3, 0.4f * 3, 0.4f * 3), 1e-4f));

    // Volumes 8 and 1 share 9 as 8 and 1; the turned box keeps its own
    // unturned diagonal.
    eCompoundShape two(nullptr);
    // Half extents (2, 1, 0.5) make a volume of 4 * 2 * 1 = 8 and the cube has 1, so a mass of 9
    // gives each child a mass equal to its volume.
    AddBox(two, Turned(mVec3(0, 0, 1), 90, mVec3(0, 3, 0)), mVec3(2, 1, 0.5f));
    AddBox(two, At(0, 0, -2), mVec3(0.5f, 0.5f, 0.5f));
    ASSERT_FLOAT_EQ(two.GetVolume(), 9.0f);
    two.GetInertialTensor(9, &inertia);
    mVec3 big, small;
    two.GetChild(0)->GetInertialTensor(8, &big);
    two.GetChild(1)->GetInertialTensor(1, &small);
    EXPECT_TRUE(VecNear(inertia, mVec3(big.x + small.x, big.y + 8 * 9 + small.y, big.z + small.z + 4), 1e-3f));

    // No volume at all: equal shares, never NaN.
    eCompoundShape flat(nullptr);
    AddBox(flat, At(2, 0, 0), mVec3(0, 0, 0));
    AddBox(flat, At(0, 0, 1), mVec3(0, 0, 0));
    flat.GetInertialTensor(2, &inertia);
    // Each child gets half of the mass 2. The offsets then give 1 * 2 * 2 = 4 on X and 1 * 1 * 1 =
    // 1 on Z.
    EXPECT_TRUE(VecNear(inertia, mVec3(4, 0, 1)));
    eCompoundShape empty(nullptr);
    empty.GetInertialTensor(2, &inertia);
    EXPECT_TRUE(VecNear(inertia, mVec3(0, 0, 0)));
}

// The volumes of the submerged parts add up, and their centres are weighted by volume. The centre
// comes back in world space but the triangles in the compound's own space, so the frame's 5 along
// X shows in the centre and not in the triangle corners.
TEST(eCompoundShapeTest, VolumeUnderAPlaneSumsTheChildrenAndCarriesTheirTrianglesIn)
{
    eCompoundShape compound(nullptr);
    AddBox(compound, At(0, 0, -2), mVec3(0.5f, 0.5f, 0.5f));
    AddBox(compound, At(0, 0, 2), mVec3(0.5f, 0.5f, 0.5f));
    AddSphere(compound, At(0, 3, -2), 0.5f);
    mOCS const frame = At(5, 0, 0);
    mPlane const water{{0, 0, 1}, 0};
    auto pDrag = EmptyDrag();
    float volume = 0;
    mVec3 centre;
    compound.GetVolumeUnderPlane(pDrag.get(), water, frame, &volume, &centre);
    float const ball = compound.GetChild(2)->GetVolume();
    EXPECT_NEAR(volume, 1 + ball, 1e-5f);
    EXPECT_TRUE(VecNear(centre, mVec3(5, 3 * ball / (1 + ball), -2), 1e-5f));
    // The submerged cube's faces, in the compound's shape space; the ball's
    // round area stays with the ball.
    ASSERT_EQ(pDrag->triangleCount, 12);
    for (int t = 0; t < pDrag->triangleCount; ++t)
        for (mVec3 const& p : pDrag->triangles[t].p) {
            EXPECT_NEAR(std::fabs(p.x), 0.5f, 1e-5f);
            EXPECT_NEAR(std::fabs(p.z + 2), 0.5f, 1e-5f);
        }
    EXPECT_EQ(pDrag->extraArea, 0.0f);

    // Cut through the lower cube's middle; nothing under at all.
    mPlane const low{{0, 0, 1}, -2};
    eCompoundShape cubes(nullptr);
    AddBox(cubes, At(0, 0, -2), mVec3(0.5f, 0.5f, 0.5f));
    AddBox(cubes, At(0, 0, 2), mVec3(0.5f, 0.5f, 0.5f));
    // The plane at z = -2 leaves the lower cube under from -2.5 to -2: half its volume, centred at
    // -2.25.
    cubes.GetVolumeUnderPlane(pDrag.get(), low, frame, &volume, &centre);
    EXPECT_NEAR(volume, 0.5f, 1e-5f);
    EXPECT_TRUE(VecNear(centre, mVec3(5, 0, -2.25f), 1e-5f));
    // A null drag record is accepted. With the plane below everything the total volume is 0, and
    // dividing a weighted sum by it would give NaN, hence the check that the centre is finite.
    cubes.GetVolumeUnderPlane(nullptr, mPlane{{0, 0, 1}, -10}, frame, &volume, &centre);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
}

// A copy needs children of its own, each naming the copy as owner; a shared pointer would tie the
// two compounds' contents together.
TEST(eCompoundShapeTest, CopiesAreDeep)
{
    eCompoundShape compound(nullptr);
    AddBox(compound, At(1, 0, 0), mVec3(1, 1, 1));
    AddSphere(compound, At(-1, 0, 0), 0.5f);
    eCompoundShape copy(nullptr);
    copy.AssignCopy(&compound);
    ASSERT_EQ(copy.GetChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy.GetChild(i), compound.GetChild(i));
        EXPECT_EQ(copy.GetChild(i)->GetOwner(), &copy);
        EXPECT_EQ(copy.GetChild(i)->GetType(), compound.GetChild(i)->GetType());
    }
    EXPECT_TRUE(VecNear(copy.m_boxHalfExtents, compound.m_boxHalfExtents));
    EXPECT_FLOAT_EQ(copy.GetRadius(), compound.GetRadius());
}

// The file tests have a fixture and name of their own because GoogleTest does not let TEST and
// TEST_F share one suite name.
class eCompoundShapeFileTest : public ShapeFileTest {};

// The compound block at nStart holding one sphere of radius r: 244 bytes.
BigEndianBytes& CompoundOfOneSphere(BigEndianBytes& b, uint32_t nStart, float r, uint32_t nVersion = 1)
{
    // BlockBegin takes the absolute position of the block's closing word, not a length. Counted
    // from nStart, the block header ends at 12, the shape block at 112, count and class word at
    // 120, the child's header at 132, its shape block at 232 and the radius at 236. The child's
    // closing word sits there and the outer one at 240.
    b.BlockBegin(nStart + 240, nVersion);
    ShapeBlock(b, nStart + 12);
    b.U32(1).U32(552);
    b.BlockBegin(nStart + 236, 1);
    ShapeBlock(b, nStart + 132);
    return b.U32(Bits(r)).BlockEnd().BlockEnd();
}

// The read has to stop at 8 bytes of file header plus 244 of block, 252. The expected bounds
// follow from the child: the length of (1, 2, 3) plus 0.5, about 4.24, for the radius.
TEST_F(eCompoundShapeFileTest, BlockLayoutAndBounds)
{
    eCompoundShape compound(nullptr);
    PlaceAsShapeBlock(compound);
    eSphereShape* pBall = AddSphere(compound, At(1, 2, 3), 0.5f);
    PlaceAsShapeBlock(*pBall);
    BigEndianBytes expected;
    expected.FileHeader();
    CompoundOfOneSphere(expected, 8, 0.5f);
    EXPECT_TRUE(WritesAs(compound, expected));

    eCompoundShape again(nullptr);
    uint32_t nPos = 0;
    ASSERT_TRUE(ReadFrom(again, expected.Get(), TestRecordPool(), &nPos));
    EXPECT_EQ(nPos, 252u);
    ASSERT_EQ(again.GetChildCount(), 1);
    EXPECT_EQ(again.GetChild(0)->GetOwner(), &again);
    EXPECT_FLOAT_EQ(again.GetChild(0)->GetRadius(), 0.5f);
    EXPECT_TRUE(VecNear(again.m_localFrame.position, mVec3(1, 2, 3)));
    EXPECT_FLOAT_EQ(again.GetRadius(), std::sqrt(14.0f) + 0.5f);
    EXPECT_TRUE(VecNear(again.m_boxCentre, mVec3(1, 2, 3)));
    EXPECT_TRUE(VecNear(again.m_boxHalfExtents, mVec3(0.5f, 0.5f, 0.5f)));
    EXPECT_FLOAT_EQ(again.GetMinAxis(), 0.49f);
}

// A chain of compounds depth deep, a ball in the innermost.
void Nest(eCompoundShape& outer, int depth)
{
    // The depth counts the outer compound too. Depth 1 puts the ball straight into it; depth 3
    // makes two more compounds, each 1 up in Z, so the ball ends at (1, 0, 2).
    if (depth > 1) {
        auto* pInner = AddChild<eCompoundShape>(outer, At(0, 0, 1), [&](eCompoundShape& c) { Nest(c, depth - 1); });
        (void)pInner;
    } else {
        AddSphere(outer, At(1, 0, 0), 0.25f);
    }
}

TEST_F(eCompoundShapeFileTest, NestedCompoundsReadBackUpToTheBound)
{
    eCompoundShape deepest(nullptr);
    Nest(deepest, eCompoundShape::kMaxNesting);
    eCompoundShape again(nullptr);
    ASSERT_TRUE(ReadFrom(again, Written(deepest)));
    EXPECT_FLOAT_EQ(again.GetRadius(), deepest.GetRadius());
    EXPECT_TRUE(VecNear(again.m_boxCentre, mVec3(1, 0, eCompoundShape::kMaxNesting - 1)));
}

// Whatever is wrong inside a block, the read has to return false, empty the compound and leave the
// file at the block's end. Reading the sound compound that follows checks the last point.
TEST_F(eCompoundShapeFileTest, DamagedBlocksFailTheReadWithNoChildrenKept)
{
    // Each file holds the damaged compound, then a sound one.
    struct Case {
        char const* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto withSoundAfter = [](BigEndianBytes& b) -> std::vector<uint8_t> {
        return CompoundOfOneSphere(b, static_cast<uint32_t>(b.Size()), 0.5f).Get();
    };
    {
        BigEndianBytes b;
        b.FileHeader();
        cases.push_back({"version 2", withSoundAfter(CompoundOfOneSphere(b, 8, 0.5f, 2))});
    }
    {
        BigEndianBytes b;
        b.FileHeader();
        cases.push_back({"child of radius -1", withSoundAfter(CompoundOfOneSphere(b, 8, -1.0f))});
    }
    {
        BigEndianBytes b;
        // Header 12, shape block 100, count 4 and class word 4 put the closing word at 8 + 120,
        // with no child block before it.
        b.FileHeader().BlockBegin(8 + 120, 1);
        ShapeBlock(b, 20);
        cases.push_back({"missing child", withSoundAfter(b.U32(1).U32(0xFFFFFFFFu).BlockEnd())});
    }
    {
        // A record class, which is no shape.
        BigEndianBytes b;
        b.FileHeader().BlockBegin(8 + 140, 1);
        ShapeBlock(b, 20);
        b.U32(1).U32(1000).BlockBegin(8 + 136, 1).U32(7).BlockEnd();
        cases.push_back({"child not a shape", withSoundAfter(b.BlockEnd())});
    }
    eCompoundShape sound(nullptr);
    AddSphere(sound, At(0, 0, 1), 0.5f);
    auto writtenWithSoundAfter = [&](eCompoundShape const& damaged) {
        cFile file;
        EXPECT_TRUE(file.Create("two.bin"));
        damaged.Write(file);
        sound.Write(file);
        file.Close(false);
        return m_disc.GetFile("two.bin");
    };
    {
        eCompoundShape many(nullptr);
        for (int i = 0; i <= eCompoundShape::kMaxChildren; ++i)
            AddSphere(many, At(0, 0, static_cast<float>(i)), 0.5f);
        cases.push_back({"257 children", writtenWithSoundAfter(many)});
    }
    {
        eCompoundShape deep(nullptr);
        Nest(deep, eCompoundShape::kMaxNesting + 1);
        cases.push_back({"nested past the bound", writtenWithSoundAfter(deep)});
    }
    {
        eCompoundShape far(nullptr);
        // Each coordinate still fits in a float, whose largest value is about 3.4e38, but its
        // square does not, so a length worked out in float overflows to infinity.
        AddSphere(far, At(3e38f, 3e38f, 0), 0.5f);
        cases.push_back({"child out of reach", writtenWithSoundAfter(far)});
    }
    for (Case const& c : cases) {
        m_disc.PutFile("damaged.bin", c.bytes);
        cFile file;
        ASSERT_TRUE(file.Open("damaged.bin")) << c.name;
        eCompoundShape compound(nullptr);
        // The compound starts with a child, so a count of 0 after the failed read shows that the
        // old contents are dropped as well.
        AddBox(compound, At(0, 0, 0), mVec3(1, 1, 1));
        EXPECT_FALSE(compound.Read(file, TestRecordPool())) << c.name;
        EXPECT_EQ(compound.GetChildCount(), 0) << c.name;
        EXPECT_EQ(compound.GetRadius(), 0.0f) << c.name;
        // The file stands at the sound compound.
        EXPECT_TRUE(compound.Read(file, TestRecordPool())) << c.name;
        EXPECT_EQ(compound.GetChildCount(), 1) << c.name;
        file.Close(false);
    }
}

} // namespace
