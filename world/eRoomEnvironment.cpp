/*
 * Saves, loads and copies a room's fog, sky and weather settings and reports the sky to reference
 * visitors. Write and Read pass the same version and handle the fields in the same order, so a
 * change to one needs the matching change in the other. Read fills locals first and stores them in
 * the members after the last field has arrived.
 */
#include "world/eRoomEnvironment.h"

#include "core/cAssert.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kRoomEnvironmentVersion = 2;
} // namespace

C_TYPE_DEFINE(eRoomEnvironment, cObject, .m_nTypeId = 565, .m_pDataDir = "RoomEnvironments", .m_pFileExt = "re");

eRoomEnvironment::eRoomEnvironment(cBase* pOwner) : cObject(pOwner) {}

eRoomEnvironment::~eRoomEnvironment() = default;

void eRoomEnvironment::Write(cFile& file) const
{
    // The object part goes in ahead of the fields, inside the same nested block, because Read
    // calls cObject::Read before it takes a field.
    eWriteNestedBlock(file, kRoomEnvironmentVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        block.Write(m_bFogEnabled);
        block.Write(m_fFogStart);
        block.Write(m_fFogEnd);
        block.Write(m_nFogColor);
        m_sky.Write(block);
        block.Write(m_bWeatherShown);
        block.Write(static_cast<int>(m_transitionTime));
    });
}

bool eRoomEnvironment::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kRoomEnvironmentVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // Taken after the object part, so the comparison below covers the seven field reads alone.
        // The count is compared with its earlier value, not with zero, since the file may already
        // have counted failures.
        uint32_t const nFailures = file.GetFailureCount();
        bool bFogEnabled = false, bWeatherShown = false;
        float fFogStart = 0.0f, fFogEnd = 0.0f;
        unsigned int nFogColor = 0;
        int nTransition = 0;
        cHandleT<eSky> sky;
        block.Read(bFogEnabled);
        block.Read(fFogStart);
        block.Read(fFogEnd);
        block.Read(nFogColor);
        sky.Read(block, pPool);
        block.Read(bWeatherShown);
        block.Read(nTransition);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_bFogEnabled = bFogEnabled;
        m_fFogStart = fFogStart;
        m_fFogEnd = fFogEnd;
        m_nFogColor = nFogColor;
        m_sky = sky;
        m_bWeatherShown = bWeatherShown;
        // Rebuilds the time from the int that Write stored, so the default of 600 ticks comes back
        // as 600.
        m_transitionTime = cTimeValue(nTransition);
        return true;
    });
}

void eRoomEnvironment::AssignCopy(cBase const* pSource)
{
    eRoomEnvironment const* pEnvironment = dcast<eRoomEnvironment const*>(pSource);
    cAssert(pEnvironment);
    // Still needed where the assert does not stop the program: a null cast result leaves this
    // object unchanged.
    if (!pEnvironment)
        return;
    cObject::operator=(*pEnvironment);
    m_transitionTime = pEnvironment->m_transitionTime;
    m_bFogEnabled = pEnvironment->m_bFogEnabled;
    m_fFogStart = pEnvironment->m_fFogStart;
    m_fFogEnd = pEnvironment->m_fFogEnd;
    m_nFogColor = pEnvironment->m_nFogColor;
    m_sky = pEnvironment->m_sky;
    m_bWeatherShown = pEnvironment->m_bWeatherShown;
    // The mark comes along, so a copy counts as drawn in the same cull pass as its source.
    m_nCullMark = pEnvironment->m_nCullMark;
}

void eRoomEnvironment::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Whatever the handle names is reached, sky or not.
    cVisitReference(nMask, this, static_cast<cHandle const&>(m_sky).Get(), pVisitor, pData, nFlags);
}
