#include "camera/gcViewport.h"

#include "math/mOCS.h"
#include "render/eRenderTarget.h"
#include "ui/gcUI.h"
#include "world/eRoom.h"

C_TYPE_DEFINE(gcViewport, cBase, .m_nTypeId = 238);

gcViewport* gcViewport::s_viewports = nullptr;
bool gcViewport::s_bFullscreen = true;

gcViewport::gcViewport(cBase* pOwner) : cBase(pOwner) {}

void gcViewport::AssignCopy(cBase const* pSource)
{
    if (auto const* pViewport = dcast<gcViewport const*>(pSource)) {
        m_bActive = pViewport->m_bActive;
        m_bWorldView = pViewport->m_bWorldView;
    }
}

bool gcViewport::Initialize()
{
    // Made on the first call, so that their render cameras see the
    // configuration.
    static gcViewport s_viewportList[s_nNumViewports] = {
        gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr),
    };
    s_viewports = s_viewportList;
    ResetAll();
    return true;
}

void gcViewport::ResetAll()
{
    if (!s_viewports)
        return;
    for (int i = 0; i < s_nNumViewports; ++i) {
        s_viewports[i].m_bWorldView = true;
        s_viewports[i].m_bActive = i == 0;
    }
    s_bFullscreen = true;
}

// The views have no cameras or interface layers to update, draw or save yet.
void gcViewport::UpdateAll(cTimeValue) {}

void gcViewport::Draw() { DrawMouse(); }

void gcViewport::DrawMouse() {}

void gcViewport::MemoryCardReplicateDynamic(gcReplicationVisitor&) {}

void gcViewport::MemCardReplicate(gcReplicationVisitor&) {}

gcUIDialog* gcViewport::GetPausingDialog() { return gcUI::s_fullscreenUI.GetPausingDialog(); }

void gcViewport::AddToWorld(eWorld* pWorld)
{
    if (!s_viewports)
        return;
    for (int i = 0; i < s_nNumViewports; ++i) {
        eCamera& camera = s_viewports[i].m_camera.m_renderCamera;
        camera.m_pWorld = pWorld;
        camera.m_pRoom = nullptr;
    }
}

void gcViewport::Clear()
{
    if (!s_viewports)
        return;
    gcViewport& target = s_viewports[s_nRenderTargetViewport];
    eCamera& camera = target.m_camera.m_renderCamera;
    eRenderTarget* const pTarget = camera.m_renderTarget.Get();
    if (!target.m_bActive || !pTarget)
        return;
    pTarget->Select(cHandleT<eTexture>(), true, true, pTarget->m_bCameraTarget ? 0u : 0xFF000000u, nullptr);
    pTarget->Unselect();
    eViewport const viewport(0, 0, pTarget->m_nWidth, pTarget->m_nHeight);
    camera.SetViewport(&viewport, false);
}

int gcViewport::GetListeners(mOCS* pListeners)
{
    int nCount = 0;
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i)
        if (s_viewports[i].m_bActive && s_viewports[i].m_bWorldView)
            pListeners[nCount++] = s_viewports[i].m_camera.m_renderCamera.m_cameraToWorld;
    return nCount;
}

// Only dynamic instances of dialogs wait in a layer's release queue, and
// no dialog makes one yet: closing is all there is to do.
void gcViewport::OnMapEnded() { CloseAllDialogs(); }

void gcViewport::CloseAllDialogs() { gcUI::s_fullscreenUI.CloseAllDialogs(); }

void gcViewport::OnMemPoolResetAll(cMemPool const* pPool, unsigned int nFlags)
{
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i) {
        eCamera& camera = s_viewports[i].m_camera.m_renderCamera;
        if (camera.m_pRoom && cObject::WillBeDeleted(camera.m_pRoom, pPool, nFlags))
            camera.m_pRoom = nullptr;
    }
}
