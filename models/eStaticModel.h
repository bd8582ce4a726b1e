#pragma once
// A placed, unanimated model: an instance of a static model template that
// shows its static mesh. Culling picks a level of detail by camera distance
// (scaled by the camera's field of view), fades the model out past the last
// level and in near the camera, walks the level's box tree in the model's
// own frame and queues one draw record per display list and material pass,
// with the display list's index as the record's user value. Drawing binds
// the mesh's quantised vertex arrays and calls that one list. Collision
// queries go to the mesh shape the collision walk found.
//
// File block, version 2 written, versions 1 and 2 read:
//   the eStaticGeom block (version 1);
//   the frame's position, then its right, forward and up rows (floats);
//   version 2: the persisted word (u32);
//   the platform block, version 1 (version 0 skipped): a presence byte;
//     when nonzero the colour count (u32) and that many RGB565 colours, into
//     the video pool the loading pool names, as host-order words (the
//     graphics processor reads its arrays in the CPU's word order). The
//     writer writes an empty one (presence 0): the colours are the
//     authoring tools' to write.
//
// Node stamps: each node of each level keeps the id of the last cull that
// visited it (bits 0-29), so that a model reached through several portals
// in one cull queues each node once. Bits 30-31 count the node's children
// that queued under the stamp; they are kept as the stamp word's format has
// them and copied with it, though no decision reads them.
//
// What a cull trusts is only what the model's own state covers: between a
// mesh's load and the model's next Reset the template's LOD distances and
// the stamps may be sized for the old mesh, and levels or nodes beyond them
// are not culled.
//
// Sharing after AssignCopy: the copy refers to the source's instance
// colours. The models that refer to one record hold one share record that
// counts them (made by the first copy, in the copy's pool); PlatformFree (a
// new Read, the destructor) drops this model's share, and the model that
// drops the last share frees the colours, whichever goes first. A copy
// whose share record cannot be had has no colours.
#include "core/cArray.h"
#include "models/eMeshRead.h"
#include "world/eStaticGeom.h"

#include <cstdint>

class eMaterialSet;
class eModelMtl;
class eStaticMesh;
class eStaticMeshVisLOD;
class eStaticModelTemplate;
struct eMeshShare;
struct eStaticMeshVisData;
struct eStaticMeshVisNode;

// One node's stamp word.
struct eStaticModelNodeCullId {
    static constexpr uint32_t s_nStampMask = 0x3FFFFFFF;
    static constexpr uint32_t s_nCounterShift = 30;

    uint32_t GetStamp() const { return m_nWord & s_nStampMask; }
    bool IsStamped(uint32_t nCullId) const { return GetStamp() == (nCullId & s_nStampMask); }
    // The cull id, counter cleared.
    void Stamp(uint32_t nCullId) { m_nWord = nCullId & s_nStampMask; }
    // One more child queued under the stamp (modulo 4).
    void CountChild() { m_nWord = GetStamp() | ((((m_nWord >> s_nCounterShift) + 1) & 3u) << s_nCounterShift); }

    uint32_t m_nWord = 0;
};

// The stamps of one level, one per node.
class eStaticModelNodeCullIdLOD {
public:
    eStaticModelNodeCullIdLOD() = default;
    // The inner array is copied into the pool of the target.
    eStaticModelNodeCullIdLOD(eStaticModelNodeCullIdLOD const& source);
    eStaticModelNodeCullIdLOD& operator=(eStaticModelNodeCullIdLOD const& source);

    cArray<eStaticModelNodeCullId> m_nodes;
};

class eStaticModel : public eStaticGeom {
    // Type id 29, parent eStaticGeom, created by New.
    C_TYPE(eStaticModel)

public:
    // Geometry flag: the finest level is queued whole, with no distance
    // choice and no node walk (sky and weather geometry).
    static constexpr uint8_t s_nFlagNoLOD = 0x08;
    // Camera flag: no near fade.
    static constexpr uint32_t s_nCameraNoNearFade = 0x10;
    // The near fade runs over this many units past the near-fade distance.
    static constexpr float s_fNearFadeRange = 2.0f;
    // The node walk's stack.
    static constexpr int s_nMaxWalkDepth = 32;

    // The geometry part; no colours, no stamps, word 0.
    explicit eStaticModel(cBase* pOwner);
    // PlatformFree, the stamps, then the geometry part.
    ~eStaticModel() override;

    void Write(cFile& file) const override;
    // The block above; false, at the block's end and with the model
    // unchanged, for another version or a nested block that fails. A
    // damaged platform block leaves the model without colours.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Material cull bits from the template's material set (and their pass
    // materials), the mesh's radius (-1 without a mesh; a change queues a
    // location update), and one stamp per node of each level.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a static model: the geometry part, a share of its
    // colours, the stamps and the word.
    void AssignCopy(cBase const* pSource) override;

