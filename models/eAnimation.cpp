/*
 * Loads, saves, copies and samples a keyframed clip of node rotations, positions and scales with
 * sparse morph weights. Each channel is one flat stream in which the nodes follow one another, so
 * a node's place is the sum of the entries of the nodes before it. Read accepts a clip only once
 * IsSound has checked the stream lengths, key indices and morph runs, because the sampling code
 * indexes them with no range checks of its own. For sampling, GetFrames turns a time into two
 * frames and a fraction, and Channel::Sample fetches and blends the keys.
 */
#include "models/eAnimation.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBasis.h"

#include <algorithm>
#include <type_traits>

namespace {

// Read accepts exactly this number, so a change to the layout in Write needs a new one and a
// matching change in Read.
constexpr unsigned int kAnimationVersion = 3;
// Dequantising factors of rotation keys and morph values.
constexpr float kRotationScale = 1.0f / 16384.0f;
// A stored morph value of 4096 is weight 1.0 and 1024 is 0.25; for a rotation component 16384
// stands for 1.0.
constexpr float kMorphScale = 1.0f / 4096.0f;

// The result is not renormalised, so its length is only as close to 1 as the quantised components
// make it.
mQuat Dequantise(eAnimationQuat const& key)
{
    return {key.x * kRotationScale, key.y * kRotationScale, key.z * kRotationScale, key.w * kRotationScale};
}

mVec3 Dequantise(eAnimationVec3 const& key, float fScale) { return {key.x * fScale, key.y * fScale, key.z * fScale}; }

mVec3 Lerp(mVec3 const& a, mVec3 const& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// This is the inverse rotation only for a quaternion of unit length.
mQuat Conjugate(mQuat const& q) { return {-q.x, -q.y, -q.z, q.w}; }

mQuat Slerp(mQuat const& from, mQuat const& to, float t)
{
    mQuat q;
    q.Slerp(from, to, t);
    return q;
}

// One channel of the clip: its per-frame entries (an index array, or the
// keys themselves when that is empty), its keys and their dequantising
// scale (unused for rotations).
template <class Key>
struct Channel {
    // Held by reference: building a channel copies no keys, but it must not outlive the clip's
    // arrays.
    cArrayBase<uint16_t> const& indices;
    cArrayBase<Key> const& keys;
    // IsSound leaves this at 0 since it asks a channel only for its size; sampling vectors needs
    // the clip's real scale.
    float fScale = 0.0f;

    // The array the per-frame entries live in: its size.
    int GetStreamSize() const { return indices.GetSize() > 0 ? indices.GetSize() : keys.GetSize(); }

    auto Value(Key const& key) const
    {
        // The branch is settled at compile time, which lets one function return a quaternion for
        // rotation keys and a vector for the others.
        if constexpr (std::is_same_v<Key, eAnimationQuat>)
            return Dequantise(key);
        else
            return Dequantise(key, fScale);
    }
    template <class V>
    static V Mix(V const& a, V const& b, float t)
    {
        if constexpr (std::is_same_v<V, mQuat>)
            return Slerp(a, b, t);
        else
            return Lerp(a, b, t);
    }

    // The channel's value for a run of entries starting at nEntry: one
    // entry (bConst), or frames a and b interpolated by fraction.
    auto Sample(int nEntry, bool bConst, int a, int b, float fraction) const
    {
        // With an index array the entries are key numbers, so many frames can share one key;
        // without it the entry number is the key number itself. For nEntry = 10, a = 3 and b = 4
        // the entries are 13 and 14 in either case.
        if (indices.GetSize() > 0) {
            // A constant node owns a single entry, so a and b must not be added: they would reach
            // into the entries of the next node.
            if (bConst)
                return Value(keys[indices[nEntry]]);
            int const nA = indices[nEntry + a];
            int const nB = indices[nEntry + b];
            // Two frames that share a key need no blend, which also keeps the key's value free of
            // interpolation rounding.
            if (nA == nB)
                return Value(keys[nA]);
            return Mix(Value(keys[nA]), Value(keys[nB]), fraction);
        }
        if (bConst)
            return Value(keys[nEntry]);
        return Mix(Value(keys[nEntry + a]), Value(keys[nEntry + b]), fraction);
    }
};

// How many entries a node has in one channel.
int RotationEntries(uint8_t nFlags, int nFrames) { return (nFlags & eAnimation::s_nConstRotation) ? 1 : nFrames; }
// Only the constant flag is looked at: a node whose position Apply does not take still keeps its
// place in the stream.
int PositionEntries(uint8_t nFlags, int nFrames) { return (nFlags & eAnimation::s_nConstPosition) ? 1 : nFrames; }
// Unlike the other two channels, a node can have no scale entries at all. That test must come
// first, as a constant flag set beside it would otherwise claim an entry and shift all later
// nodes.
int ScaleEntries(uint8_t nFlags, int nFrames)
{
    if (nFlags & eAnimation::s_nNoScale)
        return 0;
    return (nFlags & eAnimation::s_nConstScale) ? 1 : nFrames;
}

// Reads key by key, with w only for key types that have one. Read's size check counts 8 bytes for
// a key with w and 6 for one without.
template <class T>
void ReadKeys(cReadBlock& block, cArrayBase<T>& keys, int nCount)
{
    keys.SetSize(nCount, T{});
    // Runs to the size the array really has, not to nCount; Read compares the two afterwards and
    // refuses the clip if they differ.
    for (int i = 0; i < keys.GetSize(); ++i) {
        T& key = keys[i];
        block.Read(key.x);
        block.Read(key.y);
        block.Read(key.z);
        if constexpr (requires { key.w; })
            block.Read(key.w);
    }
}

// The component order must stay that of ReadKeys.
template <class T>
void WriteKeys(cWriteBlock& block, cArrayBase<T> const& keys)
{
    for (int i = 0; i < keys.GetSize(); ++i) {
        T const& key = keys[i];
        block.Write(key.x);
        block.Write(key.y);
        block.Write(key.z);
        if constexpr (requires { key.w; })
            block.Write(key.w);
    }
}

// An empty index array passes, as it must for a channel whose entries are the keys themselves.
template <class T>
bool IndicesBelow(cArrayBase<uint16_t> const& indices, cArrayBase<T> const& keys)
{
    for (int i = 0; i < indices.GetSize(); ++i)
        if (indices[i] >= keys.GetSize())
            return false;
    return true;
}

} // namespace

C_TYPE_DEFINE(eAnimation, cObject, .m_nTypeId = 46, .m_pDataDir = "Animations", .m_pFileExt = "anm", .m_nFlags = 1);

eAnimation::eAnimation(cBase* pOwner) : cObject(pOwner) {}

eAnimation::~eAnimation()
{
    m_rotationKeys.RemoveAll();
    m_positionKeys.RemoveAll();
    m_scaleKeys.RemoveAll();
    m_morphFrames.RemoveAll();
}

// Leaves a clip with no nodes, frames or morphs, so that sampling it after a failed Read changes
// nothing. The zero length also makes GetFrames return early, before it would divide by the zeroed
// ticks per frame. The looping, partial and has-scale flags and the two key scales keep their
// values.
void eAnimation::Clear()
{
    m_nLength = 0;
    m_nTicksPerFrame = 0;
    m_nFrameCount = 0;
    m_nNodeCount = 0;
    m_bHasMorphs = false;
    m_nodeFlags.RemoveAll();
    m_rotationKeys.RemoveAll();
    m_positionKeys.RemoveAll();
    m_scaleKeys.RemoveAll();
    m_rotationIndices.RemoveAll();
    m_positionIndices.RemoveAll();
    m_scaleIndices.RemoveAll();
    m_morphFrames.RemoveAll();
    m_morphTargets.RemoveAll();
    m_morphValues.RemoveAll();
}

// The order and width of the fields are the file format and must match Read step for step. The key
// counts go ahead of the keys so that the reader can check them before it allocates.
void eAnimation::Write(cFile& file) const
{
    cWriteBlock block(file, kAnimationVersion);
    cObject::Write(file);
    block.Write(static_cast<int>(m_nTicksPerFrame));
    block.Write(static_cast<int>(m_nLength));
    // Frame and node counts are stored as signed 16-bit numbers, which limits a clip to 32767 of
    // each.
    block.Write(static_cast<short>(m_nFrameCount));
    block.Write(static_cast<short>(m_nNodeCount));
    block.Write(m_bLooping);
    block.Write(m_bPartial);
    block.Write(m_bHasScale);
    block.Write(m_bHasMorphs);
    block.Write(m_rotationKeys.GetSize());
    block.Write(m_positionKeys.GetSize());
    block.Write(m_scaleKeys.GetSize());
    block.Write(m_fPositionScale);
    block.Write(m_fScaleKeyScale);
    // Exactly node-count flag bytes, as the reader takes them.
    for (int i = 0; i < m_nNodeCount; ++i)
        block.Write(static_cast<unsigned char>(i < m_nodeFlags.GetSize() ? m_nodeFlags[i] : 0));
    WriteKeys(block, m_rotationKeys);
    WriteKeys(block, m_positionKeys);
    WriteKeys(block, m_scaleKeys);
    m_rotationIndices.Write(block);
    m_positionIndices.Write(block);
    m_scaleIndices.Write(block);
    if (m_bHasMorphs) {
        // Writes one run per frame even if m_morphFrames is shorter, filling up with default
        // entries, because Read takes exactly the frame count of them.
        for (int i = 0; i < m_nFrameCount; ++i) {
            eAnimationMorphFrame const frame = i < m_morphFrames.GetSize() ? m_morphFrames[i] : eAnimationMorphFrame{};
            block.Write(static_cast<unsigned short>(frame.m_nFirst));
            block.Write(static_cast<unsigned short>(frame.m_nCount));
        }
    }
    // Written with or without morphs, since Read takes both arrays unconditionally.
    m_morphTargets.Write(block);
    m_morphValues.Write(block);
    block.End();
}

// Works in stages: the header, a check that its counts fit the block, the data, then IsSound on
// the whole. A failure after the header clears the clip and marks the file failed. A wrong version
// or a failed base class read only skips the block, with this class's own fields untouched.
bool eAnimation::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kAnimationVersion, true);
    if (block.GetVersion() != kAnimationVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Later failures show as a change from this count, so the reads themselves need no individual
    // checks.
    uint32_t const nFailures = file.GetFailureCount();
    // The types of these locals decide how much each read takes, so they must mirror the casts in
    // Write.
    int nTicksPerFrame = 0, nLength = 0;
    short nFrameCount = 0, nNodeCount = 0;
    int nRotations = 0, nPositions = 0, nScales = 0;
    block.Read(nTicksPerFrame);
    block.Read(nLength);
    block.Read(nFrameCount);
    block.Read(nNodeCount);
    block.Read(m_bLooping);
    block.Read(m_bPartial);
    block.Read(m_bHasScale);
    block.Read(m_bHasMorphs);
    block.Read(nRotations);
    block.Read(nPositions);
    block.Read(nScales);
    block.Read(m_fPositionScale);
    block.Read(m_fScaleKeyScale);
    m_nTicksPerFrame = nTicksPerFrame;
    m_nLength = nLength;
    m_nFrameCount = nFrameCount;
    m_nNodeCount = nNodeCount;

    // The counts come before their data: every one must be non-negative and
    // all that they size must fit in what is left of the block before any
    // storage is sized by them.
    int64_t const nLeft = int64_t{block.GetEndOffset()} - file.GetCurrentPos();
    // Each frame's run is two 16-bit numbers. A negative frame count makes this negative too, but
    // the test below rejects that count before it gets to the sum.
    int64_t const nMorphBytes = m_bHasMorphs ? int64_t{nFrameCount} * 4 : 0;
    // Summed in 64 bits so that huge counts cannot wrap round and pass. For example 2 nodes, 10
    // rotations, 5 positions and nothing else need 2 + 80 + 30 = 112 bytes. The index, morph
    // target and morph value arrays are not part of the sum.
    if (file.GetFailureCount() != nFailures || nFrameCount < 0 || nNodeCount < 0 || nRotations < 0 || nPositions < 0 ||
        nScales < 0 ||
        int64_t{nNodeCount} + int64_t{nRotations} * 8 + int64_t{nPositions} * 6 + int64_t{nScales} * 6 + nMorphBytes >
            nLeft) {
        Clear();
        file.SetFailed();
        block.Skip();
        return false;
    }
    m_nodeFlags.SetSize(nNodeCount, 0);
    block.Read(m_nodeFlags.GetSize(), m_nodeFlags.GetData());
    ReadKeys(block, m_rotationKeys, nRotations);
    ReadKeys(block, m_positionKeys, nPositions);
    ReadKeys(block, m_scaleKeys, nScales);
    m_rotationIndices.Read(block);
    m_positionIndices.Read(block);
    m_scaleIndices.Read(block);
    m_morphFrames.SetSize(m_bHasMorphs ? nFrameCount : 0, eAnimationMorphFrame{});
    for (int i = 0; i < m_morphFrames.GetSize(); ++i) {
        block.Read(m_morphFrames[i].m_nFirst);
        block.Read(m_morphFrames[i].m_nCount);
    }
    m_morphTargets.Read(block);
    m_morphValues.Read(block);

    // The loops above stop quietly at whatever size an array has, so a shortfall is caught only
    // here.
    bool const bSized = m_nodeFlags.GetSize() == nNodeCount && m_rotationKeys.GetSize() == nRotations &&
        m_positionKeys.GetSize() == nPositions && m_scaleKeys.GetSize() == nScales &&
        m_morphFrames.GetSize() == (m_bHasMorphs ? nFrameCount : 0);
    // IsSound has to be the last operand: it reads a flag for each of m_nNodeCount nodes, which is
    // valid only once bSized holds.
    if (file.GetFailureCount() != nFailures || !bSized || !IsSound()) {
        Clear();
        file.SetFailed();
        block.Skip();
        return false;
    }
    return true;
}

