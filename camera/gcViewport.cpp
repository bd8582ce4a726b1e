#include "camera/gcViewport.h"

#include "ui/gcUI.h"

C_TYPE_DEFINE(gcViewport, cBase, .m_nTypeId = 238);

namespace {

gcViewport s_viewportList[gcViewport::s_nNumViewports] = {
    gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr),
};

} // namespace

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
    s_viewports = s_viewportList;
    ResetAll();
    return true;
}

void gcViewport::ResetAll()
{
    for (int i = 0; i < s_nNumViewports; ++i) {
        s_viewportList[i].m_bWorldView = true;
        s_viewportList[i].m_bActive = i == 0;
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
