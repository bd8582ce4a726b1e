/*
 * Moves, scatters and draws a field of particles in a cube that tiles space, so a fixed number of
 * them can surround the camera anywhere. Reset sizes the array from the template and scatters it,
 * or leaves that to ScatterIfDeferred when it runs off the main thread. Update then shifts and
 * wraps the positions, Cull queues a draw record, and Draw picks the visible particles and builds
 * their quads. Settings are read from the template at each call, while the particles and the
 * deferred flag belong to the effect.
 */
#include "world/eWeatherEffect.h"

#include "core/cAssert.h"
#include "core/cRand.h"
#include "core/cSaturate.h"
#include "core/cThread.h"
#include "math/mMath.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCameraBins.h"
#include "render/eNestedBlock.h"
#include "render/eWeatherEffectMtl.h"
#include "world/eWeatherEffectTemplate.h"

#include <cmath>

namespace {

constexpr unsigned int kWeatherEffectVersion = 1;
// The repeating cube's edge over the box size.
constexpr float kCubeScale = 1.4142f;
// The fall per frame that streaks compare the camera's motion with.
constexpr float kStreakFrameTime = 0.033f;

// A cRand draw in [0, 1), scaled as the console-local draws are.
float RandUnit() { return static_cast<float>(cRand()) * 2.3283060e-10f; }

// One particle of the visible list.
struct VisibleParticle {
    // Relative to the centre of the cube copy that holds the camera, not to the world.
    mVec3 position;
    float fFade;
};

} // namespace

C_TYPE_DEFINE(eWeatherEffect, eGeom, .m_nTypeId = 402);

eWeatherEffect::eWeatherEffect(cBase* pOwner) : eGeom(pOwner) {}

eWeatherEffect::~eWeatherEffect() { m_particles.RemoveAll(); }

void eWeatherEffect::Write(cFile& file) const
{
    // The particles are not stored; Reset makes them again from the template.
    eWriteNestedBlock(file, kWeatherEffectVersion, [&](cWriteBlock&) { eGeom::Write(file); });
}

bool eWeatherEffect::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kWeatherEffectVersion, [&](cReadBlock&) { return eGeom::Read(file, pPool); });
}

eWeatherEffectTemplate const* eWeatherEffect::GetWeatherTemplate() const
{
    return dcast<eWeatherEffectTemplate const*>(static_cast<cBase const*>(m_pTemplate));
}

void eWeatherEffect::Reset(cMemPool*, bool)
{
    eWeatherEffectTemplate const* pTemplate = GetWeatherTemplate();
    if (!pTemplate)
        return;
    // The array gets its size on either thread; only the random draws have to wait.
    m_particles.SetSize(pTemplate->m_nParticleCount, eWeatherParticle());
    // Drawn on the loader, cRand would race with the main thread and shift
    // the gameplay draws by when the load ran.
    m_bScatterDeferred = !cThread::InPrimary();
    if (!m_bScatterDeferred)
        Scatter(*pTemplate);
    eWeatherEffectMtl const* pMaterial = pTemplate->GetWeatherMaterial();
    m_nCullMask = pMaterial ? pMaterial->m_nBinMask : 0;
}

void eWeatherEffect::ScatterIfDeferred()
{
    eWeatherEffectTemplate const* pTemplate = GetWeatherTemplate();
    // This test precedes the assertion, so a call with nothing to scatter passes on any thread.
    // Without a template the flag stays set for a later call.
    if (!m_bScatterDeferred || !pTemplate)
        return;
    cAssert(cThread::InPrimary());
    m_bScatterDeferred = false;
    Scatter(*pTemplate);
}

void eWeatherEffect::Scatter(eWeatherEffectTemplate const& weatherTemplate)
{
    float const fHalf = 0.5f * kCubeScale * weatherTemplate.m_fBoxSize;
    for (int i = 0; i < m_particles.GetSize(); ++i) {
        eWeatherParticle& p = m_particles[i];
        // RandUnit stays below 1, so a coordinate falls in (-fHalf, fHalf]. With box size 10,
        // fHalf is 7.071 and a draw of 0.25 gives 3.5355. Each particle takes three draws, so
        // changing their order or number alters the shared stream.
        p.z = fHalf * (1.0f - 2.0f * RandUnit());
        p.y = fHalf * (1.0f - 2.0f * RandUnit());
        p.x = fHalf * (1.0f - 2.0f * RandUnit());
    }
}

