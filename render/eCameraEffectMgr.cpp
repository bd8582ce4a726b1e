#include "render/eCameraEffectMgr.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cSaturate.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eCameraEffect.h"
#include "render/eStandardSpriteMtl.h"

namespace {
// The draw queue's key holds layers 0 to 7.
constexpr int kMaxKeyLayer = 7;
// The quantised weight and rate of the stream form.
constexpr int kStreamIntBits = 2;
constexpr int kStreamFracBits = 10;

// The queue's screen copy of camera; null when the queue does not hold it.
eCamera const* FindScreenCamera(eCameraBins const& bins, eCamera const& camera)
{
    for (int i = 0; i < bins.m_nNumCameras; ++i)
        if (bins.m_pSourceCameras[i] == &camera)
            return &bins.m_screenCameras[i];
    return nullptr;
}

// Appends one record per drawable layer of effect. Effect records bypass
// AddDrawInfo's admission (no cull flags, no material mode), but not its
// bounds: a file's draw layer is clamped into the key's 0..7, and only
// layers 0 to 6 under camera indices 0 to 4 are counted.
void QueueLayers(eCameraEffect const& effect, eCameraBins& bins, eCamera const* pScreenCamera, uint8_t nFade,
                 unsigned int nTextureKeyBase)
{
    int const nCameraIndex = bins.m_nCameraIndex;
    bool const bCountedCamera = nCameraIndex < eCameraBins::s_nNumCountedCameras;
    for (int j = 0; j < effect.m_layers.GetSize(); ++j) {
        eCameraEffectLayer const* pLayer = effect.m_layers[j];
        if (!pLayer)
            continue;
        // A layer material of any other class than a sprite material has no
        // per-draw set-up to draw with: it counts as unresolved.
        auto const* pMaterial = dcast<eSpriteMtl const*>(pLayer->m_material.Get());
        if (!pMaterial)
            continue;
        if (effect.m_bDrawnLayersOnly) {
            int const nDrawLayer = pLayer->m_nDrawLayer;
            bool const bCounted = bCountedCamera && nDrawLayer >= 0 && nDrawLayer < eCameraBins::s_nNumCountedLayers;
            if (!bCounted || bins.GetLayerCount(nDrawLayer, nCameraIndex) == 0)
                continue;
        }
        if (bins.m_nNumDrawInfos >= eCameraBins::s_nMaxDrawInfos)
            continue;
        int nLayer = bins.IsForcingLayer() ? bins.GetForcedLayer() : pLayer->m_nDrawLayer;
        nLayer = nLayer < 0 ? 0 : (nLayer > kMaxKeyLayer ? kMaxKeyLayer : nLayer);
        if (nLayer < eCameraBins::s_nNumCountedLayers && bCountedCamera)
            ++bins.m_nLayerCounts[nLayer][nCameraIndex];

        unsigned int nKey =
            eDrawInfo::KEY_CAMERA_EFFECT | static_cast<unsigned int>(nLayer) << eDrawInfo::KEY_LAYER_SHIFT;
        if (pMaterial->m_nBlendMode != 0)
            nKey |= eDrawInfo::KEY_BLEND;
        eDrawInfo& info = bins.m_drawInfos[bins.m_nNumDrawInfos++];
        info.m_nSortKey = static_cast<uint16_t>(nKey);
        info.m_nTextureKey = static_cast<uint16_t>(nTextureKeyBase + static_cast<unsigned int>(j));
        info.m_nUserValue = static_cast<uint16_t>(j);
        info.m_nCameraIndex = static_cast<uint8_t>(nCameraIndex);
        info.m_nFade = nFade;
        info.m_pVertexShader = pMaterial->m_pVertexShader;
        info.m_pMaterial = pMaterial;
        info.m_pGeom = &effect.m_geom;
        info.m_pCamera = pScreenCamera;
        info.m_fOpacity = 1.0f;
        info.m_nSequence = static_cast<uint16_t>(bins.m_nNumDrawInfos);
        info.m_nDistanceKey = 0;
    }
}
} // namespace

