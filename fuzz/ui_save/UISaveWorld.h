#pragma once
// What the saved-UI target and its seeds share: two layers (the full-screen
// kind and a world layer) and the registered dialogs a saved game may name:
// two plain dialogs and a shared one, each with a test widget, the shared
// one with a live copy open on the world layer.
#include "core/cMemPool.h"
#include "ui/gcUI.h"

class cInStream;
class cOutStream;
class gcUIDialog;

class UISaveWorld {
public:
    // The dialogs in pPool, registered, the copy open.
    explicit UISaveWorld(cMemPool* pPool);
    // Both layers emptied, every live copy freed (those a restore made that
    // no stack took too), the dialogs unregistered and deleted.
    ~UISaveWorld();
    UISaveWorld(UISaveWorld const&) = delete;
    UISaveWorld& operator=(UISaveWorld const&) = delete;

    // Saves the screen layer and then the world layer, each as the
    // dynamic-instance pass followed by the stack pass.
    void Save(cOutStream& out);
    // Restores the two layers from the stream in the same order.
    void Restore(cInStream& in);

    gcUI m_screen{nullptr, 0};
    gcUI m_world{nullptr, gcUI::s_nWorldLayer};
    gcUIDialog* m_pPlain[2] = {};
    gcUIDialog* m_pShared = nullptr;
};
