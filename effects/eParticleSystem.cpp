/*
 * Simulates particles on the CPU and draws them as textured quads. Reset sizes the record array,
 * after which each Update ages, moves and removes the live records, emits new ones and turns their
 * extent into the geometry's radius. Draw reads the same records through FillVertChunk, which
 * builds one quad for each live particle. Records and clocks belong either to the instance or, for
 * a shared simulation, to the template, and Update and Draw make the same choice between them.
 * Live particles always fill the front of the array, from index 0 up to the live count.
 */
#include "effects/eParticleSystem.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "effects/eParticleSystemTemplate.h"
#include "math/mIRand.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eGeomMtl.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"
#include "render/eParticleSystemMtl.h"
#include "world/eWeatherSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr unsigned int kSystemVersion = 1;
constexpr float kGravity = -9.8f;
// Tolerances are percentages: a value of 2 with a tolerance of 25 and a random draw of -1 becomes
// 1.5.
constexpr float kPercent = 0.01f;
constexpr float kTurn = 360.0f;
constexpr float kSeconds = cTimeValue::SECONDS_PER_TICK;
constexpr float kBoxEmpty = 3.4028235e38f;
// The most particles one emission step counts as due.
constexpr int kMaxWantedCount = 1 << 16;
// Sort-key flags of a particle record.
constexpr unsigned short kSortFlags = 0x80;
// A parent's dynamic flag: its sampled colour tints its attachments.
constexpr unsigned int kParentColorFlag = 0x40;

// v expressed in the frame's axes: (v.X, v.Y, v.Z).
mVec3 IntoFrame(mVec3 const& v, mOCS const& frame)
{
    // Only turns the vector. A caller with a point has to subtract the frame's position first, as
    // SetAttractorPos does.
    return {v.Dot(frame.right), v.Dot(frame.forward), v.Dot(frame.up)};
}

// a + b in ticks, held to the 32-bit range: times from a file are not
// range-checked, and a clock must not wrap.
cTimeValue AddTicks(int64_t a, int64_t b)
{
    return cTimeValue(static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)));
}

// An axis-aligned box over the live particles, and their largest size.
struct Bounds {
    // The empty box is inside out, so the first particle added replaces both ends, and min.x above
    // max.x tells that none was added.
    mVec3 min{kBoxEmpty, kBoxEmpty, kBoxEmpty};
    mVec3 max{-kBoxEmpty, -kBoxEmpty, -kBoxEmpty};
    float fLargestSize = 0.0f;

    void Add(eParticle const& p)
    {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], p.position[i]);
            max[i] = std::max(max[i], p.position[i]);
        }
        fLargestSize = std::max(fLargestSize, p.size);
    }
    bool IsEmpty() const { return min.x > max.x; }
    // The radius about centre that holds the box grown by the largest size.
    float Radius(mVec3 const& centre) const
    {
        float fLargest = 0.0f;
        // Each bit of nCorner picks the high side on one axis: corner 5, binary 101, takes max x,
        // min y and max z. The farthest corner gives the radius.
        for (int nCorner = 0; nCorner < 8; ++nCorner) {
            mVec3 corner;
            for (int i = 0; i < 3; ++i)
                corner[i] = (nCorner & (1 << i)) ? max[i] + fLargestSize : min[i] - fLargestSize;
            mVec3 d;
            d.Sub(corner, centre);
            fLargest = std::max(fLargest, d.Dot(d));
        }
        // A box with no extent at the centre gives -1, the same value Update returns when there
        // are no particles.
        return fLargest == 0.0f ? -1.0f : std::sqrt(fLargest);
    }
};

// The alpha factor of the fade-in and fade-out times.
float FadeFactor(eParticleSystemTemplate const& t, eParticle const& p)
{
    // The times are widened because nLife - nFadeOut could overflow 32 bits for times taken from a
    // file.
    int64_t const nAge = p.age;
    int64_t const nLife = p.life;
    int64_t const nFadeIn = t.m_fadeInTime;
    int64_t const nFadeOut = t.m_fadeOutTime;
    // Fade-in is tested first and hides fade-out where they overlap. With a life of 600, fade-in
    // 60 and fade-out 120 ticks, age 30 gives 0.5 and age 540 gives 60 / 120 = 0.5. A life of 0
    // has no end, so it has no fade-out.
    if (nFadeIn > 0 && nAge < nFadeIn)
        return (static_cast<float>(nAge) * kSeconds) / (static_cast<float>(nFadeIn) * kSeconds);
    if (nLife > 0 && nFadeOut != 0 && nAge > nLife - nFadeOut)
        return (static_cast<float>(nLife - nAge) * kSeconds) / (static_cast<float>(nFadeOut) * kSeconds);
    return 1.0f;
}

