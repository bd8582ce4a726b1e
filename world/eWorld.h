#pragma once
// The scene container of one map: rooms joined by portals and the geometry,
// volumes and sounds placed in them, threaded on intrusive circular rings
// through the members' own link fields. The world owns none of them.
//
// This file holds what geometry and cameras call of the world: the rings of
// geometry, the lock count, locating a geometry and finding the room of a
// point. Rooms and room sets join the world with their own classes; until a
// room set is added the world has no rooms, every point lies outside all
// rooms and located geometry stays in the world's geometry ring.
#include "core/cHandle.h"

class eGeom;
class eRoom;
class eRoomSet;
class eRoomEnvironment;
class eSound;
class eVolume;
class mSphere;
struct mOCS;
struct mVec3;

class eWorld {
public:
    // The three bins of special geometry, culled before the rooms.
    enum eWorldGeomBin : int { BIN_SKY = 0, BIN_WEATHER = 1, BIN_DECALS = 2, NUM_BINS = 3 };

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
    // True increments the lock count, false decrements it.
    void LockWorld(bool bLock) const { m_nLockCount += bLock ? 1 : -1; }
    int GetLockCount() const { return m_nLockCount; }

    // Re-links a geometry after it moved or changed size: kept while its
    // sphere stays inside the sphere it was located with (2.0 larger),
    // otherwise located again. Nothing while locked.
    void UpdateGeomLocation(eGeom* pGeom);
    // The innermost room containing the point, trying the hint first; null
    // when no room of the world contains it.
    eRoom* GetRoomFromPos(eRoom const* pHint, mVec3 const& point) const;

    // The id of a new cull pass, location update or volume query: 1 first,
    // never 0, never reused.
    static unsigned int GetNextCullId();

    // Appends a switched-on sound to the sound ring.
    void AddSound(eSound* pSound);
    // Stops the sound's channel at once when it holds an occupied one (a
    // one-shot sound is then switched off), then takes it off the ring.
    void RemoveSound(eSound* pSound);
    // Writes into ppOut, in ring order, at most nMax of the sounds some
    // listener is within the maximum distance of, and returns how many;
    // sounds no listener hears have their channels stopped. Sounds past the
    // point where the list filled are neither reported nor stopped.
    int CullSounds(int nListeners, mOCS const* pListeners, int nMax, eSound** ppOut) const;
    eSound* GetSoundRing() const { return m_pSoundRing; }

    eGeom* GetGeomRing() const { return m_pGeomRing; }
    eGeom* GetBinRing(eWorldGeomBin bin) const { return m_pBinRings[bin]; }

    // The ring rules of every ring of the world: append at the tail (a first
    // member becomes the head and its own neighbours); remove leaves a
    // member with a null link alone and clears both links.
    static void AppendGeom(eGeom*& rpHead, eGeom* pGeom);
    static void RemoveGeom(eGeom*& rpHead, eGeom* pGeom);

private:
    eGeom* m_pGeomRing = nullptr;
    eGeom* m_pBinRings[NUM_BINS] = {};
    // The rings of rooms and volumes, which nothing fills yet.
    [[maybe_unused]] eRoom* m_pRoomRing = nullptr;
    eRoomSet* m_pRoomSetRing = nullptr;
    eSound* m_pSoundRing = nullptr;
    [[maybe_unused]] eVolume* m_pVolumeRing = nullptr;
    cHandleT<eRoomEnvironment> m_defaultEnvironment;
    // Above 0 while the world is being culled: location updates and ring
    // insertions of geometry are skipped.
    mutable int m_nLockCount = 0;

    static unsigned int s_nNextCullId;
};
