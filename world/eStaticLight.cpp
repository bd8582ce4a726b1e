/*
 * Computes the light that point, spot, surface, sky and sun lights give a surface point, and
 * stores those lights. Sampling takes two steps: GetSampleRay builds a ray from the point toward
 * the light, and GetDirectLight turns that ray and the surface normal into a colour. Both steps
 * must use the same light, since the ray's length is a distance for the first three kinds and a
 * marker for sky and sun. The kinds share the base's intensity, colour and frame, and nest the
 * base's block inside their own. The sky light also keeps a static counter that spreads successive
 * samples over the sky.
 */
#include "world/eStaticLight.h"

#include "core/cRand.h"
#include "core/cReferenceWalk.h"
#include "math/mMath.h"
#include "math/mRay.h"
#include "render/eCamera.h"
#include "render/eLensFlare.h"
#include "render/eNestedBlock.h"
#include "world/eWorldBlocks.h"

namespace {
constexpr unsigned int kLightVersion = 4;
// The oldest base block read: it holds one more word after the colour.
constexpr unsigned int kOldLightVersion = 3;
// Each kind numbers its own block, apart from the base block nested in it, so a change to the base
// fields raises only kLightVersion.
constexpr unsigned int kPointVersion = 1;
constexpr unsigned int kSpotVersion = 1;
constexpr unsigned int kSurfaceVersion = 1;
constexpr unsigned int kSkyVersion = 2;
constexpr unsigned int kSunVersion = 2;

constexpr float kPi = 3.14159265f;
// 1 / 255, as the lights scale a colour byte.
constexpr float kByteToFraction = 0.003921569f;
// cRand's 32 bits to [0, 1).
constexpr float kRandToUnit = 2.3283060e-10f;
// The number of sky strata: four azimuth quarters times two bands.
constexpr int kSkyStrata = 8;

// The factor lies slightly below 1 / 2^32. The largest draw rounds up to 2^32 as a float and still
// gives about 0.9999998, so the result stays under 1.
float UnitRand() { return static_cast<float>(cRand()) * kRandToUnit; }

// The ray from position to target, its length the distance; the distance.
float RayToward(mRay* pRay, mVec3 const& position, mVec3 const& target)
{
    pRay->origin = position;
    pRay->dir.Sub(target, position);
    // Normalize returns the length the vector had before scaling. From the origin to (0, 3, 4) the
    // direction becomes (0, 0.6, 0.8) and the length 5.
    pRay->length = pRay->dir.Normalize();
    return pRay->length;
}

// An unbounded ray from position along direction.
float UnboundedRay(mRay* pRay, mVec3 const& position, mVec3 const& direction)
{
    // The direction is stored as given, so the caller has to pass a unit vector; the cosine in
    // FromDirection depends on it.
    pRay->origin = position;
    pRay->dir = direction;
    // A negative length stands for no end point and must not enter a distance falloff.
    pRay->length = -1.0f;
    return pRay->length;
}

// A kind's block: its version, the parent's block, then the kind's own
// fields; a kind's fields are committed only when the whole block read.
template <class F>
bool ReadKind(cFile& file, unsigned int nVersion, F&& readFields)
{
    // The base part is read inside readFields by eStaticLight::Read, which commits its own fields.
    // A kind that fails after that keeps its own old fields but has the new base fields.
    return eReadNestedBlock(file, nVersion, [&](cReadBlock& block) {
        uint32_t const nFailures = file.GetFailureCount();
        // The callbacks return true without checking their single reads, so the count is what
        // detects a block that ends too early.
        return readFields(block) && file.GetFailureCount() == nFailures;
    });
}
} // namespace

C_TYPE_DEFINE(eStaticLight, cObject, .m_nTypeId = 74, .m_pDataDir = "StaticLight", .m_pFileExt = "lit");
C_TYPE_DEFINE(eStaticPointLight, eStaticLight, .m_nTypeId = 75);
C_TYPE_DEFINE(eStaticSpotLight, eStaticLight, .m_nTypeId = 76);
C_TYPE_DEFINE(eStaticSurfaceLight, eStaticLight, .m_nTypeId = 77);
C_TYPE_DEFINE(eStaticSkyLight, eStaticLight, .m_nTypeId = 78);
C_TYPE_DEFINE(eStaticSunLight, eStaticLight, .m_nTypeId = 79);

