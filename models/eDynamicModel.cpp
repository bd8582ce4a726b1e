/*
 * Implements a placed, animated model: per-model state built over a template and a mesh that other
 * models may share. Reset sizes the node transforms, animation state, controllers and collider
 * bodies from the mesh and template, and falls back to an empty state while the mesh is not
 * loaded. The broadphase refers to the collider records by address, so code that resizes or
 * replaces them takes them out first and puts them back last. The chosen skin supplies material
 * sets, which can fade from one to the next, and surface sets, which are handed to the colliders.
 * World placement also drives the sampled light colour, and the distance to the camera drives the
 * opacity.
 */
#include "models/eDynamicModel.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModelTemplate.h"
#include "models/eMeshRead.h"
#include "models/eSkin.h"
#include "physics/collision/eMeshShape.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/ePhysicsController.h"
#include "physics/dynamics/ePhysicsControllerTemplate.h"
#include "render/eCamera.h"
#include "render/eGeomMtl.h"
#include "render/eMaterialSet.h"
#include "sdk/os.h"
#include "world/eLightGrid.h"
#include "world/eRoom.h"
#include "world/eSurfaceSet.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <optional>

namespace {

constexpr unsigned int kModelVersion = 3;
// Version 2 blocks lack the stored word, so reading one leaves the model's current word in place.
constexpr unsigned int kOldestModelVersion = 2;

// The search limit handed to the light grid (squared room units).
constexpr float kLightSearchLimit = 1024.0f;
// A sample of full brightness lights the model at 1.5 times; the light never
// falls below 0.2 nor rises above 1.
constexpr float kLightGain = 1.5f;
// The floor is applied after the gain and clamp: a sample of 0 gives a target of 0.2, and one of
// 200 gives 200 / 255 * 1.5 = 1.18, held at 1.
constexpr float kLightFloor = 0.2f;
// The share of the way to the new sample that one call moves the light.
constexpr float kLightBlend = 0.05f;

// Index of the first entry of list equal to handle, or -1.
template <class T>
int IndexOf(cArray<cHandleT<T>> const& list, cHandleT<T> const& handle)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == handle)
            return i;
    return -1;
}

// Fade counters are 16-bit: longer fades are held at the longest.
int16_t ClampTicks(int nTicks) { return static_cast<int16_t>(std::clamp(nTicks, INT16_MIN, INT16_MAX)); }

// One light channel: the truncated byte of a value in [0, 1].
unsigned int LightByte(float fValue) { return static_cast<unsigned int>(255.0f * fValue); }

// A copy of the instance colours in the video pool of pPool; null without
// one or without room.
eModelInstanceColors* CopyInstanceColors(eModelInstanceColors const& source, cMemPool* pPool)
{
    cMemAllocator* pVideo = eMeshVideoAllocatorOf(pPool);
    if (!pVideo)
        return nullptr;
    // The suspension is taken only when the pool has an allocator, and it lasts until the function
    // returns, so it covers the allocation below.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool->GetAllocator())
        suspend.emplace(pPool);
    eModelInstanceColors* pColors = eMeshNewInstanceColors(pVideo, source.m_nNumColors);
    if (!pColors)
        return nullptr;
    // The count comes from the new block, which was created for the source's number of colours.
    std::copy_n(source.m_pColors, pColors->m_nNumColors, pColors->m_pColors);
    // The graphics hardware reads main memory rather than the CPU cache, so the copied colours,
    // two bytes each, are written back. This variant does not wait for the write-back to finish.
    DCStoreRangeNoSync(pColors->m_pColors, pColors->m_nNumColors * 2);
    return pColors;
}

// A controller copied for pModel drives pModel's bodies, not its source's.
void AdoptController(ePhysicsController* pController, eDynamicModel* pModel)
{
    if (!pController)
        return;
    pController->m_pModel = pModel;
    // A keyframed controller also keeps a pointer to the collider array itself. Left alone, it
    // would go on pointing into the source model.
    if (auto* pKeyframed = dcast<eKeyframedController*>(pController))
        pKeyframed->m_pColliders = &pModel->m_colliders;
}

} // namespace

C_TYPE_DEFINE(eDynamicModel, eDynamicGeom, .m_nTypeId = 45);

eDynamicModel::eDynamicModel(cBase* pOwner) : eDynamicGeom(pOwner) {}

