// A camera's effect manager read from its stream form (the input is the
// stream: eight slots of an active bit, a fixed-point weight and rate, a
// fade time and an effect key) in the pool of a factory holding two camera
// effects and objects of other classes (fuzz/camera_effect_stream/
// FuzzEffectStream.h).
//
// What was read is checked and exercised: weights and rates inside the
// fixed-point range, every slot's effect null or one of the factory's
// effects (a key of another class's object resolves to nothing); written
// and read back it gives the same slots, and written again the same bytes.
// The manager is then given to a camera registered with a draw queue,
// culled, every record checked (the effect's geometry, the screen camera, a
// key layer in 0..7, the layer counts never past the records) and drawn to
// the kit's recorder; updated, culled and drawn again. Everything is
// deleted: the pool must be as it was.
#include "fuzz/camera_effect_stream/FuzzEffectStream.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzVideo.h"

#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eCameraEffectMgr.h"
#include "sdk/gx.h"

#include <cstring>
#include <memory>

namespace {

// The fixed-point form's range: 2 integer bits with the sign.
constexpr float kStreamLimit = 2.0f;
// The longest stream form: per slot 1 + 2 x 13 bits and three 33-bit words.
constexpr int kStreamBytes = eCameraEffectMgr::s_nNumSlots * (1 + 2 * 13 + 3 * 33) / 8 + 1;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz camera effect stream", 1u << 20, 0);
    return s_pool;
}

void CheckSlots(eCameraEffectMgr const& mgr, fuzz_effect_stream::Scene const& scene)
{
    for (eCameraEffectMgr::eSlot const& slot : mgr.m_slots) {
        FuzzCheck(slot.m_fWeight >= -kStreamLimit && slot.m_fWeight <= kStreamLimit, "a weight out of range");
        FuzzCheck(slot.m_fRate >= -kStreamLimit && slot.m_fRate <= kStreamLimit, "a rate out of range");
        eCameraEffect const* pEffect = slot.m_effect.Get();
        bool bKnown = pEffect == nullptr;
        for (eCameraEffect const* p : scene.m_pEffects)
            bKnown = bKnown || pEffect == p;
        FuzzCheck(bKnown, "a slot names an object that is no effect of the factory");
    }
}

bool SameSlots(eCameraEffectMgr const& a, eCameraEffectMgr const& b)
{
    for (int i = 0; i < eCameraEffectMgr::s_nNumSlots; ++i) {
        eCameraEffectMgr::eSlot const& x = a.m_slots[i];
        eCameraEffectMgr::eSlot const& y = b.m_slots[i];
        if (x.m_bActive != y.m_bActive || x.m_fWeight != y.m_fWeight || x.m_fRate != y.m_fRate ||
            !(x.m_fadeTime == y.m_fadeTime) || !(x.m_effect == y.m_effect))
            return false;
    }
    return true;
}

// The bytes of mgr's stream form.
FuzzBytes Streamed(eCameraEffectMgr const& mgr)
{
    uint8_t buffer[kStreamBytes] = {};
    cOutStream out(buffer, sizeof buffer);
    mgr.Write(out);
    FuzzCheck(!out.m_bOverflow, "the stream form outgrew its bound");
    return FuzzBytes(buffer, buffer + (out.m_nBitPos + 7) / 8);
}

void CullAndDraw(eCamera const& camera, eCameraBins& bins)
{
    bins.m_nNumDrawInfos = 0;
    std::memset(bins.m_nLayerCounts, 0, sizeof bins.m_nLayerCounts);
    camera.m_effectMgr.Cull(0, camera, &bins);
    int nCounted = 0;
    for (auto const& row : bins.m_nLayerCounts)
        for (int n : row)
            nCounted += n;
    FuzzCheck(nCounted <= bins.GetNumDrawInfos(), "more layer counts than records");
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    for (int i = 0; i < bins.GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = bins.GetDrawInfo(i);
        auto const* pGeom = dcast<eCameraEffectGeom const*>(info.m_pGeom);
        FuzzCheck(pGeom != nullptr, "a record of another geometry");
        FuzzCheck(info.m_pCamera == &bins.m_screenCameras[0], "a record through another camera");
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    {
        FuzzPoolCheck check(pool);
        fuzz_effect_stream::Scene scene(pool);
        FuzzCheck(scene.m_pFactory != nullptr, "the factory cannot be made");
        FuzzPrepareVideo();

        eCamera camera;
        eViewport const viewport(32, 24, 320, 240);
        camera.SetViewport(&viewport, false);
        cInStream in(pData, static_cast<int>(nSize));
        camera.m_effectMgr.Read(in);
        CheckSlots(camera.m_effectMgr, scene);

        FuzzBytes const written = Streamed(camera.m_effectMgr);
        eCameraEffectMgr back;
        cInStream again(written.data(), static_cast<int>(written.size()));
        back.Read(again);
        FuzzCheck(!again.m_bOverflow, "what was written does not read back whole");
        FuzzCheck(SameSlots(camera.m_effectMgr, back), "what was written reads back as other slots");
        FuzzCheck(Streamed(back) == written, "what read back writes other bytes");

        auto pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        FuzzCheck(pBins->AddCamera(&camera), "the camera cannot be registered");
        CullAndDraw(camera, *pBins);
        camera.m_effectMgr.Update(cTimeValue(300));
        for (eCameraEffectMgr::eSlot const& slot : camera.m_effectMgr.m_slots)
            FuzzCheck(!slot.m_bActive || slot.m_fadeTime == 0 || (slot.m_fWeight > 0.0f && slot.m_fWeight <= 1.0f),
                      "an update left an active weight outside 0..1");
        CullAndDraw(camera, *pBins);
    }
    return 0;
}
