// An animation clip read from its file, then sampled as the model's playback
// samples it.
//
// Input: the clip's file. A Read that answers false must leave the clip
// empty (no nodes, no frames, no arrays). Every clip is applied at the
// start, between frames, at its length and past it, full-body and partial,
// at weight 1 and 0.5, into a pose buffer of exactly its node count and a
// morph state of all 32 targets; the node delta of the first and last
// nodes (and of -1 and one past the last) within the clip and over its end;
// a copy samples the same; what a clip that read writes must read back.
// Everything is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eAnimation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char const* kInputPath = "Animations/fuzz.anm";
constexpr char const* kWrittenPath = "Animations/fuzz_written.anm";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz animation", 1u << 20, 0);
    return s_pool;
}

// What the clip's Read answered. A damaged end marker after a sound block
// fails the file once Read has returned: that clip is whole and is kept.
bool ReadClip(eAnimation& clip, char const* pPath) { return FuzzDisc::Read(pPath, clip, &Pool()); }

bool IsEmpty(eAnimation const& clip)
{
    return clip.m_nNodeCount == 0 && clip.m_nFrameCount == 0 && clip.m_nodeFlags.GetSize() == 0 &&
        clip.m_rotationKeys.GetSize() == 0 && clip.m_positionKeys.GetSize() == 0 && clip.m_scaleKeys.GetSize() == 0 &&
        clip.m_morphFrames.GetSize() == 0 && clip.m_morphTargets.GetSize() == 0 && clip.m_morphValues.GetSize() == 0;
}

// A time in ticks, held to what a time value holds.
int Ticks(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 0, INT32_MAX)); }

// Samples the clip at its interesting times into a fresh pose.
std::vector<eAnimationKey> Sample(eAnimation const& clip, eModelMorphState& morphs)
{
    eAnimationKey const bind{{0, 0, 0, 1}, {0, 0, 0}, 0.0f, {1, 1, 1}, 0.0f};
    std::vector<eAnimationKey> pose(static_cast<size_t>(clip.m_nNodeCount), bind);
    int64_t const nLength = clip.m_nLength;
    int const times[] = {0, 7, Ticks(nLength / 2), Ticks(nLength), Ticks(nLength + 13), Ticks(3 * nLength + 1)};
    for (int t : times) {
        int a, b;
        float fraction;
        clip.GetFrames(t, &a, &b, &fraction);
        if (clip.m_nFrameCount > 0)
            FuzzCheck(a >= 0 && a <= b && b < clip.m_nFrameCount, "frames outside the clip");
        for (bool bPartial : {false, true}) {
            morphs.m_nMask = 0;
            clip.Apply(t, 1.0f, pose.data(), &morphs, bPartial);
            clip.Apply(t, 0.5f, pose.data(), &morphs, bPartial);
        }
    }
    // The first and the last nodes (each delta walks the nodes before it).
    for (int nNode = -1; nNode <= clip.m_nNodeCount; ++nNode) {
        if (nNode == 8 && clip.m_nNodeCount > 16)
            nNode = clip.m_nNodeCount - 8;
        mVec3 move{0, 0, 0};
        mQuat turn{0, 0, 0, 1};
        clip.CalcNodeDelta(nNode, 0, Ticks(nLength / 2 + 1), 1.0f, &move, &turn);
        clip.CalcNodeDelta(nNode, Ticks(nLength - 1), Ticks(nLength + 5), 0.5f, &move, &turn);
    }
    return pose;
}

bool SamePose(std::vector<eAnimationKey> const& a, std::vector<eAnimationKey> const& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        auto* pClip = static_cast<eAnimation*>(eAnimation::New(&pool, nullptr));
        auto* pCopy = static_cast<eAnimation*>(eAnimation::New(&pool, nullptr));
        FuzzCheck(pClip && pCopy, "the clips cannot be made");
        eModelMorphState morphs;
        morphs.m_weights.SetSize(eAnimation::s_nMaxMorphTargets, 0.0f);
        bool const bRead = ReadClip(*pClip, kInputPath);
        if (!bRead)
            FuzzCheck(IsEmpty(*pClip), "a clip that failed to read is not empty");
        std::vector<eAnimationKey> const pose = Sample(*pClip, morphs);
        pCopy->AssignCopy(pClip);
        FuzzCheck(SamePose(Sample(*pCopy, morphs), pose), "a copy samples otherwise than its source");
        if (bRead) {
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pClip->Write(file); });
            FuzzCheck(ReadClip(*pCopy, kWrittenPath), "a clip that read does not read back as written");
            FuzzCheck(SamePose(Sample(*pCopy, morphs), pose), "a clip read back samples otherwise");
            FuzzDisc::Remove(kWrittenPath);
        }
        morphs.m_weights.RemoveAll();
        delete pClip;
        delete pCopy;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
