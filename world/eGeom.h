#pragma once
// The abstract base of everything placed in the world and drawn: a
// transform, a bounding radius and scale, a template, the world and room it
// was located in, its links to rooms, a flag byte, a cull mask and the id of
// the last cull pass that reached it. The world and rooms call Cull, which
// appends draw records to a camera's draw queue; the queue calls Draw with
// each record.
//
// A geometry whose transform changes is not re-linked at once: it is
// flagged and put on the update list, which is cleaned before every cull
// (CleanNeedsUpdateList) or when someone asks for the transform.
//
// File block, version 1: no fields.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "math/mOCS.h"
#include "math/mSphere.h"

#include <cstdint>

class eCamera;
class eCameraBins;
class eCollisionInfo;
class eContactCollector;
class eGeomTemplate;
class eMaterial;
class eRoom;
class eSurface;
class eWorld;
struct eDrawInfo;
struct eRoomLink;
struct mCollideHit;
struct mCollideInfo;
struct mFrustum;
struct mRay;

class eGeom : public cBase {
    // Type id 22, parent cBase, abstract.
    C_ABSTRACT_TYPE(eGeom)

public:
    enum : uint8_t {
        // Placed in its world (rings or room links).
        FLAG_IN_WORLD = 0x01,
        // Considered by collision queries.
        FLAG_COLLIDE = 0x02,
        // Its transform changed: it is (or is to be) on the update list.
        FLAG_NEEDS_UPDATE = 0x04,
        // Model materials replace its position by the camera's.
        FLAG_WITH_CAMERA = 0x08,
        // Kept in the world's bin 2 instead of rooms.
        FLAG_BIN = 0x10,
        // The scale applies along X, Y, Z when model materials build the
        // draw transform.
        FLAG_SCALE_X = 0x20,
        FLAG_SCALE_Y = 0x40,
        FLAG_SCALE_Z = 0x80,
    };

    // Identity transform, not located (radius -1), scale 1, out of the world,
    // flags 0xE0.
    explicit eGeom(cBase* pOwner);
    // Leaves the update list, its rooms or the world's rings. Destroyed
    // while its world is locked (being culled) it could leave no ring:
    // asserted in Debug.
    ~eGeom() override;

    // The settings of the source: transform, template, radius, scale, cull
    // mask and the flags other than in-world (0x01) and needs-update (0x04).
    // The target keeps its own place in the world (world pointer, room,
    // ring, bin and update links, located sphere and those two bits; none
    // for a new object): taken from a source in a world, they would claim
    // places in rings that do not hold the target.
    eGeom& operator=(eGeom const& source);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Sets the bits of nOn and clears those of nOff; switching the in-world
    // bit on locates the geometry at once, switching it off unlinks it.
    virtual void SetGeomFlagsOnOff(unsigned int nOn, unsigned int nOff);
    // Collision hooks: the base reports no hit and no contacts.
    virtual bool CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const;
    virtual bool CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const;
    virtual int GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                 mCollideInfo const* pMoves, eContactCollector* pCollector) const;
    virtual int GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                 eContactCollector* pCollector) const;
    // Appends the geometry's draw records for a camera (cull id, camera,
    // frustum, draw queue, clip flags: bit i for a plane already passed,
    // override materials, opacity). Returns at once for a cull id already
    // seen.
    virtual void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                      unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
                      float fOpacity) const = 0;
    // Draws one of the geometry's records; its material is applied already.
    virtual void Draw(eDrawInfo const& info) const = 0;
    // The surface of a collision part; null in the base.
    virtual eSurface* GetSurface(int nPart) const;
    // Copies the transform and flags the geometry for an update.
    virtual void ApplyLocalToWorld(mOCS const& localToWorld);
    // Clears the needs-update flag, leaves the update list and re-locates
    // the geometry in its world. An override must call this base, or
    // CleanNeedsUpdateList does not end.
    virtual void UpdateLocalToWorld();
    // Told by its owner that it entered or left a world; empty here.
    virtual void OnAddedToWorld();
    virtual void OnRemovedFromWorld();

    // The template the handle resolves to (null when stale); with bReset,
    // the geometry's own Reset with its pool and true.
    void SetTemplate(cHandleT<eGeomTemplate> hTemplate, bool bReset);
    eGeomTemplate* GetTemplate() const { return m_pTemplate; }
    // Bounding radius in world units: radius x scale.
    float GetRadius() const { return m_fRadius * m_fScale; }
    unsigned int GetGeomFlags() const { return m_nGeomFlags; }
    // The transform, re-locating the geometry first when it is flagged.
    mOCS const& GetLocalToWorld() const;
    // Whether both update links are set.
    bool IsOnUpdateList() const { return m_pUpdatePrev && m_pUpdateNext; }
    // Puts the geometry on the update list unless it is there already.
    void LinkForUpdate()
    {
        if (!IsOnUpdateList())
            JoinUpdateList();
    }
    // ApplyLocalToWorld, unless it would change nothing: the geometry is not
    // flagged for an update and its frame equals this one exactly.
    void PlaceAt(mOCS const& localToWorld);

    // Re-locates every geometry on the update list.
    static void CleanNeedsUpdateList();

    // The geometry's identity in the orders that must repeat run after run
    // wherever the host placed the objects (the draw queue groups the
    // records of one geometry by it, the collision pairs are kept in its
    // order). Serials count on the main thread, in its own order: a
    // geometry built there has one from construction; one built on another
    // thread (the loader) takes the next the first time the main thread
    // asks. Main thread only.
    uint32_t GetSerial() const { return m_nSerial != 0 ? m_nSerial : TakeSerial(); }

    // Head of the update list, a ring through the update links.
    static eGeom* s_pFirstUpdate;

    mOCS m_localToWorld;
    // The sphere the geometry was last located with; radius <= 0: not
    // located.
    mSphere m_locatedSphere;
    eGeomTemplate* m_pTemplate = nullptr;
    // Set by its owner before the geometry is switched on.
    eWorld* m_pWorld = nullptr;
    // The room it was located from; null when linked to no room.
    eRoom* m_pRoom = nullptr;
    // Links of the world's geometry ring or of a bin ring.
    eGeom* m_pPrev = nullptr;
    eGeom* m_pNext = nullptr;
    // Bounding radius in local units.
    float m_fRadius = -1.0f;
    float m_fScale = 1.0f;
    // Head of the ring of this geometry's room links.
    eRoomLink* m_pRoomLinks = nullptr;
    eGeom* m_pUpdatePrev = nullptr;
    eGeom* m_pUpdateNext = nullptr;
    // Id of the last cull pass that culled this geometry.
    mutable uint32_t m_nCullMark = 0;
    uint8_t m_nGeomFlags = FLAG_SCALE_X | FLAG_SCALE_Y | FLAG_SCALE_Z;
    // ANDed with the draw queue's geometry cull flags; set by subclasses.
    uint8_t m_nCullMask = 0;

private:
    // The serial last given (see GetSerial).
    static uint32_t s_nLastSerial;

    // From 1; 0 until the main thread gives one.
    mutable uint32_t m_nSerial;

    // Gives the geometry the next serial.
    uint32_t TakeSerial() const;

    void JoinUpdateList();
    void LeaveUpdateList();
    // Leaves its rooms, or the world's ring or bin 2 when it is in no room.
    void Unlink();
};
