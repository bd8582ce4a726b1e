#pragma once
// Move-and-slide collision handlers: a query of a volume (one sphere, or a
// row of two to four) against the gathered candidates, its contacts in a
// collector. The shapes hand out one shared handler per kind with the
// volume placed; the query walk over the candidate lists arrives with the
// collision queries.
#include "math/mCollideInfo.h"
#include "math/mOCS.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"

#include <cstdint>

class eCollisionInfo;
class eCollisionCullBins;

class eCollisionHandler {
public:
    enum : uint32_t {
        // Do not process the static candidate list.
        FLAG_NO_STATIC = 0x1,
        // Do not process the dynamic candidate list.
        FLAG_NO_DYNAMIC = 0x2,
        // Swept handlers: several passes with sliding.
        FLAG_SLIDE = 0x100,
    };

    virtual ~eCollisionHandler() = default;
    virtual bool Run() = 0;
    virtual void ProcessCollision(eCollisionInfo const& info) = 0;
    virtual void SetLocalToWorld(mOCS const& frame) = 0;

    uint32_t m_nFlags = 0;
    eCollisionCullBins* m_pCandidates = nullptr;
};

class eEmbedVolumeCollisionHandler : public eCollisionHandler {
public:
    eContactCollector m_collector{};
};

class eSweptVolumeCollisionHandler : public eCollisionHandler {
public:
    virtual void MoveVolume(mVec3 const& delta) = 0;

    mCollideInfo m_worldSweep{};
    mCollideInfo m_localSweep{};
    mVec3 m_savedDir{0, 0, 0};
    eContactCollector m_collector{};
};

// One sphere un-embedded from the world.
class eEmbedSphereCollisionHandler : public eEmbedVolumeCollisionHandler {
public:
    bool Run() override;
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;

    mSphere m_worldSphere{};
    mSphere m_localSphere{};
};

// One sphere moved through the world.
class eSweptSphereCollisionHandler : public eSweptVolumeCollisionHandler {
public:
    bool Run() override;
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
    bool Run() override;
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;
};

// A row of spheres moved through the world together; each sphere sweeps
// along its own local copy of the motion.
class eSweptMultiSphereCollisionHandler : public eSweptVolumeCollisionHandler, public eMultiSphereRow {
public:
    bool Run() override;
    void ProcessCollision(eCollisionInfo const& info) override;
    void SetLocalToWorld(mOCS const& frame) override;
    void MoveVolume(mVec3 const& delta) override;

    mCollideInfo m_localSweeps[kMaxSpheres]{};
};
