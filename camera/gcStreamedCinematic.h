#pragma once
// A streamed cinematic: a package of its own file ("Cinematics"/"cin") with
// its own 27 resource and script groups and one cinematic, loaded on the
// loader thread into one of two slots while the game runs, played by a
// cinematic instance and deleted when that instance ends.
//
// Not built yet (they come with the cinematic classes): the embedded
// cinematic's own data, the file block, copying and Replicate; RemoveFromWorld has no
// entities to destroy until entities exist.
#include "camera/gcCinematic.h"
#include "core/cFactory.h"
#include "core/cTypeRegistration.h"

#include <atomic>
#include <cstdint>

class gcCinematicInstance;
class gcReplicationVisitor;

class gcStreamedCinematic : public cFactory {
public:
    // Type id 363 under cFactory, "Cinematics"/"cin", files of their own.
    C_ABSTRACT_TYPE(gcStreamedCinematic)

    static constexpr int s_nNumGroups = 27;
    static constexpr int s_nNumSlots = 2;

    // The two packages (null: empty slot) and the index of the current one,
    // the package playing or about to play. The constructor writes a slot on
    // the loader thread and a saved-game restore sets the index for the
    // loader; the map decides when the main thread may use a slot.
    static std::atomic<gcStreamedCinematic*> s_pStreamedCinematics[s_nNumSlots];
    static std::atomic<int> s_nStreamedCinematic;

    // Owned by pOwner (the map or region that offers it), with the
    // configuration's chainable flag; takes the slot that is not current,
    // becomes the owner of its pool and of that pool's video companion, and
    // creates its 27 groups in its pool.
    gcStreamedCinematic(cBase* pOwner, bool bChainable);
    // Deletes the groups with their objects and empties its slot.
    ~gcStreamedCinematic() override;

    // Whether a full-screen streamed cinematic plays or is queued: the
    // current map's state has 0x4000 and 0x1000, or 0x200000. False without
    // a map.
    static bool IsFullscreenPlaying();
    // Whether a full-screen streamed cinematic is in progress: the current
    // map's state has 0x4000 and 0x2000. False without a map.
    static bool IsFullscreenInProgress();
    // With null: stops the current package's instance (Stop(true)) and
    // destroys the package. With an owner: the same for each slot whose
    // package has that owner. An empty slot does nothing.
    static void Delete(cBase* pOwner);

    // Marks the package for deletion by the map and takes it out of the
    // world.
    void NeedsDelete();
    // Destroys the entities that live in the package's pool.
    void RemoveFromWorld();
    // The package's playback and entities in a saved game.
    virtual void Replicate(gcReplicationVisitor* pVisitor);

    // String tables, sounds, animations, custom animations, textures,
    // materials, material sets, meshes, sprites, fonts, surfaces, surface
    // sets, skins, constants, enumerations, functions, dialogs, state
    // machines, geometry templates, entity templates, camera effects, lens
    // flares, paths, points, entities, external cinematics, custom attacks.
    cGroup** GetGroups(int* pCount) override;
    bool AllowParentCreate() const override { return false; }
    // Copies nothing yet.
    void AssignCopy(cBase const* pSource) override;

    gcCinematicInstance* GetInstance() const { return m_pInstance; }
    gcCinematic* GetCinematic() { return &m_cinematic; }
    // Whether the map may cancel the package or drop it for another.
    bool IsInterruptible() const { return m_cinematic.m_bInterruptible; }
    bool IsChainable() const { return m_bChainable; }
    bool GetNeedsDelete() const { return m_nNeedsDelete != 0; }
    int GetSlot() const { return m_nSlot; }

private:
    friend class gcCinematicInstance;

    // The instance playing the cinematic: set by its constructor, cleared
    // by its destructor.
    gcCinematicInstance* m_pInstance = nullptr;
    bool m_bChainable;
    // The package's timeline, owner the package.
    gcCinematic m_cinematic{this};
    cGroup* m_pGroups[s_nNumGroups] = {};
    uint8_t m_nNeedsDelete = 0;
    // The entry of s_pStreamedCinematics that holds the package, 0 or 1.
    int32_t m_nSlot;
};