constinit int eStaticSkyLight::s_nSample = 0;

// ---------------------------------------------------------------------------
// The base

void eStaticLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kLightVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        block.Write(m_fIntensity);
        // Written as an unsigned int to match the type Read uses for it.
        block.Write(static_cast<unsigned int>(m_nColor));
        eWriteFrame(block, m_frame);
    });
}

bool eStaticLight::Read(cFile& file, cMemPool* pPool)
{
    // Opened by hand, unlike the blocks of the kinds, because two versions are accepted here.
    cReadBlock block(file, kLightVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if ((nVersion != kLightVersion && nVersion != kOldLightVersion) || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    float fIntensity = 0.0f;
    unsigned int nColor = 0;
    mOCS frame;
    block.Read(fIntensity);
    block.Read(nColor);
    // The extra word lies between the colour and the frame, so it has to be consumed or the frame
    // would be read one word too early.
    if (nVersion == kOldLightVersion) {
        unsigned int nDropped = 0;
        block.Read(nDropped);
    }
    eReadFrame(block, frame);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    // Reached only when all the fields have read; until then the light keeps its old intensity,
    // colour and frame.
    m_fIntensity = fIntensity;
    m_nColor = nColor;
    m_frame = frame;
    return true;
}

// The part of a copy that all kinds share. Each AssignCopy calls it after checking the class, then
// copies the fields its kind adds.
void eStaticLight::CopyLight(eStaticLight const& source)
{
    cObject::operator=(source);
    m_fIntensity = source.m_fIntensity;
    m_nColor = source.m_nColor;
    m_frame.position = source.m_frame.position;
    static_cast<mBasis&>(m_frame) = source.m_frame;
}

// Light from a nearby source: the cosine between normal and ray, times 100 / (pi * distance
// squared). A white light of intensity 1 straight above the surface gives about 0.318 at distance
// 10 and a quarter of that, 0.080, at 20.
void eStaticLight::FromPoint(mVec3* pColor, mVec3 const& normal, mRay const& ray) const
{
    float const fNL = ray.dir.Dot(normal);
    // Written as a negated test so that a NaN cosine gives black too, as does a surface that faces
    // away from the light.
    if (!(fNL > 0.0f)) {
        pColor->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    ScaledColor(pColor, fNL * 100.0f / (kPi * ray.length * ray.length));
}

// The cosine without any falloff. The ray's length is not used, so the -1 of an unbounded ray does
// no harm here.
void eStaticLight::FromDirection(mVec3* pColor, mVec3 const& normal, mRay const& ray) const
{
    float const fNL = ray.dir.Dot(normal);
    if (!(fNL > 0.0f)) {
        pColor->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    ScaledColor(pColor, fNL);
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; higher bits are ignored.
// Colour 0xFF8000 with intensity 2 and scale 0.5 gives about (1.0, 0.502, 0.0). Nothing is
// clamped, so strong lights can exceed 1.
void eStaticLight::ScaledColor(mVec3* pColor, float fScale) const
{
    float const red = static_cast<float>((m_nColor >> 16) & 0xFF) * kByteToFraction;
    float const green = static_cast<float>((m_nColor >> 8) & 0xFF) * kByteToFraction;
    float const blue = static_cast<float>(m_nColor & 0xFF) * kByteToFraction;
    pColor->Set(red * m_fIntensity * fScale, green * m_fIntensity * fScale, blue * m_fIntensity * fScale);
}

// ---------------------------------------------------------------------------
// Point light

void eStaticPointLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kPointVersion, [&](cWriteBlock&) { eStaticLight::Write(file); });
}

bool eStaticPointLight::Read(cFile& file, cMemPool* pPool)
{
    return ReadKind(file, kPointVersion, [&](cReadBlock&) { return eStaticLight::Read(file, pPool); });
}

void eStaticPointLight::AssignCopy(cBase const* pSource)
{
    // A null source or one of another class is ignored without an assert, as is a copy onto
    // itself; the other kinds do the same.
    if (auto const* pLight = dcast<eStaticPointLight const*>(pSource); pLight && pLight != this)
        CopyLight(*pLight);
}

void eStaticPointLight::GetDirectLight(mVec3* pColor, mVec3 const&, mVec3 const& normal, mRay const& ray,
                                       mVec3 const&) const
{
    FromPoint(pColor, normal, ray);
}

float eStaticPointLight::GetSampleRay(mRay* pRay, mVec3*, mVec3 const& position, mVec3 const&) const
{
    // The target is the light's position itself, so repeated samples from one point give the same
    // ray, and no random number is drawn.
    return RayToward(pRay, position, m_frame.position);
}

// ---------------------------------------------------------------------------
// Spot light

void eStaticSpotLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSpotVersion, [&](cWriteBlock& block) {
        eStaticLight::Write(file);
        block.Write(m_fConeAngle);
    });
}

bool eStaticSpotLight::Read(cFile& file, cMemPool* pPool)
{
    float fConeAngle = 0.0f;
    // The cone angle is read into a local declared outside the callback, so it can be stored after
    // the whole block has proved good.
    if (!ReadKind(file, kSpotVersion, [&](cReadBlock& block) {
            if (!eStaticLight::Read(file, pPool))
                return false;
            block.Read(fConeAngle);
            return true;
        }))
        return false;
    m_fConeAngle = fConeAngle;
    return true;
}

void eStaticSpotLight::AssignCopy(cBase const* pSource)
{
    auto const* pLight = dcast<eStaticSpotLight const*>(pSource);
    if (!pLight || pLight == this)
        return;
    CopyLight(*pLight);
    m_fConeAngle = pLight->m_fConeAngle;
}

void eStaticSpotLight::GetDirectLight(mVec3* pColor, mVec3 const&, mVec3 const& normal, mRay const& ray,
                                      mVec3 const&) const
{
    // The ray runs toward the light, so -direction runs from the light to
    // the point; row 1 is the cone's axis.
    float const fCosHalfAngle = mCos(m_fConeAngle * 0.5f * mDEG_TO_RAD);
    // The angle covers the full cone, hence the half. With 60 degrees the limit is cos 30, about
    // 0.866: a point 20 degrees off the axis (0.940) is lit, one at 40 degrees (0.766) is black.
    // There is no soft edge.
    if (!(-ray.dir.Dot(m_frame.forward) > fCosHalfAngle)) {
        pColor->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    FromPoint(pColor, normal, ray);
}

float eStaticSpotLight::GetSampleRay(mRay* pRay, mVec3*, mVec3 const& position, mVec3 const&) const
{
    // The cone plays no part here; a point outside it still gets a ray, and GetDirectLight makes
    // it black.
    return RayToward(pRay, position, m_frame.position);
}

// ---------------------------------------------------------------------------
// Surface light

void eStaticSurfaceLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSurfaceVersion, [&](cWriteBlock& block) {
        eStaticLight::Write(file);
        block.Write(m_fWidth);
        block.Write(m_fHeight);
    });
}