// The alpha factor of blinking: a ramp up over the blink ramp in even
// halves, a ramp down in odd ones.
float BlinkFactor(eParticleSystemTemplate const& t, eParticle const& p)
{
    int const nPeriod = t.m_blinkPeriod;
    if (nPeriod <= 0)
        return 1.0f;
    // A full cycle takes two periods. With period 100 and ramp 20, age 10 gives 0.5, age 50 gives
    // 1, age 110 gives 0.5 and age 150 gives 0. A ramp of 0 switches at once and is never divided
    // by.
    int const nAge = p.age;
    int const m = nAge % nPeriod;
    int const n = nAge / nPeriod;
    int const nRamp = t.m_blinkRamp;
    bool const bRamping = m < nRamp;
    float const fRamp = bRamping ? static_cast<float>(m) / static_cast<float>(nRamp) : 0.0f;
    if (n % 2 == 0)
        return bRamping ? fRamp : 1.0f;
    return bRamping ? 1.0f - fRamp : 0.0f;
}

// Fills a new particle, drawing in the fixed order.
void Emit(eParticleSystemTemplate const& t, mOCS const& frame, eParticle* p)
{
    *p = eParticle{};
    // Each call below that draws a random number moves the sequence on, so reordering them, or
    // adding one, changes every later value for the same sequence.
    p->spinRate = eParticleSystemFloatTol(t.m_fSpinRate, t.m_fSpinTolerance, false);
    p->spinAngle = t.m_bRandomStartAngle ? kTurn * mIRand() : 0.0f;
    // Direction 2 reverses the spin by a random draw, 1 always reverses it, and other values keep
    // the template's sign.
    if (t.m_nSpinDirection == 2) {
        if (mIRand() > 0.5f)
            p->spinRate = -p->spinRate;
    } else if (t.m_nSpinDirection == 1) {
        p->spinRate = -p->spinRate;
    }
    p->size = eParticleSystemFloatTol(t.m_fStartSize, t.m_fSizeTolerance, true);
    // A life of 0 means that the particle never dies; this case draws no random number.
    p->life = t.m_particleLife == 0 ? cTimeValue(0) : eParticleSystemTimeValueTol(t.m_particleLife, t.m_fLifeTolerance);
    p->age = 0;
    int const nFrame = t.m_bRandomStartFrame ? mIRandIntRange(t.m_nFirstFrame, t.m_nLastFrame) : t.m_nFirstFrame;
    p->frame = static_cast<int16_t>(nFrame);
    float const fPitch = mIRandTol() * t.m_fPitchSpread;
    float const fHeading = mIRandTol() * t.m_fHeadingSpread;
    p->velocity.SetHP(fHeading, fPitch);
    p->velocity.Scale(eParticleSystemFloatTol(t.m_fStartSpeed, t.m_fSpeedTolerance, true));
    // The box holds full side lengths centred on the emitter: with a side of 2, a draw of 1 lands
    // 1 from the centre.
    for (int i = 0; i < 3; ++i)
        p->position[i] = 0.5f * mIRandTol() * t.m_emissionBox[i];
    // World-space particles are placed once, here, and do not follow the emitter afterwards. The
    // position takes the frame's rotation and translation, the velocity only its rotation. The
    // values are copied first because the result is written over the input.
    if (!t.m_bLocalSpace) {
        mVec3 const local = p->position;
        p->position.Xform(local, frame);
        mVec3 const localVelocity = p->velocity;
        p->velocity.XformVec(localVelocity, frame);
    }
    p->color = t.m_startColor;
    // Update sets the faded alpha only from the next step on; without this a new particle would
    // show at full alpha for its first frame.
    if (t.m_fadeInTime > 0)
        p->color.SetAlpha(0);
}

