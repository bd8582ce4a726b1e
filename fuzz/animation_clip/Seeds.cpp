// Seeds of the animation clip target: clips written by their own Write: a
// two-node looping clip with shared rotation keys and morph frames, a
// partial clip with an unanimated node and channels not taken, a clip of
// constant keys and no scale, a clip of length 0, and an empty clip.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "models/eAnimation.h"

#include <initializer_list>

namespace {

// Callers name T because bare integers in braces would deduce int and clash with an array of a
// narrower type.
template <class T>
void Fill(cArrayBase<T>& array, std::initializer_list<T> values)
{
    array.SetSize(static_cast<int>(values.size()), T{});
    int i = 0;
    for (T const& v : values)
        array[i++] = v;
}

FuzzBytes Written(eAnimation const& clip)
{
    return FuzzSeeds::WriteFile([&](cFile& file) { clip.Write(file); });
}

// Each caller passes a length of (frames - 1) * 20 ticks, so the last frame falls on the clip's
// end: 3 frames give 40, and 1 frame gives 0.
void Shape(eAnimation& clip, int nFrames, int nLength, bool bLooping)
{
    clip.m_nFrameCount = static_cast<int16_t>(nFrames);
    clip.m_nTicksPerFrame = 20;
    clip.m_nLength = nLength;
    clip.m_bLooping = bLooping;
    clip.m_fPositionScale = 0.125f;
    clip.m_fScaleKeyScale = 0.0625f;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    eAnimation looping(nullptr);
    Shape(looping, 3, 40, true);
    looping.m_nNodeCount = 2;
    looping.m_bHasScale = true;
    looping.m_bHasMorphs = true;
    Fill<uint8_t>(looping.m_nodeFlags, {eAnimation::s_nConstScale, eAnimation::s_nConstRotation});
    // Quaternion parts are scaled by 16384: 11585 is 16384 / sqrt(2), so two such parts still make
    // unit length, here a quarter turn.
    Fill<eAnimationQuat>(looping.m_rotationKeys, {{0, 0, 0, 16384}, {0, 0, -11585, 11585}, {0, 16384, 0, 0}});
    // Four indices serve two nodes over three frames: three for the animated rotation of the first
    // node and one for the constant rotation of the second. Key 1 is used twice, which is the
    // sharing this seed is for.
    Fill<uint16_t>(looping.m_rotationIndices, {0, 1, 2, 1});
    Fill<eAnimationVec3>(looping.m_positionKeys, {{0, 0, 0}, {8, 0, 0}, {24, 0, 0}, {0, 8, 0}, {0, 16, 0}, {0, 8, 8}});
    // One key for the node of constant scale and three for the other; the positions above,
    // constant for neither node, take 2 * 3 = 6.
    Fill<eAnimationVec3>(looping.m_scaleKeys, {{16, 16, 16}, {8, 8, 8}, {16, 8, 16}, {16, 16, 8}});
    // Each pair is a start and a count into the two arrays below: 0 + 2 = 2, 2 + 1 = 3, 3 + 2 = 5,
    // so both must hold five entries.
    Fill<eAnimationMorphFrame>(looping.m_morphFrames, {{0, 2}, {2, 1}, {3, 2}});
    Fill<uint8_t>(looping.m_morphTargets, {0, 3, 3, 31, 0});
    Fill<int16_t>(looping.m_morphValues, {4096, 1024, 2048, -4096, 0});
    seeds.Add("looping_indexed_morphs", Written(looping));

    eAnimation partial(nullptr);
    Shape(partial, 2, 20, false);
    partial.m_nNodeCount = 3;
    partial.m_bPartial = true;
    // Three nodes over two frames would fill six keys a channel; these flags bring that down to
    // four rotations, four positions and two scales.
    Fill<uint8_t>(partial.m_nodeFlags,
                  {eAnimation::s_nNotAnimated, eAnimation::s_nNoRotation | eAnimation::s_nNoScale,
                   eAnimation::s_nNoPosition | eAnimation::s_nNoScaleTaken});
    Fill<eAnimationQuat>(partial.m_rotationKeys,
                         {{0, 0, 0, 16384}, {0, 0, 0, 16384}, {11585, 0, 0, 11585}, {0, 0, 0, 16384}});
    Fill<eAnimationVec3>(partial.m_positionKeys, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}});
    Fill<eAnimationVec3>(partial.m_scaleKeys, {{16, 16, 16}, {32, 32, 32}});
    seeds.Add("partial", Written(partial));

    eAnimation constant(nullptr);
    Shape(constant, 4, 60, true);
    constant.m_nNodeCount = 1;
    Fill<uint8_t>(constant.m_nodeFlags,
                  {eAnimation::s_nConstRotation | eAnimation::s_nConstPosition | eAnimation::s_nNoScale});
    // One key stands for all four frames, as the flags mark both channels constant.
    Fill<eAnimationQuat>(constant.m_rotationKeys, {{0, 0, 0, 16384}});
    Fill<eAnimationVec3>(constant.m_positionKeys, {{100, -100, 50}});
    seeds.Add("constant", Written(constant));

    eAnimation still(nullptr);
    Shape(still, 1, 0, false);
    still.m_nNodeCount = 1;
    Fill<uint8_t>(still.m_nodeFlags, {eAnimation::s_nNoScale});
    Fill<eAnimationQuat>(still.m_rotationKeys, {{0, 0, 0, 16384}});
    Fill<eAnimationVec3>(still.m_positionKeys, {{3, 2, 1}});
    seeds.Add("length_zero", Written(still));

    // Shape is not called, so this writes a clip just as its constructor leaves it.
    eAnimation empty(nullptr);
    seeds.Add("empty", Written(empty));
}