eDynamicModel::~eDynamicModel()
{
    // The attachments go first, while the node frames that children hang
    // from are still there: each keeps its world placement, as detaching
    // promises.
    Detach();
    DetachChildren();
    // The tree and the pairs must not keep bodies that are about to go.
    if (GetBroadphase())
        RemoveFromBroadphase();
    // The colliders still hold this pointer, which is why they have to be out of the broadphase by
    // now. They are destroyed further down, after the controllers.
    delete m_pDefaultController;
    m_pDefaultController = nullptr;
    PlatformFree();
    m_skinningStamps.RemoveAll();
    m_morphState.m_weights.RemoveAll();
    m_nodeControllers.RemoveAll();
    m_lookAtControllers.RemoveAll();
    m_partialControllers.RemoveAll();
    m_animationStates.RemoveAll();
    m_physicsControllers.RemoveAll();
    m_colliders.RemoveAll();
    m_nodeTransforms.RemoveAll();
}

// ---------------------------------------------------------------------------
// Blocks

void eDynamicModel::Write(cFile& file) const
{
    // The order here is the order Read expects: the parent's part, the word, then the platform
    // part, all inside one versioned block.
    cWriteBlock block(file, kModelVersion);
    eDynamicGeom::Write(file);
    block.Write(static_cast<unsigned int>(m_nStoredWord));
    // The reader always opens a platform part; an empty one lets what this
    // system writes read back. The colours are the authoring tools' to write.
    eMeshWriteNoPlatform(file);
    block.End();
}

// Returns false after skipping the rest of the block when the version is unknown, the parent's
// part is refused or the file records a failure. The word is stored only once everything has been
// read, but the parent's part may already have changed by then.
bool eDynamicModel::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kModelVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested before the parent's read, so a block of another version changes
    // nothing in the model.
    if (nVersion < kOldestModelVersion || nVersion > kModelVersion || !eDynamicGeom::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Individual reads are not checked one by one. A count that differs from this one later means
    // that something in between failed.
    uint32_t const nFailures = file.GetFailureCount();
    // Starting from the current value lets version 2, which skips the read below, store the same
    // word back.
    unsigned int nWord = m_nStoredWord;
    if (nVersion >= 3)
        block.Read(nWord);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    PlatformRead(file, pPool);
    // A failure inside the platform part may still have produced colours, so they are released
    // before the read is refused.
    if (file.GetFailureCount() != nFailures) {
        PlatformFree();
        block.Skip();
        return false;
    }
    m_nStoredWord = nWord;
    return true;
}

// Nothing on this platform needs preparing before a reset; the colours that were read stay as they
// are.
void eDynamicModel::PlatformReset(cMemPool*, bool) {}

void eDynamicModel::PlatformRead(cFile& file, cMemPool* pPool)
{
    // Reading into a model that already has colours releases them first, since the pointer is
    // overwritten next.
    PlatformFree();
    m_pInstanceColors = eMeshReadInstanceColors(file, pPool);
}

// Clearing the pointer makes a second call harmless, which the destructor relies on after a failed
// read has already freed the colours.
void eDynamicModel::PlatformFree()
{
    if (!m_pInstanceColors)
        return;
    eMeshFreeInstanceColors(m_pInstanceColors);
    m_pInstanceColors = nullptr;
}

// ---------------------------------------------------------------------------
// Reset