// How many particles are due, moving the emission clock on.
int WantedCount(eParticleSystemTemplate const& t, eParticleSystemUpdateInfo* pInfo)
{
    // A rate of 0 keeps the system full: it asks for the maximum and the caller stops when the
    // records run out.
    if (t.m_nEmissionRate == 0)
        return t.m_nMaxParticles;
    // A negative rate emits nothing: its interval would never be passed.
    if (t.m_nEmissionRate < 0)
        return 0;
    float const fInterval = 1.0f / static_cast<float>(t.m_nEmissionRate);
    float fElapsed = static_cast<float>(int64_t{pInfo->systemTime} - int64_t{pInfo->lastEmissionTime}) * kSeconds;
    // A tolerance that is not a number could make every step 0.
    float const fTolerance = std::isfinite(t.m_fRateTolerance) ? t.m_fRateTolerance : 0.0f;
    int nWanted = 0;
    // At a rate of 10 with no tolerance, 0.25 seconds make two particles due, while exactly 0.1 is
    // not yet enough for one. If none is due lastEmissionTime stays as it is, so short steps add
    // up.
    while (fElapsed > fInterval) {
        ++nWanted;
        fElapsed -= std::max(0.0f, fInterval * (1.0f + kPercent * fTolerance * mIRandTol()));
        // Steps of 0 (a tolerance of 100 or more) are in the formula, and a
        // huge rate makes billions of steps: the count stops at a ceiling no
        // update emits, the clock catching up with the system time.
        if (nWanted == kMaxWantedCount) {
            fElapsed = 0.0f;
            break;
        }
    }
    if (nWanted > 0) {
        fElapsed = std::max(fElapsed, 0.0f);
        pInfo->lastEmissionTime = AddTicks(pInfo->systemTime, cFloatToInt(fElapsed * cTimeValue::TICKS_PER_SECOND));
    }
    return nWanted;
}

} // namespace

void eParticleSystemUpdateInfo::Clear()
{
    // attractorPos is not cleared here; Reset takes it from the template afterwards.
    nLiveCount = 0;
    systemTime = 0;
    lastEmissionTime = 0;
    jitterTimer = 0;
    nFlags = 0;
}

float eParticleSystemFloatTol(float fValue, float fTolerance, bool bClamp)
{
    float const fResult = fValue * (1.0f + kPercent * fTolerance * mIRandTol());
    // Size and speed ask for the clamp since they must not be negative. The spin rate does not,
    // because its sign is the direction of turning.
    return bClamp && fResult < 0.0f ? 0.0f : fResult;
}

cTimeValue eParticleSystemTimeValueTol(cTimeValue const& time, float fTolerance)
{
    float const t = static_cast<float>(static_cast<int>(time)) * kSeconds;
    // Works in seconds and converts back, so 600 ticks with a tolerance of 50 and a draw of 1 give
    // 900. The result is held at 0 or above.
    int const nTicks = cFloatToInt((t + t * kPercent * fTolerance * mIRandTol()) * cTimeValue::TICKS_PER_SECOND);
    return cTimeValue(std::max(nTicks, 0));
}

void eParticleSystemAttractorVelocity(eParticle const* pParticle, eParticleSystemTemplate const* pTemplate,
                                      mVec3 const& point, mVec3* pVelocity)
{
    // d points from the attractor to the particle, so the negative scale pulls inwards. A resting
    // particle at (3, 0, 0) with the attractor at the origin and a maximum speed of 2 gives (-2,
    // 0, 0). The particle's own velocity is part of the result.
    mVec3 d;
    d.Sub(pParticle->position, point);
    d.Normalize();
    pVelocity->AddScaled(pParticle->velocity, d, -pTemplate->m_fMaxSpeed);
}

C_TYPE_DEFINE(eParticleSystem, eDynamicGeom, .m_nTypeId = 48);

eParticleSystem::eParticleSystem(cBase* pOwner) : eDynamicGeom(pOwner) {}

eParticleSystem::~eParticleSystem() { m_particles.RemoveAll(); }

eParticleSystemTemplate* eParticleSystem::GetParticleTemplate() const
{
    return dcast<eParticleSystemTemplate*>(static_cast<cBase*>(m_pTemplate));
}

void eParticleSystem::Write(cFile& file) const
{
    // Only the base part is stored: particles and clocks are run-time state and are not in the
    // file.
    eWriteNestedBlock(file, kSystemVersion, [&](cWriteBlock&) { eDynamicGeom::Write(file); });
}

bool eParticleSystem::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSystemVersion, [&](cReadBlock&) { return eDynamicGeom::Read(file, pPool); });
}

