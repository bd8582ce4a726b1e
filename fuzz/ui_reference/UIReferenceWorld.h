#pragma once
// What the reference target and its seeds share: a factory holding a
// shared dialog of three test widgets (and a plain dialog), so that
// handle records in a reference's file resolve to them, and the block a
// reference is read from (version 1 holding one polymorphic member).
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

class gcUIDialog;
class gcUIWidget;

inline constexpr unsigned int kUIReferenceVersion = 1;

struct UIReferenceWorld {
    static constexpr int s_nWidgets = 3;

    // Everything made in pool; one that cannot be made is a finding.
    explicit UIReferenceWorld(cMemPool& pool);
    ~UIReferenceWorld();
    UIReferenceWorld(UIReferenceWorld const&) = delete;
    UIReferenceWorld& operator=(UIReferenceWorld const&) = delete;

    TestFactory* m_pFactory;
    gcUIDialog* m_pShared;
    gcUIDialog* m_pPlain;
    gcUIWidget* m_pWidgets[s_nWidgets];
};