void eDynamicModel::Reset(cMemPool* pPool, bool bFlag)
{
    PlatformReset(pPool, bFlag);
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    eDynamicMesh const* pMesh = pTemplate ? pTemplate->GetMesh() : nullptr;
    // A mesh object can exist before its data does. Until the flag clears, its counts are not used
    // and the model is reset as if it had no mesh.
    bool const bLoaded = pMesh && !(pMesh->GetFlags() & cObject::FLAG_NOT_LOADED);
    // This has to come before the controller array is resized or refilled, because it needs the
    // current controller alive and its index still valid.
    DeactivateReplacedController(pTemplate, bLoaded);
    // Resizing the colliders moves their records: the tree and the pairs
    // let go of them now and take the new ones at the end.
    if (GetBroadphase())
        RemoveFromBroadphase();
    if (!bLoaded) {
        // A radius of -1 stands for unset. The update flag is raised only when the radius really
        // changes, here and in the loaded case below.
        if (m_fRadius != -1.0f) {
            m_fRadius = -1.0f;
            SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
        }
        m_nCullMask = 0;
        m_nodeTransforms.RemoveAll();
        m_animationStates.RemoveAll();
        m_partialControllers.RemoveAll();
        m_lookAtControllers.RemoveAll();
        m_nodeControllers.RemoveAll();
        m_morphState.m_weights.RemoveAll();
        m_skinningStamps.RemoveAll();
        m_physicsControllers.SetSize(0);
        m_nCurrentController = -1;
        // With no template of its own to pass, the call still goes through the same creation path,
        // which replaces the default controller through the pointer.
        ePhysicsControllerTemplate::CreateAndResetInstance(pPool, this, nullptr, &m_pDefaultController);
        // The colliders would point to the controller just destroyed.
        m_colliders.RemoveAll();
        SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
        return;
    }

    // One frame per mesh node, indexed like the mesh's nodes; GetSubObjectToWorld relies on the
    // two matching.
    m_nodeTransforms.SetSize(pMesh->m_nodes.GetSize(), mOCS::Identity());
    if (m_fRadius != pMesh->m_fRadius) {
        m_fRadius = pMesh->m_fRadius;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    m_animationStates.SetSize(s_nNumAnimationStates, eModelAnimationState());
    m_partialControllers.SetSize(pTemplate->m_nPartialControllerCount, eModelPartialAnimationController());
    m_lookAtControllers.SetSize(pMesh->m_lookAts.GetSize(), eModelLookAtController());
    m_nodeControllers.SetSize(pTemplate->m_nodeNames.GetSize(), eModelNodeController());
    // Sized for the draw slot with the most morph targets, so the one array is long enough for
    // each slot.
    m_morphState.m_weights.SetSize(pMesh->m_nLargestMorphCount, 0.0f);
    m_physicsControllers.SetSize(pTemplate->m_controllerTemplates.GetSize());
    // Keeps the rule that the index is either -1 or a valid slot of the array.
    if (m_nCurrentController >= m_physicsControllers.GetSize())
        m_nCurrentController = -1;
    // A new body state is a new collider: identity frame, no motion, the
    // empty box, only flag 0x40, nothing linked.
    m_colliders.SetSize(pMesh->m_shapes.GetSize(), eRigidBodyState());

    UpdateStatic(pMesh);
    ResetAnimationState();

    // The partial and look-at controllers, like the node controllers after them, are cleared one
    // by one, so an entry that was there before the resize does not carry its old state over.
    for (int i = 0; i < m_partialControllers.GetSize(); ++i) {
        eModelPartialAnimationController& controller = m_partialControllers[i];
        controller.m_nActive = 0;
        for (eModelAnimationState& state : controller.m_states)
            state.Clear();
    }
    for (int i = 0; i < m_lookAtControllers.GetSize(); ++i) {
        eModelLookAtController& controller = m_lookAtControllers[i];
        controller.m_target.Set(0.0f, 0.0f, 0.0f);
        controller.m_fTargetW = 0.0f;
        controller.m_fHeading = 0.0f;
        controller.m_fPitch = 0.0f;
        controller.m_nFlags = 0;
    }
    for (int i = 0; i < m_nodeControllers.GetSize(); ++i)
        m_nodeControllers[i].Clear();

    // Only a mesh with skin vertices gets stamps, one per slot of the mesh. A rigid mesh leaves
    // the array empty.
    m_skinningStamps.SetSize(pMesh->HasSkin() ? pMesh->m_nSlotCount : 0, 0u);
    if (pTemplate->m_bSeparateCulling)
        SetDynamicGeomFlagsOnOff(DYN_CULLED_ALONE, 0);

    // An array that could not be resized (a full pool) keeps its old size:
    // only the slots both have are matched.
    int const nControllers = std::min(m_physicsControllers.GetSize(), pTemplate->m_controllerTemplates.GetSize());
    for (int i = 0; i < nControllers; ++i) {
        ePhysicsControllerTemplate const* pControllerTemplate = pTemplate->m_controllerTemplates[i];
        // The array owns its controllers: one made from another template
        // leaves through the array, so that nothing frees it twice.
        ePhysicsController* pController = m_physicsControllers[i];
        if (pController && pController->GetTemplate() != pControllerTemplate) {
            m_physicsControllers.Set(i, nullptr);
            pController = nullptr;
        }
        // A controller kept from the same template is passed in and reset; after a mismatch the
        // pointer is null. The result goes back into the array because the call may change the
        // pointer.
        ePhysicsControllerTemplate::CreateAndResetInstance(pPool, this, pControllerTemplate, &pController);
        m_physicsControllers.Set(i, pController);
    }
    // The default controller has to be settled before the loop below, which stores its address in
    // each collider.
    ePhysicsControllerTemplate::CreateAndResetInstance(pPool, this, pTemplate->m_pDefaultControllerTemplate,
                                                       &m_pDefaultController);

    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState& collider = m_colliders[i];
        SetShapeController(&collider, nullptr, 0);
        collider.m_nFlags |= eRigidBodyState::FLAG_UNPLACED;
        // The bound matters when the collider array could not be resized: a record beyond the
        // mesh's shapes gets no shape instead of an index past the end.
        collider.m_pShape = i < pMesh->m_shapes.GetSize() ? pMesh->m_shapes[i] : nullptr;
        // The flag records that the shape is exactly a mesh shape, and SetSurfaceSet uses it to
        // leave such a collider's surface alone. The other branch clears it, as the record may
        // have held another shape before.
        if (collider.m_pShape && collider.m_pShape->GetType() == eMeshShape::Type())
            collider.m_nFlags |= eRigidBodyState::FLAG_MESH_SHAPE;
        else
            collider.m_nFlags &= ~eRigidBodyState::FLAG_MESH_SHAPE;
        collider.m_pController = m_pDefaultController;
        collider.m_pGeom = this;
    }
    // The bodies join only now that shape, controller and owner are set, and their records will
    // not move again in this reset.
    if (eBroadphase* pBroadphase = GetBroadphase())
        AddToBroadphase(*pBroadphase);
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
}

