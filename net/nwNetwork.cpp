#include "net/nwNetwork.h"

void (*nwNetwork::s_errorNotify)() = nullptr;
void (*nwNetwork::s_networkConnEst)() = nullptr;
nwSocketHandle nwNetwork::s_hGameSocket = 0;
int32_t nwNetwork::s_lastError = 0;
