/*
 * Tests animation clips from stored bytes to sampled poses. A ClipBlock describes a clip, Put
 * writes it field by field to a test disc without the clip's own Write, and Load or Read brings it
 * back as an eAnimation. The tests then sample it with Apply, or take a node's movement between
 * two times with CalcNodeDelta, and compare with values worked out from the stored integers. A
 * marker block follows the clip in the file, so each read also shows that the clip leaves the file
 * at the end of its block, even when the clip is damaged.
 */
#include "models/eAnimation.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBasis.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// A clip's block as stored, field by field. The counts written default to
// the sizes of the vectors; a damaged block overrides them.
struct ClipBlock {
    unsigned int nVersion = 3;
    int nTicksPerFrame = 20;
    // Frames lie nTicksPerFrame apart, so two frames cover 20 ticks and nLength may reach (2 - 1)
    // * 20, not more.
    int nLength = 20;
    short nFrames = 2;
    short nNodes = 1;
    bool bLooping = false, bPartial = false, bHasScale = false, bHasMorphs = false;
    // Factors from stored shorts to real values: position 4 * 0.5 = 2, scale 8 * 0.25 = 2.
    float fPositionScale = 0.5f, fScaleKeyScale = 0.25f;
    std::vector<uint8_t> flags{0};
    // Quaternion parts are stored times 16384, so the first key is no turn and the second, -11585
    // / 16384 = -0.7071 in z, is TurnZ(90).
    std::vector<eAnimationQuat> rotations{{0, 0, 0, 16384}, {0, 0, -11585, 11585}};
    std::vector<eAnimationVec3> positions{{0, 0, 0}, {4, 8, 12}};
    std::vector<eAnimationVec3> scales{{4, 4, 4}, {8, 8, 8}};
    // Left empty, a stream's keys are taken in order, node by node and frame by frame. Filled, the
    // stream has one index for each entry a node needs, and several may name one key.
    std::vector<uint16_t> rotationIndices, positionIndices, scaleIndices;
    std::vector<eAnimationMorphFrame> morphFrames;
    std::vector<uint8_t> morphTargets;
    std::vector<int16_t> morphValues;
    // Set just to write a count that disagrees with the vector; the keys themselves are written
    // unchanged.
    std::optional<int> nRotationCount, nPositionCount;
};

void WriteIndices(cWriteBlock& block, std::vector<uint16_t> const& values)
{
    // The count goes out even for an empty list, as a lone 0, which is how the block says that a
    // stream has no indices.
    block.Write(static_cast<int>(values.size()));
    for (uint16_t n : values)
        block.Write(static_cast<unsigned short>(n));
}

