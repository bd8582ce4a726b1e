#pragma once
// The list subscribers of the game framework: the saved games and the
// player profiles that the game settings keep, and a generic list of
// numbers that scripts fill.
//
// Items are 32-bit values where an item pointer is expected; the null value
// is no item. Saved games and profiles, and a generic list without value
// slots, use item = index + 1. A generic list with value slots uses the
// bits of the float an item stands for (so 0.0 is the null item).
//
// Blocks:
// - gcSaveGameSubscriber, gcProfileSubscriber, version 1 (read: exactly 1):
//   the cListSubscriber block.
// - gcGenericSubscriber, version 2 (read: exactly 2): the cListSubscriber
//   block, then the capacity (s32): the number of value slots, 0 for none.
//   The values are not stored. A negative capacity, or one the pool cannot
//   give, fails the read.
#include "core/cArray.h"
#include "core/cListSubscriber.h"
#include "core/cTypeRegistration.h"

class gcSaveGameSubscriber : public cListSubscriber {
    // Type id 437, parent cListSubscriber, created by New.
    C_TYPE(gcSaveGameSubscriber)

public:
    explicit gcSaveGameSubscriber(cBase* pOwner) : cListSubscriber(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The list state, from a subscriber of this class.
    void AssignCopy(cBase const* pSource) override;
    // Attaches, then subscribes to the current game's saved games, which
    // reports each of them.
    void Attach() override;
    // Unlinks from the saved games' ring, then detaches.
    void Detach() override;
    // item - 1; -1 for no item.
    int GetIndex(void* pItem) const override;
    // index + 1 while the index names a saved game of the settings; else no
    // item.
    void* GetItem(int nIndex) const override;
};

class gcProfileSubscriber : public cListSubscriber {
    // Type id 495, parent cListSubscriber, created by New.
    C_TYPE(gcProfileSubscriber)

public:
    explicit gcProfileSubscriber(cBase* pOwner) : cListSubscriber(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // Attaches, then subscribes to the current game's profiles.
    void Attach() override;
    // Unlinks from the profiles' ring, then detaches.
    void Detach() override;
    // item - 1; -1 for no item.
    int GetIndex(void* pItem) const override;
    // index + 1 while the index names a profile found by the settings; else
    // no item.
    void* GetItem(int nIndex) const override;
};

class gcGenericSubscriber : public cListSubscriber {
    // Type id 515, parent cListSubscriber, created by New.
    C_TYPE(gcGenericSubscriber)

public:
    explicit gcGenericSubscriber(cBase* pOwner) : cListSubscriber(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The list state and the values, from a subscriber of this class.
    void AssignCopy(cBase const* pSource) override;

    // True: scripts add and remove items.
    bool IsModifiable() const override { return true; }
    // Without value slots item - 1. With them the first position below the
    // count whose value equals the item's float, or -1.
    int GetIndex(void* pItem) const override;
    // Without value slots index + 1 for every index. With them slot index's
    // value as an item (slots at or past the count hold 0.0 or removed
    // values); no item outside the slots.
    void* GetItem(int nIndex) const override;
    // Without value slots one more item. With them, while the count is below
    // the capacity, one more item whose value goes to the slot at the old
    // count; an item beyond the capacity is ignored.
    void OnAdded(void* pItem) override;
    // An item the list holds (its index below the count) is removed: the
    // values after the first one equal to it move down a slot; the last
    // slot keeps its value. An item the list does not hold is ignored.
    void OnRemoved(void* pItem) override;

    // One slot per item the list can hold; empty for the index encoding.
    cArray<float> m_values;
};
