#pragma once
// A cell of a level: a bounding box, a BSP tree that decides exactly which
// points are inside, a static model (the room's own geometry), a light
// grid, fluid volumes, the portals that join it to other rooms, and
// optionally a tree of child rooms nested inside it. While a room is in a
// world it keeps rings of links to the geometry and volumes that touch it,
// built by the world's location code through BuildRoomGeomList and
// BuildRoomVolumeList.
//
// Rooms drive visibility: CullPortals culls the room's contents and recurses
// through every active portal the eye faces, narrowing the frustum to the
// portal's opening, so a camera sees only what visible openings reach. The
// walk runs once per path; two portals of one room with the same opening
// into the same room (which would walk the same path twice) are walked
// once, and one walk enters at most s_nMaxPortalWalkRooms rooms, however
// many paths the portals of a file make.
//
// Block, version 4: the cObject block; room flags (u32); box; the BSP tree
// (a polymorphic member); portals (count, handles); the extra handle; the
// child tree; materials (count, handles); portal words (count, u16 each);
// the transform (position, rows 0 to 2); surfaces (count, handles); the
// static model template (handle); fluid volumes (object array); the light
// grid (a polymorphic member); has static model (bool) and the model (a
// polymorphic member). Versions 1 to 3 store the BSP tree in its old inline
// form, 2 and 3 the fluid volumes as a count and old inline records; the
// light grid is there from version 3 on.
//
// Polymorphic members are created from their stored type ids: a member that
// is not of its field's class fails the read. Portals and portal words are
// stored with separate counts; word i belongs to portal i, so counts that
// differ fail the read too.
//
// Copies own their objects (BSP tree, light grid, fluid volumes, static
// model: each copied through its own Copy, never shared) and start outside
// every world: the world, room set, links and ring links of the source
// describe its own place and are not taken over.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"
#include "math/mBox.h"
#include "math/mOCS.h"
#include "world/eRoomAABBTree.h"

#include <cstdint>

class eBspTree;
class eFluidVolume;
class eGeom;
class eGeomTemplate;
class eLightGrid;
class eMaterial;
class ePortal;
class eRoomEnvironment;
class eRoomSet;
class eSurface;
class eVolume;
class eWorld;
class gcRoomInstance;
class mSphere;
class eRoomLinkMgr;
struct eRoomLink;

class eRoom : public cObject {
    // Type id 540, parent cObject, "Rooms", "rm", flags 3.
    C_TYPE(eRoom)

public:
    enum : uint32_t {
        // The child tree is used.
        FLAG_HAS_CHILDREN = 0x1,
        // Nested in another room.
        FLAG_IS_CHILD = 0x2,
    };
    // Bit 15 of a portal word: the room lies on the portal's back side.
    static constexpr uint16_t s_nPortalReversed = 0x8000;
    // Bits 0 to 14: the portals that may be walked next after entering
    // through this one; portals 15 and up are never walked.
    static constexpr uint16_t s_nPortalWalkMask = 0x7FFF;
    static constexpr int s_nMaxWalkedPortals = 15;
    // The most rooms one portal walk enters, counting a room once per path
    // that reaches it: far above what a level's openings show at once, and
    // low enough that a frame survives a file whose portals make millions
    // of paths.
    static constexpr int s_nMaxPortalWalkRooms = 1024;
    // Rooms entered by the portal walks since start-up: a statistic the
    // tests read to bound what hostile portal graphs cost.
    static inline uint32_t s_nPortalWalkRooms = 0;
    // The most rooms a geometry or a volume is linked to; reaching the
    // limit sends it to the world's ring instead.
    static constexpr unsigned int s_nMaxGeomRooms = 8;
    static constexpr unsigned int s_nMaxVolumeRooms = 4;

