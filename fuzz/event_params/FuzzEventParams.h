#pragma once
// What the event-parameter target and its seeds share: two objects
// registered with the object manager under fixed GUIDs, so that streamed
// handles can name objects that resolve.
#include "script/gcConstant.h"

// The registered objects (made on first use, kept for the process).
gcVariable* FuzzEventObject(int nIndex);
