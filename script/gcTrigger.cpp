#include "script/gcTrigger.h"

C_TYPE_DEFINE(gcTrigger, cObject, .m_nTypeId = 155, .m_pDataDir = "Triggers", .m_pFileExt = "trg");
