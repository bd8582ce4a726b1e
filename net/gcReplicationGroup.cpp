/*
 * Defines the shared update count and checks the slot count at compile time.
 */
#include "net/gcReplicationGroup.h"

#include "net/nwNetwork.h"

static_assert(gcReplicationGroup::s_nNumSlots == nwNetwork::s_nMaxGameConnections);

uint16_t gcReplicationGroup::s_nUpdateCount = 0;
