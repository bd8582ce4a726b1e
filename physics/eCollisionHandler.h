#pragma once
// Move-and-slide collision handlers: a query of a volume (one sphere, or a
// row of two to four) against candidates gathered beforehand into cull
// bins, its contacts in a collector and reported to the caller through a
// callback. Embed handlers collect what the volume overlaps where it
// stands; swept handlers move it along a sweep, stop it at the first
// contact and, in slide mode, deflect the rest of the motion along what it
// touches, pass after pass.
//
// The shapes hand out one shared handler per kind with the volume placed;
// the caller sets the candidate lists, flags, ignore list, callback and
// user data, clears the result flag (and, for a swept handler, sets the
// world sweep and the saved direction), calls Run and reads the result
// flag, the sweep's start (where the volume ended) or GetResolveVector.
// Queries run on the main thread one at a time and allocate nothing.
#include "math/mCollideInfo.h"
#include "math/mOCS.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"
#include "physics/dynamics/eCollisionIgnore.h"

#include <cstdint>

class eCollisionInfo;
class eCollisionCullBins;

class eCollisionHandler : public eCollisionIgnore {
public:
    enum : uint32_t {
        // Do not process the static candidate list.
        FLAG_NO_STATIC = 0x1,
        // Do not process the dynamic candidate list.
        FLAG_NO_DYNAMIC = 0x2,
        // Swept handlers: several passes with sliding.
        FLAG_SLIDE = 0x100,
    };
    // Receives a list of contacts: the collector (null for pass-through
    // contacts), the user data, the list's first contact and its count.
    using ContactCallback = void (*)(eContactCollector*, void*, eContact*, int);

    virtual ~eCollisionHandler() = default;
    virtual bool Run() = 0;
    virtual void ProcessCollision(eCollisionInfo const& info) = 0;
    virtual void SetLocalToWorld(mOCS const& frame) = 0;

    // Hands every candidate to ProcessCollision, each in its frame: the
    // static list (never ignore-tested) unless FLAG_NO_STATIC, then the
    // dynamic list unless FLAG_NO_DYNAMIC, where an ignored model is
    // skipped whole or for the one collider its entry names. The frame is
    // set again only when the geometry (or, for models, the collider)
    // changes from one entry to the next.
    void ProcessAllCollisions();

    uint32_t m_nFlags = 0;
    // May be null: then nothing is tested.
    eCollisionCullBins* m_pCandidates = nullptr;
    ContactCallback m_pCallback = nullptr;
    void* m_pUserData = nullptr;
    // Set by a query that found contacts; the caller clears it.
    bool m_bResult = false;
};

class eEmbedVolumeCollisionHandler : public eCollisionHandler {
public:
    // Collects the contacts of the volume where it stands: true when it is
    // embedded in something. Reports the embedded contacts, then (with a
    // null collector) the pass-through ones.
    bool Run() override;
    // Makes the frame the collector's candidate frame; a kind then carries
    // its volume into it.
    void SetLocalToWorld(mOCS const& frame) override;
    // The sum of the embedded contacts' push-outs (normal times depth).
    void GetResolveVector(mVec3* pResolve) const;

    eContactCollector m_collector{};
};

class eSweptVolumeCollisionHandler : public eCollisionHandler {
public:
    // The collector's fourth list keeps the last slide pass's swept
    // contacts between passes.
    static constexpr int kSavedList = eContactCollector::kPlain;
    // A first contact this near the sweep's start stops the volume where it
    // is (and, in slide mode, makes it slide).
    static constexpr float kStuckDistance = 0.001f;
    // Slide mode ends when less motion than this remains.
    static constexpr float kMinRemaining = 0.00001f;
    // Slide mode ends after this many passes in a row without progress...
    static constexpr int kMaxStalls = 3;
    // ... or after this many passes beyond the first.
    static constexpr int kMaxPasses = 8;

    virtual void MoveVolume(mVec3 const& delta) = 0;

    // Single pass: moves the volume to its first contact (or its whole
    // length). Slide mode: moves it along the sweep, sliding along what it
    // touches, for at most 9 passes. Then reports the pass-through contacts
    // met no later than the first blocking one of the last pass. Returns
    // the result flag.
    bool Run() override;
    // Makes the frame the candidate frame and carries the sweep into it.
    void SetLocalToWorld(mOCS const& frame) override;
    // With contacts, sets the result flag. Advances the volume to the first
    // contact (or the sweep's end) and returns true; but with bSlide and a
    // first contact within kStuckDistance, turns the remaining motion into
    // the slide motion the contacts allow and returns false.
    bool ResolveCollision(bool bSlide);
    // Between slide passes: a volume stopped at once slides against this
    // pass's and the last pass's contacts together, from the sweep's first
    // direction; this pass's contacts are then saved for the next.
    void ProcessSavedContacts();

    mCollideInfo m_worldSweep{};
    mCollideInfo m_localSweep{};
    mVec3 m_savedDir{0, 0, 0};
    eContactCollector m_collector{};

private:
    // The distance to the first blocking contact, or the remaining length.
    float GetFirstContactDistance() const;
};

// One sphere un-embedded from the world.
class eEmbedSphereCollisionHandler : public eEmbedVolumeCollisionHandler {
public:
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;

    mSphere m_worldSphere{};
    mSphere m_localSphere{};
};

// One sphere moved through the world.
class eSweptSphereCollisionHandler : public eSweptVolumeCollisionHandler {
public:
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;
    void MoveVolume(mVec3 const& delta) override;

    mSphere m_worldSphere{};
    mSphere m_localSphere{};
};

// A row of two to four spheres of one radius along a segment (the form
// capsules and multi-spheres take for the mover): the sphere count, the
// segment's ends and radius, the spheres in the world and in the frame of
// the candidate being tested.
struct eMultiSphereRow {
    static constexpr int kMaxSpheres = 4;

    // Spreads spheres of the radius over the segment from start to end, the
    // first at start and the last at end: (2 radius + length) / (1.2 radius)
    // of them, truncated and held to 2 to 4 (a radius of 0 saturates the
    // quotient instead of dividing by zero). The count written to pSpheres.
    static int BuildSpheres(mVec3 const& start, mVec3 const& end, float radius, mSphere* pSpheres);
    // The row of an upright capsule at position: the segment along world Z,
    // half length either side of it, whatever the shape's own frame.
    void Place(mVec3 const& position, float radius, float halfLength);

    int32_t m_nSpheres = 0;
    mVec3 m_segmentStart{0, 0, 0};
    mVec3 m_segmentEnd{0, 0, 0};
    float m_fRadius = 0.0f;
    mSphere m_worldSpheres[kMaxSpheres]{};
    mSphere m_localSpheres[kMaxSpheres]{};
};

// A row of spheres un-embedded from the world.
class eEmbedMultiSphereCollisionHandler : public eEmbedVolumeCollisionHandler, public eMultiSphereRow {
public:
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;
};

// A row of spheres moved through the world together; each sphere sweeps
// along its own local copy of the motion.
class eSweptMultiSphereCollisionHandler : public eSweptVolumeCollisionHandler, public eMultiSphereRow {
public:
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;
    void MoveVolume(mVec3 const& delta) override;

    mCollideInfo m_localSweeps[kMaxSpheres]{};
};
