#pragma once
// The scene container of one map: rooms joined by portals and the geometry,
// volumes and sounds placed in them, threaded on intrusive circular rings
// through the members' own link fields. The world owns none of them.
//
// It answers four kinds of question: where a point is (the innermost room
// containing it), which rooms a moving object touches (it is linked into
// every room its sphere reaches through portals, up to a limit, or kept in
// the world's own ring), what a camera sees (Cull fills a draw queue with
// the bins, the rooms reachable through portals and the geometry outside
// rooms), and which volumes a moving query touches, which sounds a listener
// hears, whether a point is in fluid.
//
// Every cull pass, location update and volume query takes a fresh id from
// one counter; objects remember the id of the last pass that visited them,
// so an object reachable along several paths is handled once per pass.
//
// MoveIntoRooms re-locates at most s_nMaxMoveIntoRooms members of each ring
// (the snapshots are fixed arrays); members beyond stay where they are
// until they next move.
#include "core/cHandle.h"

class cBase;
class eCamera;
class eCameraBins;
class eGeom;
class eMaterial;
class eRoom;
class eRoomSet;
class eRoomEnvironment;
class eSound;
class eVolume;
class mSphere;
struct eVolumeQuery;
struct mFrustum;
struct mOCS;
struct mVec3;

class eWorld {
public:
    // The three bins of special geometry, culled before the rooms.
    enum eWorldGeomBin : int { BIN_SKY = 0, BIN_WEATHER = 1, BIN_DECALS = 2, NUM_BINS = 3 };
    // The snapshot arrays of MoveIntoRooms.
    static constexpr int s_nMaxMoveIntoRooms = 4096;
    // A located sphere's radius exceeds the geometry's own by this much.
    static constexpr float s_fLocateMargin = 2.0f;

    // All fields zero.
    eWorld() = default;
    eWorld(eWorld const&) = delete;
    eWorld& operator=(eWorld const&) = delete;

    // Appends to the geometry ring, or to bin 2 for bin geometry (flag
    // 0x10); ignored while locked, for a geometry whose in-world flag is
    // clear, or a negative radius.
    void AddGeom(eGeom* pGeom, mSphere const& sphere);
    // Removes a geometry from the geometry ring (nothing when in no ring).
    void RemoveGeom(eGeom* pGeom);
    void AddBinGeom(eGeom* pGeom, eWorldGeomBin bin);
    void RemoveBinGeom(eGeom* pGeom, eWorldGeomBin bin);
    // Ring operations of rooms and room sets entering and leaving.
    void AddRoom(eRoom* pRoom);
    void RemoveRoom(eRoom* pRoom);
    void AddRoomSet(eRoomSet* pRoomSet);
    void RemoveRoomSet(eRoomSet* pRoomSet);
    // The sound ring (the audio service's: an occupied channel is stopped
    // on removal, and CullSounds reports the audible sounds).
    void AddSound(eSound* pSound);
    void RemoveSound(eSound* pSound);
    // Appends a volume whose in-world bit is set and radius not negative.
    void AddVolume(eVolume* pVolume, mSphere const& sphere);
    void RemoveVolume(eVolume* pVolume);
    // True increments the lock count, false decrements it.
    void LockWorld(bool bLock) const { m_nLockCount += bLock ? 1 : -1; }
    int GetLockCount() const { return m_nLockCount; }

    // Re-links a geometry after it moved or changed size: kept while its
    // sphere stays inside the sphere it was located with (2.0 larger) and
    // its centre in its room, otherwise located again. Nothing while locked.
    void UpdateGeomLocation(eGeom* pGeom);
    // The same for a volume, every call, without a margin.
    void UpdateVolumeLocation(eVolume* pVolume);
    // Re-locates the members of the geometry ring and of the volume ring.
    void MoveIntoRooms();
    // The innermost room containing the point, trying the hint first; null
    // when no room of the world contains it.
    eRoom* GetRoomFromPos(eRoom const* pHint, mVec3 const& point) const;

