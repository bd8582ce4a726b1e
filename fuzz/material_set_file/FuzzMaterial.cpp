/*
 * Defines the runtime type of FuzzMaterial, derived from eGeomMtl, with id 850.
 */
#include "fuzz/material_set_file/FuzzMaterial.h"

C_TYPE_DEFINE(FuzzMaterial, eGeomMtl, .m_nTypeId = FuzzMaterial::s_nTypeId);
