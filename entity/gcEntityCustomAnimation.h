#pragma once
// A custom animation that entity statements play.
// Only the type record is here so far, which typed references test
// against; the class's fields and operations come with its own code.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

class gcEntityCustomAnimation : public cObject {
    // Type id 406, parent cObject, folder "CustomAnimations", extension "can", flags 5.
    C_ABSTRACT_TYPE(gcEntityCustomAnimation)
};