    // Empty box, no BSP tree, no portals, nothing in a world.
    explicit eRoom(cBase* pOwner);
    // Free, then the arrays, the child tree and the fluid volumes.
    ~eRoom() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version outside 1 to 4, an object
    // block that fails, a member of another class than its field's, portal
    // and word counts that differ, or a member that fails its own read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // (Re)creates the static model from its template (the flag is not used).
    void Reset(cMemPool* pPool, bool bFlag) override;
    void AssignCopy(cBase const* pSource) override;
    // The object part, then portals, child rooms, the extra handle,
    // materials, surfaces, environment and static model template.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Destroys the static model, the light grid and the BSP tree.
    void Free();

    // Connects the portals, joins the world's room ring (with the child
    // rooms); nothing for a room already in a world.
    void AddToWorld(eWorld* pWorld, eRoomSet const* pRoomSet);
    // Hands every linked object back to the world, leaves it, disconnects
    // the portals; nothing for a room in no world.
    void RemoveFromWorld(eWorld* pWorld);
    // Hands every linked geometry and volume back to the world's rings.
    void MoveIntoWorld();

    // Culls the room's contents: linked geometry, the static model, the sky
    // of its environment (once per pass).
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const;
    // Culls the room and recurses through the portals the eye sees (a walk
    // of its own: at most s_nMaxPortalWalkRooms rooms).
    void CullPortals(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins, mFrustum const& frustum,
                     mVec3 const& eye, cHandleT<ePortal> entryPortal, cHandleT<eRoom> parentRoom, int nNumOverrides,
                     cHandleT<eMaterial> const* pOverrides, float fOpacity) const;

    // Links an object to this room and, through portals, to every room its
    // sphere reaches; *pnCount counts the rooms and reaching the limit (or
    // an empty pool) stops the build at the limit.
    void BuildRoomGeomList(unsigned int nVisitId, eGeom* pGeom, mSphere const& sphere, cHandleT<eRoom> parentRoom,
                           unsigned int* pnCount);
    void BuildRoomVolumeList(unsigned int nVisitId, eVolume* pVolume, mSphere const& sphere, cHandleT<eRoom> parentRoom,
                             unsigned int* pnCount);
    // Return every link of the object to its pool (whatever room is asked).
    static void ClearRoomGeomList(eGeom* pGeom);
    static void ClearRoomVolumeList(eVolume* pVolume);

    // Whether the point lies in a fluid volume of the room or a fluid box
    // linked to it.
    bool IsPointInFluidVolume(mVec3 const& point) const;
    // The room's environment; with fall back its room set's, then the
    // world's default.
    eRoomEnvironment* GetEnvironment(bool bFallBack) const;
    // Whether the point is inside the box (inclusive) and the BSP tree.
    bool ContainsPoint(mVec3 const& point) const;
    // The child tree's room containing the point, when the room has
    // children and that room is live; null otherwise.
    eRoom* GetChildFromPos(mVec3 const& point) const;

    eGeom* GetStaticModel() const { return m_pStaticModel; }
    bool HasChildren() const { return (m_nRoomFlags & FLAG_HAS_CHILDREN) != 0; }
    bool IsChild() const { return (m_nRoomFlags & FLAG_IS_CHILD) != 0; }
    bool IsPortalReverse(int i) const { return (m_portalWords[i] & s_nPortalReversed) != 0; }
    void SetTraversing(bool bTraversing) const { m_bTraversing = bTraversing; }
    bool IsTraversing() const { return m_bTraversing; }
    eWorld* GetWorld() const { return m_pWorld; }
    eRoomSet const* GetRoomSet() const { return m_pRoomSet; }
    eRoomLink* GetGeomLinks() const { return m_pGeomLinks; }
    eRoomLink* GetVolumeLinks() const { return m_pVolumeLinks; }
    cHandleT<eRoom> GetHandleT() const { return cHandleT<eRoom>(this); }

