#pragma once
// A trigger: a placed volume of the world that runs script when entities enter it, stay in it or leave it.
// Only the type record is here so far, which typed references test
// against; the class's fields and operations come with its own code.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

class gcTrigger : public cObject {
    // Type id 155, parent cObject, folder "Triggers", extension "trg", flags 0.
    C_ABSTRACT_TYPE(gcTrigger)
};
