// The draw loop of the draw queue.
#include "platform/eVideo.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "render/eRenderTarget.h"
#include "world/eGeom.h"

namespace {
// Layers 1 to 3 are fogged; 4 and 5 are the stencil layers.
constexpr int kFirstFogLayer = 1;
constexpr int kLastFogLayer = 3;
constexpr int kFirstStencilLayer = 4;
constexpr int kLastStencilLayer = 5;
// A camera target clears to transparent black, any other to opaque black.
constexpr unsigned int kCameraTargetClear = 0x00000000;
constexpr unsigned int kTargetClear = 0xFF000000;
// Alpha writes are off for records without KEY_ALPHA_WRITE in queues with
// this cull flag.
constexpr unsigned int kNoAlphaWriteCullFlag = 0x80;
} // namespace

// Clears both the queue's pointer and the shared one, so the next camera with a target selects it
// again. Does no harm when no target is selected.
void eCameraBins::UnselectRenderTarget()
{
    if (m_pCurRenderTarget)
        m_pCurRenderTarget->Unselect();
    m_pCurRenderTarget = nullptr;
    s_pLastRenderTarget = nullptr;
}

void eCameraBins::SelectCamera(eCamera const* pCamera)
{
    eVideo::SetCamera(*pCamera);
    eVideo::SetFogInfo(pCamera);
    // A target that no longer resolves leaves the camera on the screen.
    eRenderTarget* pTarget = pCamera->m_renderTarget.Get();
    // Successive cameras with the same target keep it selected, so what the earlier one drew is
    // not cleared. A camera without a target gives null here, which releases the current target.
    if (pTarget != s_pLastRenderTarget && pTarget != m_pCurRenderTarget) {
        UnselectRenderTarget();
        if (pTarget) {
            pTarget->Select(cHandleT<eTexture>(), false, false,
                            pTarget->m_bCameraTarget ? kCameraTargetClear : kTargetClear, nullptr);
            m_pCurRenderTarget = pTarget;
            s_pLastRenderTarget = pTarget;
        }
    }
    eVideo::SetViewport(&pCamera->m_viewport);
    s_pLastCamera = pCamera;
    // A geometry drawn under the previous camera does not count as the last drawn under this one.
    s_pLastDrawnGeom = nullptr;
}

void eCameraBins::Draw(bool bSort)
{
    if (m_nNumDrawInfos == 0)
        return;
    if (bSort)
        Sort();
    // These records are shared by all queues, so they are reset before the first record is
    // compared with them.
    s_pLastDrawnGeom = nullptr;
    s_pLastCamera = nullptr;
    s_pLastVertexShader = nullptr;
    s_nLastSortFlags = 0xFFFF;
    s_nLastLayer = -1;
    int nStencil = 0;

    for (int i = 0; i < m_nNumDrawInfos; ++i) {
        eDrawInfo const& info = m_drawInfos[i];
        if (info.m_pCamera != s_pLastCamera)
            SelectCamera(info.m_pCamera);

        int const nLayer = info.GetLayer();
        if (nLayer != s_nLastLayer) {
            bool const bFog = nLayer >= kFirstFogLayer && nLayer <= kLastFogLayer;
            eVideo::SetFogInfo(bFog ? info.m_pCamera : nullptr);
            if (nLayer >= kFirstStencilLayer && nLayer <= kLastStencilLayer) {
                // The argument counts stencil layers entered in a row: layer 4 followed by layer 5
                // passes 0, then 1. The first layer outside the range ends the run and restarts
                // the count.
                eVideo::BeginStencil(nStencil);
                ++nStencil;
            } else if (nStencil > 0) {
                eVideo::EndStencil();
                nStencil = 0;
            }
            s_nLastLayer = nLayer;
        }

        // A record without a material leaves the last one applied.
        if (info.m_pMaterial)
            eMaterial::Select(info.m_pMaterial, info.m_pCamera, m_pWorld);

        if (info.m_nSortKey != s_nLastSortFlags) {
            // The key contains the layer bits, so equal keys also agree on the layer 0 test.
            eVideo::SetAlphaBlendEnable(nLayer == 0 ||
                                        (info.m_nSortKey & (eDrawInfo::KEY_TRANSLUCENT | eDrawInfo::KEY_BLEND)) != 0);
            // Alpha writes stay on if the record has KEY_ALPHA_WRITE or the queue lacks flag 0x80.
            eVideo::SetAlphaWriteEnable(
                !(!(info.m_nSortKey & eDrawInfo::KEY_ALPHA_WRITE) && (m_nGeomCullFlags & kNoAlphaWriteCullFlag)));
            s_nLastSortFlags = info.m_nSortKey;
        }
        // Comes after the key's setting in order to override it.
        if (m_pCurRenderTarget && m_pCurRenderTarget->m_bCameraTarget)
            eVideo::SetAlphaWriteEnable(true);

        if (info.m_pVertexShader && info.m_pVertexShader != s_pLastVertexShader) {
            eVideo::ApplyVertexShader(info.m_pCamera, info.m_pVertexShader);
            s_pLastVertexShader = info.m_pVertexShader;
        }

        info.m_pGeom->Draw(info);
        // Set after the call, so during Draw it still holds the previous record's geometry, or
        // null.
        s_pLastDrawnGeom = info.m_pGeom;
    }

    eMaterial::Flip();
    UnselectRenderTarget();
    // The loop ends a stencil run only on reaching another layer, so a run lasting to the final
    // record is closed here.
    if (nStencil > 0)
        eVideo::EndStencil();
}
