#pragma once
// What the camera-save target and its seeds share: the five views set up
// as a split-screen game leaves them (cameras in several modes and blends,
// dialogs open on the full-screen layer and on the views' layers, one of
// them hidden, a shared dialog's live copy), and the views' part of a saved
// game as the game's visitor writes and reads it.
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

class gcGame;
class gcUIDialog;

struct CameraSaveWorld {
    static constexpr int s_nDialogs = 4;

    // Everything made in pool, the views set up; one that cannot be made is
    // a finding.
    explicit CameraSaveWorld(cMemPool& pool);
    // Closes every dialog, frees the released copies and resets the views.
    ~CameraSaveWorld();
    CameraSaveWorld(CameraSaveWorld const&) = delete;
    CameraSaveWorld& operator=(CameraSaveWorld const&) = delete;

    TestFactory* m_pFactory;
    // Three plain dialogs and, last, a shared one.
    gcUIDialog* m_pDialogs[s_nDialogs];
};

// The game (its "Dynamic Instances" pool holds live copies) for the whole
// run.
gcGame& CameraSaveGame();
// The dynamic pass, then the views' records, as a saved game holds them.
FuzzBytes CameraSaveWrite();
