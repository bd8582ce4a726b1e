// The animation side of eDynamicModel: the full-body blend stack, the
// partial layers, and the pose update that samples and blends the clips
// into a pose buffer, overlays node controllers and look-at points and
// composes the node transforms.
#include "models/eDynamicModel.h"

#include "math/mBasis.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModelTemplate.h"

#include <algorithm>
#include <cstdint>

namespace {

mVec3 Lerp(mVec3 const& a, mVec3 const& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

mQuat Slerp(mQuat const& from, mQuat const& to, float t)
{
    mQuat q;
    q.Slerp(from, to, t);
    return q;
}

void ScaleRows(mBasis* pBasis, mVec3 const& scale)
{
    pBasis->right.Scale(scale.x);
    pBasis->forward.Scale(scale.y);
    pBasis->up.Scale(scale.z);
}

// Whether a clip drives this model's nodes: one key per node transform,
// and no more nodes than the pose buffer holds, so that Apply never writes
// past it. A model without transforms (reset before its mesh loaded) has
// nothing to drive, not even with a clip of no nodes (a refused file).
bool FitsPose(eAnimation const& clip, int nNodes)
{
    return clip.m_nNodeCount == nNodes && nNodes > 0 && nNodes <= eDynamicModel::s_nMaxPoseNodes;
}

// The live states that exist: a Reset before the mesh loaded empties the
// states and leaves the live count alone.
int LiveStates(int nLive, cArrayBase<eModelAnimationState> const& states) { return std::min(nLive, states.GetSize()); }

// A state's start time: the start clamped into the clip, or, for a looping
// clip over a resolving state pOlder when s >= 0 (and, for the full-body
// stack, when that state's clip loops too), the older state's phase carried
// over to the new clip's length.
int StartTime(eAnimation const& clip, int nStart, eModelAnimationState const* pOlder, bool bOlderMustLoop)
{
    int nTime = std::clamp(nStart, 0, std::max(int{clip.m_nLength}, 0));
    if (nStart < 0 || !pOlder || !clip.m_bLooping)
        return nTime;
    eAnimation const* pOlderClip = pOlder->m_clip.Get();
    if (!pOlderClip || (bOlderMustLoop && !pOlderClip->m_bLooping))
        return nTime;
    float const fPhase = pOlderClip->m_nLength > 0
        ? static_cast<float>(pOlder->GetTime()) / static_cast<float>(pOlderClip->m_nLength)
        : 0.0f;
    return static_cast<int>(fPhase * static_cast<float>(clip.m_nLength));
}

// Sets the finished bit of a non-looping clip that stood at its end, then
// moves the state's time on by dt (wrapping a looping clip, stopping any
// other at its end); the new time.
int AdvanceTime(eModelAnimationState* pState, eAnimation const& clip, int nDt)
{
    int const nTime = pState->GetTime();
    int const nLength = clip.m_nLength;
    if (!clip.m_bLooping && nTime == nLength)
        pState->m_nTimeWord |= eModelAnimationState::s_nFinishedBit;
    int64_t t = int64_t{nTime} + nDt;
    if (clip.m_bLooping)
        t = nLength > 0 ? t % nLength : 0;
    else
        t = std::min<int64_t>(t, nLength);
    pState->SetTime(static_cast<int>(t));
    return static_cast<int>(t);
}

// Gives the pose buffer the bind frame (rotation and position from the mesh
// node's frame, scale 1) wherever the first clip applied in an update does
// not overwrite it: the channels its nodes exclude (bits 0x20, 0x40, 0x80),
// or every channel when it blends in below full weight (the oldest state's
// clip did not fit the model) or is a partial clip, which Apply passes over
// in full-body mode. The buffer is scratch: without this those channels
// would hold whatever the stack held before.
void SeedUnwrittenChannels(eAnimation const& clip, float fWeight, eDynamicMesh const& mesh, eAnimationKey* pKeys)
{
    constexpr uint8_t kExcluded = eAnimation::s_nNoRotation | eAnimation::s_nNoPosition | eAnimation::s_nNoScaleTaken;
    bool const bAll = clip.m_bPartial || fWeight != 1.0f;
    for (int i = 0; i < clip.m_nNodeCount; ++i) {
        uint8_t const nFlags = bAll ? kExcluded : clip.m_nodeFlags[i] & kExcluded;
        if (!nFlags)
            continue;
        mOCS const& bind = i < mesh.m_nodes.GetSize() ? mesh.m_nodes[i].m_frame : mOCS::Identity();
        eAnimationKey& key = pKeys[i];
        if (nFlags & eAnimation::s_nNoRotation)
            bind.GetQuat(&key.m_rotation);
        if (nFlags & eAnimation::s_nNoPosition) {
            key.m_position = bind.position;
            key.m_fPositionW = 0.0f;
        }
        if (nFlags & eAnimation::s_nNoScaleTaken) {
            key.m_scale = {1.0f, 1.0f, 1.0f};
            key.m_fScaleW = 0.0f;
        }
    }
}

// The transform node i hangs from. The mesh's Read keeps every parent
// below its node; a mesh built in memory that breaks the rule hangs the
// node from the root instead of reading outside the transforms.
int ParentOf(eDynamicMesh const& mesh, int i)
{
    int const nParent = mesh.m_nodes[i].m_nParent;
    return (nParent >= 0 && nParent < i) ? nParent : 0;
}

} // namespace

// --- Full-body blend stack ---------------------------------------------------

int eDynamicModel::PlayAnimation(cHandleT<eAnimation> clip, cTimeValue start)
{
    eAnimation const* pClip = clip.Get();
    if (!pClip || pClip->m_bPartial)
        return -1;
    int const nStates = m_animationStates.GetSize();
    if (nStates == 0)
        return -1;
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
    m_nLiveAnimations = static_cast<int8_t>(std::min(m_nLiveAnimations + 1, nStates));
    // The oldest state falls off a full stack.
    for (int j = m_nLiveAnimations - 1; j > 0; --j)
        m_animationStates[j] = m_animationStates[j - 1];
    eModelAnimationState& state = m_animationStates[0];
    state.m_clip = clip;
    state.m_fWeight = 0.0f;
    state.m_fInfluence = 1.0f;
    state.m_nTimeWord = 0;
    eModelAnimationState const* pOlder = m_nLiveAnimations > 1 ? &m_animationStates[1] : nullptr;
    state.SetTime(StartTime(*pClip, start, pOlder, true));
    return pClip->m_nLength;
}

eModelAnimationState* eDynamicModel::GetAnimationState() const
{
    if (m_animationStates.GetSize() == 0 || m_nLiveAnimations <= 0)
        return nullptr;
    return const_cast<eModelAnimationState*>(&m_animationStates[0]);
}

void eDynamicModel::ResetAnimationState()
{
    if (m_animationStates.GetSize() == 0)
        return;
    m_nLiveAnimations = 0;
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
    for (int i = 0; i < m_animationStates.GetSize(); ++i)
        m_animationStates[i].Clear();
}

// --- Update ------------------------------------------------------------------

void eDynamicModel::Update(cTimeValue dt)
{
    UpdateMaterialFade(dt);
    if (!(GetDynamicGeomFlags() & DYN_NEEDS_UPDATE))
        return;
    if (eDynamicMesh const* pMesh = GetMesh()) {
        if (m_nLiveAnimations == 0)
            UpdateStatic(pMesh);
        else
            UpdateDynamic(pMesh, dt);
        UpdateColliders(pMesh, dt);
    } else {
        SetDynamicGeomFlagsOnOff(0, DYN_NEEDS_UPDATE);
    }
    // Children hang from the nodes just computed: they are recomputed after
    // their parent. The flag change is eGeom's alone (it joins the update
    // ring when the child is in a world): each child passes it on to its own
    // children in its own update.
    eDynamicGeom* pFirst = GetFirstChild();
    for (eDynamicGeom* pChild = pFirst; pChild;) {
        eDynamicGeom* pNext = pChild->GetNextSibling();
        if (!(pChild->GetGeomFlags() & FLAG_NEEDS_UPDATE))
            pChild->eGeom::SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
        pChild->SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
        if (pNext == pFirst)
            break;
        pChild = pNext;
    }
}

void eDynamicModel::UpdateStatic(eDynamicMesh const* pMesh)
{
    if (pMesh->m_nodes.GetSize() == 0)
        return;
    m_morphState.m_nMask = 0;
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        UpdateLocalToWorld();
    int const nTransforms = m_nodeTransforms.GetSize();
    if (nTransforms > 0)
        m_nodeTransforms[0] = m_localToWorld;
    // Transforms past the mesh's nodes (a mesh reloaded smaller since the
    // model's Reset) keep their values.
    int const nNodes = std::min(nTransforms, pMesh->m_nodes.GetSize());
    for (int i = 1; i < nNodes; ++i)
        m_nodeTransforms[i].Xform(pMesh->m_nodes[i].m_frame, m_nodeTransforms[ParentOf(*pMesh, i)]);
    SetDynamicGeomFlagsOnOff(0, DYN_NEEDS_UPDATE);
}

void eDynamicModel::UpdateDynamic(eDynamicMesh const* pMesh, cTimeValue dt)
{
    // Scratch, rebuilt every update: no allocation on the update's path.
    eAnimationKey keys[s_nMaxPoseNodes];
    bool bMoving = false, bApplied = false, bScaled = false;
    int const nTransforms = m_nodeTransforms.GetSize();
    int const nDt = dt;

    m_morphState.m_nMask = 0;
    m_nLiveAnimations = static_cast<int8_t>(LiveStates(m_nLiveAnimations, m_animationStates));
    // Full-body states, oldest first: each newer one is blended over the
    // result by its own weight.
    for (int i = m_nLiveAnimations - 1; i >= 0; --i) {
        eModelAnimationState& state = m_animationStates[i];
        eAnimation const* pClip = state.m_clip.Get();
        if (!pClip) {
            // An unloaded clip ends the stack: the next newer state becomes
            // the oldest.
            m_nLiveAnimations = static_cast<int8_t>(i);
            continue;
        }
        if (m_nLiveAnimations > 1)
            bMoving = true;
        if (!FitsPose(*pClip, nTransforms))
            continue;
        float fWeight = 1.0f;
        if (i != m_nLiveAnimations - 1) {
            float const fRate = i == 0 ? eAnimation::s_fEaseInRate : 0.0f;
            fWeight = std::min(state.m_fWeight + fRate * static_cast<float>(nDt), 1.0f);
        }
        state.m_fWeight = fWeight;
        if (fWeight >= 1.0f)
            m_nLiveAnimations = static_cast<int8_t>(i + 1);
        else
            bMoving = true;
        if (!bApplied)
            SeedUnwrittenChannels(*pClip, fWeight, *pMesh, keys);
        bApplied = true;
        if ((pClip->m_bLooping && pClip->m_nFrameCount > 1) || state.GetTime() < pClip->m_nLength)
            bMoving = true;
        int const nTime = AdvanceTime(&state, *pClip, nDt);
        pClip->Apply(nTime, fWeight, keys, &m_morphState, false);
        if (pClip->m_bHasScale)
            bScaled = true;
    }
    if (!bApplied) {
        // The transforms keep their values and the pose stays flagged: the
        // next update takes the bind pose.
        m_nLiveAnimations = 0;
        if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
            UpdateLocalToWorld();
        return;
    }

    UpdatePartialControllers(dt, keys, &bMoving, &bScaled);

    // Only an applied clip reaches here, so the pose holds nTransforms keys
    // (at most the buffer's 255).
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    int const nNodeIndices = pTemplate ? pTemplate->m_nodeIndices.GetSize() : 0;
    // A template reset before its mesh loaded has fewer node indices than
    // the model has controllers: those without one never apply.
    int const nNodeControllers = std::min(m_nodeControllers.GetSize(), nNodeIndices);
    for (int k = 0; k < nNodeControllers; ++k) {
        eModelNodeController const& controller = m_nodeControllers[k];
        int const n = pTemplate->m_nodeIndices[k];
        // The root is the model's own frame, and -1 an unresolved name.
        if (n <= 0 || n >= nTransforms || controller.m_nFlags == 0)
            continue;
        eAnimationKey& key = keys[n];
        float const w = controller.m_fWeight;
        bool const bReplace = w >= 1.0f;
        if (controller.m_nFlags & eModelNodeController::FLAG_ROTATION)
            key.m_rotation = bReplace ? controller.m_rotation : Slerp(key.m_rotation, controller.m_rotation, w);
        if (controller.m_nFlags & eModelNodeController::FLAG_POSITION)
            key.m_position = bReplace ? controller.m_position : Lerp(key.m_position, controller.m_position, w);
        if (controller.m_nFlags & eModelNodeController::FLAG_SCALE)
            key.m_scale = bReplace ? controller.m_scale : Lerp(key.m_scale, controller.m_scale, w);
    }

    // Active look-at controllers are met in controller order as the node
    // loop reaches their nodes. One without a template slot (a template
    // reset before its mesh loaded, or an empty slot) or a mesh look-at
    // never applies.
    int const nLookAts = std::min({m_lookAtControllers.GetSize(), pMesh->m_lookAts.GetSize(),
                                   pTemplate ? pTemplate->m_lookAtTemplates.GetSize() : 0});
    auto const nextLookAt = [&](int j) {
        for (; j < nLookAts; ++j)
            if ((m_lookAtControllers[j].m_nFlags & eModelLookAtController::FLAG_ACTIVE) &&
                pTemplate->m_lookAtTemplates[j])
                return j;
        return -1;
    };
    int nLookAt = nextLookAt(0);
    int nLookAtNode = nLookAt >= 0 ? pMesh->m_lookAts[nLookAt].m_nNode : -1;
    if (nLookAt >= 0)
        bMoving = true;

    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        UpdateLocalToWorld();
    m_nodeTransforms[0] = m_localToWorld;
    if (bScaled)
        ScaleRows(&m_nodeTransforms[0], keys[0].m_scale);
    int const nNodes = std::min(nTransforms, pMesh->m_nodes.GetSize());
    for (int i = 1; i < nNodes; ++i) {
        eAnimationKey const& key = keys[i];
        mOCS const& parent = m_nodeTransforms[ParentOf(*pMesh, i)];
        mOCS local;
        local.SetQuat(key.m_rotation);
        local.position = key.m_position;
        if (i == nLookAtNode) {
            m_lookAtControllers[nLookAt].LookAt(parent, key.m_rotation, dt, pTemplate->m_lookAtTemplates[nLookAt],
                                                &pMesh->m_lookAts[nLookAt], bScaled, &local);
            nLookAt = nextLookAt(nLookAt + 1);
            nLookAtNode = nLookAt >= 0 ? pMesh->m_lookAts[nLookAt].m_nNode : -1;
        }
        if (bScaled)
            ScaleRows(&local, key.m_scale);
        m_nodeTransforms[i].Xform(local, parent);
    }
    SetDynamicGeomFlagsOnOff(bMoving ? DYN_NEEDS_UPDATE : 0, bMoving ? 0 : DYN_NEEDS_UPDATE);
}

void eDynamicModel::CalcNodeDelta(cTimeValue dt, int nNode, mVec3* pTranslation, mQuat* pRotation) const
{
    pTranslation->Set(0.0f, 0.0f, 0.0f);
    *pRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    int const nDt = dt;
    int const nTransforms = m_nodeTransforms.GetSize();
    // The weights the next UpdateDynamic gives, without storing them.
    int nOldest = LiveStates(m_nLiveAnimations, m_animationStates) - 1;
    for (int i = nOldest; i >= 0; --i) {
        eModelAnimationState const& state = m_animationStates[i];
        eAnimation const* pClip = state.m_clip.Get();
        if (!pClip) {
            nOldest = i - 1;
            continue;
        }
        // The update neither applies nor advances a clip of another node
        // count: it adds no motion.
        if (!FitsPose(*pClip, nTransforms))
            continue;
        float fWeight = 1.0f;
        if (i != nOldest) {
            float const fRate = i == 0 ? eAnimation::s_fEaseInRate : 0.0f;
            fWeight = std::min(state.m_fWeight + fRate * static_cast<float>(nDt), 1.0f);
        }
        int const nTime = state.GetTime();
        pClip->CalcNodeDelta(nNode, nTime, nTime + nDt, fWeight, pTranslation, pRotation);
    }
}

// --- Partial controllers -----------------------------------------------------

int eDynamicModel::PlayPartialAnimation(cHandleT<eAnimation> clip, int nController, cTimeValue start)
{
    eAnimation const* pClip = clip.Get();
    if (!pClip || nController < 0 || nController >= m_partialControllers.GetSize() || !pClip->m_bPartial)
        return -1;
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
    eModelPartialAnimationController& controller = m_partialControllers[nController];
    controller.m_nActive = 1;
    eModelAnimationState* pStates = controller.m_states;
    // A state 0 that has gained no weight yet is replaced, not pushed.
    if (pStates[0].m_fWeight > 0.0f) {
        for (int j = eModelPartialAnimationController::s_nNumStates - 1; j > 0; --j)
            pStates[j] = pStates[j - 1];
    }
    // The oldest state is the layer's full-weight base.
    pStates[eModelPartialAnimationController::s_nNumStates - 1].m_fWeight = 1.0f;
    eModelAnimationState& state = pStates[0];
    state.m_clip = clip;
    state.m_fWeight = 0.0f;
    state.m_fInfluence = 1.0f;
    state.m_nTimeWord = 0;
    state.SetTime(StartTime(*pClip, start, &pStates[1], false));
    return pClip->m_nLength;
}

eModelAnimationState* eDynamicModel::GetPartialAnimationState(int nController)
{
    if (nController < 0 || nController >= m_partialControllers.GetSize())
        return nullptr;
    eModelAnimationState& state = m_partialControllers[nController].m_states[0];
    return state.m_clip.Get() ? &state : nullptr;
}

void eDynamicModel::ClearPartialAnimationController(int nController)
{
    if (nController < 0 || nController >= m_partialControllers.GetSize())
        return;
    m_partialControllers[nController].m_nActive = 0;
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
}

void eDynamicModel::ResetPartialAnimationController(int nController)
{
    if (nController < 0 || nController >= m_partialControllers.GetSize())
        return;
    eModelPartialAnimationController& controller = m_partialControllers[nController];
    controller.m_nActive = 0;
    for (eModelAnimationState& state : controller.m_states)
        state.Clear();
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
}

void eDynamicModel::UpdatePartialControllers(cTimeValue dt, eAnimationKey* pKeys, bool* pMoving, bool* pScaled)
{
    int const nTransforms = m_nodeTransforms.GetSize();
    int const nDt = dt;
    for (int c = 0; c < m_partialControllers.GetSize(); ++c) {
        eModelPartialAnimationController& controller = m_partialControllers[c];
        float const fRate = controller.m_nActive ? eAnimation::s_fEaseInRate : -eAnimation::s_fEaseOutRate;
        // Oldest first, each newer state over the older ones.
        for (int s = eModelPartialAnimationController::s_nNumStates - 1; s >= 0; --s) {
            eModelAnimationState& state = controller.m_states[s];
            eAnimation const* pClip = state.m_clip.Get();
            if (!pClip)
                continue;
            // A state holding a clip keeps the model updating, whether it
            // applies or not.
            *pMoving = true;
            if (!FitsPose(*pClip, nTransforms))
                continue;
            float const fWeight = std::min(state.m_fWeight + fRate * static_cast<float>(nDt), 1.0f);
            state.m_fWeight = fWeight;
            // Faded out, or covered by the next newer state at full weight
            // (its weight of the last update: it is aged after this one).
            if ((nDt != 0 && fWeight <= 0.0f) || (s != 0 && controller.m_states[s - 1].m_fWeight == 1.0f)) {
                state.Clear();
                continue;
            }
            int const nTime = AdvanceTime(&state, *pClip, nDt);
            pClip->Apply(nTime, fWeight * state.m_fInfluence, pKeys, &m_morphState, true);
            if (pClip->m_bHasScale)
                *pScaled = true;
        }
    }
}
