#pragma once
// The projectile controller flies its entity under the common state's
// velocity, the map's gravity and an optional pull toward an attractor
// entity's node. Each frame's step is cast as a ray (or a swept sphere)
// through the world; an impact runs the hit game surface's
// "OnTouchedProjectile" event and sends the entity system message 13 with
// the cosine of the impact in its first parameter, and the projectile then
// bounces (rests at the contact point until the next frame) unless the
// surface is pass-through. All tuning is the template's.
//
// Blocks: the template, version 12 (10 to 12 are read): the base template
// block, collisionMask (u32), projectileFlags (u32), gravityScale,
// bounceFactor, attractionRate, attractionStrength, castRadius (f32 each),
// hitPassThrough (bool, from version 11). Versions 10 and 11 take the mask
// from the owning entity template's spareValue. The controller, version 1
// (exactly 1 is read): the base controller block.
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"

#include <cstdint>

class gcProjectileControllerTemplate : public gcEntityControllerTemplate {
    // Type id 241, parent gcEntityControllerTemplate, created by New.
    C_TYPE(gcProjectileControllerTemplate)

public:
    // Bits of m_nProjectileFlags.
    // The model faces along its travel.
    static constexpr uint32_t FLAG_FACE_TRAVEL = 0x1;
    // The cast is made but nothing is hit.
    static constexpr uint32_t FLAG_IGNORE_COLLISIONS = 0x2;
    // Each frame the velocity turns to the model's forward axis.
    static constexpr uint32_t FLAG_FLY_ALONG_FACING = 0x4;
    // A swept sphere of castRadius instead of a ray.
    static constexpr uint32_t FLAG_SPHERE_CAST = 0x1000;

    explicit gcProjectileControllerTemplate(cBase* pOwner) : gcEntityControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version outside 10 to 12 or a base
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcProjectileController.
    cType const* GetInstanceType() const override;

    uint32_t m_nProjectileFlags = 0;
    // Multiplies the map's gravity.
    float m_fGravityScale = 0.0f;
    // Multiplies the speed at each bounce.
    float m_fBounceFactor = 1.0f;
    // Per second.
    float m_fAttractionRate = 0.0f;
    // Each frame a random amount from half of it to all of it pulls.
    float m_fAttractionStrength = 0.0f;
    float m_fCastRadius = 0.0f;
    uint32_t m_nCollisionMask = 0xFFFFFFFFu;
    // Pass-through surfaces are hit (reported, then flown through); when
    // false the cast skips them.
    bool m_bHitPassThrough = false;
};

class gcProjectileController : public gcEntityController {
    // Type id 242, parent gcEntityController, created by New.
    C_TYPE(gcProjectileController)

public:
    // A speed, step or displacement at most this long is none.
    static constexpr float s_fRest = 0.005f;
    // A ray's contact stands this far off the surface.
    static constexpr float s_fRayStandOff = 0.0005f;

    explicit gcProjectileController(cBase* pOwner) : gcEntityController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // One frame of flight: the next animation; unless attached or at rest,
    // gravity, the cast and its impact, the attraction, the orientation and
    // the frame applied; the velocity becomes the one flown. A step of no
    // time changes nothing.
    void Move(cTimeValue s) override;
};
