/*
 * Saves, loads and copies one world frame with its 32-bit word; Read must take the parts in the
 * order Write puts them.
 */
#include "world/ePoint.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "world/eWorldBlocks.h"

namespace {
constexpr unsigned int kPointVersion = 2;
} // namespace

C_TYPE_DEFINE(ePoint, cObject, .m_nTypeId = 67, .m_pDataDir = "Points", .m_pFileExt = "pnt", .m_nFlags = 0);

ePoint::ePoint(cBase* pOwner) : cObject(pOwner), m_frame(mOCS::Identity()) {}

ePoint::~ePoint() = default;

void ePoint::Write(cFile& file) const
{
    eWriteNestedBlock(file, kPointVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        eWriteFrame(block, m_frame);
        block.Write(static_cast<unsigned int>(m_nWord));
    });
}

bool ePoint::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kPointVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // Fields change only when the whole block reads.
        uint32_t const nFailures = file.GetFailureCount();
        // Locals hold the values until the failure count shows that both the frame and the word
        // came through. The object part is read straight into this point before them and is not
        // held back.
        mOCS frame;
        unsigned int nWord = 0;
        eReadFrame(block, frame);
        block.Read(nWord);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_frame = frame;
        m_nWord = nWord;
        return true;
    });
}

void ePoint::AssignCopy(cBase const* pSource)
{
    auto const* pPoint = dcast<ePoint const*>(pSource);
    // A failed cast, or the point itself as source, changes nothing.
    if (!pPoint || pPoint == this)
        return;
    cObject::operator=(*pPoint);
    m_frame = pPoint->m_frame;
    m_nWord = pPoint->m_nWord;
}