void eWeatherEffect::AssignCopy(cBase const* pSource)
{
    eWeatherEffect const* pEffect = dcast<eWeatherEffect const*>(pSource);
    cAssert(pEffect);
    if (!pEffect)
        return;
    eGeom::operator=(*pEffect);
    m_particles = pEffect->m_particles;
    // A copy of an unscattered effect must still be scattered itself, as its copied particles are
    // not yet spread.
    m_bScatterDeferred = pEffect->m_bScatterDeferred;
}

void eWeatherEffect::Update(cTimeValue step, mVec3 const& w)
{
    eWeatherEffectTemplate const* pTemplate = GetWeatherTemplate();
    if (!pTemplate)
        return;
    float const fSeconds = step.GetSeconds();
    mVec3 fall;
    fall.SetHP(pTemplate->m_fFallHeading, pTemplate->m_fFallPitch);
    fall.Scale(pTemplate->m_fFallSpeed * fSeconds);
    float const fEdge = kCubeScale * pTemplate->m_fBoxSize;
    float const fHalf = 0.5f * fEdge;
    // The variation is a percentage added on top of the factor: factor 2, variation 50 and a draw
    // of 0.5 give 2.5. The one draw serves all particles, so the field moves as a whole and the
    // stream advances equally for every particle count.
    float const fFactor =
        pTemplate->m_fWindFactor + 0.01f * pTemplate->m_fWindFactor * pTemplate->m_fWindVariation * RandUnit();
    mVec3 move;
    move.AddScaled(fall, w, fFactor);
    auto wrap = [&](float v) {
        // One shift per bound is enough while a step moves less than one edge. With box size 10
        // the edge is 14.142, and 7.5 wraps to -6.642.
        if (v > fHalf)
            v -= fEdge;
        if (v < -fHalf)
            v += fEdge;
        return v;
    };
    for (int i = 0; i < m_particles.GetSize(); ++i) {
        eWeatherParticle& p = m_particles[i];
        p.x = wrap(p.x + move.x);
        p.y = wrap(p.y + move.y);
        p.z = wrap(p.z + move.z);
    }
}

void eWeatherEffect::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins,
                          unsigned int, int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (m_nCullMark == nCullId)
        return;
    // Marked before the tests below, so a refused effect is not examined again under the same cull
    // id.
    m_nCullMark = nCullId;
    if (nNumOverrides != 0 || pOverrides)
        return;
    eWeatherEffectTemplate const* pTemplate = GetWeatherTemplate();
    eWeatherEffectMtl const* pMaterial = pTemplate ? pTemplate->GetWeatherMaterial() : nullptr;
    if (!pMaterial)
        return;
    float const fRecordOpacity = fOpacity * camera.m_fWeatherScale;
    if (fRecordOpacity == 0.0f)
        return;
    pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, 0, &camera, this, 0, 0.0f,
                       fRecordOpacity, 1.0f);
}

