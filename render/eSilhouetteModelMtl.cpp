#include "render/eSilhouetteModelMtl.h"

C_TYPE_DEFINE(eSilhouetteModelMtl, eModelMtl, .m_nTypeId = 128);
