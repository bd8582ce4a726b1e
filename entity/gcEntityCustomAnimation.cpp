#include "entity/gcEntityCustomAnimation.h"

C_TYPE_DEFINE(gcEntityCustomAnimation, cObject, .m_nTypeId = 406, .m_pDataDir = "CustomAnimations", .m_pFileExt = "can",
              .m_nFlags = 5);
