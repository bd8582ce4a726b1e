#pragma once
// A streamed cinematic: a package of its own file ("Cinematics"/"cin") with
// its own 27 resource and script groups and one cinematic, loaded on the
// loader thread into one of two slots while the game runs, played by a
// cinematic instance and deleted when that instance ends.
//
// File block, version 2: the cFactory record, the 27 groups
// (cFactory::WriteGroups), the cinematic's block. Version 1 has no groups.
// The reader succeeds whatever the cinematic's own read answers.
//
// Saved games (Replicate): a bit, set when the package has an instance,
// then the instance's record without its cinematic; then, for saved games
// only (no network bits in the visitor's mode), each entity of the
// package's entity group replicates itself.
#include "camera/gcCinematic.h"
#include "core/cFactory.h"
#include "core/cTypeRegistration.h"

#include <atomic>
#include <cstdint>

class cInStream;
class gcCinematicInstance;
class gcReplicationVisitor;

class gcStreamedCinematic : public cFactory {
public:
    // Type id 363 under cFactory, "Cinematics"/"cin", files of their own.
    C_TYPE(gcStreamedCinematic)

    static constexpr int s_nNumGroups = 27;
    static constexpr int s_nNumSlots = 2;

    // The two packages (null: empty slot) and the index of the current one,
    // the package playing or about to play. The constructor writes a slot on
    // the loader thread and a saved-game restore sets the index for the
    // loader; the map decides when the main thread may use a slot.
    static std::atomic<gcStreamedCinematic*> s_pStreamedCinematics[s_nNumSlots];
    static std::atomic<int> s_nStreamedCinematic;
    // The current package: the one in the slot s_nStreamedCinematic names;
    // null when that slot is empty (or the index names none).
    static gcStreamedCinematic* GetCurrent()
    {
        int const nSlot = s_nStreamedCinematic;
        return nSlot >= 0 && nSlot < s_nNumSlots ? s_pStreamedCinematics[nSlot].load() : nullptr;
    }

    // Owned by pOwner (the map or region that offers it), with the
    // configuration's chainable flag; takes the slot that is not current,
    // becomes the owner of its pool and of that pool's video companion, and
    // creates its 27 groups in its pool.
    gcStreamedCinematic(cBase* pOwner, bool bChainable);
    // Not chainable (creation by type id).
    explicit gcStreamedCinematic(cBase* pOwner) : gcStreamedCinematic(pOwner, false) {}
    // Deletes the groups with their objects and empties its slot, when the
    // slot still holds this package.
    ~gcStreamedCinematic() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The factory's references, then the cinematic's.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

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
    // Reads past what Replicate wrote of a package's instance, for a saved
    // package that did not load again.
    static void SkipInstanceRecord(cInStream& stream);

    // String tables, sounds, animations, custom animations, textures,
    // materials, material sets, meshes, sprites, fonts, surfaces, surface
    // sets, skins, constants, enumerations, functions, dialogs, state
    // machines, geometry templates, entity templates, camera effects, lens
    // flares, paths, points, entities, external cinematics, custom attacks.
    cGroup** GetGroups(int* pCount) override;
    bool AllowParentCreate() const override { return false; }
    // The factory part, the cinematic, the chainable flag, the needs-delete
    // byte and the slot index; the copy keeps its own groups and has no
    // instance.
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
