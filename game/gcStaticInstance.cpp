/*
 * Turns a template handle, a scale and a bin flag into a geometry it owns, and moves that geometry
 * into and out of the current map's world. Read and AssignCopy fill the fields and then go through
 * Reset, which settles which geometry is kept and applies the scale and flags to it. A changed
 * field therefore has no effect on the geometry until the next Reset. Activate makes no geometry
 * itself, so it has to follow a Reset that left one.
 */
#include "game/gcStaticInstance.h"

#include "core/cAssert.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "game/gcMap.h"
#include "models/eGeomTemplate.h"
#include "world/eGeom.h"

C_TYPE_DEFINE(gcStaticInstance, cObject, .m_nTypeId = 103, .m_pDataDir = "StaticInstances", .m_pFileExt = "sti");

namespace {

// The oldest version read: it stores two more words after the scale.
constexpr unsigned int kFirstVersion = 9;
// The bits a geometry keeps of its flag byte; the top three (the scale
// applies along every axis) are always set.
constexpr uint8_t kKeptGeomFlags = 0x1F;
constexpr uint8_t kScaleFlags = eGeom::FLAG_SCALE_X | eGeom::FLAG_SCALE_Y | eGeom::FLAG_SCALE_Z;

} // namespace

gcStaticInstance::gcStaticInstance(cBase* pOwner) : cObject(pOwner) {}

gcStaticInstance::~gcStaticInstance() { delete m_pGeom; }

void gcStaticInstance::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    cObject::Write(file);
    m_template.Write(block);
    block.WriteBase(m_pGeom);
    block.Write(m_fScale);
    block.Write(m_bWorldBin);
    block.End();
}

bool gcStaticInstance::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead =
        cReadVersionedBlock(file, kFirstVersion, s_nVersion, [&](cReadBlock& block, unsigned int nVersion) {
            if (!cObject::Read(file, pPool))
                return false;
            m_template = cHandleT<eGeomTemplate>();
            m_template.Read(block, pPool);
            // A stored class that is not geometry is deleted before it reads
            // anything and its block stepped over, so the fields after it still
            // read where they are.
            bool bGeom = block.CreateBaseAs(pPool, this, m_pGeom);
            if (m_pGeom) {
                if (m_template.Get()) {
                    m_pGeom->SetTemplate(m_template, false);
                    bGeom = m_pGeom->Read(file, pPool);
                } else {
                    // bGeom stays as CreateBaseAs set it, so a template that doesn't resolve is
                    // not in itself a failed read.
                    cReadBlock(file, 0, true).Skip();
                }
            }
            block.Read(m_fScale);
            // The two old words must be consumed here, or the world-bin byte would be taken from
            // the first of them.
            if (nVersion == kFirstVersion) {
                unsigned int nDropped[2] = {};
                block.Read(nDropped[0]);
                block.Read(nDropped[1]);
            }
            block.Read(m_bWorldBin);
            // Returned only now, so that a geometry that failed to read still lets the scale and
            // the bin byte be read; the failure then keeps Reset from running.
            return bGeom;
        });
    if (!bRead)
        return false;
    Reset(pPool, false);
    return true;
}

void gcStaticInstance::Reset(cMemPool* pPool, bool)
{
    // The frame the geometry had, brought up to date when it was flagged.
    mOCS const frame = m_pGeom ? m_pGeom->GetLocalToWorld() : mOCS::Identity();
    eGeomTemplate* const pTemplate = m_template.Get();
    // With an unchanged template the same object is kept, so pointers handed out by GetGeom stay
    // good; the other branch may leave a different object in m_pGeom.
    if (m_pGeom && m_pGeom->GetTemplate() == pTemplate)
        m_pGeom->SetTemplate(m_template, true);
    else
        eGeomTemplate::CreateAndResetInstance(pPool, this, pTemplate, &m_pGeom);
    if (m_pGeom) {
        // The frame was copied before the branch above, since the geometry it came from may have
        // been replaced there. This is how a new geometry appears where the old one stood.
        m_pGeom->PlaceAt(frame);
        // Written so that a NaN scale from a file is held at the minimum too.
        m_pGeom->m_fScale = m_fScale >= s_fMinScale ? m_fScale : s_fMinScale;
        // Flags of 0x03 at this point become 0xE3: the low five bits stay and the top three are
        // set. The bin bit is among those kept, so it is set or cleared explicitly below.
        m_pGeom->m_nGeomFlags = static_cast<uint8_t>((m_pGeom->m_nGeomFlags & kKeptGeomFlags) | kScaleFlags);
        if (m_bWorldBin)
            m_pGeom->SetGeomFlagsOnOff(eGeom::FLAG_BIN, 0);
        else
            m_pGeom->SetGeomFlagsOnOff(0, eGeom::FLAG_BIN);
    }
    // Without a template the instance keeps the name it had.
    if (pTemplate) {
        m_name.Set("%s", m_template.GetName());
        OnNameChanged();
    }
}

void gcStaticInstance::AssignCopy(cBase const* pSource)
{
    auto const* pInstance = dcast<gcStaticInstance const*>(pSource);
    cAssert(pInstance);
    if (!pInstance)
        return;
    cObject::operator=(*pInstance);
    m_template = pInstance->m_template;
    m_fScale = pInstance->m_fScale;
    Reset(cMemPool::GetPoolFromPtrOrFallback(this), false);
    // Reset may only just have made this geometry, so the source's frame can't be given to it
    // earlier; it replaces the frame Reset chose.
    if (m_pGeom && pInstance->m_pGeom)
        m_pGeom->PlaceAt(pInstance->m_pGeom->GetLocalToWorld());
    // Has to follow Reset, which sets the template's plain name and would overwrite the result.
    if (eGeomTemplate const* pTemplate = m_template.Get())
        GenerateName(pTemplate->GetName());
}

void gcStaticInstance::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_template.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pGeom, pVisitor, pData, nFlags);
}

void gcStaticInstance::Activate(bool bOn)
{
    if (!m_pGeom)
        return;
    if (!bOn) {
        m_pGeom->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE);
        // Called while m_pWorld is still set, so the geometry can still reach the world it leaves.
        // Clearing the pointer afterwards lets a later activation in that world take the adding
        // branch again.
        m_pGeom->OnRemovedFromWorld();
        m_pGeom->m_pWorld = nullptr;
        return;
    }
    gcMap const* const pMap = gcMap::Get();
    eWorld* const pWorld = pMap ? pMap->GetWorld() : nullptr;
    if (m_pGeom->m_pWorld != pWorld) {
        m_pGeom->m_pWorld = pWorld;
        m_pGeom->SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
        m_pGeom->LinkForUpdate();
        m_pGeom->OnAddedToWorld();
    }
    // Outside the branch, so a geometry already linked to this world gets its flags back without
    // being added twice.
    m_pGeom->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
}