    mOCS m_transform;
    uint32_t m_nRoomFlags = 0;
    mBox m_box;
    eBspTree* m_pBspTree = nullptr;
    cArray<cHandleT<ePortal>> m_portals;
    cArray<uint16_t> m_portalWords;
    // Stored and walked; nothing in the scene world reads it.
    cHandle m_extraHandle;
    eRoomAABBTree m_childTree;
    cBaseArrayT<eFluidVolume*> m_fluidVolumes;
    cArray<cHandleT<eMaterial>> m_materials;
    cArray<cHandleT<eSurface>> m_surfaces;
    // Not stored: set by the map's placed instance of the room.
    cHandleT<eRoomEnvironment> m_environment;
    cHandleT<eGeomTemplate> m_staticModelTemplate;
    // The last link build or sky cull that visited the room.
    mutable uint32_t m_nVisitId = 0;
    // The last innermost-room search of a room tree that asked the room.
    mutable uint32_t m_nSearchMark = 0;
    // On the current path of the portal walk.
    mutable bool m_bTraversing = false;
    eRoomSet const* m_pRoomSet = nullptr;
    // Set and cleared by the map's placed instance; not read here.
    gcRoomInstance* m_pRoomInstance = nullptr;
    eWorld* m_pWorld = nullptr;
    // In the room's local frame.
    eLightGrid* m_pLightGrid = nullptr;
    // Links of the world's room ring.
    eRoom* m_pNext = nullptr;
    eRoom* m_pPrev = nullptr;
    eRoomLink* m_pGeomLinks = nullptr;
    eRoomLink* m_pVolumeLinks = nullptr;
    eGeom* m_pStaticModel = nullptr;

    // Portals that have a word (the read refuses other rooms; copies and
    // tools keep them paired).
    int GetNumPortals() const;

private:
    // Rooms across the portals of a walk: the resolved portal of index i and
    // the room beyond it, or null (stale, or the parent seen from a child).
    eRoom* GetNextRoom(int i, ePortal const** ppPortal) const;
    // Step 6 of both walks: the parent the next room is entered with.
    cHandleT<eRoom> GetParentForNext(cHandleT<eRoom> parentRoom) const;
    // Step 3 of the portal walk: the portals a walk entering through the
    // entry portal may take next.
    unsigned int GetWalkMask(cHandleT<ePortal> entryPortal) const;
    // Whether portal i leads where portal j, already walked by this room,
    // led: the same room, through the same opening seen from the same
    // side, and on through the same portals.
    bool WalksLike(int i, int j) const;
    // The portal walk, with the rooms it may still enter.
    void CullPortals(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins, mFrustum const& frustum,
                     mVec3 const& eye, cHandleT<ePortal> entryPortal, cHandleT<eRoom> parentRoom, int nNumOverrides,
                     cHandleT<eMaterial> const* pOverrides, float fOpacity, int& rnRoomsLeft) const;
    // The static model's transform: applied when it differs from the
    // room's or the model waits for an update.
    void MatchStaticModelTransform();
    bool ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool);
    // Step 3 of Cull: the sky of the room's environment, else its room
    // set's, once per pass and environment.
    void CullSky(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins) const;
    // The fluid boxes (geometry exactly of the dynamic fluid class) linked
    // to the room.
    bool IsPointInFluidBox(mVec3 const& point) const;
    // The environment of the room set the room entered with, when it
    // resolves (world/eWorldRoomSets.cpp).
    eRoomEnvironment* GetRoomSetEnvironment() const;
    // The link building and clearing of both kinds of object: the limit,
    // the pool, the room's ring of that kind and whether the object passes
    // a portal only from the room's side.
    template <class T>
    void BuildLinks(unsigned int nVisitId, T* pObject, mSphere const& sphere, cHandleT<eRoom> parentRoom,
                    unsigned int* pnCount, unsigned int nMax, eRoomLinkMgr& links, eRoomLink* eRoom::*pRoomLinks,
                    bool bSideTest);
    template <class T>
    static void ClearLinks(T* pObject, eRoomLinkMgr& links, eRoomLink* eRoom::*pRoomLinks);
    // The volume half of MoveIntoWorld.
    void MoveVolumesIntoWorld();
};

// The objects of the class in a factory.
using eRoomGroup = cTypedGroup<541>;
