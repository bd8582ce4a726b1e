#include "script/gcDesiredEnumeration.h"

C_TYPE_DEFINE(gcDesiredEnumeration, gcDesiredObject, .m_nTypeId = 705);