class AnimationTest : public testing::Test {
protected:
    // The block spelled out, then a marker block.
    void Put(ClipBlock const& c, char const* pPath = "a.anm")
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        {
            cWriteBlock block(file, c.nVersion);
            // A clip made for the purpose writes the cObject part, which stands ahead of the
            // clip's own fields in the block.
            eAnimation named(nullptr);
            named.cObject::Write(file);
            block.Write(c.nTicksPerFrame);
            block.Write(c.nLength);
            block.Write(c.nFrames);
            block.Write(c.nNodes);
            block.Write(c.bLooping);
            block.Write(c.bPartial);
            block.Write(c.bHasScale);
            block.Write(c.bHasMorphs);
            // The override replaces the number written, not the loop below, so a block can claim
            // 0x10000000 positions and hold two.
            block.Write(c.nRotationCount.value_or(static_cast<int>(c.rotations.size())));
            block.Write(c.nPositionCount.value_or(static_cast<int>(c.positions.size())));
            block.Write(static_cast<int>(c.scales.size()));
            block.Write(c.fPositionScale);
            block.Write(c.fScaleKeyScale);
            // Flags carry no count of their own: nNodes has to match, one byte a node, or what
            // follows is read out of step.
            for (uint8_t n : c.flags)
                block.Write(static_cast<unsigned char>(n));
            for (eAnimationQuat const& q : c.rotations)
                for (short n : {q.x, q.y, q.z, q.w})
                    block.Write(n);
            // Positions and scales share one layout, three shorts each, so one loop writes both;
            // positions have to come first.
            for (auto const* pKeys : {&c.positions, &c.scales})
                for (eAnimationVec3 const& v : *pKeys)
                    for (short n : {v.x, v.y, v.z})
                        block.Write(n);
            WriteIndices(block, c.rotationIndices);
            WriteIndices(block, c.positionIndices);
            WriteIndices(block, c.scaleIndices);
            // Like the flags these have no count; a clip with morphs needs one run for each of its
            // nFrames, giving first entry and length in the two lists below.
            for (eAnimationMorphFrame const& f : c.morphFrames) {
                block.Write(static_cast<unsigned short>(f.m_nFirst));
                block.Write(static_cast<unsigned short>(f.m_nCount));
            }
            block.Write(static_cast<int>(c.morphTargets.size()));
            for (uint8_t n : c.morphTargets)
                block.Write(static_cast<unsigned char>(n));
            block.Write(static_cast<int>(c.morphValues.size()));
            for (int16_t n : c.morphValues)
                block.Write(static_cast<short>(n));
            // The clip's block has to be complete before the marker goes into the same file.
            block.End();
        }
        WriteMarkerBlock(file);
        file.Close(true);
    }

    // Reads the clip; the marker block must follow whatever the outcome.
    bool Read(eAnimation& clip, bool* pFailed = nullptr)
    {
        cFile file;
        EXPECT_TRUE(file.Open("a.anm"));
        bool const bRead = clip.Read(file, &m_pool);
        // Taken before the marker is read, so that it tells of the clip alone.
        if (pFailed)
            *pFailed = file.HasFailed();
        // Needs the clip's read to have left the file at the end of its block, which a refused
        // clip must do too.
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // A clip read from the spelled-out block.
    eAnimation& Load(ClipBlock const& c)
    {
        // Each call overwrites a.anm; clips already loaded can still be sampled afterwards.
        Put(c);
        // Kept by pointer, so the reference returned stays good when a later Load makes m_clips
        // grow.
        m_clips.push_back(static_cast<eAnimation*>(eAnimation::New(&m_pool, nullptr)));
        EXPECT_TRUE(Read(*m_clips.back()));
        return *m_clips.back();
    }

    ~AnimationTest() override
    {
        // This body runs before the members are destroyed, so the clips go while m_pool, which
        // they were made with, still exists.
        for (eAnimation* pClip : m_clips)
            delete pClip;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"AnimationTest", 256 * 1024, 0};
    std::vector<eAnimation*> m_clips;
};

// The two zeros fill members that no test here looks at.
eAnimationKey Key(mQuat q, mVec3 p, mVec3 s) { return {q, p, 0.0f, s, 0.0f}; }

// One step of a stored quaternion is 1 / 16384, about 6e-5, so this allows roughly three steps of
// rounding.
constexpr float kTolerance = 2e-4f;

void ExpectQuat(mQuat const& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, kTolerance);
    EXPECT_NEAR(q.y, y, kTolerance);
    EXPECT_NEAR(q.z, z, kTolerance);
    EXPECT_NEAR(q.w, w, kTolerance);
}

void ExpectVec(mVec3 const& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, kTolerance);
    EXPECT_NEAR(v.y, y, kTolerance);
    EXPECT_NEAR(v.z, z, kTolerance);
}

// The quaternion of a turn of fDegrees about +z, in the math library's
// convention (the axis negated).
mQuat TurnZ(float fDegrees)
{
    // Half the angle in radians, hence 360: 90 degrees give 0.785 and the quaternion (0, 0,
    // -0.7071, 0.7071).
    float const h = fDegrees * 3.14159265f / 360.0f;
    return {0.0f, 0.0f, -std::sin(h), std::cos(h)};
}

