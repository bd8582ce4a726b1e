#pragma once
// A custom attack that entity statements perform.
// Only the type record is here so far, which typed references test
// against; the class's fields and operations come with its own code.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

class gcEntityCustomAttack : public cObject {
    // Type id 461, parent cObject, folder "CustomAttacks", extension "cat", flags 5.
    C_ABSTRACT_TYPE(gcEntityCustomAttack)
};
