/*
 * Turns a stored mode and entity reference into a camera at the moment of the call, and saves,
 * loads and copies that pair. Get sends the entity mode on to GetFromEntity, answers the current
 * mode from the running camera and maps the remaining modes to viewports through a table. Nothing
 * is cached, so the same reference can give another camera, or null, on the next call.
 */
#include "camera/gcDesiredCamera.h"

#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcPlayer.h"

C_TYPE_DEFINE(gcDesiredCamera, cBase, .m_nTypeId = 166);

namespace {

constexpr unsigned int kVersion = 1;

cMemPool* OwningPool(void const* pObject) { return cMemPool::GetPoolFromPtrOrFallback(pObject); }

} // namespace

// The cBase part is not assigned, so the target stays with its own owner.
gcDesiredCamera& gcDesiredCamera::operator=(gcDesiredCamera const& source)
{
    m_nMode = source.m_nMode;
    m_entity = source.m_entity;
    return *this;
}

void gcDesiredCamera::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    block.Write(static_cast<int>(m_nMode));
    m_entity.Write(file);
    block.End();
}

bool gcDesiredCamera::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kVersion, true);
    // Another version is skipped as a whole, which leaves the file at the block's end and this
    // reference unchanged.
    if (block.GetVersion() != kVersion) {
        block.Skip();
        return false;
    }
    int nMode = 0;
    block.Read(nMode);
    m_nMode = nMode;
    m_entity.Read(file, OwningPool(this));
    return true;
}

void gcDesiredCamera::Write(cWriteBlock& owner) const { Write(owner.GetFile()); }

bool gcDesiredCamera::Read(cReadBlock& owner) { return Read(owner.GetFile(), OwningPool(this)); }

void gcDesiredCamera::AssignCopy(cBase const* pSource)
{
    // A source of another type, or null, leaves this reference as it was.
    if (auto const* pReference = dcast<gcDesiredCamera const*>(pSource))
        *this = *pReference;
}

void gcDesiredCamera::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    m_entity.VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}

gcCamera* gcDesiredCamera::Get(bool) const
{
    // Modes 1 to 7 by the viewport they name; mode 6 is the running camera.
    static constexpr int kViewport[] = {-1, 0, 0, 1, 2, 3, -1, 4};
    if (m_nMode == ModeEntity) {
        gcEntity* const pEntity = m_entity.Get(true);
        if (!pEntity || !pEntity->IsLocallyControlled())
            return nullptr;
        return GetFromEntity(pEntity, true);
    }
    if (m_nMode == ModeCurrent)
        return gcCamera::s_pCurCamera;
    // The mode may come straight from a file, so it is checked before it indexes the table. Mode 5
    // gives viewport 3 and mode 7 viewport 4; the -1 entries belong to modes 0 and 6, which
    // returned above.
    if (m_nMode < ModeMain || m_nMode > ModeViewport5 || !gcViewport::s_viewports)
        return nullptr;
    return &gcViewport::s_viewports[kViewport[m_nMode]].m_camera;
}

gcCamera* gcDesiredCamera::GetFromEntity(gcEntity* pEntity, bool)
{
    if (!pEntity)
        return nullptr;
    for (int i = 0; gcViewport::s_viewports && i < gcViewport::s_nNumViewports; ++i) {
        gcCamera& camera = gcViewport::s_viewports[i].m_camera;
        if (camera.m_overrideEntity.Get() == pEntity)
            return &camera;
    }
    // A player without a camera does not end the search; the viewport lookup below still gets its
    // turn.
    if (gcPlayer const* const pPlayer = pEntity->GetPlayer())
        if (gcCamera* const pCamera = pPlayer->GetCamera())
            return pCamera;
    gcViewport* const pViewport = gcViewport::Get(pEntity);
    return pViewport ? &pViewport->m_camera : nullptr;
}

void gcDesiredCamera::GetText(char* pBuffer) const
{
    if (m_nMode == ModeEntity)
        m_entity.GetText(pBuffer);
    else
        cStrAppend(pBuffer, "???");
    cStrAppend(pBuffer, ".Camera");
}
