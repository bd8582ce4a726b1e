#pragma once
// A console mutex and its scoped holder. The mutex is recursive: the thread
// that holds it may lock it again (and unlocks it as often).
#include "sdk/os.h"

class cLock {
public:
    // Initialises the mutex, unlocked.
    cLock();

    // Waits until the calling thread holds the mutex.
    void Lock();
    // Releases one hold; const so that a lock embedded in a const object can
    // be held for a read.
    void Unlock() const;

private:
    mutable OSMutex m_mutex;
};

// Holds a cLock for its scope when told to: callers pass false where locking
// is not needed (an allocator that is not flagged thread-safe).
class cLockRef {
public:
    // Remembers the lock; locks it when bLock is true.
    cLockRef(cLock const& lock, bool bLock);
    // Unlocks when the lock was taken.
    ~cLockRef();

    cLockRef(cLockRef const&) = delete;
    cLockRef& operator=(cLockRef const&) = delete;

private:
    cLock* m_pLock;
    bool m_bLocked;
};
