#pragma once
// The authored lights of a map: point, spot, rectangular surface, sky and
// sun lights (and, in world/e3WayLight.h, the three-colour point light).
// They are data that say how much light a surface point receives: the
// lighting code asks a light for sample rays toward it (GetSampleRay) and
// for the direct light arriving along such a ray (GetDirectLight), taking
// GetNumStratifiedSamples rays for one estimate.
//
// Colours are 0xAARRGGBB words; the lights use red, green and blue each as a
// fraction of 255. Row 1 of a light's frame is its axis (spot and surface
// lights); rows 0 and 2 span the surface light's rectangle.
//
// File blocks, each kind's around its parent's:
// - eStaticLight, version 4: the cObject block; intensity (float); colour
//   (u32); position, rows 0, 1, 2 (3 floats each). Versions 3 and 4 are
//   read; version 3 holds one more word after the colour, which is dropped.
// - point light, version 1: the base block only.
// - spot light, version 1: the base block; cone angle (float).
// - surface light, version 1: the base block; width, height (floats).
// - sky light, version 2: the base block; spread (float).
// - sun light, version 2: the base block; heading, pitch (floats); the lens
//   flare (handle form). The draw-flare flag is not stored.
// A reader of another version, or whose inner block fails, skips its block
// and fails.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "math/mOCS.h"

#include <cstdint>

class eCamera;
class eLensFlare;
class eWorld;
struct mRay;

class eStaticLight : public cObject {
    // Type id 74, parent cObject, "StaticLight", "lit", flags 0; abstract.
    C_ABSTRACT_TYPE(eStaticLight)

public:
    // Intensity 1, white, the identity frame at the origin.
    explicit eStaticLight(cBase* pOwner) : cObject(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // The light arriving along ray at a surface point with the given
    // (unit) normal, as red, green and blue; lightNormal is what
    // GetSampleRay gave. (0, 0, 0) when the surface faces away or the ray
    // misses the light.
    virtual void GetDirectLight(mVec3* pColor, mVec3 const& position, mVec3 const& normal, mRay const& ray,
                                mVec3 const& lightNormal) const = 0;
    // Fills *pRay from the surface point toward the light (unit direction;
    // length the distance, or -1 for a light without a position) and, for
    // the surface light, *pLightNormal with its emitting normal. Returns
    // the ray's length.
    virtual float GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const& normal) const = 0;
    // How many sample rays make one estimate: 1.
    virtual int GetNumStratifiedSamples() const { return 1; }

    float m_fIntensity = 1.0f;
    uint32_t m_nColor = 0xFFFFFFFF;
    mOCS m_frame = mOCS::Identity();

protected:
    // The base part of a copy: the object part, intensity, colour, the
    // frame (position first).
    void CopyLight(eStaticLight const& source);
    // The light's colour as fractions of 255 times intensity times fScale.
    void ScaledColor(mVec3* pColor, float fScale) const;
    // The light of a point source along ray (its length the distance): when
    // n.L > 0, colour x intensity x n.L x 100 / (pi d^2), else nothing.
    void FromPoint(mVec3* pColor, mVec3 const& normal, mRay const& ray) const;
    // The light of a source without fall-off: when n.L > 0, colour x
    // intensity x n.L, else nothing.
    void FromDirection(mVec3* pColor, mVec3 const& normal, mRay const& ray) const;
};

// Light from a point, falling off with the square of the distance.
class eStaticPointLight : public eStaticLight {
    // Type id 75, parent eStaticLight.
    C_TYPE(eStaticPointLight)

public:
    explicit eStaticPointLight(cBase* pOwner) : eStaticLight(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // When n.L > 0: colour x intensity x n.L x 100 / (pi d^2).
    void GetDirectLight(mVec3* pColor, mVec3 const& position, mVec3 const& normal, mRay const& ray,
                        mVec3 const& lightNormal) const override;
    // Toward the light's position; the distance.
    float GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const& normal) const override;
};

