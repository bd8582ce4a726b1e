#include "net/gcNetGame.h"

uint32_t gcNetGame::s_nFlags = 0;
