#include "net/gcReplicationGroup.h"

uint16_t gcReplicationGroup::s_nUpdateCount = 0;