void eWeatherEffect::Draw(eDrawInfo const& info) const
{
    eWeatherEffectTemplate const* pTemplate = GetWeatherTemplate();
    eWeatherEffectMtl const* pMaterial = dcast<eWeatherEffectMtl const*>(info.m_pMaterial);
    if (!pTemplate || !pMaterial || !info.m_pCamera)
        return;
    eWeatherEffectTemplate const& t = *pTemplate;
    eCamera const& camera = *info.m_pCamera;
    float const fEdge = kCubeScale * t.m_fBoxSize;
    float const fHalf = 0.5f * fEdge;
    float const q = 0.5f * t.m_fParticleSize;

    mOCS const& view = camera.m_cameraToWorld;
    // Copies, because streaks replace these two axes; forward and eye are only read.
    mVec3 right = view.right;
    mVec3 const& forward = view.forward;
    mVec3 up = view.up;
    mVec3 const& eye = view.position;

    if (t.m_bStreaks) {
        mVec3 fall;
        fall.SetHP(t.m_fFallHeading, t.m_fFallPitch);
        fall.Scale(kStreakFrameTime * t.m_fFallSpeed);
        mVec3 streak;
        // The camera's motion less the fall of one nominal frame. Its sign does not matter, since
        // the quad extends equally both ways along it.
        streak.Sub(camera.m_smoothedMotion, fall);
        streak.Scale(t.m_fStreakScale);
        float fLength = mSqrt(streak.Dot(streak));
        if (fLength > t.m_fStreakMax) {
            streak.Scale(t.m_fStreakMax / fLength);
            fLength = t.m_fStreakMax;
        }
        if (fLength > t.m_fStreakMin) {
            if (fLength < t.m_fStreakFull) {
                // The blend avoids a jump from plain quad to streak: with minimum 1 and full 3, a
                // length of 1.5 gives k = 0.25. The streak is not normalized, so its length
                // stretches the quad.
                float const k = (fLength - t.m_fStreakMin) / (t.m_fStreakFull - t.m_fStreakMin);
                right.AddScaled(right, 1.0f - k, streak, k);
            } else {
                right = streak;
            }
        }
        // Keeps the quad's width axis perpendicular to the streak and the view; normalizing keeps
        // the width free of the streak's length.
        up.Cross(right, forward);
        up.Normalize();
    }

    // The camera's place in the copy of the cube that holds it, and that
    // copy's centre.
    mVec3 local, origin;
    for (int j = 0; j < 3; ++j) {
        float const e = eye[j];
        // std::fmod keeps the sign of its first argument, so a negative sum needs one more edge.
        // With edge 14.142, eye 20 gives 5.858 and origin 14.142; eye -10 gives 4.142 and origin
        // -14.142.
        float v = std::fmod(e + fHalf, fEdge) - fHalf;
        if (e + fHalf < 0.0f)
            v += fEdge;
        local[j] = v;
        origin[j] = e - v;
    }
    mVec3 centre;
    // The middle of the visible depth range, half a box ahead of the eye, so the particles gather
    // in front of the camera.
    centre.AddScaled(local, forward, 0.5f * t.m_fBoxSize);
    float const fDepth0 = forward.Dot(local);

    VisibleParticle visible[s_nMaxVisible];
    int nVisible = 0;
    float const fNearEnd = t.m_fNearDistance + t.m_fNearFade;
    float const fFarStart = t.m_fBoxSize - t.m_fFarFade;
    for (int i = 0; i < m_particles.GetSize() && nVisible < s_nMaxVisible; ++i) {
        eWeatherParticle const& particle = m_particles[i];
        mVec3 p(particle.x, particle.y, particle.z);
        // Moves the particle into the cube around centre. One shift suffices for wrapped
        // particles: they start at most 1.9142 box sizes from centre on an axis, and an edge takes
        // off 1.4142. With box size 10 and centre 5, -4 lies below -2.071 and becomes 10.142.
        for (int j = 0; j < 3; ++j) {
            if (p[j] < centre[j] - fHalf)
                p[j] += fEdge;
            else if (p[j] > centre[j] + fHalf)
                p[j] -= fEdge;
        }
        float const z = forward.Dot(p) - fDepth0;
        if (z < t.m_fNearDistance || z > t.m_fBoxSize)
            continue;
        float a = 1.0f;
        // A fade of 0 never divides, because the depth test above has already dropped what would
        // reach it. With near distance 1 and near fade 2, depth 2 gives 0.5.
        if (z < fNearEnd)
            a = (z - t.m_fNearDistance) / t.m_fNearFade;
        else if (z > fFarStart)
            a = 1.0f - (z - fFarStart) / t.m_fFarFade;
        visible[nVisible++] = {p, a};
    }

    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(nVisible, 1000000.0f, mVec3(0.0f, 0.0f, 0.0f)))
        return;
    mVec3 qr = right, qu = up;
    qr.Scale(q);
    qu.Scale(q);
    for (int i = 0; i < nVisible; ++i) {
        mVec3 const& p = visible[i].position;
        // Truncated and held to 0 to 255, then put in the low byte under white: opacity 0.5 and
        // fade 0.5 give 63.
        uint32_t const nAlpha = cTruncSat<uint8_t>(255.0f * info.m_fOpacity * visible[i].fFade);
        uint32_t const nRGBA = 0xFFFFFF00u | nAlpha;
        auto corner = [&](float sr, float su, float s, float tc) {
            chunk.AddVertexRGBA(p.x + sr * qr.x + su * qu.x, p.y + sr * qr.y + su * qu.y, p.z + sr * qr.z + su * qu.z,
                                nRGBA, s, tc);
        };
        corner(-1.0f, -1.0f, 0.0f, 1.0f);
        corner(1.0f, -1.0f, 1.0f, 1.0f);
        corner(1.0f, 1.0f, 1.0f, 0.0f);
        corner(-1.0f, 1.0f, 0.0f, 0.0f);
    }
    chunk.End(nullptr);
    mOCS frame = mOCS::Identity();
    // The vertices are relative to the cube copy, so this translation puts them in the world. No
    // rotation is needed, as the quad axes are already world directions.
    frame.position = origin;
    pMaterial->ApplyDynamic(camera, frame, m_fScale, 0.0f, 0.01f, 9999.99f, 10000.0f);
    chunk.Draw();
}
