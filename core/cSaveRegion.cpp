#include "core/cSaveRegion.h"

#include "sdk/os.h"

#include <cstring>

static_assert(cSaveRegion::s_nSize == OS_SAVE_REGION_SIZE);

// Zero-filled static storage: the heap set-up restores into it during static
// initialisation, whichever file's initialiser runs first.
constinit uint8_t cSaveRegion::s_resetSaveRegion[s_nSize] = {};

void cSaveRegion::HandleRestoreSaveRegion() { std::memcpy(s_resetSaveRegion, OSHostGetSaveRegionMemory(), s_nSize); }
