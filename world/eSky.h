#pragma once
// The sky drawn behind the rooms of an environment: layer geometry (drawn
// in draw layer 0, in insertion order) and placed pieces (in their
// materials' layers), instances of geometry templates that Reset builds.
//
// Block, version 5: the cObject block; the layer template handles (s32
// count, then each handle); the placed templates (cBaseArray form, each an
// eSkyGeomTemplate). Older files are read too:
//   4: the cObject block; a float V; the layer template handles; a second
//      list of handles, each read as an unplaced piece of scale V;
//   3: the cObject block; a 4-byte value (dropped); the layer template
//      handles; the layer instances themselves (cBaseArray form, geometry),
//      each given the template of its index.
// Every read ends with Reset.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"

class eCamera;
class eCameraBins;
class eGeom;
class eGeomTemplate;
class eSkyGeomTemplate;
struct mFrustum;

class eSky : public cObject {
    // Type id 473, parent cObject, "Skies", "sky", flags 0.
    C_TYPE(eSky)

public:
    // All four arrays empty.
    explicit eSky(cBase* pOwner);
    ~eSky() override;

    void Write(cFile& file) const override;
    // Versions 3, 4 and 5, then Reset with pPool. False, at the block's end,
    // for another version, an object block that fails, a placed template or
    // a version-3 instance of the wrong class, or a block too short.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Makes an instance per layer template (flag 0x08 on, scale 1, flags
    // 0xE0 kept on) and per placed template (scale at least 1e-5; a placed
    // piece gets its frame, applied only when the instance is flagged for an
    // update or the frame differs from its own); missing templates leave
    // empty slots.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, the handles, then deep copies of the placed templates
    // and of both instance arrays; the source is of this class (asserted).
    void AssignCopy(cBase const* pSource) override;
    // The object part, the layer templates, then each placed template
    // (entered on every walk: pieces carry no mark). The instances are not
    // followed.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Culls the layer instances with the queue forcing layer 0 (clip flags
    // 0x40, no overrides, opacity 1), then the placed instances with forcing
    // off and the forced layer back at 2.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins) const;

    cArray<cHandleT<eGeomTemplate>> m_layerTemplates;
    cBaseArrayT<eSkyGeomTemplate*> m_placedTemplates;
    cBaseArrayT<eGeom*> m_layerInstances;
    cBaseArrayT<eGeom*> m_placedInstances;

private:
    bool ReadVersion(cReadBlock& block, cFile& file, cMemPool* pPool);
};

// The group of skies in a factory.
using eSkyGroup = cTypedGroup<474>;
