/*
 * Turns handles into display names and into stream keys, and turns a key read back into a handle
 * through the manager's lookup.
 */
#include "core/cHandle.h"

#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"

char const* cHandle::GetName() const
{
    if (m_nHandle == 0)
        return "<none>";
    cObject const* pObject = Get();
    if (!pObject)
        return "[???]";
    return pObject->GetNameRecord().IsEmpty() ? "( Unnamed )" : pObject->GetName();
}

void cHandle::Write(cOutStream& stream) const
{
    cObject const* pObject = Get();
    // A stale handle gets the default key, so the stream does not tell it from a null one.
    cObjectKey const key = pObject ? cObjectKey(pObject->GetGUID()) : cObjectKey();
    key.Write(stream);
}

void cHandle::Read(cInStream& stream)
{
    cObjectKey key;
    key.Read(stream);
    cObject const* pObject = cManager::Find(key);
    m_nHandle = pObject && (pObject->GetFlags() & cObject::FLAG_LOADED) ? pObject->GetHandle() : 0;
}