// In a partial clip a node flagged as not animated has no entries in any stream; in a full clip
// the flag is ignored and its entries count.
bool eAnimation::NodeHasKeys(int i) const { return !m_bPartial || !(m_nodeFlags[i] & s_nNotAnimated); }

// Checks the conditions that sampling relies on. m_nodeFlags must already hold m_nNodeCount flags.
bool eAnimation::IsSound() const
{
    if (m_nLength < 0 || (m_nLength != 0 && m_nTicksPerFrame <= 0))
        return false;
    // The last frame is number count - 1: 5 frames of 10 ticks allow a length of up to 40. A clip
    // with any length therefore has at least two frames.
    if (m_nLength != 0 && int64_t{m_nLength} > (int64_t{m_nFrameCount} - 1) * m_nTicksPerFrame)
        return false;
    // Every node's entries inside each stream.
    int64_t nRotations = 0, nPositions = 0, nScales = 0;
    bool bKeys = false;
    for (int i = 0; i < m_nNodeCount; ++i) {
        if (!NodeHasKeys(i))
            continue;
        bKeys = true;
        uint8_t const nFlags = m_nodeFlags[i];
        // Adds up what the nodes claim: over 20 frames, one constant and one animated rotation
        // need 21 entries. The 64-bit totals cannot overflow on nodes times frames.
        nRotations += RotationEntries(nFlags, m_nFrameCount);
        nPositions += PositionEntries(nFlags, m_nFrameCount);
        nScales += ScaleEntries(nFlags, m_nFrameCount);
    }
    // Sampling reads at least frame 0, so only a clip with neither keys nor morphs may have no
    // frames.
    if ((bKeys || m_bHasMorphs) && m_nFrameCount < 1)
        return false;
    Channel<eAnimationQuat> const rotations{m_rotationIndices, m_rotationKeys};
    Channel<eAnimationVec3> const positions{m_positionIndices, m_positionKeys};
    Channel<eAnimationVec3> const scales{m_scaleIndices, m_scaleKeys};
    if (nRotations > rotations.GetStreamSize() || nPositions > positions.GetStreamSize() ||
        nScales > scales.GetStreamSize())
        return false;
    if (!IndicesBelow(m_rotationIndices, m_rotationKeys) || !IndicesBelow(m_positionIndices, m_positionKeys) ||
        !IndicesBelow(m_scaleIndices, m_scaleKeys))
        return false;
    // Morph runs inside both entry arrays, every target one of the 32.
    int const nEntries = std::min(m_morphTargets.GetSize(), m_morphValues.GetSize());
    for (int i = 0; i < m_morphFrames.GetSize(); ++i)
        if (int{m_morphFrames[i].m_nFirst} + m_morphFrames[i].m_nCount > nEntries)
            return false;
    // Apply uses the target number as an index into its scratch array and as a bit position in a
    // 32-bit mask, so a larger one would break both.
    for (int i = 0; i < m_morphTargets.GetSize(); ++i)
        if (m_morphTargets[i] >= s_nMaxMorphTargets)
            return false;
    return true;
}

