#include "camera/gcCinematic.h"

C_TYPE_DEFINE(gcCinematic, cObject, .m_nTypeId = 355, .m_pDataDir = "Cinematics", .m_pFileExt = "cin");
