#pragma once
// A placed, animated, skinned model: the instance of an
// eDynamicModelTemplate, showing its template's eDynamicMesh. It plays
// keyframe clips on the mesh's nodes (a full-body blend stack, partial
// layers, node controllers and look-at points), wears one of its template's
// skins with a cross-fade between material sets, samples its light from
// its room's light grid, fades with distance, and collides through one
// rigid-body state per collision shape of its mesh, moved by its default
// (keyframed) physics controller or by the controller the game switches
// to.
//
// File block, version 3 written, versions 2 and 3 read: a nested block of
// version 1 holding the eGeom block, then (version 3) the stored word
// (u32). After it the platform part: a block of version 1 (0 skipped)
// holding a presence byte and, when set, the instance colours (u32 count,
// then that many 16-bit colours) read into the video pool. Write writes an
// empty platform part (version 1, presence 0), where Read looks for it.
//
// The source files split the class by concern: eDynamicModel.cpp (blocks,
// Reset, skins, material fades, light, opacity, sub-objects, copies),
// eDynamicModelColliders.cpp (colliders and physics controllers),
// eDynamicModelAnimation.cpp (playback, partial layers, pose update),
// eDynamicModelDraw.cpp (culling, skinning and drawing) and
// eDynamicModelShadow.cpp (the shadow volume).
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mOCS.h"
#include "math/mQuat.h"
#include "math/mVec3.h"
#include "models/eAnimation.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eMeshRead.h"
#include "models/eModelAnimationState.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "platform/eDynamicVertChunk.h"

#include <cstdint>

class eBroadphase;
class eDynamicMesh;
class eDynamicModelTemplate;
class eMaterialSet;
class ePhysics;
class ePhysicsController;
class eSkin;
class eSurfaceSet;

class eDynamicModel : public eDynamicGeom {
    // Type id 45, parent eDynamicGeom, created by New.
    C_TYPE(eDynamicModel)

public:
    enum : uint8_t {
        // Sample the room's light grid in UpdateLocalToWorld.
        DYN_SAMPLE_LIGHT = 0x40,
        // Take the next light sample at once instead of blending to it.
        DYN_LIGHT_AT_ONCE = 0x80,
    };
    // The full-body blend stack's depth after Reset.
    static constexpr int s_nNumAnimationStates = 4;
    // The pose buffer's room: a model plays meshes of at most 255 nodes.
    static constexpr int s_nMaxPoseNodes = 255;

    explicit eDynamicModel(cBase* pOwner);
    // Leaves the parent and lets the children go (each keeps its place at
    // its node), then destroys the default controller, frees the platform
    // data, releases every array and empties the controllers. A model in
    // collision takes its colliders out of the broadphase first.
    ~eDynamicModel() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for another version or a nested block that
    // fails; the platform part is then not read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Rebuilds the instance from its template: node transforms, blend
    // stack, partial, look-at and node controllers, morph weights, skinning
    // stamps, physics controllers and colliders sized from the mesh and the
    // template. Without a loaded mesh the model keeps none of them. The skin
    // is not chosen here: the owner calls SetSkin afterwards. A current
    // controller that the Reset destroys is deactivated first; a model in
    // collision takes its colliders out of the broadphase before they are
    // rebuilt and puts the new ones back after.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a dynamic model: the eDynamicGeom part, then every
    // field. What each model frees is the copy's own: a copy of the instance
    // colours in its video pool (none without one), copies of the
    // controllers driving its own colliders, none of them current; the
    // copied colliders are its bodies, driven by its default controller.
    // The target's old colliders leave the broadphase first; a copy in
    // collision puts its own into the physics world's broadphase.
    void AssignCopy(cBase const* pSource) override;

    // Nothing: the model has no console state to reset.
    void PlatformReset(cMemPool* pPool, bool bFlag);
    // Reads the platform part into the instance colours (from Read only).
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Frees the instance colours.
    void PlatformFree();

    // The model's template, or null.
    eDynamicModelTemplate* GetModelTemplate() const;
    // The template's mesh resolved now, or null (no template, stale handle).
    eDynamicMesh* GetMesh() const;

