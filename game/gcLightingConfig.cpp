/*
 * Stores, restores and copies a small fixed set of lighting values as one versioned block. Write
 * emits the newest layout alone, while Read accepts every version from 1 to 5. Read fills a
 * scratch object and commits it through AssignCopy, so the live object changes only after the
 * block has been read successfully.
 */
#include "game/gcLightingConfig.h"

#include "core/cAssert.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

C_TYPE_DEFINE(gcLightingConfig, cBase, .m_nTypeId = 252);

void gcLightingConfig::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    block.Write(m_nValue1);
    block.Write(m_fValue1);
    block.Write(m_nValue2);
    block.Write(m_fValue2);
    block.Write(m_nValue3);
    block.Write(m_fValue3);
    block.Write(static_cast<unsigned int>(m_nWord));
    block.End();
}

bool gcLightingConfig::Read(cFile& file, cMemPool*)
{
    // Read into copies, so that a block cut short changes nothing.
    gcLightingConfig read(nullptr);
    // The scratch object starts from the current values, so a field the block lacks survives the
    // commit: a version 4 block carries no integer 3, and the one held before stays.
    read.AssignCopy(this);
    bool const bRead = cReadVersionedBlock(file, 1, s_nVersion, [&](cReadBlock& block, unsigned int nVersion) {
        block.Read(read.m_nValue1);
        block.Read(read.m_fValue1);
        if (nVersion <= 2) {
            // The word has to be consumed although nobody keeps it. In a version 1 block float 3
            // comes right after it and would otherwise be read from the dropped word's bits.
            unsigned int nDropped = 0;
            block.Read(nDropped);
        } else {
            block.Read(read.m_nValue2);
        }
        if (nVersion >= 2)
            block.Read(read.m_fValue2);
        // Version 4 files carry a float 2 that was never used as stored.
        if (nVersion == 4)
            read.m_fValue2 = 2.0f;
        if (nVersion == 5)
            block.Read(read.m_nValue3);
        block.Read(read.m_fValue3);
        if (nVersion >= 4) {
            unsigned int nWord = 0;
            block.Read(nWord);
            read.m_nWord = nWord;
        }
        return true;
    });
    if (!bRead)
        return false;
    AssignCopy(&read);
    // Whatever a file stores, float 3 is 1.0.
    m_fValue3 = 1.0f;
    return true;
}

void gcLightingConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<gcLightingConfig const*>(pSource);
    cAssert(pConfig);
    // A source that dcast does not accept leaves all the fields as they were.
    if (!pConfig)
        return;
    m_nValue1 = pConfig->m_nValue1;
    m_fValue1 = pConfig->m_fValue1;
    m_nValue2 = pConfig->m_nValue2;
    m_fValue2 = pConfig->m_fValue2;
    m_nValue3 = pConfig->m_nValue3;
    m_fValue3 = pConfig->m_fValue3;
    m_nWord = pConfig->m_nWord;
}
