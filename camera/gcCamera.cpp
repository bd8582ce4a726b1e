#include "camera/gcCamera.h"

bool gcCamera::s_bPauseModeEnabled = false;