    // --- Skins, material sets and surface sets -----------------------------

    // Index of the current skin in the template's skins; -1 without
    // template or when not listed.
    int GetSkinIndex() const;
    // Index in the skin's material sets of the set being faded to while a
    // fade runs, else of the current set; -1 without skin or when not
    // listed.
    int GetMaterialSetIndex() const;
    // Index of the current surface set in the skin's; -1 when not listed.
    int GetSurfaceSetIndex() const;
    // Selects the template's skin by index, then the material set (fading
    // over fadeTime) and the surface set; an index out of range clears
    // skin, material set and surface set.
    void SetSkin(int nSkin, int nMaterialSet, int nSurfaceSet, cTimeValue fadeTime);
    // Stores the skin unchecked, then selects the material and surface set.
    void SetSkin(cHandleT<eSkin> skin, int nMaterialSet, int nSurfaceSet, cTimeValue fadeTime);
    // Selects the skin's material set nSet: at once for a fade below one
    // tick, else faded in over fadeTime (a running fade completes first).
    void SetMaterialSet(int nSet, cTimeValue fadeTime);
    // Selects the skin's surface set nSet (0 when out of range) and
    // refreshes the colliders' surfaces and boxes.
    void SetSurfaceSet(int nSet);
    // The drawing weights of the cross-fade: while a fade runs the next set
    // rises to 1 over its first half and the current set falls to 0 over
    // its second; without a fade the current set is drawn at 1 and the next
    // at 0.
    void GetMaterialSetWeights(float* pCurrent, float* pNext) const;

    // --- Geometry ------------------------------------------------------------

    // The surface of the current surface set at a shape's surface index;
    // null without surface set or out of range.
    eSurface* GetSurface(int nIndex) const override;
    // The first mesh node at or after nStart (>= 0) with that name; -1
    // without mesh, for an empty name or no match.
    int GetSubObjectIndex(cName const& name, int nStart) const override;
    // Node nIndex's world frame; an index below 0, or past the nodes (a
    // child of a node of a mesh since gone), gives the model's own frame,
    // brought up to date first.
    void GetSubObjectToWorld(int nIndex, mOCS* pFrame) const override;
    // The eDynamicGeom update, then (DYN_SAMPLE_LIGHT) the light: a model
    // child of a model copies its parent's light; any other samples its
    // room's light grid (white without one), scaled by 1.5 into [0.2, 1] and
    // blended 5 % a call unless DYN_LIGHT_AT_ONCE.
    void UpdateLocalToWorld() override;
    // The parent's opacity for an attached model; else near fade x far fade
    // x fOpacity x opacity scale; 0 without template.
    float GetOpacity(eCamera const& camera, float fOpacity) const override;
    // Nothing.
    void OnRemovedFromWorld() override;
    // Switching collision (FLAG_COLLIDE) on puts every collider into the
    // physics world's broadphase, pairing those already placed; switching
    // it off takes them out (RemoveFromBroadphase). Then the flags change as
    // for any dynamic geometry. Without a physics world only the flags
    // change.
    void SetGeomFlagsOnOff(unsigned int nOn, unsigned int nOff) override;

    // --- Drawing ---------------------------------------------------------------

    // Once per frame (the cull id is the video frame): queues one record per
    // draw slot whose material resolves to a model material (plus its extra
    // passes and, during a cross-fade, the next set's material), skins the
    // queued slots into the vertex cache unless this frame's skinning is
    // done, and builds this frame's shadow volume. The frustum and the clip
    // flags are not used.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Draws one queued record: the slot's skinned vertices from this
    // frame's cache (inflated for a silhouette material), its rigid chunks,
    // or, for the shadow slot, this frame's shadow volume.
    void Draw(eDrawInfo const& info) const override;
    // False when the first listed slot with a skinned chunk was skinned this
    // video frame (every listed slot then keeps this frame's vertices); true
    // otherwise, and when no listed slot has a skinned chunk.
    bool NeedsSkinning(eDynamicMesh const* pMesh, int nSlots, int const* pSlots) const;
    // Skins slot nSlot's first skinned chunk with the bone matrices
    // (pMatrices: one mOCS a bone) into the vertex cache and stamps the
    // slot; a full cache leaves the stamp as it was.
    void FillDynamicVertices(eDynamicMesh const* pMesh, void const* pMatrices, int nSlot) const;
    // Builds this frame's shadow volume from the mesh's shadow shell posed
    // by the node transforms and the bone matrices (null: the shell's bone
    // groups cannot be posed and no volume is built). No volume when the
    // shell passes the working arrays or the chunk memory is exhausted.
    void ExtrudeShadowVolume(mOCS const* pMatrices, eDynamicMesh const* pMesh) const;