// Switches the current controller off unless the reset will keep it. It is kept only when the same
// slot of the new template names the template it was made from: with slot 2 current and a new list
// of two entries, 2 < 2 fails and the controller is deactivated.
void eDynamicModel::DeactivateReplacedController(eDynamicModelTemplate const* pTemplate, bool bKeepsControllers)
{
    ePhysicsController* pCurrent = GetCurrentPhysicsController();
    if (!pCurrent)
        return;
    int const nIndex = m_nCurrentController;
    bool const bKept = bKeepsControllers && pTemplate && nIndex < pTemplate->m_controllerTemplates.GetSize() &&
        pTemplate->m_controllerTemplates[nIndex] == pCurrent->GetTemplate();
    if (bKept)
        return;
    // Deactivate runs while the index still names this controller; only then does the model go
    // back to having none.
    pCurrent->Deactivate(this);
    m_nCurrentController = -1;
}

// ---------------------------------------------------------------------------
// Copies

void eDynamicModel::AssignCopy(cBase const* pSource)
{
    eDynamicModel const* pModel = dcast<eDynamicModel const*>(pSource);
    cAssert(pModel);
    // Copying onto itself has to stop here, since the steps below free this model's colours and
    // default controller before copying the source's.
    if (!pModel || pModel == this)
        return;
    eDynamicModel const& source = *pModel;
    // The pool is found from this object's own address, so the copied colours and default
    // controller come from the copy's pool and not the source's.
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    // The source's colliders are copied over this model's own: those leave
    // the broadphase first.
    if (GetBroadphase())
        RemoveFromBroadphase();

    // The parent's part comes first because it brings over the geometry state, including the flag
    // that decides at the end whether the bodies join a broadphase.
    eDynamicGeom::operator=(source);
    // Each model frees its own colours: the copy takes a copy in its own
    // video pool, or none.
    PlatformFree();
    if (source.m_pInstanceColors)
        m_pInstanceColors = CopyInstanceColors(*source.m_pInstanceColors, pPool);
    m_nStoredWord = source.m_nStoredWord;
    m_nodeTransforms = source.m_nodeTransforms;
    m_skin = source.m_skin;
    m_materialSet = source.m_materialSet;
    m_nextMaterialSet = source.m_nextMaterialSet;
    m_nFadeDuration = source.m_nFadeDuration;
    m_nFadeTicksLeft = source.m_nFadeTicksLeft;
    m_surfaceSet = source.m_surfaceSet;
    m_colliders = source.m_colliders;
    // Each model frees its own default controller: the copy drives its
    // colliders with a copy of the source's.
    delete m_pDefaultController;
    m_pDefaultController = nullptr;
    // The copy is made with this model as its owner. Should it not be a physics controller the
    // pointer stays null, which AdoptController accepts.
    if (source.m_pDefaultController)
        m_pDefaultController = dcast<ePhysicsController*>(source.m_pDefaultController->Copy(pPool, this));
    AdoptController(m_pDefaultController, this);
    m_physicsControllers = source.m_physicsControllers;
    // The array's controllers still name the source as their model after the assignment, so each
    // is pointed at this one.
    for (int i = 0; i < m_physicsControllers.GetSize(); ++i)
        AdoptController(m_physicsControllers[i], this);
    // The source's current controller holds the source's bodies; the copy's
    // own stands inactive, and the game switches it on as after Reset.
    m_nCurrentController = -1;
    m_animationStates = source.m_animationStates;
    m_partialControllers = source.m_partialControllers;
    m_lookAtControllers = source.m_lookAtControllers;
    m_nodeControllers = source.m_nodeControllers;
    m_morphState = source.m_morphState;
    m_nLiveAnimations = source.m_nLiveAnimations;
    m_shadowChunk = source.m_shadowChunk;
    m_skinningStamps = source.m_skinningStamps;

    // The copied colliders are this model's bodies, driven by its default
    // controller, and in no broadphase yet.
    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState& collider = m_colliders[i];
        collider.m_pGeom = this;
        collider.m_pController = m_pDefaultController;
        // Both flags belong to bodies under an active controller, and the copy has none yet.
        collider.m_nFlags &= ~(eRigidBodyState::FLAG_SIMULATED | eRigidBodyState::FLAG_CHARACTER);
        // The copied links lead into the source's pairs and tree. If they were kept, taking this
        // body out of the broadphase could unlink the source's bodies instead.
        collider.m_pPairs = nullptr;
        collider.m_pTreePrev = nullptr;
        collider.m_pTreeNext = nullptr;
        collider.m_pTreeNode = nullptr;
    }
    // The copy takes the source's collision flag: it is in collision
    // through its own bodies.
    if (eBroadphase* pBroadphase = GetBroadphase())
        AddToBroadphase(*pBroadphase);
}

