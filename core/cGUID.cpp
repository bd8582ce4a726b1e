#include "core/cGUID.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <cstdio>

cGUID cGUID::Generate()
{
    cGUID guid;
    guid.m_nFirst = cIRand();
    // The source can repeat a value on consecutive draws; such a GUID would
    // have key 0, the key of no object, so the second word is drawn again.
    do {
        guid.m_nSecond = cIRand();
    } while (guid.m_nSecond == guid.m_nFirst);
    return guid;
}

void cGUID::GetText(char* pText) const
{
    std::snprintf(pText, 17, "%08X%08X", static_cast<unsigned int>(m_nFirst), static_cast<unsigned int>(m_nSecond));
}

void cGUID::Write(cWriteBlock& block) const { block.Write(*this); }

void cGUID::Read(cReadBlock& block) { block.Read(*this); }

void cGUID::Write(cOutStream& stream) const
{
    stream.Write(static_cast<unsigned int>(m_nFirst), 32, true);
    stream.Write(static_cast<unsigned int>(m_nSecond), 32, true);
}

void cGUID::Read(cInStream& stream)
{
    unsigned int nFirst = 0;
    unsigned int nSecond = 0;
    stream.Read(nFirst, 32, true);
    stream.Read(nSecond, 32, true);
    m_nFirst = nFirst;
    m_nSecond = nSecond;
}