// A source that is not an eAnimation, or is this very clip, leaves everything as it was. The
// members are copied one by one, so a new field must be added here as well as to Read and Write.
void eAnimation::AssignCopy(cBase const* pSource)
{
    auto const* pClip = dcast<eAnimation const*>(pSource);
    if (!pClip || pClip == this)
        return;
    cObject::operator=(*pClip);
    m_nLength = pClip->m_nLength;
    m_nTicksPerFrame = pClip->m_nTicksPerFrame;
    m_nFrameCount = pClip->m_nFrameCount;
    m_nNodeCount = pClip->m_nNodeCount;
    m_bLooping = pClip->m_bLooping;
    m_bPartial = pClip->m_bPartial;
    m_bHasScale = pClip->m_bHasScale;
    m_bHasMorphs = pClip->m_bHasMorphs;
    m_fPositionScale = pClip->m_fPositionScale;
    m_fScaleKeyScale = pClip->m_fScaleKeyScale;
    m_nodeFlags = pClip->m_nodeFlags;
    m_rotationKeys = pClip->m_rotationKeys;
    m_positionKeys = pClip->m_positionKeys;
    m_scaleKeys = pClip->m_scaleKeys;
    m_rotationIndices = pClip->m_rotationIndices;
    m_positionIndices = pClip->m_positionIndices;
    m_scaleIndices = pClip->m_scaleIndices;
    m_morphFrames = pClip->m_morphFrames;
    m_morphTargets = pClip->m_morphTargets;
    m_morphValues = pClip->m_morphValues;
}

