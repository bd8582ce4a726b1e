/*
 * Spreads a numbered range of tiles over sleeping worker threads and the calling thread, and keeps
 * the one pool that callers share. Run publishes a task under the mutex, wakes the workers that
 * take part and then claims tiles itself through RunTiles, the loop that Work also enters on a
 * worker. Claims go through one atomic word, completion through a counter the caller waits on. The
 * thread count comes from a setter, the command line, the environment or the allowed cores, and
 * GetTilePool rebuilds the pool when the count no longer matches.
 */
#include "sdk/gx/TilePool.h"

#include "sdk/gx.h"
#include "sdk/os.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <sched.h>

namespace gx {

// The conditions are all made before a thread starts, since workers index this vector while they
// run and a condition variable cannot be moved. For 0 or 1 threads it is empty: max(0, 1) - 1 = 0.
TilePool::TilePool(uint32_t nThreads) : m_wake(std::max(nThreads, 1u) - 1)
{
    for (uint32_t i = 1; i < nThreads; ++i)
        m_workers.emplace_back([this, i] { Work(i - 1); });
}

TilePool::~TilePool()
{
    {
        // Set under the lock, so that a worker between testing its condition and falling asleep
        // cannot miss the stop.
        std::lock_guard const lock(m_mutex);
        m_bStop = true;
    }
    for (std::condition_variable& wake : m_wake)
        wake.notify_one();
    for (std::thread& t : m_workers)
        t.join();
}

void TilePool::RunTiles(Task const& task)
{
    uint64_t nClaim = m_claim.load(std::memory_order_relaxed);
    for (;;) {
        if (static_cast<uint32_t>(nClaim >> 32) != task.nGeneration || static_cast<uint32_t>(nClaim) >= task.nTiles)
            return;
        // A failed exchange reloads nClaim and the loop tests it again. As the generation is part
        // of the compared word, a late worker cannot take a new task's tile with the old function.
        // The tile half stops at nTiles, so it never carries into the generation.
        if (!m_claim.compare_exchange_weak(nClaim, nClaim + 1, std::memory_order_acquire, std::memory_order_relaxed))
            continue;
        task.fn(task.pContext, static_cast<uint32_t>(nClaim));
        if (m_nDone.fetch_add(1, std::memory_order_acq_rel) + 1 == task.nTiles) {
            // Taking the lock orders the count before the caller's wait.
            {
                std::lock_guard const lock(m_mutex);
            }
            m_done.notify_one();
        }
        nClaim = m_claim.load(std::memory_order_relaxed);
    }
}

void TilePool::Work(uint32_t nIndex)
{
    uint32_t nSeen = 0;
    for (;;) {
        // Between tasks a worker sleeps on its own condition: it takes no
        // core from the host's other threads while the frame is set up.
        Task task;
        {
            std::unique_lock lock(m_mutex);
            // The generation test keeps a wake-up that came before the wait from being lost, and
            // sends a spurious one back to sleep.
            m_wake[nIndex].wait(lock, [&] { return m_bStop || m_task.nGeneration != nSeen; });
            if (m_bStop)
                return;
            task = m_task;
            nSeen = task.nGeneration;
        }
        if (nIndex < task.nWorkers)
            RunTiles(task);
    }
}

void TilePool::Run(uint32_t nTiles, TileFn fn, void* pContext, uint32_t nMaxThreads)
{
    if (nTiles == 0)
        return;
    // The caller takes tiles too, hence the two subtractions: a pool of 8 threads given 3 tiles
    // wakes min(7, 2) = 2 workers. An nMaxThreads of 0 wraps to the largest value here, which is
    // why the next test names it.
    uint32_t const nWorkers = std::min({static_cast<uint32_t>(m_workers.size()), nTiles - 1, nMaxThreads - 1});
    if (nWorkers == 0 || nMaxThreads == 0) {
        for (uint32_t i = 0; i < nTiles; ++i)
            fn(pContext, i);
        return;
    }
    Task task;
    {
        std::lock_guard const lock(m_mutex);
        task = Task{fn, pContext, nTiles, m_task.nGeneration + 1, nWorkers};
        m_task = task;
        // The count is cleared before the new claim word is released, so a tile of this generation
        // is never counted and then wiped.
        m_nDone.store(0, std::memory_order_relaxed);
        m_claim.store(uint64_t{task.nGeneration} << 32, std::memory_order_release);
    }
    for (uint32_t i = 0; i < nWorkers; ++i)
        m_wake[i].notify_one();
    RunTiles(task);
    std::unique_lock lock(m_mutex);
    // Returning only after the last tile lets pContext live on the caller's stack, as
    // ForEachRowBand's does.
    m_done.wait(lock, [&] { return m_nDone.load(std::memory_order_acquire) == nTiles; });
}

namespace {

constexpr uint32_t kMaxThreads = 64;

// A count of 1 to kMaxThreads, or 0 for text that is none.
uint32_t ParseThreads(std::string_view text)
{
    uint32_t n = 0;
    auto const [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc{} || pEnd != text.data() + text.size() || n == 0 || n > kMaxThreads)
        return 0;
    return n;
}

// The cores the process may run on (its affinity mask, which a container
// or taskset narrows), else the host's.
uint32_t AllowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (int const n = CPU_COUNT(&set); n > 0)
            return static_cast<uint32_t>(n);
    return std::thread::hardware_concurrency();
}

uint32_t DefaultThreads()
{
    if (char const* pEnv = std::getenv("ENGINE_GX_THREADS"))
        if (uint32_t const n = ParseThreads(pEnv))
            return n;
    // hardware_concurrency may return 0 when it cannot tell; the clamp makes that 1.
    return std::clamp(AllowedCores(), 1u, kMaxThreads);
}

struct PoolHost {
    uint32_t nThreads = 0; // 0 until set or first used: the default
    std::unique_ptr<TilePool> pPool;
};

PoolHost& Host()
{
    static PoolHost s_host;
    return s_host;
}

} // namespace

TilePool& GetTilePool()
{
    PoolHost& host = Host();
    if (host.nThreads == 0)
        host.nThreads = DefaultThreads();
    // A reference from an earlier call dies here when the count has changed, as the old pool is
    // joined and destroyed.
    if (!host.pPool || host.pPool->GetThreadCount() != host.nThreads)
        host.pPool = std::make_unique<TilePool>(host.nThreads);
    return *host.pPool;
}

} // namespace gx

void GXHostSetRasterThreads(uint32_t nThreads)
{
    gx::Host().nThreads = nThreads == 0 ? gx::DefaultThreads() : std::min(nThreads, gx::kMaxThreads);
}

uint32_t GXHostGetRasterThreads()
{
    gx::PoolHost& host = gx::Host();
    if (host.nThreads == 0)
        host.nThreads = gx::DefaultThreads();
    return host.nThreads;
}

bool GXHostLoad(int argc, char const* const* argv)
{
    constexpr std::string_view kOption = "--gx-threads=";
    bool bOk = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (!arg.starts_with(kOption))
            continue;
        uint32_t const n = gx::ParseThreads(arg.substr(kOption.size()));
        if (n == 0) {
            OSHostReport("%.*s: the threads that draw are 1 to 64", static_cast<int>(arg.size()), arg.data());
            // A bad count leaves the setting as it was and the loop goes on, so the last good
            // option wins even when the result is false.
            bOk = false;
        } else
            GXHostSetRasterThreads(n);
    }
    return bOk;
}
