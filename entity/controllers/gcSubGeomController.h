#pragma once
// The controller of one sub-geometry of an entity, made from its geometry
// configuration when the configuration names a controller class. Only the
// record the entity holds is here; the controllers themselves come with
// the sub-geometry configurations.
#include "core/cBase.h"

class gcSubGeomController : public cBase {
public:
    explicit gcSubGeomController(cBase* pOwner) : cBase(pOwner) {}
};
