#include "render/eModelMtl.h"

C_TYPE_DEFINE(eModelMtl, eGeomMtl, .m_nTypeId = 19);
