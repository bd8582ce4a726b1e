/*
 * Defines the type records of the target's geometry and its template.
 */
#include "fuzz/world_objects/WorldObjects.h"

C_TYPE_DEFINE(FuzzDynamicGeom, eDynamicGeom, .m_nTypeId = 766);
C_TYPE_DEFINE(FuzzGeomTemplate, eDynamicGeomTemplate, .m_nTypeId = 767);
