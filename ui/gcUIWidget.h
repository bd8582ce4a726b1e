#pragma once
// A widget of a dialog: the base of the controls, groups and lists that a
// dialog's root group holds, addressed by the dialog through sub-handles.
// Only the type record is here so far, which the game's subtitle targets
// name; the class's fields and operations come with its own code.
#include "core/cNamed.h"
#include "core/cTypeRegistration.h"

class gcUIWidget : public cNamed {
    // Type id 132, parent cNamed, abstract, no folder or extension, flags 0.
    C_ABSTRACT_TYPE(gcUIWidget)
};
