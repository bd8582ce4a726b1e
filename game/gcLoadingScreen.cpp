/*
 * Builds, tears down and serialises the package behind the dialog shown during loading. The
 * constructor publishes the object as the current loading screen, claims its pool and that pool's
 * companions, and creates the groups. Write and Read keep one order, the factory record, the
 * groups and then the dialog handle, so a change to one must be made in the other.
 */
#include "game/gcLoadingScreen.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cTypedGroup.h"
#include "core/cWriteBlock.h"

constinit gcLoadingScreen* gcLoadingScreen::s_pLoadingScreen = nullptr;

C_TYPE_DEFINE(gcLoadingScreen, cFactory, .m_nTypeId = 399, .m_pDataDir = "LoadingScreens", .m_pFileExt = "ls",
              .m_nFlags = cType::s_nExternalFlag);

namespace {

// The pool that holds the loading screen and its two companions (those the
// pool names under the video and audio keys); missing ones are null.
struct cPoolAndCompanions {
    cMemPool* m_pPools[3] = {};

    explicit cPoolAndCompanions(void const* pObject)
    {
        m_pPools[0] = cMemPool::GetPoolFromPtr(pObject);
        // Without a pool there is nothing to ask for companions; all three entries stay null and
        // the constructor's loop claims nothing.
        if (!m_pPools[0])
            return;
        void* pValue = nullptr;
        if (m_pPools[0]->GetValue(cMemPool::s_videoPoolKey, &pValue))
            m_pPools[1] = static_cast<cMemPool*>(pValue);
        if (m_pPools[0]->GetValue(cMemPool::s_audioPoolKey, &pValue))
            m_pPools[2] = static_cast<cMemPool*>(pValue);
    }
};

} // namespace

gcLoadingScreen::gcLoadingScreen(cBase* pOwner) : cFactory(pOwner)
{
    m_nMarkMask = s_nDefaultMarkMask;
    s_pLoadingScreen = this;
    for (cMemPool* pPool : cPoolAndCompanions(this).m_pPools)
        if (pPool)
            pPool->SetFactory(this);
    // The 20 type ids match the 20 slots of m_pGroups, so the list and s_nNumGroups have to change
    // together.
    cCreateTypedGroups<11, 17, 62, 139, 117, 136, 39, 65, 47, 407, 40, 15, 58, 60, 70, 124, 172, 183, 31, 143>(
        cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
}

gcLoadingScreen::~gcLoadingScreen()
{
    DeleteGroups();
    // If a second loading screen was built before this one is destroyed, the pointer already names
    // the newer one and must stay.
    if (s_pLoadingScreen == this)
        s_pLoadingScreen = nullptr;
}

void gcLoadingScreen::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    cFactory::Write(file);
    WriteGroups(block);
    m_dialog.Write(block);
}

bool gcLoadingScreen::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, 1, s_nVersion, [this, &file, pPool](cReadBlock& block, unsigned int nVersion) {
        if (!cFactory::Read(file, pPool))
            return false;
        // In a version 1 block the dialog handle follows the factory record directly; reading
        // groups there would eat the handle's bytes.
        if (nVersion >= 2)
            ReadGroups(block, pPool);
        m_dialog = {};
        m_dialog.Read(block, pPool);
        return true;
    });
}

void gcLoadingScreen::AssignCopy(cBase const*) {}

void gcLoadingScreen::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cFactory::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The header only declares gcUIDialog, so the call names the untyped base handle's Get, which
    // can supply a cBase pointer without the dialog's class definition.
    cVisitReference(nMask, this, m_dialog.cHandle::Get(), pVisitor, pData, nFlags);
}

cGroup** gcLoadingScreen::GetGroups(int* pCount)
{
    *pCount = s_nNumGroups;
    return m_pGroups;
}
