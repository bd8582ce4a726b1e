/*
 * Carries object keys through bit streams; both directions must keep the same width and shortcut,
 * or later fields misalign.
 */
#include "core/cObjectKey.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

void cObjectKey::Write(cOutStream& stream) const { stream.Write(static_cast<unsigned int>(m_nKey), 32, true); }

void cObjectKey::Read(cInStream& stream)
{
    unsigned int nKey = 0;
    stream.Read(nKey, 32, true);
    m_nKey = nKey;
}