    // --- Colliders and physics controllers ---------------------------------

    // Places pending colliders from their nodes (re-pairing those that
    // moved) and hands every collider the default controller drives its
    // animated frame for the step; a placement snaps the current
    // controller's constraints once.
    void UpdateColliders(eDynamicMesh const* pMesh, cTimeValue dt);
    // Collider nIndex's world frame. No range check.
    void GetColliderToWorld(int nIndex, mOCS* pFrame) const;
    // How far the colliders reach below the model's origin: the current
    // controller's answer, else the default controller's when not 0, else
    // the model's z minus its colliders' lowest point; 0 without mesh.
    float GetColliderHeight() const;
    // *ppState = the collider of the mesh shape of that name, or null.
    void GetCollisionInfoFromName(cName const& name, eRigidBodyState** ppState);
    // At least one collider.
    bool HasCollision() const { return m_colliders.GetSize() > 0; }
    // Gives collider pState to pController, or back to the default
    // controller (losing the character and simulated flags) when null,
    // ORing the low 16 bits of nFlags into its flags; in collision its box
    // is emptied so that its next update recomputes it.
    void SetShapeController(eRigidBodyState* pState, ePhysicsController* pController, unsigned int nFlags);
    // Makes the controller of exactly class pType current (null: none),
    // deactivating the previous one and activating the new one. False when
    // no controller has that class: none is current then.
    bool SetPhysicsController(cType const* pType);
    ePhysicsController* GetCurrentPhysicsController();
    ePhysicsController const* GetCurrentPhysicsController() const;
    // Marks every collider to be placed from its node at the next update
    // (bZeroVelocity also stops them) and tells the current controller.
    void SnapControllerTo(mOCS const& frame, bool bZeroVelocity);
    // Takes every collider out of the physics world's broadphase (out of
    // the tree, unpaired, an empty box); bipeds standing on the model
    // forget their ground. Nothing without a physics world.
    void RemoveFromBroadphase();
    // The physics world's broadphase while the model is in collision, the
    // one its colliders' updates move them in; null out of collision or
    // without a physics world.
    eBroadphase* GetBroadphase() const;
    // Every biped of the world's biped ring standing on pGround forgets its
    // ground (no ground geometry, sub-object 0): for models leaving the
    // broadphase or the world.
    static void ForgetGround(ePhysics& world, eGeom const* pGround);
    // The named collider shape's casts and contact queries, in its own
    // coordinates.
    bool CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const override;
    bool CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const override;
    int GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres, mCollideInfo const* pMoves,
                         eContactCollector* pCollector) const override;
    int GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                         eContactCollector* pCollector) const override;

    // --- Animation -----------------------------------------------------------

    // Pushes a full-body clip on the blend stack from start time s (clamped
    // to the clip; looping clips over a looping state keep its phase when
    // s >= 0). The clip's length, or -1 for a clip that does not resolve or
    // is partial, or a model without states.
    int PlayAnimation(cHandleT<eAnimation> clip, cTimeValue start);
    // The newest state, or null when none is live.
    eModelAnimationState* GetAnimationState() const;
    // Empties the blend stack.
    void ResetAnimationState();
    // One step: the material fade, then (when the pose needs it) the pose
    // from the bind frames or the blended clips, the colliders, and the
    // children flagged to follow.
    void Update(cTimeValue dt) override;
    // Node transforms from the mesh's bind pose.
    void UpdateStatic(eDynamicMesh const* pMesh);
    // Node transforms from the blended clips, partial layers, node
    // controllers and look-at points. A clip applies only with one key per
    // node transform and at most s_nMaxPoseNodes of them: on a mesh of more
    // nodes nothing applies, the stack empties and the next update shows the
    // bind pose of every node.
    void UpdateDynamic(eDynamicMesh const* pMesh, cTimeValue dt);
    // The full-body motion of node nNode over the next dt (translation in
    // the node's frame at the start, rotation), as the next UpdateDynamic
    // with the same dt gives it; the model is not changed.
    void CalcNodeDelta(cTimeValue dt, int nNode, mVec3* pTranslation, mQuat* pRotation) const;

    // Plays a partial clip on controller nController from start time s; the
    // clip's length, or -1 (clip does not resolve or is not partial, index
    // out of range).
    int PlayPartialAnimation(cHandleT<eAnimation> clip, int nController, cTimeValue start);
    // The controller's newest state when its clip resolves, else null.
    eModelAnimationState* GetPartialAnimationState(int nController);
    // Releases a controller: its states fade out. Out of range: ignored.
    void ClearPartialAnimationController(int nController);
    // Stops a controller at once. Out of range: ignored.
    void ResetPartialAnimationController(int nController);

    // --- Fields --------------------------------------------------------------

    // Owned, in the video pool; read by the platform part.
    eModelInstanceColors* m_pInstanceColors = nullptr;
    // Kept in the block and copied; not interpreted.
    uint32_t m_nStoredWord = 0;
    // World frame of every mesh node; 0 is the model's own.
    cArray<mOCS> m_nodeTransforms;
    cHandleT<eSkin> m_skin;
    cHandleT<eMaterialSet> m_materialSet;
    // The set being faded in; 0 when no fade runs.
    cHandleT<eMaterialSet> m_nextMaterialSet;
    // Ticks.
    int16_t m_nFadeDuration = 0;
    int16_t m_nFadeTicksLeft = 0;
    cHandleT<eSurfaceSet> m_surfaceSet;
    // One per collision shape of the mesh.
    cArrayBase<eRigidBodyState> m_colliders;
    // Owned; made from the template's default controller template.
    ePhysicsController* m_pDefaultController = nullptr;
    // Owned; one per controller template of the template.
    cBaseArrayT<ePhysicsController*> m_physicsControllers{this};
    // Index into m_physicsControllers; -1 is none.
    int32_t m_nCurrentController = -1;
    // The blend stack, 0 the newest; states 0 to live count - 1 are in use.
    cArrayBase<eModelAnimationState> m_animationStates;
    cArrayBase<eModelPartialAnimationController> m_partialControllers;
    cArrayBase<eModelLookAtController> m_lookAtControllers;
    cArrayBase<eModelNodeController> m_nodeControllers;
    eModelMorphState m_morphState;
    // 0 to 4.
    int8_t m_nLiveAnimations = 0;
    // This frame's shadow-volume vertex chunk.
    eDynamicChunkHandle m_shadowChunk = {};
    // Per draw slot: high 16 bits the low 16 bits of the video frame of the
    // slot's last skinning, low 16 bits its first cache vertex.
    cArray<unsigned int> m_skinningStamps;

private:
    // Advances the material fade by dt; at its end the next set becomes
    // current.
    void UpdateMaterialFade(cTimeValue dt);
    // The material cull bits from the current and the next set.
    void UpdateMaterialCullBits();
    // Puts every collider into the tree (the box of a placed one computed
    // first) and pairs those not pending placement.
    void AddToBroadphase(eBroadphase& broadphase);
    // The current controller, when this Reset is about to destroy it (no
    // mesh, no slot left for it, or another template in its slot), lets its
    // colliders go first and is current no more.
    void DeactivateReplacedController(eDynamicModelTemplate const* pTemplate, bool bKeepsControllers);
    // Samples the light (UpdateLocalToWorld).
    void UpdateLight();
    // Ages and applies the partial layers over the pose (UpdateDynamic).
    void UpdatePartialControllers(cTimeValue dt, eAnimationKey* pKeys, bool* pMoving, bool* pScaled);
};