// A point light limited to a cone about row 1 of its frame.
class eStaticSpotLight : public eStaticLight {
    // Type id 76, parent eStaticLight.
    C_TYPE(eStaticSpotLight)

public:
    // A cone of 90 degrees.
    explicit eStaticSpotLight(cBase* pOwner) : eStaticLight(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // The point light's, only where -(ray direction . row 1) exceeds the
    // cosine of half the cone angle.
    void GetDirectLight(mVec3* pColor, mVec3 const& position, mVec3 const& normal, mRay const& ray,
                        mVec3 const& lightNormal) const override;
    float GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const& normal) const override;

    // The full angle of the cone, degrees.
    float m_fConeAngle = 90.0f;
};

// A rectangle that emits along row 1 of its frame, width along row 0 and
// height along row 2, centred on the frame's position.
class eStaticSurfaceLight : public eStaticLight {
    // Type id 77, parent eStaticLight.
    C_TYPE(eStaticSurfaceLight)

public:
    // A surface of 1 x 1.
    explicit eStaticSurfaceLight(cBase* pOwner) : eStaticLight(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // When n.L > 0 and e = -(ray direction . lightNormal) > 0: colour x
    // intensity x 100 x n.L x e / (pi d^2).
    void GetDirectLight(mVec3* pColor, mVec3 const& position, mVec3 const& normal, mRay const& ray,
                        mVec3 const& lightNormal) const override;
    // Toward a point of the rectangle drawn with two cRand draws; the
    // emitting normal (row 1) in *pLightNormal; the distance.
    float GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const& normal) const override;

    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
};

// Light from the whole sky, or a cap of it about the zenith.
class eStaticSkyLight : public eStaticLight {
    // Type id 78, parent eStaticLight.
    C_TYPE(eStaticSkyLight)

public:
    // A spread of 180 degrees: the whole hemisphere.
    explicit eStaticSkyLight(cBase* pOwner) : eStaticLight(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // When n.L > 0: colour x intensity x n.L.
    void GetDirectLight(mVec3* pColor, mVec3 const& position, mVec3 const& normal, mRay const& ray,
                        mVec3 const& lightNormal) const override;
    // An unbounded ray into the stratum that s_nSample names (two cRand
    // draws place it inside), then the counter advances: eight consecutive
    // samples of any sky lights cover the eight strata once.
    float GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const& normal) const override;
    // 8.
    int GetNumStratifiedSamples() const override { return 8; }

    // The angular spread of the sky, degrees.
    float m_fSpread = 180.0f;

    // The next stratum, 0 to 7 (four azimuth quarters times two elevation
    // bands); one counter for the process.
    static int s_nSample;
};

// Parallel light from a direction given by heading and pitch, with the
// sun's lens flare.
class eStaticSunLight : public eStaticLight {
    // Type id 79, parent eStaticLight.
    C_TYPE(eStaticSunLight)

public:
    // Heading and pitch 0, no flare, drawing the flare.
    explicit eStaticSunLight(cBase* pOwner) : eStaticLight(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The base part, heading, pitch, the flare (the same handle) and the
    // draw-flare flag.
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then the flare.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // When n.L > 0: colour x intensity x n.L.
    void GetDirectLight(mVec3* pColor, mVec3 const& position, mVec3 const& normal, mRay const& ray,
                        mVec3 const& lightNormal) const override;
    // An unbounded ray against the sun's travel direction.
    float GetSampleRay(mRay* pRay, mVec3* pLightNormal, mVec3 const& position, mVec3 const& normal) const override;

    // The direction the sunlight travels: (-cos p sin h, cos p cos h, sin p)
    // for heading h and pitch p.
    mVec3 GetTravelDirection() const;
    // Draws the sun's flare for a viewport: nothing unless the flare
    // resolves and m_bDrawLensFlare is set; otherwise the flare is drawn
    // (eLensFlare::Draw) at camera's position minus 1024 times the travel
    // direction, with that direction, for the world and the two cameras.
    void DrawLensFlare(eWorld const* pWorld, eCamera const& camera, eCamera const& flareCamera) const;

    // Degrees.
    float m_fHeading = 0.0f;
    float m_fPitch = 0.0f;
    cHandleT<eLensFlare> m_lensFlare;
    // Not stored.
    bool m_bDrawLensFlare = true;
};

// The group of static lights in a factory.
using eStaticLightGroup = cTypedGroup<80>;