bool eStaticSurfaceLight::Read(cFile& file, cMemPool* pPool)
{
    float fWidth = 0.0f, fHeight = 0.0f;
    if (!ReadKind(file, kSurfaceVersion, [&](cReadBlock& block) {
            if (!eStaticLight::Read(file, pPool))
                return false;
            block.Read(fWidth);
            block.Read(fHeight);
            return true;
        }))
        return false;
    m_fWidth = fWidth;
    m_fHeight = fHeight;
    return true;
}

void eStaticSurfaceLight::AssignCopy(cBase const* pSource)
{
    auto const* pLight = dcast<eStaticSurfaceLight const*>(pSource);
    if (!pLight || pLight == this)
        return;
    CopyLight(*pLight);
    m_fWidth = pLight->m_fWidth;
    m_fHeight = pLight->m_fHeight;
}

void eStaticSurfaceLight::GetDirectLight(mVec3* pColor, mVec3 const&, mVec3 const& normal, mRay const& ray,
                                         mVec3 const& lightNormal) const
{
    float const fNL = ray.dir.Dot(normal);
    // The ray runs toward the light, so its negative is compared with the light's normal. Only the
    // side that normal points to gives light.
    float const fEmit = -ray.dir.Dot(lightNormal);
    if (!(fNL > 0.0f) || !(fEmit > 0.0f)) {
        pColor->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    // The point light's falloff times a second cosine for the emitting side. Seen 60 degrees off
    // its normal, the light gives half of what it gives head on. Width and height do not enter, so
    // a larger rectangle spreads the samples without adding light.
    ScaledColor(pColor, 100.0f * fNL * fEmit / (kPi * ray.length * ray.length));
}

float eStaticSurfaceLight::GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const&) const
{
    float const r1 = UnitRand();
    float const r2 = UnitRand();
    mVec3 target;
    // 1 - 2r maps [0, 1) to (-1, 1], so the target stays within half the width on either side of
    // the centre. With width 4, r1 = 0.25 moves it 1 unit along right and r1 = 0 moves it the full
    // 2.
    target.AddScaled(m_frame.position, m_frame.right, 0.5f * m_fWidth * (1.0f - 2.0f * r1));
    target.AddScaled(target, m_frame.up, 0.5f * m_fHeight * (1.0f - 2.0f * r2));
    // The normal is optional here, but GetDirectLight needs it as its last argument to work out
    // the emitting side.
    if (pLightNormal)
        *pLightNormal = m_frame.forward;
    return RayToward(pRay, position, target);
}