// ---------------------------------------------------------------------------
// Template and mesh

eDynamicModelTemplate* eDynamicModel::GetModelTemplate() const { return dcast<eDynamicModelTemplate*>(m_pTemplate); }

// Null without a template or a mesh. The not-loaded flag is not looked at here, so a caller that
// needs the mesh's data has to test it, as Reset does.
eDynamicMesh* eDynamicModel::GetMesh() const
{
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    return pTemplate ? pTemplate->GetMesh() : nullptr;
}

// ---------------------------------------------------------------------------
// Skins, material sets and surface sets

int eDynamicModel::GetSkinIndex() const
{
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    return pTemplate ? IndexOf(pTemplate->m_skins, m_skin) : -1;
}

// While a fade runs this reports the set being faded to. Fading from set 0 to set 2 gives 2 from
// the first tick, although set 0 is still the current one.
int eDynamicModel::GetMaterialSetIndex() const
{
    eSkin const* pSkin = m_skin.Get();
    if (!pSkin)
        return -1;
    return IndexOf(pSkin->m_materialSets, m_nFadeTicksLeft > 0 ? m_nextMaterialSet : m_materialSet);
}

int eDynamicModel::GetSurfaceSetIndex() const
{
    eSkin const* pSkin = m_skin.Get();
    return pSkin ? IndexOf(pSkin->m_surfaceSets, m_surfaceSet) : -1;
}

void eDynamicModel::SetSkin(int nSkin, int nMaterialSet, int nSurfaceSet, cTimeValue fadeTime)
{
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    // An index outside the template's list, such as -1, is the way to leave the model without a
    // skin.
    if (!pTemplate || nSkin < 0 || nSkin >= pTemplate->m_skins.GetSize()) {
        m_skin = cHandleT<eSkin>();
        m_materialSet = cHandleT<eMaterialSet>();
        m_surfaceSet = cHandleT<eSurfaceSet>();
        return;
    }
    // The skin is stored first because both calls below look their index up in the new skin's
    // lists.
    m_skin = cHandleT<eSkin>(pTemplate->m_skins[nSkin].Get());
    SetMaterialSet(nMaterialSet, fadeTime);
    SetSurfaceSet(nSurfaceSet);
}

void eDynamicModel::SetSkin(cHandleT<eSkin> skin, int nMaterialSet, int nSurfaceSet, cTimeValue fadeTime)
{
    m_skin = skin;
    SetMaterialSet(nMaterialSet, fadeTime);
    SetSurfaceSet(nSurfaceSet);
}

