#pragma once
// A placed region that reports when a moving point enters it, leaves it or
// stays inside: a sphere, an oriented box or a flat rectangular gate, placed
// by a transform, with a bounding sphere by which the world links it to the
// rooms it touches, a type mask that selects the queries it answers and an
// optional owner filter.
//
// A volume query (eVolumeQuery) describes one step of a moving point and
// collects the volumes the step entered, stayed inside and left. The world
// picks the volumes worth testing (type mask, owner filter, bounding sphere,
// one test per query); each then classifies itself (QueryVolumeType).
//
// Block, version 1: shape (int); bounding radius (float); size (3 floats);
// position (3 floats); rows 0, 1 and 2 of the transform (3 floats each).
// World, room, owner filter, flags, type mask and links are not stored.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"
#include "math/mOCS.h"
#include "math/mRay.h"
#include "math/mSphere.h"

#include <cstdint>

class eRoom;
class eVolume;
class eWorld;
struct eRoomLink;

// One step of a querying point and what it found. The caller fills the
// step and sets the three counts to 0.
struct eVolumeQuery {
    // The most volumes of each list. A volume that would be the 33rd of a
    // list is dropped from that list (the query goes on: the other lists
    // and later volumes are still filled), so a list never overruns.
    static constexpr int s_nMaxVolumes = 32;

    enum : uint32_t {
        // A volume containing both points is also reported as entered.
        FLAG_INSIDE_AS_ENTERED = 0x1,
        // A volume containing both points is reported as left, not inside.
        FLAG_INSIDE_AS_LEFT = 0x2,
    };

    // The point's previous and new positions.
    mVec3 m_from;
    mVec3 m_to;
    uint32_t m_nFlags = 0;
    // Only volumes whose type mask shares a bit are tested.
    uint32_t m_nTypeMask = 0;
    // A sphere holding the step.
    mSphere m_sphere;
    // The step as a ray: from the previous position, unit direction towards
    // the new one, the step's length.
    mRay m_ray;
    int m_nEntered = 0;
    int m_nInside = 0;
    int m_nLeft = 0;
    eVolume* m_pEntered[s_nMaxVolumes] = {};
    eVolume* m_pInside[s_nMaxVolumes] = {};
    eVolume* m_pLeft[s_nMaxVolumes] = {};
    // When set, only this volume is tested.
    eVolume* m_pSingle = nullptr;

    // Fills the step from two points: the ray, and the sphere around the
    // midpoint with half the step's length.
    void SetStep(mVec3 const& from, mVec3 const& to);
};

class eVolume : public cBase {
    // Type id 56, parent cBase, no folder or extension, flags 0.
    C_TYPE(eVolume)

public:
    enum eShape : int { SHAPE_SPHERE = 0, SHAPE_BOX = 1, SHAPE_GATE = 2 };
    enum : uint8_t {
        // Placed in its world: in the world's ring or linked to rooms.
        FLAG_IN_WORLD = 0x01,
    };

    // A gate of radius 0.7071 and size (1, 1, 0) at the identity, in no
    // world, matching no query type.
    explicit eVolume(cBase* pOwner);
    // Leaves its rooms or its world's ring.
    ~eVolume() override;

    // The settings of the source: shape, radius, size, transform, owner
    // filter, the flags other than in-world, and the type mask. The target
    // keeps its own place (world and room pointers, ring and room links, the
    // in-world bit and the query mark; none for a new volume): taken from a
    // placed source, they would claim places in rings that do not hold the
    // target.
    eVolume& operator=(eVolume const& source);
    // The same from a source of this class (asserted).
    void AssignCopy(cBase const* pSource) override;

    void Write(cFile& file) const override;
    // False, at the block's end and with the volume unchanged, for a version
    // other than 1 or a block too short for its fields.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Copies the transform, then re-links the volume at once.
    void SetLocalToWorld(mOCS const& localToWorld);
    mOCS const& GetLocalToWorld() const { return m_localToWorld; }
    // Re-links the volume in its world (volumes have no deferred list).
    void UpdateLocalToWorld();
    // Flags become (flags | nOn) & ~nOff; switching bit 0 on links the
    // volume in its world, switching it off unlinks it.
    void SetVolumeFlagsOnOff(unsigned int nOn, unsigned int nOff);
    // Which of the step's points are inside, and so which lists the volume
    // joins (entered, inside, left); a step through a sphere or box whose
    // ends are both outside joins entered and left. Called after the
    // world's tests passed.
    void QueryVolumeType(eVolumeQuery* pQuery) const;
    // The bounding sphere the world links the volume with.
    mSphere GetBoundingSphere() const { return mSphere(m_localToWorld.position, m_fRadius); }

    int m_nShape = SHAPE_GATE;
    // Radius of the bounding sphere around the position; also the sphere's.
    float m_fRadius = 0.7071f;
    // Box: full extents along local X, Y, Z. Gate: width along local X
    // (first) and depth along local Z (second).
    mVec3 m_size{1.0f, 1.0f, 0.0f};
    // Set by the owner.
    eWorld* m_pWorld = nullptr;
    // The room it was located from.
    eRoom* m_pRoom = nullptr;
    // Its position is the centre of the bounding sphere.
    mOCS m_localToWorld;
    // When set, only queries of this object see the volume.
    cBase const* m_pOwnerFilter = nullptr;
    uint8_t m_nVolumeFlags = 0;
    // ANDed with a query's type mask; set by the owner.
    uint8_t m_nTypeMask = 0;
    // Links of the world's volume ring.
    eVolume* m_pPrev = nullptr;
    eVolume* m_pNext = nullptr;
    // Head of the ring of this volume's room links.
    eRoomLink* m_pRoomLinks = nullptr;
    // Id of the last query that tested the volume.
    mutable uint32_t m_nQueryMark = 0;

private:
    // Leaves its rooms (and forgets the room), or else its world's ring.
    void Unlink();
    // Whether each of the query's points is inside the shape; false when
    // the shape reports nothing for this step (a gate missed).
    bool ClassifyPoints(eVolumeQuery const& query, bool* pbFromInside, bool* pbToInside) const;
    // The query's ray in the volume's frame.
    mRay LocalRay(mRay const& ray) const;
    // The point in the volume's frame.
    mVec3 LocalPoint(mVec3 const& point) const;
};