// ---------------------------------------------------------------------------
// Sky light

void eStaticSkyLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSkyVersion, [&](cWriteBlock& block) {
        eStaticLight::Write(file);
        block.Write(m_fSpread);
    });
}

bool eStaticSkyLight::Read(cFile& file, cMemPool* pPool)
{
    float fSpread = 0.0f;
    if (!ReadKind(file, kSkyVersion, [&](cReadBlock& block) {
            if (!eStaticLight::Read(file, pPool))
                return false;
            block.Read(fSpread);
            return true;
        }))
        return false;
    m_fSpread = fSpread;
    return true;
}

void eStaticSkyLight::AssignCopy(cBase const* pSource)
{
    auto const* pLight = dcast<eStaticSkyLight const*>(pSource);
    if (!pLight || pLight == this)
        return;
    CopyLight(*pLight);
    m_fSpread = pLight->m_fSpread;
}

void eStaticSkyLight::GetDirectLight(mVec3* pColor, mVec3 const&, mVec3 const& normal, mRay const& ray,
                                     mVec3 const&) const
{
    // Only the ray's direction counts; the spread has already had its effect when GetSampleRay
    // chose that direction.
    FromDirection(pColor, normal, ray);
}

float eStaticSkyLight::GetSampleRay(mRay* pRay, mVec3*, mVec3 const& position, mVec3 const&) const
{
    // The counter is shared and advanced once per sample, so the strata
    // cycle across every sky light that is sampled.
    int const k = s_nSample;
    // Wraps after 8, so eight samples in a row visit each stratum once, wherever the counter
    // started.
    s_nSample = (k + 1) % kSkyStrata;
    // The quarter changes on every second sample and the band on every one: k = 5 gives a = 2 and
    // b = 1, the third quarter and the lower band.
    int const a = k / 2;
    int const b = k % 2;
    float const r1 = UnitRand();
    float const r2 = UnitRand();
    // Equal-area bands in elevation: b = 0 nearer the zenith.
    float const s = mClamp(mSqrt((static_cast<float>(b) + r1) * 0.5f), -1.0f, 1.0f);
    // The arcsine gives an angle from the zenith, which the spread scales. For b = 1 and r1 = 0, s
    // is 0.707 and the angle 45 degrees: a spread of 180 gives elevation 45, a spread of 90 gives
    // 67.5. A spread of 180 thus reaches down to the horizon, one of 90 only to elevation 45.
    float const fElevation = (90.0f - (m_fSpread / 180.0f) * mAsin(s) * mRAD_TO_DEG) * mDEG_TO_RAD;
    // Quarter a starts at a * 90 degrees and r2 moves within it: a = 2 with r2 = 0.5 gives 225
    // degrees.
    float const fAzimuth = (static_cast<float>(a) + r2) * 90.0f * mDEG_TO_RAD;
    float const fCosElevation = mCos(fElevation);
    // Azimuth 0 points along +y and 90 degrees along -x, with z up, the same convention as
    // GetTravelDirection. The result has unit length, as UnboundedRay needs.
    mVec3 const direction(-fCosElevation * mSin(fAzimuth), fCosElevation * mCos(fAzimuth), mSin(fElevation));
    return UnboundedRay(pRay, position, direction);
}

