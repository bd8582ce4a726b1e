#pragma once
// The sky drawn behind the rooms of an environment: layer geometry (drawn
// in draw layer 0, in insertion order) and placed pieces (in their
// materials' layers), instances of geometry templates.
//
// Only what rooms call of it is here: the instance arrays and Cull. Its
// block, its placed templates and the Reset that builds the instances come
// with the sky itself; until then no sky is created by type id.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

class eCamera;
class eCameraBins;
class eGeom;
class eGeomTemplate;
struct mFrustum;

class eSky : public cObject {
    // Type id 473, parent cObject, "Skies", "sky", flags 0.
    C_ABSTRACT_TYPE(eSky)

public:
    // All four arrays empty.
    explicit eSky(cBase* pOwner);
    ~eSky() override;

    // Culls the layer instances with the queue forcing layer 0, then the
    // placed instances with forcing off and the forced layer back at 2.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins) const;

    cArray<cHandleT<eGeomTemplate>> m_layerTemplates;
    // The placed templates (objects of their own class, not built yet).
    cBaseArray m_placedTemplates;
    cBaseArrayT<eGeom*> m_layerInstances;
    cBaseArrayT<eGeom*> m_placedInstances;
};