    // Forwarded to the shape that the collision info names.
    bool CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const override;
    bool CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const override;
    int GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres, mCollideInfo const* pMoves,
                         eContactCollector* pCollector) const override;
    int GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                         eContactCollector* pCollector) const override;

    // Queues the records of the level the camera distance selects. With
    // overrides, the first that is a model material replaces every material
    // (none: nothing is queued).
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Queues one level: the near fade, then the whole level (inside the
    // frustum, or a tree of at most 2 nodes) or the node walk. The bools
    // are passed on only.
    void CullLOD(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins, mFrustum const& localFrustum,
                 unsigned int nClipFlags, int nLevel, float fDistance, float fOpacity, bool bUnused,
                 eModelMtl const* pOverride, bool bUnused2) const;
    // Queues every display list of a level, or of one node; the bools and
    // the integer are not used.
    void AddDrawInfos(eCamera const& camera, eCameraBins* pBins, eStaticMeshVisData const* pVisData,
                      eStaticMeshVisLOD const* pLOD, eMaterialSet const* pMaterials, eModelMtl const* pOverride,
                      float fOpacity, bool bUnused, float fDistance, bool bUnused2, unsigned int nUnused) const;
    void AddDrawInfos(eCamera const& camera, eCameraBins* pBins, eStaticMeshVisNode const* pNode,
                      eStaticMeshVisData const* pVisData, eMaterialSet const* pMaterials, eModelMtl const* pOverride,
                      float fOpacity, bool bUnused, float fDistance, bool bUnused2, unsigned int nUnused) const;
    // Draws the display list the record names, with its material's
    // per-draw set-up.
    void Draw(eDrawInfo const& info) const override;
    // The surface at nIndex of the template's surface set; null without one
    // or past its list.
    eSurface* GetSurface(int nIndex) const override;
    // The geometry part's removal, then, in a physics world: bipeds
    // standing on the model forget their ground and the broadphase drops
    // every pair with the model.
    void OnRemovedFromWorld() override;

    // Reads the platform block (from Read only).
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Nothing: the colours need no set-up.
    void PlatformReset(cMemPool* pPool, bool bFlag);
    // Drops this model's share of the colours, freeing them when it was the
    // last.
    void PlatformFree();

    eStaticModelTemplate* GetModelTemplate() const;
    // The template's mesh; null without one or for a mesh that is not
    // static.
    eStaticMesh* GetMesh() const;
    eModelInstanceColors const* GetInstanceColors() const { return m_pInstanceColors; }
    cArray<eStaticModelNodeCullIdLOD> const& GetNodeCullIds() const { return m_nodeCullIds; }

    // Stored from block version 2 on and copied; nothing reads it.
    uint32_t m_nPersistedWord = 0;

private:
    // What a cull resolves once: the template, its static mesh and its
    // material set (null when it does not resolve).
    struct Resolved {
        eStaticModelTemplate const* pTemplate;
        eStaticMesh const* pMesh;
        eMaterialSet const* pMaterials;
    };

    // CullLOD over what Cull resolved. The frustum is in the model's frame,
    // or, with pFrustumToLocal, in world space and brought into the model's
    // frame by it when the node walk needs it.
    void CullLevel(Resolved const& r, unsigned int nCullId, eCamera const& camera, eCameraBins* pBins,
                   mFrustum const& frustum, mOCS const* pFrustumToLocal, unsigned int nClipFlags, int nLevel,
                   float fDistance, float fOpacity, eModelMtl const* pOverride) const;
    // The node walk of one level under the stamps it has.
    void WalkNodes(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins, mFrustum const& localFrustum,
                   unsigned int nClipFlags, eStaticMeshVisLOD const& lod, eStaticModelNodeCullIdLOD* pStamps,
                   eStaticMeshVisData const* pVisData, eMaterialSet const* pMaterials, eModelMtl const* pOverride,
                   float fDistance, float fOpacity) const;
    // Queues one display list (index nList) and its passes.
    void AddDisplayList(eCamera const& camera, eCameraBins* pBins, eStaticMeshVisData const* pVisData, int nList,
                        eMaterialSet const* pMaterials, eModelMtl const* pOverride, float fOpacity,
                        float fDistance) const;

    eModelInstanceColors* m_pInstanceColors = nullptr;
    // Null while this model is the only holder of its colours; a copy made
    // from a const source sets the source's, hence mutable.
    mutable eMeshShare* m_pColorShare = nullptr;
    // Written during culling.
    mutable cArray<eStaticModelNodeCullIdLOD> m_nodeCullIds;
};