void eCameraEffectMgr::EnableEffect(int nSlot, bool bEnable, cTimeValue fadeTime, cHandleT<eCameraEffect> effect)
{
    if (static_cast<unsigned int>(nSlot) >= static_cast<unsigned int>(s_nNumSlots))
        return;
    eSlot& slot = m_slots[nSlot];
    if (bEnable) {
        if (!(slot.m_effect == effect))
            slot.m_fWeight = 0.0f;
        slot.m_fRate = 1.0f;
        slot.m_fadeTime = fadeTime;
        slot.m_bActive = true;
        slot.m_effect = effect;
        if (fadeTime == 0)
            slot.m_fWeight = 1.0f;
    } else {
        slot.m_fRate = -1.0f;
        slot.m_fadeTime = fadeTime;
        if (fadeTime == 0) {
            slot.m_fWeight = 0.0f;
            slot.m_bActive = false;
        }
    }
}

void eCameraEffectMgr::Update(cTimeValue elapsed)
{
    for (eSlot& slot : m_slots) {
        if (!slot.m_bActive || slot.m_fadeTime == 0)
            continue;
        float fWeight = slot.m_fWeight + slot.m_fRate * (elapsed.GetSeconds() / slot.m_fadeTime.GetSeconds());
        fWeight = fWeight < 0.0f ? 0.0f : (fWeight > 1.0f ? 1.0f : fWeight);
        slot.m_fWeight = fWeight;
        if (fWeight <= 0.0f)
            slot.m_bActive = false;
    }
}

void eCameraEffectMgr::Reset()
{
    for (eSlot& slot : m_slots)
        slot.m_bActive = false;
}

void eCameraEffectMgr::Cull(unsigned int, eCamera const& camera, eCameraBins* pBins) const
{
    if (!(eCamera::s_nRenderFlags & s_nRenderFlag) || !pBins)
        return;
    // A camera the queue does not hold has no screen copy to draw through:
    // its effects are not queued.
    eCamera const* pScreenCamera = FindScreenCamera(*pBins, camera);
    if (!pScreenCamera)
        return;
    for (int i = 0; i < s_nNumSlots; ++i) {
        eSlot const& slot = m_slots[i];
        eCameraEffect const* pEffect = slot.m_bActive ? slot.m_effect.Get() : nullptr;
        if (!pEffect)
            continue;
        // Saturated: a file's intensities may lie outside 0..1.
        uint8_t const nFade = cTruncSat<uint8_t>(255.0f * slot.m_fWeight * pEffect->GetIntensity(camera));
        QueueLayers(*pEffect, *pBins, pScreenCamera, nFade, static_cast<unsigned int>(i + 4) * 256u);
    }
    for (int k = 0; k < s_nNumFixedEffects; ++k)
        if (eCameraEffect const* pEffect = m_fixedEffects[k].Get())
            QueueLayers(*pEffect, *pBins, pScreenCamera, 255, static_cast<unsigned int>(k) * 256u);
}

void eCameraEffectMgr::Write(cOutStream& stream) const
{
    for (eSlot const& slot : m_slots) {
        stream.Write(slot.m_bActive ? 1u : 0u, 1, false);
        stream.Write(slot.m_fWeight, kStreamIntBits, kStreamFracBits, true);
        stream.Write(slot.m_fRate, kStreamIntBits, kStreamFracBits, true);
        slot.m_fadeTime.Write(stream);
        slot.m_effect.Write(stream);
    }
}

void eCameraEffectMgr::Read(cInStream& stream)
{
    for (eSlot& slot : m_slots) {
        unsigned int nActive = 0;
        stream.Read(nActive, 1, false);
        slot.m_bActive = nActive != 0;
        stream.Read(slot.m_fWeight, kStreamIntBits, kStreamFracBits, true);
        stream.Read(slot.m_fRate, kStreamIntBits, kStreamFracBits, true);
        slot.m_fadeTime.Read(stream);
        slot.m_effect.Read(stream);
    }
}
