#include "core/cLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

// Whether another thread can take the lock within a short wait; the other
// thread is left to finish once the caller lets go.
class OtherThreadLocker {
public:
    explicit OtherThreadLocker(cLock& lock)
        : m_thread([this, &lock] {
              lock.Lock();
              m_bHolds = true;
              lock.Unlock();
          })
    {
    }
    ~OtherThreadLocker() { m_thread.join(); }

    bool GotItSoon()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_bHolds;
    }

private:
    std::atomic<bool> m_bHolds{false};
    std::thread m_thread;
};

TEST(cLockRef, HoldsTheLockForItsScopeOnlyWhenAsked)
{
    cLock lock;
    {
        std::optional<cLockRef> ref;
        ref.emplace(lock, true);
        OtherThreadLocker other(lock);
        EXPECT_FALSE(other.GotItSoon());
        // Re-entry on the holding thread does not wait, and its end leaves
        // the first hold in place.
        {
            cLockRef again(lock, true);
        }
        EXPECT_FALSE(other.GotItSoon());
        ref.reset();
    }
    {
        // Asked not to lock: another thread takes the lock meanwhile.
        cLockRef ref(lock, false);
        OtherThreadLocker other(lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        // Asked not to lock, it must not unlock either: a hold taken by hand
        // survives its scope.
        lock.Lock();
        {
            cLockRef ref(lock, false);
        }
        OtherThreadLocker other(lock);
        EXPECT_FALSE(other.GotItSoon());
        lock.Unlock();
    }
}

TEST(cLockRef, ExcludesOtherThreads)
{
    cLock lock;
    long nCount = 0; // guarded by the lock only
    auto const add = [&] {
        for (int i = 0; i < 100000; ++i) {
            cLockRef ref(lock, true);
            nCount = nCount + 1;
        }
    };
    std::thread a(add);
    std::thread b(add);
    a.join();
    b.join();
    EXPECT_EQ(nCount, 200000);
}

} // namespace
