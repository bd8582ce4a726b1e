#include "entity/gcObjectRelationship.h"

C_TYPE_DEFINE(gcObjectRelationship, cBase, .m_nTypeId = 305);
