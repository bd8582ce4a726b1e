#include "models/eDynamicModelLookAtTemplate.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "math/mMath.h"
#include "models/eDynamicMesh.h"
#include "render/eNestedBlock.h"

#include <cmath>

namespace {

constexpr unsigned int kLookAtTemplateVersion = 2;

// Heading (in (-180, 180]) and pitch, in degrees, of the direction v seen
// from the eye: heading 0 along +Y, positive towards -X; pitch positive
// towards +Z. The eye's own position gives no direction at all: 0 and 0.
void DirectionAngles(mVec3 v, float* pHeading, float* pPitch)
{
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        // atan2 of two zeros is +-0 or +-180 by their signs alone.
        *pHeading = 0.0f;
        *pPitch = 0.0f;
        return;
    }
    v.Normalize();
    float h = mAtan2(-v.x, v.y) * mRAD_TO_DEG;
    if (h <= -180.0f)
        h += 360.0f;
    *pHeading = h;
    *pPitch = mAsin(mClamp(v.z, -1.0f, 1.0f)) * mRAD_TO_DEG;
}

} // namespace

C_TYPE_DEFINE(eDynamicModelLookAtTemplate, cBase, .m_nTypeId = 72);

eDynamicModelLookAtTemplate::eDynamicModelLookAtTemplate(cBase* pOwner) : cBase(pOwner) {}

eDynamicModelLookAtTemplate::~eDynamicModelLookAtTemplate() = default;

void eDynamicModelLookAtTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kLookAtTemplateVersion, [&](cWriteBlock& block) {
        block.Write(m_bHeadingLimited);
        block.Write(m_fHeadingMin);
        block.Write(m_fHeadingMax);
        block.Write(m_fPitchMin);
        block.Write(m_fPitchMax);
        block.Write(m_fSmoothing);
    });
}

bool eDynamicModelLookAtTemplate::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kLookAtTemplateVersion, [&](cReadBlock& block) {
        // A block too short for its values reads zeros and fails the file:
        // the template then keeps what it had, as for another version.
        uint32_t const nFailures = file.GetFailureCount();
        bool bHeadingLimited = false;
        float values[5] = {};
        block.Read(bHeadingLimited);
        block.Read(5, values);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_bHeadingLimited = bHeadingLimited;
        m_fHeadingMin = values[0];
        m_fHeadingMax = values[1];
        m_fPitchMin = values[2];
        m_fPitchMax = values[3];
        m_fSmoothing = values[4];
        return true;
    });
}

void eDynamicModelLookAtTemplate::GetName(char* pBuffer) const { cStrCopy(pBuffer, m_name.Get()); }

void eDynamicModelLookAtTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<eDynamicModelLookAtTemplate const*>(pSource);
    cAssert(pTemplate);
    if (!pTemplate || pTemplate == this)
        return;
    m_bHeadingLimited = pTemplate->m_bHeadingLimited;
    m_fHeadingMin = pTemplate->m_fHeadingMin;
    m_fHeadingMax = pTemplate->m_fHeadingMax;
    m_fPitchMin = pTemplate->m_fPitchMin;
    m_fPitchMax = pTemplate->m_fPitchMax;
    m_fSmoothing = pTemplate->m_fSmoothing;
    m_name = pTemplate->m_name;
}

void eModelLookAtController::LookAt(mOCS const& parent, mQuat const& q, cTimeValue dt,
                                    eDynamicModelLookAtTemplate const* pTemplate, eDynamicMeshLookAt const* pLookAt,
                                    bool bScaled, mOCS* pOut)
{
    cAssert(pTemplate && pLookAt && pOut);
    if (!pTemplate || !pLookAt || !pOut)
        return;

    // The wanted angles.
    float h = m_target.x;
    float p = m_target.y;
    if (m_nFlags & FLAG_WORLD_TARGET) {
        // The eye is the look-at frame in the world, before the look turns it.
        mOCS eye;
        eye.Xform(pLookAt->m_frame, parent);
        mVec3 v;
        if (bScaled) {
            // A scaled basis is not undone by its transpose.
            mOCS inverse;
            inverse.AffineInverse(eye);
            v.Xform(m_target, inverse);
        } else {
            v.XformInv(m_target, eye);
        }
        DirectionAngles(v, &h, &p);
    }

    // The limits are not sorted: with a minimum above the maximum, angles at
    // or below the minimum take it and all others the maximum.
    if (pTemplate->m_bHeadingLimited)
        h = mClamp(h, pTemplate->m_fHeadingMin, pTemplate->m_fHeadingMax);
    else
        h = mAdjustHeading(h);
    p = mClamp(p, pTemplate->m_fPitchMin, pTemplate->m_fPitchMax);

    // Smoothing, once a call whatever the step. The heading turns the
    // shorter way round, so a turn across the back passes through 180.
    float const s = pTemplate->m_fSmoothing;
    float delta = h - m_fHeading;
    if (std::fabs(delta) > 180.0f)
        delta = delta >= 0.0f ? delta - 360.0f : delta + 360.0f;
    m_fHeading = mAdjustHeading(m_fHeading + (1.0f - s) * delta);
    m_fPitch = s * m_fPitch + (1.0f - s) * p;

    // Rest orientation first, then the look, then the look-at frame's basis
    // (row vectors: the leftmost factor applies first).
    mBasis look;
    look.SetHP(m_fHeading, m_fPitch);
    mBasis restLook;
    restLook.Xform(pLookAt->m_rest, look);
    mOCS out;
    out.mBasis::Xform(restLook, pLookAt->m_frame);
    // While the look-at runs the node stands where its look-at frame puts
    // it, not where the animation does.
    out.position = pLookAt->m_frame.position;

    // The blend counts ticks in 16 bits, as the controller stores it.
    int const nStep = dt;
    m_nBlend = static_cast<int16_t>((m_nFlags & FLAG_LOOK) ? m_nBlend + nStep : m_nBlend - nStep);
    if (m_nBlend > s_nBlendTicks) {
        m_nBlend = s_nBlendTicks;
    } else if (m_nBlend < 0) {
        // Fully blended out: the node returns to its animation.
        m_nBlend = 0;
        m_nFlags = static_cast<uint16_t>(m_nFlags & ~FLAG_ACTIVE);
        out.SetQuat(q);
    } else {
        mQuat lookQuat;
        out.GetQuat(&lookQuat);
        mQuat blended;
        blended.Slerp(q, lookQuat, static_cast<float>(m_nBlend) / static_cast<float>(s_nBlendTicks));
        out.SetQuat(blended);
    }
    *pOut = out;
}
