#include "platform/eSound.h"

C_TYPE_DEFINE(eSound, cBase, .m_nTypeId = 93);