void eParticleSystem::Reset(cMemPool*, bool)
{
    eParticleSystemTemplate const* pTemplate = GetParticleTemplate();
    m_updateInfo.Clear();
    // A shared simulation keeps its records in the template, so the instance's own array is set to
    // size 0.
    int const nWanted = pTemplate && !pTemplate->m_bSharedSimulation ? pTemplate->m_nMaxParticles : 0;
    // Refused storage leaves the array as it was; the simulation keeps to
    // the records it holds.
    m_particles.SetSize(nWanted, eParticle{});
    if (pTemplate)
        m_updateInfo.attractorPos = pTemplate->m_attractorPos;
    eGeomMtl const* pMaterial = pTemplate ? dcast<eGeomMtl const*>(pTemplate->m_material.Get()) : nullptr;
    m_nCullMask = pMaterial ? pMaterial->m_nBinMask : 0;
}

void eParticleSystem::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eParticleSystem const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeom::operator=(*pFrom);
    m_particles = pFrom->m_particles;
    m_updateInfo = pFrom->m_updateInfo;
    // Refused storage leaves the array empty: no record may then count as
    // live, or the next update would walk past the array.
    m_updateInfo.nLiveCount = std::clamp(m_updateInfo.nLiveCount, 0, m_particles.GetSize());
}

void eParticleSystem::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins,
                           unsigned int, int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    // Queues the system at most once for each cull id, even when it is reached several times in
    // one pass.
    if (m_nCullMark == nCullId)
        return;
    m_nCullMark = nCullId;
    if (m_fOpacityScale == 0.0f || nNumOverrides != 0 || pOverrides)
        return;
    eParticleSystemTemplate const* pTemplate = GetParticleTemplate();
    eGeomMtl const* pMaterial = pTemplate ? dcast<eGeomMtl const*>(pTemplate->m_material.Get()) : nullptr;
    if (!pMaterial)
        return;
    float fRecordOpacity = GetOpacity(camera, fOpacity);
    if (fRecordOpacity == 0.0f)
        return;
    mVec3 const& position = GetLocalToWorld().position;
    float const fDistance = camera.IsOrtho() ? 0.0f : camera.m_cameraToWorld.position.Distance(position);
    float const fNear = pTemplate->m_fNearFadeDistance;
    // With a near distance of 2 and a radius of 4, the system is skipped below 2, drawn at a
    // quarter of its opacity at 3 and unchanged from 6 on. The division is reached only when the
    // radius is above 0.
    if (fNear != 0.0f && !(camera.m_nFlags & eCamera::FLAG_NO_NEAR_FADE)) {
        if (fDistance < fNear)
            return;
        float const fRadius = GetRadius();
        if (fDistance < fNear + fRadius)
            fRecordOpacity *= (fDistance - fNear) / fRadius;
    }
    pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, kSortFlags, &camera, this, 0,
                       fDistance, fRecordOpacity, 1.0f);
}

void eParticleSystem::Draw(eDrawInfo const& info) const
{
    eParticleSystemTemplate const* pTemplate = GetParticleTemplate();
    auto const* pMaterial = dcast<eParticleSystemMtl const*>(info.m_pMaterial);
    if (!pTemplate || !pMaterial || !info.m_pCamera)
        return;
    bool const bShared = pTemplate->m_bSharedSimulation;
    // Must be the same choice as in Update, or the records would be read with the wrong live
    // count.
    cArrayBase<eParticle> const* pParticles = bShared ? &pTemplate->m_sharedParticles : &m_particles;
    eParticleSystemUpdateInfo const* pInfo = bShared ? &pTemplate->m_sharedUpdateInfo : &m_updateInfo;
    eColor tint(eColor::s_nWhite);
    eDynamicGeom const* pParent = GetParent();
    if (pParent && (pParent->GetDynamicGeomFlags() & kParentColorFlag))
        tint = pParent->m_lightColor;
    eDynamicVertChunk chunk;
    if (!FillVertChunk(&chunk, info, pTemplate, pParticles, pInfo, tint))
        return;
    // World-space vertices need no transform. Local ones were already turned by FillVertChunk, so
    // only the position is passed on; giving the whole frame would rotate them twice.
    mOCS frame = mOCS::Identity();
    if (pTemplate->m_bLocalSpace)
        frame.position = GetLocalToWorld().position;
    pMaterial->ApplyDynamic(*info.m_pCamera, frame, m_fScale, 1.0f);
    chunk.Draw();
}

