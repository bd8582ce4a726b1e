#include "core/cLock.h"

cLock::cLock() { OSInitMutex(&m_mutex); }

void cLock::Lock() { OSLockMutex(&m_mutex); }

void cLock::Unlock() const { OSUnlockMutex(&m_mutex); }

cLockRef::cLockRef(cLock const& lock, bool bLock)
    // The holder locks through a const reference (callers lock const
    // objects' locks too); the mutex itself is what changes.
    : m_pLock(const_cast<cLock*>(&lock)), m_bLocked(bLock)
{
    if (m_bLocked) {
        m_pLock->Lock();
    }
}

cLockRef::~cLockRef()
{
    if (m_bLocked) {
        m_pLock->Unlock();
    }
}
