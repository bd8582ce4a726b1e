#pragma once
// The shared set-up of static models: the static mesh they show, the
// material and surface sets they draw and collide with, the camera distance
// below which each level of detail is chosen, and how near the camera may
// come before they fade away. Its instances are eStaticModel.
//
// File block, version 5 written, versions 3 to 5 read:
//   the eStaticGeomTemplate block (version 1);
//   the mesh handle;
//   versions 4 and 5: the material-set handle, the surface-set handle;
//   version 3: a count (s32) and that many material-set handles, then a
//     count and that many surface-set handles; the first of each list is
//     kept (an empty list keeps the held handle), the others are dropped;
//   the near-fade distance (float);
//   the LOD distances: a count (s32), then that many floats;
//   versions 3 and 4: the old instance-colour byte, which a mesh that
//     resolves without its own flag takes.
// Read ends with Reset. A block refused anywhere leaves the template as it
// was, at the block's end.
//
// A mesh handle that names a mesh of another kind (a skinned one) counts as
// no mesh.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "world/eStaticGeomTemplate.h"

class cReadBlock;
class eMaterialSet;
class eMesh;
class eStaticMesh;
class eSurfaceSet;

class eStaticModelTemplate : public eStaticGeomTemplate {
    // Type id 30, parent eStaticGeomTemplate, created by New; folder,
    // extension and flags are the parent's.
    C_TYPE(eStaticModelTemplate)

public:
    // Each level is chosen below its distance; past the last one the model
    // fades out over this many units.
    static constexpr float s_fFadeOutRange = 10.0f;
    // The spacing of the distances a template starts with.
    static constexpr float s_fDefaultLODStep = 1000.0f;

    // No mesh, sets or LOD distances; no near fade.
    explicit eStaticModelTemplate(cBase* pOwner);
    // Releases the LOD distances, then the object part.
    ~eStaticModelTemplate() override;

    void Write(cFile& file) const override;
    // The block above; false, at the block's end and with every field as it
    // was, for another version, a nested block that fails or a block that
    // ends before its fields.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Fits the LOD distances to the mesh's levels: none without a mesh,
    // untouched while the mesh is not loaded, else one per level (kept
    // values stay, new ones are 0; an empty list becomes 1000, 2000, ...).
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a static model template: the object part, the
    // three handles, the near fade and the distances.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the mesh, the material set and the
    // surface set.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // eStaticModel.
    cType const* GetInstanceType() const override;

    // The mesh, resolved now; null when the handle does not resolve or names
    // a mesh that is not static.
    eStaticMesh* GetMesh() const;

    cHandleT<eMesh> m_mesh;
    cHandleT<eMaterialSet> m_materialSet;
    cHandleT<eSurfaceSet> m_surfaceSet;
    // 0: no near fade. Else instances nearer than this vanish and fade in
    // over the next 2 units.
    float m_fNearFadeDistance = 0.0f;
    // Per level of the mesh, the distance below which it is chosen.
    cArray<float> m_lodDistances;

private:
    // The fields after the nested block, of a block of nVersion, into the
    // given holders; false when the block ends before them.
    bool ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool, cHandleT<eMesh>* pMesh,
                    cHandleT<eMaterialSet>* pMaterialSet, cHandleT<eSurfaceSet>* pSurfaceSet, float* pfNearFade,
                    cArray<float>* pDistances, bool* pbOldInstanceColors);
};