    // Fills the draw queue with what the camera sees through the frustum
    // from the eye: the bins, the rooms through portals from the camera's
    // room, the geometry outside rooms, and the camera's effects.
    void Cull(eCamera const& camera, mFrustum const& frustum, mVec3 const& eye, eCameraBins* pBins, int nNumOverrides,
              cHandleT<eMaterial> const* pOverrides, float fOpacity) const;
    // The sounds that some listener can hear, at most nMax, into ppOut in
    // ring order; returns how many. Sounds no listener hears have their
    // channels stopped; those past the point where the list filled are
    // neither reported nor stopped. A maximum of 0 writes nothing.
    int CullSounds(int nListeners, mOCS const* pListeners, int nMax, eSound** ppOut) const;
    // Collects the volumes a moving query enters, leaves or stays in.
    void QueryVolumes(eVolumeQuery* pQuery, cBase const* pQuerier) const;
    // Whether the point is in a fluid of the room containing it.
    bool IsPointInFluidVolume(eRoom const* pHint, mVec3 const& point) const;

    // The id of a new cull pass, location update or volume query: 1 first,
    // never 0, never reused.
    static unsigned int GetNextCullId();
    // The cheap tests of a volume against a query (one test per query id,
    // type mask, owner filter, radius, sphere overlap), then its own
    // classification; every caller of a query uses it.
    static void TestVolume(unsigned int nQueryId, eVolume* pVolume, eVolumeQuery* pQuery, cBase const* pQuerier);

    eGeom* GetGeomRing() const { return m_pGeomRing; }
    eGeom* GetBinRing(eWorldGeomBin bin) const { return m_pBinRings[bin]; }
    eRoom* GetRoomRing() const { return m_pRoomRing; }
    eRoomSet* GetRoomSetRing() const { return m_pRoomSetRing; }
    eVolume* GetVolumeRing() const { return m_pVolumeRing; }
    eSound* GetSoundRing() const { return m_pSoundRing; }
    cHandleT<eRoomEnvironment> const& GetDefaultEnvironment() const { return m_defaultEnvironment; }
    void SetDefaultEnvironment(cHandleT<eRoomEnvironment> environment) { m_defaultEnvironment = environment; }

    // The ring rules of the geometry rings.
    static void AppendGeom(eGeom*& rpHead, eGeom* pGeom);
    static void RemoveGeom(eGeom*& rpHead, eGeom* pGeom);

private:
    // Whether the centre is still in the room a geometry or volume was
    // located from: inside its box and BSP, not in one of its child rooms.
    static bool IsStillInRoom(eRoom const* pRoom, mVec3 const& centre);
    // Links a geometry from a room; false when it would touch too many.
    bool LinkGeom(eGeom* pGeom, eRoom* pRoom, mSphere const& sphere);
    bool LinkVolume(eVolume* pVolume, eRoom* pRoom, mSphere const& sphere);
    // The start room of a cull (step 4).
    eRoom const* GetStartRoom(eCamera const& camera, mVec3 const& eye) const;
    // What the room sets' trees answer, in ring order (world/eWorldRoomSets.cpp).
    eRoom* GetRoomFromRoomSets(mVec3 const& point) const;
    void CullRoomSets(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                      int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const;
    void QueryRoomSets(unsigned int nQueryId, eVolumeQuery* pQuery, cBase const* pQuerier) const;
    void CullBins(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                  int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const;

    eGeom* m_pGeomRing = nullptr;
    eGeom* m_pBinRings[NUM_BINS] = {};
    eRoom* m_pRoomRing = nullptr;
    eRoomSet* m_pRoomSetRing = nullptr;
    eSound* m_pSoundRing = nullptr;
    eVolume* m_pVolumeRing = nullptr;
    cHandleT<eRoomEnvironment> m_defaultEnvironment;
    // Above 0 while the world is being culled: location updates and ring
    // insertions of geometry are skipped.
    mutable int m_nLockCount = 0;

    static unsigned int s_nNextCullId;
};
