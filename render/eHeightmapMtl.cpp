#include "render/eHeightmapMtl.h"

C_TYPE_DEFINE(eHeightmapMtl, eGeomMtl, .m_nTypeId = 81);
