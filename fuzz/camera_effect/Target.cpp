// A camera effect or a lens flare read from its file (the input's last byte
// chooses: even an effect, odd a flare; the rest is the file) in the pool
// of a factory holding a sprite material, a model material and a sprite
// (fuzz/camera_effect/FuzzCameraEffects.h).
//
// What was read is exercised. An effect: every layer is of the layer class
// and owned by the effect; it is switched on in two slots and as a fixed
// effect of a camera registered with a draw queue, culled, and every record
// checked (the effect's geometry, the screen camera, a key layer in 0..7,
// the layer counts never past the records) and drawn to the kit's recorder.
// A flare: every entry is of the entry class, owned by the flare, and names
// itself. Both: the walk reports the object and each member once from it; a
// copy writes the same bytes; what read writes what reads back as the same
// bytes. Everything is deleted: the pools must be as they were.
#include "fuzz/camera_effect/FuzzCameraEffects.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzVideo.h"

#include "core/cMemPool.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eCameraEffect.h"
#include "render/eCameraEffectMgr.h"
#include "render/eLensFlare.h"
#include "sdk/gx.h"

#include <cstring>
#include <memory>

namespace {

constexpr char const* kInputPath = "CameraEffects/fuzz.bin";

// The pool the input is read in, and one as large for the copy and the
// object read back, so that whatever fitted once fits again.
cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz camera effects", 4u << 20, 0);
    return s_pool;
}
cMemPool& CopyPool()
{
    static cDynamicMemPool s_pool("Fuzz camera effect copies", 4u << 20, 0);
    return s_pool;
}

// The members of an object array: each null or of class pType and owned by
// pOwner. Their number.
int CheckMembers(cBaseArray const& members, cType const* pType, cBase const* pOwner)
{
    int n = 0;
    for (int i = 0; i < members.GetSize(); ++i) {
        cBase const* pMember = members[i];
        if (!pMember)
            continue;
        FuzzCheck(pMember->GetType() == pType, "a member of another class");
        FuzzCheck(pMember->GetOwner() == pOwner, "a member owned by another object");
        ++n;
    }
    return n;
}

// Mask 0 marks nothing: the edges reported from the object itself.
int CountEdgesFrom(cBase& object)
{
    struct Count {
        cBase* pObject;
        int n;
    } count{&object, 0};
    object.VisitReferences(
        0, nullptr,
        [](cBase* pFrom, cBase*, void* p) {
            auto* pCount = static_cast<Count*>(p);
            pCount->n += pFrom == pCount->pObject;
        },
        &count, 0);
    return count.n;
}

void CullAndDraw(eCameraEffect& effect)
{
    FuzzPrepareVideo();
    eCamera camera;
    eViewport const viewport(32, 24, 320, 240);
    camera.SetViewport(&viewport, false);
    camera.m_smoothedMotion = mVec3(3, 4, 0);
    camera.m_fSmoothedTurn = 12.0f;
    cHandleT<eCameraEffect> const handle(&effect);
    camera.m_effectMgr.EnableEffect(0, true, cTimeValue(600), handle);
    camera.m_effectMgr.Update(cTimeValue(300));
    camera.m_effectMgr.EnableEffect(7, true, cTimeValue(0), handle);
    camera.m_effectMgr.m_fixedEffects[3] = handle;
    auto pBins = std::make_unique<eCameraBins>(0x81, nullptr);
    FuzzCheck(pBins->AddCamera(&camera), "the camera cannot be registered");
    camera.m_effectMgr.Cull(0, camera, pBins.get());

    int nCounted = 0;
    for (auto const& row : pBins->m_nLayerCounts)
        for (int n : row)
            nCounted += n;
    FuzzCheck(nCounted <= pBins->GetNumDrawInfos(), "more layer counts than records");
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    for (int i = 0; i < pBins->GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = pBins->GetDrawInfo(i);
        FuzzCheck(info.m_pGeom == &effect.m_geom, "a record of another geometry");
        FuzzCheck(info.m_pCamera == &pBins->m_screenCameras[0], "a record through another camera");
        FuzzCheck(info.m_nUserValue < effect.m_layers.GetSize(), "a record of no layer");
        FuzzCheck(info.m_nSortKey & eDrawInfo::KEY_CAMERA_EFFECT, "a record without the effect bit");
        FuzzCheck((info.m_nSortKey & ~(eDrawInfo::KEY_CAMERA_EFFECT | eDrawInfo::KEY_LAYER | eDrawInfo::KEY_BLEND)) ==
                      0,
                  "a key spilled past the layer");
        eMaterial::Select(info.m_pMaterial, info.m_pCamera, nullptr);
        info.m_pGeom->Draw(info);
        FuzzCheck(eMaterial::s_pLastMaterial == nullptr, "a record left its material applied");
    }
    GXHostClearRecord();
    GXHostSetRecording(false);
}

void Exercise(bool bFlare, cObject& object)
{
    if (bFlare) {
        auto& flare = static_cast<eLensFlare&>(object);
        int const n = CheckMembers(flare.m_sprites, eLensFlareSprite::Type(), &flare);
        FuzzCheck(CountEdgesFrom(flare) == n, "the walk reports other than the flare's entries");
        for (int i = 0; i < flare.m_sprites.GetSize(); ++i) {
            if (eLensFlareSprite const* pEntry = flare.m_sprites[i]) {
                char name[256];
                pEntry->GetName(name);
                FuzzCheck(std::memchr(name, 0, sizeof name) != nullptr, "a name without its end");
            }
        }
        return;
    }
    auto& effect = static_cast<eCameraEffect&>(object);
    int const n = CheckMembers(effect.m_layers, eCameraEffectLayer::Type(), &effect);
    FuzzCheck(CountEdgesFrom(effect) == n, "the walk reports other than the effect's layers");
    CullAndDraw(effect);
}

cObject* NewObject(bool bFlare, TestFactory* pFactory, cMemPool& pool)
{
    cObject* pObject = nullptr;
    if (pFactory)
        // The effect is registered, so that a camera's slots can name it.
        pObject = pFactory->CreateObject(bFlare ? eLensFlare::Type() : eCameraEffect::Type(), cGUID(0x43465810, 0x61),
                                         false, 0, true);
    else
        pObject = static_cast<cObject*>(bFlare ? eLensFlare::New(&pool, nullptr) : eCameraEffect::New(&pool, nullptr));
    FuzzCheck(pObject != nullptr, "the object cannot be made");
    return pObject;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    cMemPool& copies = CopyPool();
    bool const bFlare = pData[nSize - 1] & 1;
    FuzzDisc::Put(kInputPath, pData, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck copyCheck(copies);
        TestFactory* pFactory = FuzzCameraEffectFactory(&pool);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        cObject* pObject = NewObject(bFlare, pFactory, pool);
        bool const bRead = FuzzDisc::Read(kInputPath, *pObject, &pool);
        Exercise(bFlare, *pObject);

        cObject* pCopy = NewObject(bFlare, nullptr, copies);
        pCopy->AssignCopy(pObject);
        // A copy takes one of the object flags; the stored ones are given
        // to it so that the bytes compare the class's own fields.
        pCopy->SetFlags(pObject->GetFlags());
        FuzzBytes const written = FuzzDisc::Written(*pObject);
        FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
        delete pCopy;
        if (bRead) {
            cObject* pBack = NewObject(bFlare, nullptr, pool);
            FuzzCheckReadsBack(written, *pBack, &pool);
            delete pBack;
        }
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
