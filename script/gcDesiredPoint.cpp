/*
 * Registers ten typed reference classes as children of gcDesiredObject, each under its own numeric
 * type id. No method bodies are needed here, because the classes take their behaviour from the
 * gcDesiredObjectT template.
 */
#include "script/gcDesiredPoint.h"

C_TYPE_DEFINE(gcDesiredPoint, gcDesiredObject, .m_nTypeId = 333);
C_TYPE_DEFINE(gcDesiredPath, gcDesiredObject, .m_nTypeId = 319);
C_TYPE_DEFINE(gcDesiredSprite, gcDesiredObject, .m_nTypeId = 366);
C_TYPE_DEFINE(gcDesiredSoundData, gcDesiredObject, .m_nTypeId = 508);
C_TYPE_DEFINE(gcDesiredPortal, gcDesiredObject, .m_nTypeId = 549);
C_TYPE_DEFINE(gcDesiredTimer, gcDesiredObject, .m_nTypeId = 303);
C_TYPE_DEFINE(gcDesiredTrigger, gcDesiredObject, .m_nTypeId = 302);
C_TYPE_DEFINE(gcDesiredSkin, gcDesiredObject, .m_nTypeId = 530);
C_TYPE_DEFINE(gcDesiredCustomAnimation, gcDesiredObject, .m_nTypeId = 511);
C_TYPE_DEFINE(gcDesiredCustomAttack, gcDesiredObject, .m_nTypeId = 463);
