#include "physics/dynamics/eDynamicFluid.h"

#include "physics/dynamics/eFluidVolume.h"

C_TYPE_DEFINE(eDynamicFluid, eDynamicGeom, .m_nTypeId = 601);

eDynamicFluid::eDynamicFluid(cBase* pOwner) : eDynamicGeom(pOwner) {}

eDynamicFluid::~eDynamicFluid() { delete m_pFluidVolume; }
