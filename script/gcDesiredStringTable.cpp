/*
 * Registers the string-table reference type; gcDesiredObjectT supplies its behaviour.
 */
#include "script/gcDesiredStringTable.h"

C_TYPE_DEFINE(gcDesiredStringTable, gcDesiredObject, .m_nTypeId = 464);