// ---------------------------------------------------------------------------
// Sun light

void eStaticSunLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSunVersion, [&](cWriteBlock& block) {
        eStaticLight::Write(file);
        block.Write(m_fHeading);
        block.Write(m_fPitch);
        m_lensFlare.Write(block);
    });
}

bool eStaticSunLight::Read(cFile& file, cMemPool* pPool)
{
    // Locals again, the lens flare handle included, so a block that fails leaves the sun's own
    // fields as they were.
    float fHeading = 0.0f, fPitch = 0.0f;
    cHandleT<eLensFlare> lensFlare;
    if (!ReadKind(file, kSunVersion, [&](cReadBlock& block) {
            if (!eStaticLight::Read(file, pPool))
                return false;
            block.Read(fHeading);
            block.Read(fPitch);
            lensFlare.Read(block, pPool);
            return true;
        }))
        return false;
    m_fHeading = fHeading;
    m_fPitch = fPitch;
    m_lensFlare = lensFlare;
    return true;
}

void eStaticSunLight::AssignCopy(cBase const* pSource)
{
    auto const* pLight = dcast<eStaticSunLight const*>(pSource);
    if (!pLight || pLight == this)
        return;
    CopyLight(*pLight);
    m_fHeading = pLight->m_fHeading;
    m_fPitch = pLight->m_fPitch;
    m_lensFlare = pLight->m_lensFlare;
    // This switch is not part of the file block: a copy carries it over, while Read leaves it as
    // it was.
    m_bDrawLensFlare = pLight->m_bDrawLensFlare;
}

void eStaticSunLight::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, static_cast<cHandle const&>(m_lensFlare).Get(), pVisitor, pData, nFlags);
}

void eStaticSunLight::GetDirectLight(mVec3* pColor, mVec3 const&, mVec3 const& normal, mRay const& ray,
                                     mVec3 const&) const
{
    FromDirection(pColor, normal, ray);
}

float eStaticSunLight::GetSampleRay(mRay* pRay, mVec3*, mVec3 const& position, mVec3 const&) const
{
    mVec3 direction = GetTravelDirection();
    // The travel direction runs from the sun to the scene, and a sample ray runs the other way.
    // The light's position is not used, so all points get the same direction.
    direction.Scale(-1.0f);
    return UnboundedRay(pRay, position, direction);
}

// Turns heading and pitch, in degrees, into a unit vector. Heading 0 and pitch 0 give +y, and a
// negative pitch points down: heading 0 with pitch -30 gives (0, 0.866, -0.5), light falling from
// a sun that stands toward (0, -0.866, 0.5).
mVec3 eStaticSunLight::GetTravelDirection() const
{
    float const h = m_fHeading * mDEG_TO_RAD;
    float const p = m_fPitch * mDEG_TO_RAD;
    float const fCosPitch = mCos(p);
    return mVec3(-fCosPitch * mSin(h), fCosPitch * mCos(h), mSin(p));
}

void eStaticSunLight::DrawLensFlare(eWorld const* pWorld, eCamera const& camera, eCamera const& flareCamera) const
{
    eLensFlare const* pFlare = m_lensFlare.Get();
    if (!pFlare || !m_bDrawLensFlare)
        return;
    // The sun stands far off against its travel: 1024 units from the eye.
    mVec3 const direction = GetTravelDirection();
    mVec3 const& eye = camera.m_cameraToWorld.position;
    // Measured from the eye, so the sun moves along with the camera and never comes nearer. With
    // the eye at the origin and light falling straight down, it lies at (0, 0, 1024).
    mVec3 const light(eye.x - 1024.0f * direction.x, eye.y - 1024.0f * direction.y, eye.z - 1024.0f * direction.z);
    // The last argument is the direction of travel, away from the sun, not the direction toward it
    // that GetSampleRay uses.
    pFlare->Draw(pWorld, camera, flareCamera, light, direction);
}