// Gives the two frames to blend and the fraction between them. With 10 ticks per frame, 5 frames
// and a looping length of 40, time 57 wraps to 17, which gives a = 1, b = 2 and fraction 0.7.
void eAnimation::GetFrames(cTimeValue t, int* pA, int* pB, float* pFraction) const
{
    // A clip without length is a still pose. IsSound lets it have zero ticks per frame, so it must
    // leave before the modulo and the division.
    if (m_nLength == 0) {
        *pA = *pB = 0;
        *pFraction = 0.0f;
        return;
    }
    // Callers pass t >= 0; a negative time samples the start.
    int const nTime = std::max(int{t}, 0);
    // A looping clip never reaches its length, as 40 of 40 wraps to 0; one that does not loop
    // stops there and holds.
    int const nClipTime = m_bLooping ? nTime % m_nLength : std::min(nTime, int{m_nLength});
    float const f = static_cast<float>(nClipTime) / static_cast<float>(m_nTicksPerFrame);
    int a = static_cast<int>(f);
    // When the time equals the length both frames are the same, so the fraction no longer matters.
    int b = (m_nFrameCount > 1 && nClipTime != m_nLength) ? a + 1 : a;
    float const fraction = f - static_cast<float>(a);
    // The single-precision quotient may round up to the last frame just
    // before the length: keep both frames inside the clip.
    int const nLast = std::max(m_nFrameCount - 1, 0);
    // b is limited first and a then follows it, which leaves a <= b <= nLast.
    b = std::min(b, nLast);
    a = std::min(a, b);
    *pA = a;
    *pB = b;
    *pFraction = fraction;
}