void eDynamicModel::SetMaterialSet(int nSet, cTimeValue fadeTime)
{
    // An index that is refused below therefore leaves no cull bits behind; a valid one has them
    // rebuilt at the end.
    m_nCullMask = 0;
    eSkin const* pSkin = m_skin.Get();
    if (!pSkin || nSet < 0 || nSet >= pSkin->m_materialSets.GetSize()) {
        m_materialSet = cHandleT<eMaterialSet>();
        return;
    }
    cHandleT<eMaterialSet> const set = pSkin->m_materialSets[nSet];
    // Less than one tick is an immediate switch, which also cancels a fade still running.
    if (fadeTime < 1) {
        m_nextMaterialSet = cHandleT<eMaterialSet>();
        m_nFadeDuration = 0;
        m_nFadeTicksLeft = 0;
        m_materialSet = set;
    } else {
        // A fade still running completes at once: its set is the one faded
        // from.
        if (m_nextMaterialSet.Get()) {
            // For example, if A is fading to B when C is asked for, B becomes the current set at
            // once and the new fade runs from B to C.
            m_materialSet = m_nextMaterialSet;
            m_nextMaterialSet = cHandleT<eMaterialSet>();
            m_nFadeDuration = 0;
            m_nFadeTicksLeft = 0;
        }
        m_nextMaterialSet = set;
        // Fading to the set already shown is no fade. This also covers asking again for the target
        // of a running fade: A to B, then B again, ends on B at once.
        if (m_nextMaterialSet == m_materialSet) {
            m_nextMaterialSet = cHandleT<eMaterialSet>();
            m_nFadeDuration = 0;
            m_nFadeTicksLeft = 0;
        } else {
            // A fade of 40,000 ticks is held at 32,767, the largest value the counters can hold.
            m_nFadeDuration = ClampTicks(fadeTime);
            m_nFadeTicksLeft = m_nFadeDuration;
        }
    }
    UpdateMaterialCullBits();
}

// Counts the fade down by dt and, when nothing is left, makes the next set the current one. With
// 10 ticks left a step of 4 leaves 6, and a further step of 6 or more completes the fade.
void eDynamicModel::UpdateMaterialFade(cTimeValue dt)
{
    if (m_nFadeTicksLeft <= 0 || !m_nextMaterialSet.Get())
        return;
    int const nLeft = m_nFadeTicksLeft - static_cast<int>(dt);
    if (nLeft > 0) {
        m_nFadeTicksLeft = ClampTicks(nLeft);
        return;
    }
    m_materialSet = m_nextMaterialSet;
    m_nextMaterialSet = cHandleT<eMaterialSet>();
    m_nFadeDuration = 0;
    m_nFadeTicksLeft = 0;
    // The old set no longer counts, so its cull bits are dropped here.
    UpdateMaterialCullBits();
}

void eDynamicModel::UpdateMaterialCullBits()
{
    eMaterialSet const* pCurrent = m_materialSet.Get();
    eMaterialSet const* pNext = m_nextMaterialSet.Get();
    // Both sets take part during a fade, so the mask is the union of their bits. A missing set
    // adds none.
    m_nCullMask = static_cast<uint8_t>((pCurrent ? pCurrent->GetCullBits() : 0) | (pNext ? pNext->GetCullBits() : 0));
}

void eDynamicModel::GetMaterialSetWeights(float* pCurrent, float* pNext) const
{
    *pCurrent = 1.0f;
    *pNext = 0.0f;
    // Without a running fade the weights stay at 1 for the current set and 0 for the next.
    if (m_nFadeTicksLeft <= 0 || !m_nextMaterialSet.Get())
        return;
    float const fElapsed = cTimeValue(m_nFadeDuration - m_nFadeTicksLeft).GetSeconds();
    // The next set fades in over the first half while the current one stays full; the current one
    // then fades out over the second half. For a one-second fade, 0.25 s gives current 1 and next
    // 0.5, 0.5 s gives both 1, and 0.75 s gives current 0.5 and next 1. One of the two is thus at
    // full weight throughout.
    float const fHalf = cTimeValue(m_nFadeDuration).GetSeconds() / 2.0f;
    if (fElapsed < fHalf) {
        *pNext = fElapsed / fHalf;
    } else {
        *pNext = 1.0f;
        *pCurrent = 1.0f - (fElapsed - fHalf) / fHalf;
    }
}

