#pragma once
// What an entity's primary controllers share and what must survive a
// controller switch, one record per entity with controllers, owned by the
// entity. Only the velocity is here yet: the record's other fields come with
// the controllers.
#include "math/mVec3.h"

struct gcEntityControllerCommonState {
    // The entity's velocity in units per second, measured as it moves.
    mVec3 m_velocity{0.0f, 0.0f, 0.0f};
};
