#pragma once
// The observer through which a list on screen follows a list of items that
// lives elsewhere (the supported languages, the player profiles, the saved
// games, a list the script fills). The base keeps the view state every such
// list needs and updates it when the source reports added, removed or
// cleared items; a subclass knows its source: it attaches to and detaches
// from it and translates between an item and its index.
//
// A source keeps one head pointer per list it offers, to a ring of
// subscribers: circular and doubly linked through m_pPrev and m_pNext. An
// item is an opaque pointer-sized value whose meaning the subclass and its
// source define.
//
// A subscriber does not detach itself when it is destroyed: its owner
// detaches it first (asserted).
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

class cListSubscriber : public cBase {
public:
    // Type id 391 under cBase; abstract, so no creation function.
    C_ABSTRACT_TYPE(cListSubscriber)

    // Detached, with nothing selected or visible and no items.
    explicit cListSubscriber(cBase* pOwner);
    // Asserts that the owner has detached the subscriber.
    ~cListSubscriber() override;

    // An empty block of version 1.
    void Write(cFile& file) const override;
    // Reads that block: false for another version (the file is then after
    // the block) or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The short name of the subscriber's type record, or "" when it has none.
    void GetName(char* pBuffer) const override;

    // False: the script cannot add or remove items.
    virtual bool IsModifiable() const;
    // Marks the subscriber attached. Subclasses call this first, then
    // subscribe to their source.
    virtual void Attach();
    // When attached: nothing selected or visible, no items, detached.
    // Subclasses first unlink from their source, then call this.
    virtual void Detach();
    // The index of an item in the list, or -1.
    virtual int GetIndex(void* pItem) const = 0;
    // The item at an index.
    virtual void* GetItem(int nIndex) const = 0;
    // One more item; the first one becomes selected and first visible.
    virtual void OnAdded(void* pItem);
    // The item is about to be removed: the count, the selection and the
    // first visible row follow (GetIndex must still know the item).
    virtual void OnRemoved(void* pItem);
    // No items, nothing selected or visible; stays attached.
    virtual void OnCleared();

    // The number of rows the list shows at once.
    void SetNumVisible(int nNumVisible) { m_nNumVisible = nNumVisible; }
    // Selects an index clamped into the list (-1 in an empty list) and
    // scrolls it into view.
    void Select(int nIndex);

    // Tell every subscriber of the ring at rpHead of an added or removed item,
    // or of a cleared list. A handler may detach its own subscriber.
    static void NotifyAdd(cListSubscriber*& rpHead, void* pItem);
    static void NotifyRemove(cListSubscriber*& rpHead, void* pItem);
    static void NotifyClear(cListSubscriber*& rpHead);

    // Links a subscriber into the ring at rpHead: at the tail, or as a ring
    // of one that becomes the head.
    static void Link(cListSubscriber*& rpHead, cListSubscriber* pSubscriber);
    // Unlinks a subscriber from the ring at rpHead (the head moves on when it
    // is the head, and becomes null when it was alone) and clears its links.
    // A subscriber with links that is not in the ring (a copy of a linked
    // one) only has its links cleared, so its source's neighbours stay.
    static void Unlink(cListSubscriber*& rpHead, cListSubscriber* pSubscriber);
    // Whether the subscriber is one of the ring at pHead.
    static bool IsInRing(cListSubscriber const* pHead, cListSubscriber const* pSubscriber);

    cListSubscriber* m_pPrev;
    cListSubscriber* m_pNext;
    bool m_bAttached;
    // Index of the selected item; -1 for none.
    int32_t m_nSelected;
    // Index of the item in the first visible row; -1 for none.
    int32_t m_nFirstVisible;
    int32_t m_nCount;
    int32_t m_nNumVisible;

protected:
    // Copies the seven fields above, ring links included; what subclasses'
    // AssignCopy does once the source is known to be of their class.
    void CopyListState(cListSubscriber const& source);

private:
    // Moves m_nFirstVisible so that the (clamped) selection is in view.
    void ShowSelection();
    // No items, nothing selected or visible.
    void ClearView();
};