void eDynamicModel::SetSurfaceSet(int nSet)
{
    eSkin const* pSkin = m_skin.Get();
    // An index out of range, or no skin, gives an empty handle. The loop below still runs then, so
    // the colliders lose their old surfaces too.
    m_surfaceSet = pSkin && nSet >= 0 && nSet < pSkin->m_surfaceSets.GetSize() ? pSkin->m_surfaceSets[nSet]
                                                                               : cHandleT<eSurfaceSet>();
    eSurfaceSet const* pSurfaces = m_surfaceSet.Get();
    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState& collider = m_colliders[i];
        // A mesh shape's triangles name their own surfaces.
        if (!(collider.m_nFlags & eRigidBodyState::FLAG_MESH_SHAPE)) {
            // A missing shape counts as index -1, which fails the range test below and yields an
            // empty surface.
            int const nIndex = collider.m_pShape ? collider.m_pShape->m_nSurfaceIndex : -1;
            bool const bListed = pSurfaces && nIndex >= 0 && nIndex < pSurfaces->m_surfaces.GetSize();
            collider.m_surface = bListed ? pSurfaces->m_surfaces[nIndex] : cHandleT<eSurface>();
        }
        // Minimum above maximum is the empty box, so no old extent survives into the update. A
        // collider without a shape keeps this box.
        collider.m_box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
        collider.m_box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        if (collider.m_pShape)
            collider.Update(GetBroadphase());
    }
}

// ---------------------------------------------------------------------------
// Geometry

eSurface* eDynamicModel::GetSurface(int nIndex) const
{
    eSurfaceSet const* pSurfaces = m_surfaceSet.Get();
    // The index counts within the current surface set, the same numbering that the shapes' surface
    // indices use.
    if (!pSurfaces || nIndex < 0 || nIndex >= pSurfaces->m_surfaces.GetSize())
        return nullptr;
    return pSurfaces->m_surfaces[nIndex].Get();
}

int eDynamicModel::GetSubObjectIndex(cName const& name, int nStart) const
{
    cAssert(nStart >= 0);
    eDynamicMesh const* pMesh = GetMesh();
    if (!pMesh || name.IsEmpty())
        return -1;
    // The first match at or after nStart wins, so nodes that share a name can be walked by passing
    // the last result plus one: with the name at nodes 2 and 5, a start of 3 finds 5.
    for (int i = std::max(nStart, 0); i < pMesh->m_nodes.GetSize(); ++i)
        if (pMesh->m_nodes[i].m_name == name)
            return i;
    return -1;
}

void eDynamicModel::GetSubObjectToWorld(int nIndex, mOCS* pFrame) const
{
    // A node past the transforms (a child still hanging from a node of a
    // mesh that is gone) falls back to the model's own frame.
    if (nIndex >= 0 && nIndex < m_nodeTransforms.GetSize()) {
        *pFrame = m_nodeTransforms[nIndex];
        return;
    }
    // The model's own frame may be out of date, so it is brought up to date on demand. The cast is
    // needed because this query is const.
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<eDynamicModel*>(this)->UpdateLocalToWorld();
    *pFrame = m_localToWorld;
}

void eDynamicModel::UpdateLocalToWorld()
{
    eDynamicGeom::UpdateLocalToWorld();
    // The light is sampled at the new world position, so it has to follow the parent's update of
    // the frame.
    UpdateLight();
}

