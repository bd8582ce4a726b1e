#pragma once
// A keyframe clip for the node hierarchy of a dynamic mesh: per node a
// rotation, a position and a scale, quantised to 16-bit integers and sampled
// at a fixed number of frames, plus optional morph-target weights per frame.
// Clips are stored one per file in "Animations" (".anm") and kept by the
// animation group. The model's playback samples clips into a pose buffer of
// one eAnimationKey per node (Apply) and takes root motion from them
// (CalcNodeDelta).
//
// Key layout: the keys are stored node after node. Every node has keys,
// except, in a partial clip, a node with s_nNotAnimated. A node with keys
// has one rotation entry with s_nConstRotation and frame-count entries
// otherwise, the same for position with s_nConstPosition, and for scale one
// entry with s_nConstScale, none with s_nNoScale, else frame-count entries.
// A channel's entries are indices into its key array when its index array
// is not empty, else the keys themselves. The three "not taken" bits do not
// remove a node's entries from the streams.
//
// File block, version 3 only (big-endian, no alignment between fields):
//   the cObject block; ticks per frame (s32); length (s32); frame count
//   (s16); node count (s16); looping, partial, has scale, has morphs (one
//   byte each, nonzero = true); rotation, position and scale key counts R,
//   P, S (s32 each); position scale, scale-key scale (floats); node-count
//   flag bytes; R x 4, P x 3 and S x 3 s16 key values; the rotation,
//   position and scale index arrays (s32 count, then u16 values); with
//   morphs, frame-count pairs of u16 (first entry, entry count); the morph
//   targets (s32 count, then bytes); the morph values (s32 count, then s16).
//
// A file is outside input: besides the block's own checks, Read refuses a
// clip whose counts are negative or do not fit in the block, whose ticks
// per frame are not positive while its length is not 0, whose length is
// negative or past its last frame ((frame count - 1) x ticks per frame),
// that has no frame although a node has keys or the clip has morphs, whose
// node entries do not fit a stream, whose indices reach past their keys,
// whose morph runs leave their arrays or whose morph targets are above 31.
// A refused clip stands at the block's end and is left empty (no nodes, no
// frames), so it samples nothing.
#include "core/cArray.h"
#include "core/cObject.h"
#include "core/cTimeSteps.h"
#include "core/cTimeValue.h"
#include "core/cTypedGroup.h"
#include "math/mQuat.h"
#include "math/mVec3.h"

#include <cstdint>

// A rotation key: x, y, z, w, each x 1/16384.
struct eAnimationQuat {
    int16_t x, y, z, w;
};

// A position or scale key: x, y, z, each x the clip's scale of the channel.
struct eAnimationVec3 {
    int16_t x, y, z;
};

// The run of morph entries of one frame.
struct eAnimationMorphFrame {
    uint16_t m_nFirst;
    uint16_t m_nCount;
};

// One node's pose, as Apply writes it. The fourth floats carry nothing.
struct eAnimationKey {
    mQuat m_rotation;
    mVec3 m_position;
    float m_fPositionW;
    mVec3 m_scale;
    float m_fScaleW;
};

// The model's morph pose: the targets already written this update (bit i
// for target i) and one weight per morph target of the model's mesh.
struct eModelMorphState {
    uint32_t m_nMask = 0;
    cArray<float> m_weights;
};

class eAnimation : public cObject {
    // Type id 46, parent cObject, created by New, "Animations", "anm",
    // flags 1.
    C_TYPE(eAnimation)

public:
    // Node flag bits.
    static constexpr uint8_t s_nConstRotation = 0x01;
    static constexpr uint8_t s_nConstPosition = 0x02;
    static constexpr uint8_t s_nConstScale = 0x04;
    static constexpr uint8_t s_nNoScale = 0x08;
    static constexpr uint8_t s_nNotAnimated = 0x10;
    static constexpr uint8_t s_nNoRotation = 0x20;
    static constexpr uint8_t s_nNoPosition = 0x40;
    static constexpr uint8_t s_nNoScaleTaken = 0x80;

    // The most morph targets a clip addresses (the morph state's mask).
    static constexpr int s_nMaxMorphTargets = 32;

    // Used by the entity layer to time animation changes: 80 ticks.
    static constinit inline cTimeValue easeInTime{cTimeSteps::s_nEaseTime};
    static constinit inline cTimeValue easeOutTime{cTimeSteps::s_nEaseTime};
    // Weight gained per tick by a newly played state, and lost by a
    // released partial state: 0.01.
    static constinit inline float s_fEaseInRate = cTimeSteps::s_fEaseRate;
    static constinit inline float s_fEaseOutRate = cTimeSteps::s_fEaseRate;

    explicit eAnimation(cBase* pOwner);
    ~eAnimation() override;

    void Write(cFile& file) const override;
    // The block above; false for another version, a refused object block or
    // a clip that fails its checks (see the top of this file).
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a clip: the object part, the scalars and the ten
    // arrays.
    void AssignCopy(cBase const* pSource) override;

    // Samples the clip at t and blends it with weight w into pKeys (one key
    // per node) and into pMorphs (may be null). A partial clip does nothing
    // unless bPartial; in partial mode a node with s_nNotAnimated is left
    // alone. Weight exactly 1.0 overwrites.
    void Apply(cTimeValue t, float w, eAnimationKey* pKeys, eModelMorphState* pMorphs, bool bPartial) const;
    // The motion of node nNode from clip time t0 to t1, blended with weight w
    // into *pTranslation (in the node's frame at t0) and *pRotation. A node
    // outside the clip, or without keys, does nothing. A channel the clip
    // does not give the node (s_nNoRotation, s_nNoPosition) has no motion:
    // its rotation counts as the identity and its translation as zero.
    void CalcNodeDelta(int nNode, cTimeValue t0, cTimeValue t1, float w, mVec3* pTranslation, mQuat* pRotation) const;

    // Frames a and b and the fraction between them at time t: a = b = 0 for
    // a clip of length 0; else the clip time wraps (looping) or stops at the
    // length, and b = a + 1 unless the clip has one frame or stands at its
    // length.
    void GetFrames(cTimeValue t, int* pA, int* pB, float* pFraction) const;

    // Whether node i has keys in the streams (the key layout above).
    bool NodeHasKeys(int i) const;

    int32_t m_nLength = 0;
    int32_t m_nTicksPerFrame = 0;
    int16_t m_nFrameCount = 0;
    int16_t m_nNodeCount = 0;
    bool m_bLooping = true;
    bool m_bPartial = false;
    bool m_bHasScale = false;
    bool m_bHasMorphs = false;
    float m_fPositionScale = 0.0f;
    float m_fScaleKeyScale = 0.0f;
    cArray<uint8_t> m_nodeFlags;
    cArrayBase<eAnimationQuat> m_rotationKeys;
    cArrayBase<eAnimationVec3> m_positionKeys;
    cArrayBase<eAnimationVec3> m_scaleKeys;
    cArray<uint16_t> m_rotationIndices;
    cArray<uint16_t> m_positionIndices;
    cArray<uint16_t> m_scaleIndices;
    cArrayBase<eAnimationMorphFrame> m_morphFrames;
    cArray<uint8_t> m_morphTargets;
    cArray<int16_t> m_morphValues;

private:
    // Whether the fields read describe a clip that samples inside its arrays.
    bool IsSound() const;
    // Empties the clip: no nodes, no frames, no arrays.
    void Clear();
};

using eAnimationGroup = cTypedGroup<47>;