TEST_F(AnimationTest, ReadsTheBlockAndWritesTheSameBytes)
{
    ClipBlock c;
    c.nNodes = 2;
    c.nFrames = 3;
    c.nLength = 40;
    c.bHasScale = true;
    c.bHasMorphs = true;
    c.flags = {eAnimation::s_nConstScale, eAnimation::s_nConstRotation | eAnimation::s_nNoScale};
    c.rotations = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // Node 0 takes one index for each of three frames, 0, 1, 1; node 1 has a constant rotation and
    // takes the single 0.
    c.rotationIndices = {0, 1, 1, 0};
    c.positions = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
    // One key is enough: node 0's scale is constant and node 1 stores none.
    c.scales = {{9, 9, 9}};
    // One target for frame 0, two for frame 1 and none for frame 2, whose first entry 3 is just
    // the end of the list.
    c.morphFrames = {{0, 1}, {1, 2}, {3, 0}};
    c.morphTargets = {0, 5, 31};
    c.morphValues = {4096, -2048, 1};
    eAnimation& clip = Load(c);
    EXPECT_EQ(clip.m_nTicksPerFrame, 20);
    EXPECT_EQ(clip.m_nLength, 40);
    EXPECT_EQ(clip.m_nFrameCount, 3);
    EXPECT_EQ(clip.m_nNodeCount, 2);
    EXPECT_FALSE(clip.m_bLooping);
    EXPECT_FALSE(clip.m_bPartial);
    EXPECT_TRUE(clip.m_bHasScale);
    EXPECT_TRUE(clip.m_bHasMorphs);
    EXPECT_EQ(clip.m_fPositionScale, 0.5f);
    EXPECT_EQ(clip.m_fScaleKeyScale, 0.25f);
    ASSERT_EQ(clip.m_nodeFlags.GetSize(), 2);
    EXPECT_EQ(clip.m_nodeFlags[1], 0x09);
    ASSERT_EQ(clip.m_rotationKeys.GetSize(), 2);
    EXPECT_EQ(clip.m_rotationKeys[1].w, 8);
    EXPECT_EQ(clip.m_rotationIndices.GetSize(), 4);
    ASSERT_EQ(clip.m_positionKeys.GetSize(), 6);
    EXPECT_EQ(clip.m_positionKeys[5].z, 6);
    EXPECT_EQ(clip.m_positionIndices.GetSize(), 0);
    ASSERT_EQ(clip.m_morphFrames.GetSize(), 3);
    EXPECT_EQ(clip.m_morphFrames[1].m_nFirst, 1);
    EXPECT_EQ(clip.m_morphFrames[1].m_nCount, 2);
    EXPECT_EQ(clip.m_morphValues[1], -2048);

    // The writer makes the very bytes spelled out above.
    std::vector<uint8_t> const spelled = m_disc.GetFile("a.anm");
    {
        cFile file;
        ASSERT_TRUE(file.Create("b.anm"));
        clip.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }
    // Both files end in the marker, so whole files can be compared, base part and counts included.
    EXPECT_EQ(m_disc.GetFile("b.anm"), spelled);
}

TEST_F(AnimationTest, RegistersAndIsKeptByItsGroup)
{
    EXPECT_EQ(eAnimation::Type()->GetTypeId(), 46u);
    EXPECT_EQ(eAnimation::Type()->GetParentType(), cObject::Type());
    cBase* pClip = eAnimation::GetNewFunc()(&m_pool, nullptr);
    ASSERT_NE(dcast<eAnimation*>(pClip), nullptr);
    EXPECT_TRUE(static_cast<eAnimation*>(pClip)->m_bLooping);
    delete pClip;
    eAnimationGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 47u);
    EXPECT_EQ(group.GetManagedType(), eAnimation::Type());
    EXPECT_STREQ(group.GetDataDirectory(), "Animations");
    EXPECT_STREQ(group.GetFileExtension(), "anm");
    EXPECT_EQ(int{eAnimation::easeInTime}, 80);
    EXPECT_EQ(eAnimation::s_fEaseOutRate, 0.01f);
}

