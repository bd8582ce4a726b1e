#pragma once
// A loading screen: a small package of its own file ("LoadingScreens"/"ls")
// holding one dialog and what the dialog needs (textures, materials,
// sprites, fonts, strings, scripts, models ...). The main thread shows the
// dialog full screen while the loader thread reads a map. At most one
// exists at a time, s_pLoadingScreen; the game keeps it in its
// "Loading/Cinematic" pool.
//
// File block, version 2 (versions 1 and 2 are read):
//   the factory record (cFactory::Write)
//   the groups section (cFactory::WriteGroups; version 2 only, a version 1
//     loading screen has no groups in its file)
//   handle: the dialog
#include "core/cFactory.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"

class gcUIDialog;

class gcLoadingScreen : public cFactory {
public:
    // Type id 399 under cFactory, "LoadingScreens"/"ls", files of its own.
    C_TYPE(gcLoadingScreen)

    static constexpr int s_nNumGroups = 20;
    static constexpr unsigned int s_nVersion = 2;

    // The current loading screen; null when there is none.
    static gcLoadingScreen* s_pLoadingScreen;

    // Becomes the current loading screen and the owner of its pool and of
    // that pool's video and audio companions, then creates its 20 groups in
    // its pool.
    explicit gcLoadingScreen(cBase* pOwner);
    // Deletes the groups with their objects and leaves no current loading
    // screen.
    ~gcLoadingScreen() override;

    void Write(cFile& file) const override;
    // Another version, or a factory record that fails, leaves the file at
    // the block's end and gives false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Only from another loading screen, and it copies nothing.
    void AssignCopy(cBase const* pSource) override;
    // The factory's walk, then the dialog.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The 20 groups: textures, materials, sprites, dialogs, functions,
    // string tables, sounds, fonts, animations, custom animations, material
    // sets, meshes, surfaces, surface sets, skins, constants, enumerations,
    // state machines, geometry templates, entity templates.
    cGroup** GetGroups(int* pCount) override;

    // The dialog shown while loading; empty until read.
    cHandleT<gcUIDialog> m_dialog;
    // Owned, owner the loading screen; a slot is null when the pool had no
    // room for its group.
    cGroup* m_pGroups[s_nNumGroups] = {};
};
