#pragma once
// A streamable piece of a level ("Regions"/"rgn"): a region base with twelve
// groups and two script events, loaded on the loader thread into one of the
// map's two region slots and put into the map's world.
//
// File block, version 4 (versions 3 and 4 are read): the region base's
// block, the "OnRegionLoaded" event's block, the "OnRegionUnloading"
// event's block (from version 4).
#include "game/gcRegionBase.h"
#include "script/gcEvent.h"

class gcRegion : public gcRegionBase {
public:
    // Type id 102 under gcRegionBase, "Regions"/"rgn", files of their own.
    C_TYPE(gcRegion)

    static constexpr int s_nNumGroups = 12;
    static constexpr unsigned int s_nVersion = 4;

    // Owned by pOwner (the map), the two empty events; the pool it lives in
    // names the game's "Map Video" and "Map Audio" pools as its companions;
    // then the twelve groups in the pool, owner the region.
    explicit gcRegion(cBase* pOwner);
    // Leaves no map slot pointing at it, then deletes the groups with their
    // objects and the events' actions.
    ~gcRegion() override;

    void Write(cFile& file) const override;
    // Another version, or a region base that does not read, leaves the file
    // at the block's end: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Fires "OnRegionUnloading", then the region base's removal; false, and
    // nothing fired, when the region is not in the world.
    bool RemoveFromWorld() override;
    // A lookup or creation the region cannot satisfy goes on to the map.
    bool AllowParentCreate() const override { return true; }
    // Points, paths, navigation meshes, static lights, triggers, timers,
    // static instances, entities, cinematics, skies, room instances and room
    // environments.
    cGroup** GetGroups(int* pCount) override;
    // Only from another region: copies of its events' statements in this
    // region's pool. The copy keeps its own groups: sharing them would make
    // both regions delete them, and a copy that only borrowed them would
    // point into the source's slot pool once DeleteRegion resets it. The
    // region base part is not copied.
    void AssignCopy(cBase const* pSource) override;
    // The region base's walk, then both events.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cGroup* m_pGroups[s_nNumGroups] = {};
    // Fired when the region has been loaded and put into the world.
    gcEvent m_onRegionLoaded;
    // Fired when the region leaves the world, before anything of it goes.
    gcEvent m_onRegionUnloading;
};
