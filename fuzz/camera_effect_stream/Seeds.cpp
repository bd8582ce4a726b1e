// Seeds of the camera effect stream target, written by the manager's own
// writer: a fresh manager; both effects fading in (one half way) and one
// fading out; the same cut short; every slot active with the same effect at
// full weight; a slot naming the sprite material (an object of another
// class).
#include "fuzz/camera_effect_stream/FuzzEffectStream.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "render/eCameraEffectMgr.h"

namespace {

FuzzBytes Streamed(eCameraEffectMgr const& mgr)
{
    uint8_t buffer[512] = {};
    cOutStream out(buffer, sizeof buffer);
    mgr.Write(out);
    return FuzzBytes(buffer, buffer + (out.m_nBitPos + 7) / 8);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz camera effect stream seeds", 256 * 1024, 0);
    fuzz_effect_stream::Scene scene(pool);
    cHandleT<eCameraEffect> const first(scene.m_pEffects[0]);
    cHandleT<eCameraEffect> const second(scene.m_pEffects[1]);

    seeds.Add("fresh", Streamed(eCameraEffectMgr()));
    {
        eCameraEffectMgr mgr;
        mgr.EnableEffect(0, true, cTimeValue(600), first);
        mgr.EnableEffect(3, true, cTimeValue(1200), second);
        mgr.EnableEffect(7, true, cTimeValue(0), second);
        mgr.Update(cTimeValue(300));
        mgr.EnableEffect(7, false, cTimeValue(900), second);
        seeds.Add("fading", Streamed(mgr));
        FuzzBytes cut = Streamed(mgr);
        cut.resize(cut.size() / 2);
        seeds.Add("cut_short", cut);
    }
    {
        eCameraEffectMgr mgr;
        for (int i = 0; i < eCameraEffectMgr::s_nNumSlots; ++i)
            mgr.EnableEffect(i, true, cTimeValue(0), first);
        seeds.Add("all_slots", Streamed(mgr));
    }
    {
        // A handle of any class is written by its object's key; the reader
        // must not take the material for an effect.
        eCameraEffectMgr mgr;
        auto* pMaterial = scene.m_pFactory->FindObject(eStandardSpriteMtl::Type(), FuzzSpriteMaterialGuid(), false);
        static_cast<cHandle&>(mgr.m_slots[1].m_effect) = cHandle(pMaterial);
        mgr.m_slots[1].m_bActive = true;
        mgr.EnableEffect(2, true, cTimeValue(0), first);
        seeds.Add("wrong_class", Streamed(mgr));
    }
}
