#include "entity/gcEntityCustomAttack.h"

C_TYPE_DEFINE(gcEntityCustomAttack, cObject, .m_nTypeId = 461, .m_pDataDir = "CustomAttacks", .m_pFileExt = "cat",
              .m_nFlags = 5);
