#include "world/eSky.h"

#include "math/mFrustum.h"
#include "render/eCameraBins.h"
#include "world/eGeom.h"

C_TYPE_DEFINE(eSky, cObject, .m_nTypeId = 473, .m_pDataDir = "Skies", .m_pFileExt = "sky");

eSky::eSky(cBase* pOwner) : cObject(pOwner), m_placedTemplates(this), m_layerInstances(this), m_placedInstances(this) {}

eSky::~eSky()
{
    m_placedInstances.RemoveAll();
    m_layerInstances.RemoveAll();
    m_placedTemplates.RemoveAll();
}

void eSky::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins) const
{
    auto cullAll = [&](cBaseArrayT<eGeom*> const& instances) {
        for (int i = 0; i < instances.GetSize(); ++i)
            if (eGeom const* pGeom = instances[i])
                pGeom->Cull(nCullId, camera, frustum, pBins, mFrustum::kClipStart, 0, nullptr, 1.0f);
    };
    pBins->SetForceLayer(true, 0);
    cullAll(m_layerInstances);
    pBins->SetForceLayer(false, 2);
    cullAll(m_placedInstances);
}
