#include "world/eSurface.h"

C_TYPE_DEFINE(eSurface, cObject, .m_nTypeId = 57, .m_pDataDir = "Surfaces", .m_pFileExt = "srf", .m_nFlags = 5);