TEST(AnimationFramesTest, TimeToFrames)
{
    struct Case {
        char const* pWhat;
        // GetFrames is tested with these four fields and no keys, so the clips are filled in by
        // hand.
        int nLength, nTicksPerFrame, nFrames;
        bool bLooping;
        int t;
        int a, b;
        float fraction;
    };
    // The frame is t / nTicksPerFrame, the fraction the remainder over nTicksPerFrame: t 30 gives
    // 1 and 10 / 20. A looping clip first wraps t by the length, 45 to 5, hence 5 / 20 = 0.25;
    // otherwise t is held at the length, 100 to 40.
    Case const cases[] = {
        {"length 0 samples frame 0", 0, 0, 3, true, 57, 0, 0, 0.0f},
        {"between frames", 40, 20, 3, true, 30, 1, 2, 0.5f},
        {"non-looping past the end stops at the length", 40, 20, 3, false, 100, 2, 2, 0.0f},
        {"looping at length + x is at x", 40, 20, 3, true, 45, 0, 1, 0.25f},
        {"at a length between frames b = a", 30, 20, 3, false, 30, 1, 1, 0.5f},
        {"one frame interpolates nothing", 10, 20, 1, true, 5, 0, 0, 0.25f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eAnimation clip(nullptr);
        clip.m_nLength = c.nLength;
        clip.m_nTicksPerFrame = c.nTicksPerFrame;
        clip.m_nFrameCount = static_cast<int16_t>(c.nFrames);
        clip.m_bLooping = c.bLooping;
        int a = -1, b = -1;
        float fraction = -1.0f;
        clip.GetFrames(c.t, &a, &b, &fraction);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_FLOAT_EQ(fraction, c.fraction);
    }
}

TEST_F(AnimationTest, WeightOneOverwritesAndAHalfBlends)
{
    eAnimation& clip = Load(ClipBlock{});
    // Half-way between the frames: 45 degrees about z, the position and
    // scale midpoints.
    eAnimationKey key = Key({1, 0, 0, 0}, {100, 100, 100}, {7, 7, 7});
    clip.Apply(10, 1.0f, &key, nullptr, false);
    mQuat const half = TurnZ(45.0f);
    ExpectQuat(key.m_rotation, half.x, half.y, half.z, half.w);
    ExpectVec(key.m_position, 1.0f, 2.0f, 3.0f);
    ExpectVec(key.m_scale, 1.5f, 1.5f, 1.5f);

    // At the length (90 degrees, (2, 4, 6), scale 2) with weight 0.5 from
    // the identity, the origin and scale 1: the half-way slerp and the
    // midpoints.
    key = Key({0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1});
    clip.Apply(20, 0.5f, &key, nullptr, false);
    ExpectQuat(key.m_rotation, half.x, half.y, half.z, half.w);
    ExpectVec(key.m_position, 1.0f, 2.0f, 3.0f);
    ExpectVec(key.m_scale, 1.5f, 1.5f, 1.5f);
}

TEST_F(AnimationTest, StreamsFollowTheNodeFlagsAndIndices)
{
    // Node 0: one rotation key, rotation and scale not taken, no scale.
    // Node 1: rotation by index (both frames the same key), one position.
    ClipBlock c;
    c.nNodes = 2;
    // s_nNoRotation drops the result but the key is still stored, so it has to be stepped over to
    // reach node 1's; s_nNoScale means that no key was stored at all.
    c.flags = {eAnimation::s_nConstRotation | eAnimation::s_nNoRotation | eAnimation::s_nNoScaleTaken |
                   eAnimation::s_nNoScale,
               eAnimation::s_nConstPosition | eAnimation::s_nConstScale};
    c.rotations = {{0, 0, 0, 16384}, {0, 0, -11585, 11585}};
    // The first 0 is node 0's one constant entry, the 1, 1 are node 1's two frames.
    c.rotationIndices = {0, 1, 1};
    // Two keys for node 0, 2 and 4 times 0.5, whose midpoint is 1.5; then node 1's constant (0, 6,
    // 0), giving y 3.
    c.positions = {{2, 0, 0}, {4, 0, 0}, {0, 6, 0}};
    // Node 0 stores no scale, so this one key is node 1's: 8 * 0.25 = 2.
    c.scales = {{8, 8, 8}};
    eAnimation& clip = Load(c);
    eAnimationKey keys[2] = {Key({1, 0, 0, 0}, {9, 9, 9}, {5, 5, 5}), Key({1, 0, 0, 0}, {9, 9, 9}, {5, 5, 5})};
    clip.Apply(10, 1.0f, keys, nullptr, false);
    // Node 0 keeps its rotation and scale; its position is interpolated.
    ExpectQuat(keys[0].m_rotation, 1, 0, 0, 0);
    ExpectVec(keys[0].m_position, 1.5f, 0.0f, 0.0f);
    ExpectVec(keys[0].m_scale, 5, 5, 5);
    // Node 1 reads past node 0's entries, bits 0x20 and 0x80 included.
    mQuat const turn = TurnZ(90.0f);
    // Both frames name the same key, so half-way between them is still 90 degrees.
    ExpectQuat(keys[1].m_rotation, turn.x, turn.y, turn.z, turn.w);
    ExpectVec(keys[1].m_position, 0.0f, 3.0f, 0.0f);
    ExpectVec(keys[1].m_scale, 2, 2, 2);
}

TEST_F(AnimationTest, PartialClips)
{
    // Node 0 is not animated and has no keys; node 1 has the keys.
    ClipBlock c;
    c.nNodes = 2;
    c.bPartial = true;
    c.bHasMorphs = true;
    c.flags = {eAnimation::s_nNotAnimated, eAnimation::s_nNoScale};
    // Both frames share one run, so target 0 is at 4096 / 4096 = 1 throughout the clip.
    c.morphFrames = {{0, 1}, {0, 1}};
    c.morphTargets = {0};
    c.morphValues = {4096};
    c.scales.clear();
    eAnimation& clip = Load(c);
    eAnimationKey const start = Key({1, 0, 0, 0}, {9, 9, 9}, {5, 5, 5});
    eAnimationKey keys[2] = {start, start};
    eModelMorphState morphs;
    morphs.m_weights.SetSize(1, 0.0f);

    // Full-body mode leaves the pose and the morphs alone.
    clip.Apply(20, 1.0f, keys, &morphs, false);
    ExpectVec(keys[1].m_position, 9, 9, 9);
    EXPECT_EQ(morphs.m_nMask, 0u);

    clip.Apply(20, 1.0f, keys, &morphs, true);
    ExpectQuat(keys[0].m_rotation, 1, 0, 0, 0);
    ExpectVec(keys[0].m_position, 9, 9, 9);
    ExpectVec(keys[1].m_position, 2, 4, 6);
    // s_nNoScale stores no key yet still sets scale 1 over the old 5; it is s_nNoScaleTaken that
    // keeps the old scale.
    ExpectVec(keys[1].m_scale, 1, 1, 1);
    EXPECT_EQ(morphs.m_nMask, 1u);
    EXPECT_EQ(morphs.m_weights[0], 1.0f);
}

TEST_F(AnimationTest, MorphFrames)
{
    // Frame 0: target 1 at 0.25, then again at 0.5 (the later wins),
    // target 2 at 1. Frame 1: target 1 at 1, target 3 at 0.75 (only here).
    ClipBlock c;
    c.bHasMorphs = true;
    c.morphFrames = {{0, 3}, {3, 2}};
    c.morphTargets = {1, 1, 2, 1, 3};
    // Weights are stored times 4096: 1024 is 0.25, 3072 is 0.75.
    c.morphValues = {1024, 2048, 4096, 4096, 3072};
    eAnimation& clip = Load(c);
    eAnimationKey key = Key({0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1});

    eModelMorphState morphs;
    morphs.m_weights.SetSize(4, -1.0f);
    clip.Apply(5, 0.5f, &key, &morphs, false);
    // The first clip to write a target sets it outright, whatever its
    // weight; a target not written keeps its weight.
    EXPECT_EQ(morphs.m_nMask, 0x0Eu);
    EXPECT_EQ(morphs.m_weights[0], -1.0f);
    // At t 5 the fraction is 5 / 20: target 1 goes a quarter of the way from 0.5 to 1, to 0.625.
    EXPECT_FLOAT_EQ(morphs.m_weights[1], 0.5f + 0.25f * 0.5f);
    // Target 2 is in frame 0 alone and target 3 in frame 1 alone; such a target takes the value it
    // has, with no fade towards 0.
    EXPECT_FLOAT_EQ(morphs.m_weights[2], 1.0f);
    EXPECT_FLOAT_EQ(morphs.m_weights[3], 0.75f);

    // A second clip in the same update blends by its weight.
    clip.Apply(15, 0.5f, &key, &morphs, false);
    // At t 15 the clip has target 1 at 0.875, and half-way there from 0.625 is 0.75. The state is
    // passed on as the first call left it, which makes this a blend and not a first write.
    EXPECT_FLOAT_EQ(morphs.m_weights[1], 0.625f + 0.5f * ((0.5f + 0.75f * 0.5f) - 0.625f));
    EXPECT_FLOAT_EQ(morphs.m_weights[3], 0.75f);

    // Targets past the state's weights are not written.
    eModelMorphState small;
    small.m_weights.SetSize(2, 0.0f);
    clip.Apply(0, 1.0f, &key, &small, false);
    // Two weights leave room for targets 0 and 1, so of targets 1, 2 and 3 just bit 1 is set.
    EXPECT_EQ(small.m_nMask, 0x02u);
}

TEST_F(AnimationTest, NodeDelta)
{
    // Looping, 3 frames of 20 ticks over 40 ticks; node 0 moves along x by
    // 0, 1, 3 and turns about z by 0, 10 and 30 degrees.
    ClipBlock c;
    c.nFrames = 3;
    c.nLength = 40;
    c.bLooping = true;
    c.fPositionScale = 1.0f;
    c.flags = {eAnimation::s_nNoScale};
    // Rounds to the nearest stored step, since plain truncation would pull the parts towards zero.
    auto const quantise = [](mQuat q) {
        return eAnimationQuat{
            static_cast<int16_t>(std::lround(q.x * 16384)), static_cast<int16_t>(std::lround(q.y * 16384)),
            static_cast<int16_t>(std::lround(q.z * 16384)), static_cast<int16_t>(std::lround(q.w * 16384))};
    };
    c.rotations = {quantise(TurnZ(0)), quantise(TurnZ(10)), quantise(TurnZ(30))};
    c.positions = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    c.scales.clear();
    eAnimation& clip = Load(c);

    // Within the clip: from t 0 to 30 (x 2, 20 degrees), in the frame at t 0.
    mVec3 move{9, 9, 9};
    mQuat turn{1, 0, 0, 0};
    // t 30 is half-way between frames 1 and 2: x is (1 + 3) / 2 = 2, the turn (10 + 30) / 2 = 20
    // degrees.
    clip.CalcNodeDelta(0, 0, 30, 1.0f, &move, &turn);
    ExpectVec(move, 2, 0, 0);
    mQuat const twenty = TurnZ(20);
    EXPECT_NEAR(turn.z, twenty.z, 1e-3f);
    EXPECT_NEAR(turn.w, twenty.w, 1e-3f);

    // Over the wrap, t 30 to 50 (clip 10): to the end (x 3 - 2, 10 degrees)
    // plus from the start (x 0.5, 5 degrees), in the frame at t 30.
    clip.CalcNodeDelta(0, 30, 50, 1.0f, &move, &turn);
    mBasis frame;
    frame.SetQuat(twenty);
    // The movement along x is 1 + 0.5 = 1.5; its dot product with each axis of the frame leaves
    // just that axis's x part.
    ExpectVec(move, 1.5f * frame.right.x, 1.5f * frame.forward.x, 1.5f * frame.up.x);
    mQuat const fifteen = TurnZ(15);
    EXPECT_NEAR(turn.z, fifteen.z, 1e-3f);
    EXPECT_NEAR(turn.w, fifteen.w, 1e-3f);

    // A step that wraps within one frame interval (a clip of two frames,
    // x 0 then 2 over 20 ticks) is a wrap too: t 15 to 25 moves x 0.5 to
    // the end and 0.5 from the start, never back.
    ClipBlock two = c;
    two.nFrames = 2;
    two.nLength = 20;
    two.rotations = {quantise(TurnZ(0)), quantise(TurnZ(0))};
    two.positions = {{0, 0, 0}, {2, 0, 0}};
    eAnimation& pair = Load(two);
    // t 25 is clip time 5. Both times lie between frames 0 and 1, so the frame numbers do not give
    // the wrap away; a plain difference, 0.5 - 1.5, would yield -1.
    pair.CalcNodeDelta(0, 15, 25, 1.0f, &move, &turn);
    ExpectVec(move, 1, 0, 0);
    pair.CalcNodeDelta(0, 5, 15, 1.0f, &move, &turn);
    ExpectVec(move, 1, 0, 0);

    // Weight 0.5 blends into what is there.
    mVec3 blended{0, 0, 0};
    mQuat still{0, 0, 0, 1};
    clip.CalcNodeDelta(0, 0, 30, 0.5f, &blended, &still);
    ExpectVec(blended, 1, 0, 0);
    mQuat const ten = TurnZ(10);
    EXPECT_NEAR(still.z, ten.z, 1e-3f);

    // A failed node lookup (-1) and a node past the clip do nothing.
    for (int nNode : {-1, 1}) {
        mVec3 kept{7, 7, 7};
        mQuat keptTurn{1, 0, 0, 0};
        clip.CalcNodeDelta(nNode, 0, 30, 1.0f, &kept, &keptTurn);
        ExpectVec(kept, 7, 7, 7);
        ExpectQuat(keptTurn, 1, 0, 0, 0);
    }
}

TEST_F(AnimationTest, CopyHoldsItsOwnArrays)
{
    ClipBlock c;
    c.bHasMorphs = true;
    c.morphFrames = {{0, 1}, {0, 1}};
    c.morphTargets = {2};
    c.morphValues = {2048};
    // Frame 1 uses key 0, the reverse of stored order, so the copy ends without a turn only if its
    // indices came along.
    c.rotationIndices = {1, 0};
    eAnimation& source = Load(c);
    cBase* pCopy = eAnimation::GetNewFunc()(&m_pool, nullptr);
    pCopy->AssignCopy(&source);
    auto& copy = *static_cast<eAnimation*>(pCopy);
    // Changing the source after the copy would show up shared storage: the copy's key must keep
    // the stored 4.
    source.m_positionKeys[1].x = 0;
    EXPECT_EQ(copy.m_positionKeys[1].x, 4);
    EXPECT_EQ(copy.m_nLength, 20);
    EXPECT_EQ(copy.m_fScaleKeyScale, 0.25f);
    EXPECT_EQ(copy.m_rotationIndices[0], 1);
    EXPECT_EQ(copy.m_morphTargets[0], 2);
    EXPECT_EQ(copy.m_morphFrames.GetSize(), 2);
    eAnimationKey key = Key({0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1});
    copy.Apply(20, 1.0f, &key, nullptr, false);
    ExpectVec(key.m_position, 2, 4, 6);
    ExpectQuat(key.m_rotation, 0, 0, 0, 1);
    delete pCopy;
}

TEST_F(AnimationTest, DamagedClipsFailAtTheBlockEnd)
{
    struct Case {
        char const* pWhat;
        // Each entry spoils a sound default block; a lambda without captures converts to this
        // plain pointer.
        void (*damage)(ClipBlock&);
    };
    Case const cases[] = {
        {"another version", [](ClipBlock& c) { c.nVersion = 2; }},
        {"a negative node count", [](ClipBlock& c) { c.nNodes = -1; }},
        {"a negative frame count", [](ClipBlock& c) { c.nFrames = -2; }},
        {"a negative key count", [](ClipBlock& c) { c.nRotationCount = -1; }},
        {"keys past the block", [](ClipBlock& c) { c.nPositionCount = 0x10000000; }},
        {"no ticks per frame with a length", [](ClipBlock& c) { c.nTicksPerFrame = 0; }},
        {"a negative length", [](ClipBlock& c) { c.nLength = -20; }},
        {"a length past the last frame", [](ClipBlock& c) { c.nLength = 21; }},
        {"no frame for a node's keys",
         [](ClipBlock& c) {
             // The length goes to 0 too, so that the missing frames and not the length are at
             // fault.
             c.nFrames = 0;
             c.nLength = 0;
         }},
        {"no frame for morphs",
         [](ClipBlock& c) {
             // With no nodes either, the morph flag is the one thing left that asks for a frame.
             c.nFrames = 0;
             c.nLength = 0;
             c.nNodes = 0;
             c.flags.clear();
             c.bHasMorphs = true;
         }},
        {"a node's entries past a stream", [](ClipBlock& c) { c.positions.pop_back(); }},
        {"a second node past the rotations",
         [](ClipBlock& c) {
             c.nNodes = 2;
             c.flags = {0, eAnimation::s_nConstPosition | eAnimation::s_nConstScale};
         }},
        {"an index past the keys",
         [](ClipBlock& c) {
             c.rotationIndices = {0, 2};
         }},
        {"a morph run past its entries",
         [](ClipBlock& c) {
             // Frame 1's run fits the two targets but not the single value, so both lists have to
             // be checked.
             c.bHasMorphs = true;
             c.morphFrames = {{0, 1}, {1, 1}};
             c.morphTargets = {0, 1};
             c.morphValues = {1};
         }},
        {"a morph target above 31",
         [](ClipBlock& c) {
             // The mask has one bit a target, so 31 is the last that fits.
             c.bHasMorphs = true;
             c.morphFrames = {{0, 1}, {0, 1}};
             c.morphTargets = {32};
             c.morphValues = {1};
         }},
    };
    for (Case const& test : cases) {
        SCOPED_TRACE(test.pWhat);
        ClipBlock c;
        test.damage(c);
        Put(c);
        eAnimation clip(nullptr);
        bool bFailed = false;
        EXPECT_FALSE(Read(clip, &bFailed));
        // Another version is declined without marking the file as failed; the other kinds of
        // damage do mark it.
        EXPECT_EQ(bFailed, c.nVersion == 3);
        // Nothing is left to sample.
        EXPECT_EQ(clip.m_nNodeCount, 0);
        EXPECT_EQ(clip.m_nFrameCount, 0);
        EXPECT_EQ(clip.m_positionKeys.GetSize(), 0);
        eAnimationKey key = Key({1, 0, 0, 0}, {9, 9, 9}, {5, 5, 5});
        // With the counts at 0 Apply does nothing, and the caller's pose stays as it was.
        clip.Apply(10, 1.0f, &key, nullptr, false);
        ExpectVec(key.m_position, 9, 9, 9);
    }
    // The sound clip of the same table reads.
    Put(ClipBlock{});
    eAnimation clip(nullptr);
    EXPECT_TRUE(Read(clip));
}

} // namespace
