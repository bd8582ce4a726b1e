#include "ui/gcUIControl.h"

C_TYPE_DEFINE(gcUIControl, gcUIWidget, .m_nTypeId = 513);
