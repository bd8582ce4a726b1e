#pragma once
// What the camera-reference target and its seeds share: an entity
// registered in a factory, so that a reference's entity record resolves to
// it, followed by view 1's camera and the override entity of view 2's.
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

class gcEntity;

struct CameraReferenceWorld {
    // Everything made in pool; one that cannot be made is a finding.
    explicit CameraReferenceWorld(cMemPool& pool);
    ~CameraReferenceWorld();
    CameraReferenceWorld(CameraReferenceWorld const&) = delete;
    CameraReferenceWorld& operator=(CameraReferenceWorld const&) = delete;

    TestFactory* m_pFactory;
    gcEntity* m_pFollowed;
    gcEntity* m_pOverride;
};
