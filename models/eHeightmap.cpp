#include "models/eHeightmap.h"

C_TYPE_DEFINE(eHeightmap, eStaticGeom, .m_nTypeId = 85);