// Blends the pose at time t into pKeys, which needs a slot for each node, and into pMorphs, which
// may be null. A partial clip has no effect unless bPartial is set.
void eAnimation::Apply(cTimeValue t, float w, eAnimationKey* pKeys, eModelMorphState* pMorphs, bool bPartial) const
{
    if (m_bPartial && !bPartial)
        return;
    int a, b;
    float fraction;
    GetFrames(t, &a, &b, &fraction);
    int const nFrames = m_nFrameCount;
    Channel<eAnimationQuat> const rotations{m_rotationIndices, m_rotationKeys};
    Channel<eAnimationVec3> const positions{m_positionIndices, m_positionKeys, m_fPositionScale};
    Channel<eAnimationVec3> const scales{m_scaleIndices, m_scaleKeys, m_fScaleKeyScale};
    // At full weight the old key is never read, so the channels written may start out undefined.
    bool const bOverwrite = w == 1.0f;

    // Where the current node's entries begin in each stream. They advance at the end of the loop
    // even for channels that are not taken, or the next node would sample this one's keys.
    int nRotation = 0, nPosition = 0, nScale = 0;
    for (int i = 0; i < m_nNodeCount; ++i) {
        uint8_t const nFlags = m_nodeFlags[i];
        // In a partial clip such a node has no entries, so leaving before the counters advance
        // keeps later nodes aligned.
        if (bPartial && (nFlags & s_nNotAnimated))
            continue;
        eAnimationKey& key = pKeys[i];
        if (!(nFlags & s_nNoRotation)) {
            mQuat const q = rotations.Sample(nRotation, nFlags & s_nConstRotation, a, b, fraction);
            key.m_rotation = bOverwrite ? q : Slerp(key.m_rotation, q, w);
        }
        if (!(nFlags & s_nNoPosition)) {
            mVec3 const p = positions.Sample(nPosition, nFlags & s_nConstPosition, a, b, fraction);
            key.m_position = bOverwrite ? p : Lerp(key.m_position, p, w);
        }
        if (!(nFlags & s_nNoScaleTaken)) {
            // A node without scale entries still blends towards 1, which undoes a scale already in
            // the pose; s_nNoScaleTaken instead leaves the pose's scale alone.
            mVec3 const s = (nFlags & s_nNoScale) ? mVec3{1.0f, 1.0f, 1.0f}
                                                  : scales.Sample(nScale, nFlags & s_nConstScale, a, b, fraction);
            key.m_scale = bOverwrite ? s : Lerp(key.m_scale, s, w);
        }
        nRotation += RotationEntries(nFlags, nFrames);
        nPosition += PositionEntries(nFlags, nFrames);
        nScale += ScaleEntries(nFlags, nFrames);
    }

    // b is never less than a, so testing b covers both frames.
    if (!m_bHasMorphs || !pMorphs || b >= m_morphFrames.GetSize())
        return;
    // A frame lists only some of the targets; a bit here marks each one that has a value in
    // scratch.
    uint32_t nTouched = 0;
    float scratch[s_nMaxMorphTargets] = {};
    eAnimationMorphFrame const& frameA = m_morphFrames[a];
    for (int e = frameA.m_nFirst; e < frameA.m_nFirst + frameA.m_nCount; ++e) {
        int const k = m_morphTargets[e];
        scratch[k] = m_morphValues[e] * kMorphScale;
        nTouched |= 1u << k;
    }
    eAnimationMorphFrame const& frameB = m_morphFrames[b];
    for (int e = frameB.m_nFirst; e < frameB.m_nFirst + frameB.m_nCount; ++e) {
        int const k = m_morphTargets[e];
        float const v = m_morphValues[e] * kMorphScale;
        // A target listed in both frames is interpolated: 0.2 and 0.6 at fraction 0.5 give 0.4.
        // One listed in a single frame takes that value whole, whatever the fraction.
        if (nTouched & (1u << k)) {
            scratch[k] += fraction * (v - scratch[k]);
        } else {
            scratch[k] = v;
            nTouched |= 1u << k;
        }
    }
    // Targets beyond the weights of the receiving state are dropped.
    int const nTargets = std::min(pMorphs->m_weights.GetSize(), s_nMaxMorphTargets);
    for (int i = 0; i < nTargets; ++i) {
        uint32_t const nBit = 1u << i;
        if (!(nTouched & nBit))
            continue;
        float& weight = pMorphs->m_weights[i];
        // A set mask bit means the weight already holds a value to blend with. Otherwise the
        // sample is stored whole, even at a small w, and the old content is not read.
        if (pMorphs->m_nMask & nBit) {
            weight += w * (scratch[i] - weight);
        } else {
            pMorphs->m_nMask |= nBit;
            weight = scratch[i];
        }
    }
}