bool eParticleSystem::FillVertChunk(eDynamicVertChunk* pChunk, eDrawInfo info, eParticleSystemTemplate const* pTemplate,
                                    cArrayBase<eParticle> const* pParticles, eParticleSystemUpdateInfo const* pInfo,
                                    eColor tint) const
{
    int const nLive = std::min(pInfo->nLiveCount, pParticles->GetSize());
    if (nLive <= 0 || !info.m_pCamera)
        return false;
    eParticleSystemTemplate const& t = *pTemplate;
    mOCS const& frame = GetLocalToWorld();
    mBasis const& camera = info.m_pCamera->m_cameraToWorld;
    // The facing axes: width R0, the axis quads turn about R1, height R2.
    mVec3 r0 = camera.right, r1 = camera.forward, r2 = camera.up;
    // Mode 1 lies flat in the world xy plane, mode 2 stands upright along world z while turning
    // towards the camera, and mode 3 uses the emitter's own axes. Other modes, the streaks of mode
    // 4 among them, start from the camera's axes.
    switch (t.m_nFacingMode) {
    case 1:
        r0 = {1.0f, 0.0f, 0.0f};
        r1 = {0.0f, 0.0f, -1.0f};
        r2 = {0.0f, 1.0f, 0.0f};
        break;
    case 2:
        r1 = {-camera.right.y, camera.right.x, 0.0f};
        r2 = {0.0f, 0.0f, 1.0f};
        break;
    case 3:
        r0 = frame.right;
        r1 = frame.forward;
        r2 = frame.up;
        break;
    default: break;
    }
    bool const bStreak = t.m_nFacingMode == 4;
    // The centre is in the same space as the vertices, which for local particles are relative to
    // the geometry's position.
    mVec3 const centre = t.m_bLocalSpace ? mVec3(0.0f, 0.0f, 0.0f) : frame.position;
    if (!pChunk->BeginQuads(nLive, GetRadius(), centre))
        return false;
    // Columns and rows below 1 count as 1: they divide.
    int const nColumns = std::max(t.m_nFrameColumns, 1);
    int const nRows = std::max(t.m_nFrameRows, 1);
    float const du = t.m_bTextureFrames ? 1.0f / static_cast<float>(nColumns) : 1.0f;
    float const dv = t.m_bTextureFrames ? 1.0f / static_cast<float>(nRows) : 1.0f;
    // The two frames may come in either order: 7 and 4 give nLo = 4 and nFrames = 4. The count is
    // at least 1, so it can be used as a divisor, and 64 bits keep the difference from
    // overflowing.
    int64_t const nLo = std::min(t.m_nFirstFrame, t.m_nLastFrame);
    int64_t const nFrames = int64_t{std::max(t.m_nFirstFrame, t.m_nLastFrame)} - nLo + 1;
    float const fMinSq = t.m_fStreakMinLength * t.m_fStreakMinLength;
    float const fMaxSq = t.m_fStreakMaxLength * t.m_fStreakMaxLength;
    for (int i = 0; i < nLive; ++i) {
        eParticle const& p = (*pParticles)[i];
        mVec3 position = p.position, velocity = p.velocity;
        // Only the rotation is applied; Draw adds the position through the material's frame.
        if (t.m_bLocalSpace) {
            position.XformVec(p.position, frame);
            velocity.XformVec(p.velocity, frame);
        }
        mVec3 a = r0, b = r2;
        // The streak follows the scaled velocity, held between the two lengths: a velocity of 10
        // at a scale of 0.05 is 0.5 long and is stretched to a minimum of 1. A particle at rest
        // has no direction, so it takes the width axis; a zero vector would leave the cross
        // product below with nothing to normalize.
        if (bStreak) {
            a = velocity;
            a.Scale(t.m_fStreakScale);
            float const fSq = a.Dot(a);
            if (fSq == 0.0f) {
                a = r0;
            } else if (fSq < fMinSq) {
                a.Scale(t.m_fStreakMinLength / std::sqrt(fSq));
            } else if (fSq > fMaxSq) {
                a.Scale(t.m_fStreakMaxLength / std::sqrt(fSq));
            }
            b.Cross(r1, a);
            b.Normalize();
        } else if (t.m_bRotateToVelocity || p.spinAngle != 0.0f) {
            // The angle is 0 when the velocity runs along the height axis and 90 when it runs
            // along the width axis. Rotation to the velocity takes the place of the spin angle, it
            // is not added to it.
            float const fAngle = t.m_bRotateToVelocity
                ? std::atan2(velocity.Dot(r0), velocity.Dot(r2)) * (180.0f / 3.14159265358979f)
                : p.spinAngle;
            mOCS turn = mOCS::Identity();
            turn.SetAxisAngle(r1, fAngle);
            a.XformVec(r0, turn);
            b.XformVec(r2, turn);
        }
        float left = 0.0f, top = 0.0f;
        if (t.m_bTextureFrames) {
            int64_t const nAdvance = cFloatToInt(static_cast<float>(t.m_nFramesPerSecond) *
                                                 (static_cast<float>(static_cast<int>(p.age)) * kSeconds));
            // Wraps within the frame range. With nLo = 4, four frames, start frame 6 and 5 frames
            // advanced, it is 4 + 7 % 4 = 7; in a sheet of 4 columns that is column 3, row 1.
            int64_t const nIndex = nLo + (int64_t{p.frame} + nAdvance - nLo) % nFrames;
            left = static_cast<float>(nIndex % nColumns) * du;
            top = static_cast<float>(nIndex / nColumns) * dv;
        }
        float const right = left + du, bottom = top + dv;
        float const h = p.size * 0.5f;
        // The tint scales the three colour channels only: 200 with a tint of 128 gives 100. Alpha
        // is scaled by the opacity of the draw record instead.
        uint32_t const nRed = p.color.GetRed() * uint32_t{tint.GetRed()} / 255;
        uint32_t const nGreen = p.color.GetGreen() * uint32_t{tint.GetGreen()} / 255;
        uint32_t const nBlue = p.color.GetBlue() * uint32_t{tint.GetBlue()} / 255;
        uint32_t const nAlpha =
            cTruncSat<uint8_t>(255.0f * (static_cast<float>(p.color.GetAlpha()) / 255.0f) * info.m_fOpacity);
        eColor const color((nAlpha << 24) | (nRed << 16) | (nGreen << 8) | nBlue);
        auto corner = [&](float fB, float fA, float s, float tc) {
            mVec3 v = position;
            v.AddScaled(b, fB);
            v.AddScaled(a, fA);
            pChunk->AddVertex(v.x, v.y, v.z, color, s, tc);
        };
        // A streak starts at the particle and runs forward along a, covering half the size, at
        // most 1, as a part of that vector. The size also sets its width: 0.5 gives a quarter of
        // the length and 0.25 to each side.
        if (bStreak) {
            float const m = std::min(h, 1.0f);
            corner(-h, m, left, bottom);
            corner(-h, 0.0f, right, bottom);
            corner(h, 0.0f, right, top);
            corner(h, m, left, top);
        } else {
            // The width scale stretches only the a axis; the height is always the particle's size.
            float const w = h * t.m_fWidthScale;
            corner(-h, -w, left, bottom);
            corner(-h, w, right, bottom);
            corner(h, w, right, top);
            corner(h, -w, left, top);
        }
    }
    pChunk->End(nullptr);
    return true;
}