void eDynamicModel::UpdateLight()
{
    if (!(GetDynamicGeomFlags() & DYN_SAMPLE_LIGHT))
        return;
    eDynamicGeom const* pParent = GetParent();
    // An attached model takes its parent's colour, so that the two are lit alike. This applies
    // only to a parent of exactly this type that is not culled on its own; otherwise the model
    // samples for itself.
    if (pParent && pParent->GetType() == Type() && !(pParent->GetDynamicGeomFlags() & DYN_CULLED_ALONE)) {
        m_lightColor = pParent->m_lightColor;
        return;
    }

    // Full white is the sample when there is no room, no grid, no nearby entry, or the position
    // lies outside the room's box.
    unsigned int nSample[3] = {255, 255, 255};
    eRoom const* pRoom = m_pRoom;
    eLightGrid const* pGrid = pRoom ? pRoom->m_pLightGrid : nullptr;
    mVec3 const& position = m_localToWorld.position;
    if (pGrid && pGrid->m_nodes.GetSize() > 0 && pGrid->m_samples.GetSize() > 0) {
        mBox const& box = pRoom->m_box;
        bool const bInside = position.x >= box.min.x && position.x <= box.max.x && position.y >= box.min.y &&
            position.y <= box.max.y && position.z >= box.min.z && position.z <= box.max.z;
        if (bInside) {
            mVec3 local;
            // The box test above uses the world position, while the grid is searched in the room's
            // own space.
            local.XformInv(position, pRoom->m_transform);
            float fBest = kLightSearchLimit;
            int nBest = -1;
            pGrid->Locate(0, local, &fBest, &nBest);
            if (nBest >= 0 && nBest < pGrid->m_samples.GetSize()) {
                // The sample packs 5 bits of red, 6 of green and 5 of blue. Scaling by 8, 4 and 8
                // brings them to byte range, with 248, 252 and 248 as the largest values.
                unsigned int const nColor = pGrid->m_samples[nBest].m_nColor;
                nSample[0] = (nColor >> 11 & 0x1F) * 8;
                nSample[1] = (nColor >> 5 & 0x3F) * 4;
                nSample[2] = (nColor & 0x1F) * 8;
            }
        }
    }

    bool const bAtOnce = (GetDynamicGeomFlags() & DYN_LIGHT_AT_ONCE) != 0;
    // The request holds for one sample only; later calls blend again.
    if (bAtOnce)
        SetDynamicGeomFlagsOnOff(0, DYN_LIGHT_AT_ONCE);
    unsigned int const nCurrent[3] = {m_lightColor.GetRed(), m_lightColor.GetGreen(), m_lightColor.GetBlue()};
    unsigned int nNew[3];
    for (int c = 0; c < 3; ++c) {
        float fTarget = std::clamp(static_cast<float>(nSample[c]) / 255.0f * kLightGain, 0.0f, 1.0f);
        fTarget = std::max(fTarget, kLightFloor);
        float fValue = fTarget;
        if (!bAtOnce) {
            float const fCurrent = static_cast<float>(nCurrent[c]) / 255.0f;
            // Each call covers a twentieth of the remaining distance, so the light changes
            // gradually while the model moves. From 0 towards 1 the first step gives 0.05, stored
            // as byte 12.
            fValue = fCurrent + kLightBlend * (fTarget - fCurrent);
        }
        nNew[c] = LightByte(fValue);
    }
    // Only the three colour channels are sampled; the alpha is carried over.
    m_lightColor = eColor::FromRGBA(nNew[0], nNew[1], nNew[2], m_lightColor.GetAlpha());
}

float eDynamicModel::GetOpacity(eCamera const& camera, float fOpacity) const
{
    eDynamicGeom const* pParent = GetParent();
    // A child fades with its parent: its own scale goes into the factor and the parent's distances
    // decide the rest. Distance is therefore measured once, at the top of the chain.
    if (pParent && pParent->GetTemplate())
        return pParent->GetOpacity(camera, fOpacity * m_fOpacityScale);
    if (!GetTemplate())
        return 0.0f;
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<eDynamicModel*>(this)->UpdateLocalToWorld();

    // An orthographic camera leaves the distance at 0, as depth does not change the apparent size
    // there.
    float fDistance = 0.0f;
    if (!camera.IsOrtho())
        fDistance = camera.m_cameraToWorld.position.Distance(m_localToWorld.position) * camera.m_fFOVScale;
    float const fRadius = GetRadius();
    eDynamicGeomTemplate const* pGeomTemplate = dcast<eDynamicGeomTemplate const*>(GetTemplate());
    float const fFade = pGeomTemplate ? pGeomTemplate->m_fFadeDistance : 0.0f;
    // Full up to the fade distance plus one radius, then falling to 0 over two radii. With a fade
    // distance of 100 and a radius of 10, the factor is 1 at 110, 0.5 at 120 and 0 at 130.
    float fFar = 1.0f;
    // An unset (negative) radius would lift the fall above 1.
    if (fDistance > fFade + fRadius)
        fFar = std::clamp(1.0f - (fDistance - fFade - fRadius) / (2.0f * fRadius), 0.0f, 1.0f);

    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    float const fNearFade = pTemplate ? pTemplate->m_fNearFadeDistance : 0.0f;
    float fNear = 1.0f;
    // A near distance of 0 turns the near fade off. With 4 and a radius of 2 the factor is 0 below
    // 4, 0.5 at 5 and 1 from 6 on. A radius of 0 never reaches the division, since the two tests
    // then meet at the same distance.
    if (fNearFade != 0.0f && !(camera.m_nFlags & eCamera::FLAG_NO_NEAR_FADE)) {
        if (fDistance < fNearFade)
            fNear = 0.0f;
        else if (fDistance < fNearFade + fRadius)
            fNear = (fDistance - fNearFade) / fRadius;
    }
    // The factors multiply, so one at 0 hides the model whatever the others are.
    return fNear * fFar * fOpacity * m_fOpacityScale;
}

void eDynamicModel::OnRemovedFromWorld() {}