// Finds the motion of one node from t0 to t1 and blends it by w into the outputs. They stay
// unchanged for an invalid node or one without keys, and are read when w is not 1, so the caller
// must set them first.
void eAnimation::CalcNodeDelta(int nNode, cTimeValue t0, cTimeValue t1, float w, mVec3* pTranslation,
                               mQuat* pRotation) const
{
    // A failed node lookup passes -1.
    if (nNode < 0 || nNode >= m_nNodeCount || !NodeHasKeys(nNode))
        return;
    int a0, b0, a1, b1;
    float fraction0, fraction1;
    GetFrames(t0, &a0, &b0, &fraction0);
    GetFrames(t1, &a1, &b1, &fraction1);
    int const nFrames = m_nFrameCount;
    int nRotation = 0, nPosition = 0;
    // The streams store no offsets per node, so the start is found by adding up the entries of the
    // nodes before it.
    for (int i = 0; i < nNode; ++i) {
        if (!NodeHasKeys(i))
            continue;
        nRotation += RotationEntries(m_nodeFlags[i], nFrames);
        nPosition += PositionEntries(m_nodeFlags[i], nFrames);
    }
    uint8_t const nFlags = m_nodeFlags[nNode];
    Channel<eAnimationQuat> const rotations{m_rotationIndices, m_rotationKeys};
    Channel<eAnimationVec3> const positions{m_positionIndices, m_positionKeys, m_fPositionScale};
    // A channel that is not taken gives the identity at both times, and the zero vector for
    // positions below, so it adds no motion.
    auto const rotationAt = [&](int a, int b, float f) {
        if (nFlags & s_nNoRotation)
            return mQuat{0.0f, 0.0f, 0.0f, 1.0f};
        return rotations.Sample(nRotation, nFlags & s_nConstRotation, a, b, f);
    };
    auto const positionAt = [&](int a, int b, float f) {
        if (nFlags & s_nNoPosition)
            return mVec3{0.0f, 0.0f, 0.0f};
        return positions.Sample(nPosition, nFlags & s_nConstPosition, a, b, f);
    };

    mVec3 const p0 = positionAt(a0, b0, fraction0);
    mQuat const r0 = rotationAt(a0, b0, fraction0);
    mVec3 const p1 = positionAt(a1, b1, fraction1);
    mQuat const r1 = rotationAt(a1, b1, fraction1);
    mVec3 dP;
    mQuat dR;
    // A looping clip wrapped past its end when t1 lies before t0 in the
    // clip: an earlier frame, or the same frame interval at an earlier
    // fraction (in a clip of two frames every wrap stays in interval 0).
    if (a1 > a0 || (a1 == a0 && fraction1 >= fraction0)) {
        dP = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        // The conjugate inverts r0, so equal rotations at both times give the identity.
        dR.Mult(r1, Conjugate(r0));
    } else {
        // Wrapped past the end: the motion to the last frame, then the
        // motion from frame 0.
        int const nLast = nFrames - 1;
        mVec3 const ps = positionAt(0, 0, 0.0f);
        mQuat const rs = rotationAt(0, 0, 0.0f);
        mVec3 const pe = positionAt(nLast, nLast, 0.0f);
        mQuat const re = rotationAt(nLast, nLast, 0.0f);
        // If an axis runs from 0 to 10 over the clip, p0 = 8 and p1 = 1 give (10 - 8) + (1 - 0) =
        // 3, where the plain difference would be -7.
        dP = {(pe.x - p0.x) + (p1.x - ps.x), (pe.y - p0.y) + (p1.y - ps.y), (pe.z - p0.z) + (p1.z - ps.z)};
        mQuat toEnd, fromStart;
        toEnd.Mult(re, Conjugate(r0));
        fromStart.Mult(r1, Conjugate(rs));
        dR.Mult(toEnd, fromStart);
    }
    mBasis basis;
    basis.SetQuat(r0);
    // Dotting with the axes of r0 expresses the movement as seen from the node at t0: x is to the
    // right, y forward and z up.
    mVec3 const local{dP.Dot(basis.right), dP.Dot(basis.forward), dP.Dot(basis.up)};
    if (w == 1.0f) {
        *pTranslation = local;
        *pRotation = dR;
    } else {
        *pTranslation = Lerp(*pTranslation, local, w);
        pRotation->Slerp(*pRotation, dR, w);
    }
}