void eParticleSystem::Update(cTimeValue step)
{
    eParticleSystemTemplate* pTemplate = GetParticleTemplate();
    if (!pTemplate)
        return;
    // Needed twice: before the simulation, because emission and forces use the world transform,
    // and at the end, because a new radius raises the update flag again.
    auto const bringUpToDate = [this] {
        if ((GetGeomFlags() & FLAG_NEEDS_UPDATE) || (GetDynamicGeomFlags() & DYN_NEEDS_UPDATE))
            UpdateLocalToWorld();
    };
    float b = 0.0f;
    if (pTemplate->m_bSharedSimulation) {
        // The shared simulation is the template's run-time state: it runs
        // once per video frame, whichever instance comes first.
        eParticleSystemTemplate* pShared = pTemplate;
        if (pShared->m_nSharedUpdateFrame != eVideo::s_nCurFrame) {
            bringUpToDate();
            b = Update(pShared, m_localToWorld, &pShared->m_sharedParticles, &pShared->m_sharedUpdateInfo, step);
            // The stored bound keeps the largest value seen, and instances updated later in the
            // same frame use it without simulating.
            if (b > pShared->m_fSharedBound)
                pShared->m_fSharedBound = b;
            pShared->m_nSharedUpdateFrame = eVideo::s_nCurFrame;
        } else {
            b = pShared->m_fSharedBound;
        }
    } else {
        bringUpToDate();
        b = Update(pTemplate, m_localToWorld, &m_particles, &m_updateInfo, step);
    }
    // A positive bound is taken only when it exceeds the present radius, so the radius does not
    // follow every small contraction of the cloud. A negative one is taken as it is. The last test
    // avoids raising the flag when nothing changes.
    if ((b > GetRadius() || b < 0.0f) && b != m_fRadius) {
        m_fRadius = b;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    bringUpToDate();
}

float eParticleSystem::Update(eParticleSystemTemplate const* pTemplate, mOCS const& frame,
                              cArrayBase<eParticle>* pParticles, eParticleSystemUpdateInfo* pInfo, cTimeValue step)
{
    if (step == 0 || !pTemplate)
        return -1.0f;
    eParticleSystemTemplate const& t = *pTemplate;
    float const dt = static_cast<float>(static_cast<int>(step)) * kSeconds;

    // Forces.
    mVec3 gravity(0.0f, 0.0f, kGravity);
    mVec3 wind(0.0f, 0.0f, 0.0f);
    eWeatherSystem const* pWeather = eWeatherSystem::s_pWeatherSystem;
    // There may be no weather system. A wind scale of 0 or below leaves the wind vector at zero,
    // so it adds nothing to the acceleration.
    if (pWeather && t.m_fWindScale > 0.0f) {
        wind = pWeather->m_windDirection;
        wind.Scale(pWeather->m_fCurWindSpeed);
    }
    // Local particles are stored in the emitter's axes, so the world forces have to be turned into
    // them; otherwise a tilted emitter would tilt its gravity. Shared records are used by
    // instances with different frames, so they are left out.
    if (t.m_bLocalSpace && !t.m_bSharedSimulation) {
        gravity = IntoFrame(gravity, frame);
        wind = IntoFrame(wind, frame);
    }
    mVec3 accel;
    accel.AddScaled(gravity, t.m_fGravityScale, wind, t.m_fWindScale);

    Bounds bounds;

    // Jitter clock.
    bool bKick = false;
    // At most one kick falls in an update, and the rest of the time is kept: a timer of 130 with a
    // period of 100 goes on from 30.
    if (t.m_bJitter && pInfo->jitterTimer >= t.m_jitterPeriod) {
        bKick = true;
        pInfo->jitterTimer = AddTicks(pInfo->jitterTimer, -int64_t{t.m_jitterPeriod});
    } else {
        pInfo->jitterTimer = AddTicks(pInfo->jitterTimer, step);
    }

    mVec3 attractor = pInfo->attractorPos;
    // The stored point is relative to the emitter, so world-space particles need it moved into the
    // world with the present frame at each update.
    if (t.m_bAttractor && !t.m_bLocalSpace && !t.m_bSharedSimulation)
        attractor.Xform(pInfo->attractorPos, frame);

    // The live records never pass the array's own size.
    int const nCapacity = pParticles->GetSize();
    pInfo->nLiveCount = std::clamp(pInfo->nLiveCount, 0, nCapacity);
    float const fSpeedChange = t.m_fEndSpeed - t.m_fStartSpeed;
    float const fSizeChange = t.m_fEndSize - t.m_fStartSize;
    for (int i = 0; i < pInfo->nLiveCount;) {
        eParticle& p = (*pParticles)[i];
        // For a particle that never dies inv is 0, so both k and fT are 0: it keeps the start
        // colour, and its speed and size do not drift towards the end values.
        float const inv = p.life == 0 ? 0.0f : 1.0f / (static_cast<float>(static_cast<int>(p.life)) * kSeconds);
        // k is the part of the life covered by this step, which spreads each change evenly over
        // the life. With a life of 2 seconds, a step of 0.1 and a size going from 1 to 3, k is
        // 0.05 and each update adds 0.1.
        float const k = dt * inv;
        float const fT = static_cast<float>(static_cast<int>(p.age)) * kSeconds * inv;
        // The colour is made anew from the age each time, so the alpha factors applied below do
        // not build up from one update to the next.
        p.color.Lerp(t.m_startColor, t.m_endColor, fT);
        float const f = FadeFactor(t, p);
        float const b = BlinkFactor(t, p);
        p.color.ModulateAlpha(static_cast<unsigned char>(std::clamp(cFloatToInt(255.0f * b * f), 0, 255)));

        mVec3 pull(0.0f, 0.0f, 0.0f);
        if (t.m_bAttractor)
            eParticleSystemAttractorVelocity(&p, &t, attractor, &pull);
        p.velocity.AddScaled(accel, dt);
        p.velocity.AddScaled(pull, dt * t.m_fAttractorStrength);

        // Splits the velocity into direction and speed so that the speed alone can change and be
        // capped. A negative maximum counts as 0.
        float fSpeed = p.velocity.Normalize();
        fSpeed = std::clamp(fSpeed + k * fSpeedChange, 0.0f, std::max(t.m_fMaxSpeed, 0.0f));
        p.velocity.Scale(fSpeed);
        p.position.AddScaled(p.velocity, dt);

        // Comes after the move, so a kick shows in the position only from the next update on,
        // where the speed cap also applies to it.
        if (bKick) {
            for (int nAxis = 0; nAxis < 3; ++nAxis)
                p.velocity[nAxis] += mIRandTol() * t.m_jitterAmount[nAxis];
        }

        p.spinAngle += p.spinRate * dt;
        // Whole turns at once: the same result as adding or taking 360 one
        // turn at a time, without a loop that a huge angle would make long.
        if (p.spinAngle < 0.0f || p.spinAngle >= kTurn) {
            // 750 becomes 30, and -30 stays negative and becomes 330. A tiny negative angle can
            // round up to exactly 360, and an infinite one has no remainder; both end as 0.
            p.spinAngle = std::fmod(p.spinAngle, kTurn);
            if (p.spinAngle < 0.0f)
                p.spinAngle += kTurn;
            if (p.spinAngle >= kTurn || !std::isfinite(p.spinAngle))
                p.spinAngle = 0.0f;
        }
        p.size += k * fSizeChange;
        p.age = AddTicks(p.age, step);

        if (p.life != 0 && p.age >= p.life) {
            // The last live particle takes the dead one's record and is
            // processed at this index.
            p = (*pParticles)[pInfo->nLiveCount - 1];
            // The record brought in comes from an index the loop has not reached yet, so it is
            // stepped exactly once. With 5 live and number 1 dying, number 4 moves to index 1 and
            // 4 remain. The order of the particles is not kept.
            --pInfo->nLiveCount;
            continue;
        }
        bounds.Add(p);
        ++i;
    }

    // Moved on before emission, so the duration test and the count of due particles include this
    // step.
    pInfo->systemTime = AddTicks(pInfo->systemTime, step);

    // A duration of 0 never ends. When emission stops, the particles already alive go on until
    // their own end.
    bool const bEmit = !(pInfo->nFlags & eParticleSystem::UPDATE_NO_EMISSION) &&
        !(t.m_emitterDuration != 0 && pInfo->systemTime >= t.m_emitterDuration);
    if (bEmit) {
        int const nWanted = WantedCount(t, pInfo);
        int const nLimit = std::min(t.m_nMaxParticles, nCapacity);
        // Particles that are due but find no free record are dropped; no count of them is carried
        // to a later update.
        for (int n = 0; n < nWanted && pInfo->nLiveCount < nLimit; ++n) {
            eParticle& p = (*pParticles)[pInfo->nLiveCount++];
            // New particles come after the loop above, so they stay at their starting place until
            // the next update, but they already count in the bounds.
            Emit(t, frame, &p);
            bounds.Add(p);
        }
    }

    if (bounds.IsEmpty())
        return -1.0f;
    mVec3 const centre = t.m_bLocalSpace ? mVec3(0.0f, 0.0f, 0.0f) : frame.position;
    return bounds.Radius(centre);
}

void eParticleSystem::SetAttractorPos(mVec3 const& position)
{
    // Has no effect on local or shared systems, which use the position given by the template.
    eParticleSystemTemplate const* pTemplate = GetParticleTemplate();
    if (!pTemplate || pTemplate->m_bLocalSpace || pTemplate->m_bSharedSimulation)
        return;
    if ((GetGeomFlags() & FLAG_NEEDS_UPDATE) || (GetDynamicGeomFlags() & DYN_NEEDS_UPDATE))
        UpdateLocalToWorld();
    mVec3 d;
    d.Sub(position, m_localToWorld.position);
    // Stored in the emitter's axes, so the attractor moves and turns with the geometry afterwards.
    // To hold a point fixed in the world, call this again after the geometry moves; a Reset puts
    // the template's position back.
    m_updateInfo.attractorPos = IntoFrame(d, m_localToWorld);
}
