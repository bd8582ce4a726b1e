#include "ui/gcUIWidget.h"

C_TYPE_DEFINE(gcUIWidget, cNamed, .m_nTypeId = 132);
