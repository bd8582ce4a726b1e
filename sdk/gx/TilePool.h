#pragma once
// The rasteriser's worker threads: a fixed pool that runs one task over a
// range of tiles, the calling thread taking tiles beside the workers, and
// returns when every tile is done.
//
// A tile is handed to one thread, whole; which thread takes it depends on
// timing, so a task must make each tile's result independent of the others
// (the rasteriser's tiles are disjoint bands of rows, each shading its
// pixels in submission order).
//
// Internal to the graphics stand-in; the public face (the thread count) is
// GXHostSetRasterThreads in sdk/gx.h.
#include "sdk/gx.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {

class TilePool {
public:
    using TileFn = void (*)(void* pContext, uint32_t nTile);

    // nThreads counts the calling thread: nThreads - 1 workers start.
    explicit TilePool(uint32_t nThreads);
    ~TilePool();
    TilePool(TilePool const&) = delete;
    TilePool& operator=(TilePool const&) = delete;

    uint32_t GetThreadCount() const { return static_cast<uint32_t>(m_workers.size()) + 1; }

    // Runs fn(pContext, tile) for every tile below nTiles and returns when
    // all have run, on at most nMaxThreads threads (the caller's among
    // them): a small task wakes fewer.
    void Run(uint32_t nTiles, TileFn fn, void* pContext, uint32_t nMaxThreads = UINT32_MAX);

private:
    struct Task {
        TileFn fn = nullptr;
        void* pContext = nullptr;
        uint32_t nTiles = 0;
        uint32_t nGeneration = 0;
        uint32_t nWorkers = 0; // the workers (by index) that take part
    };
    // Claims and runs the task's tiles while its generation is current.
    void RunTiles(Task const& task);
    void Work(uint32_t nIndex);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    // A condition of each worker's own, so that a task wakes only the
    // workers that take part in it (a broadcast would wake every worker of
    // a large pool for every small draw); m_done wakes the caller.
    std::vector<std::condition_variable> m_wake;
    std::condition_variable m_done;
    Task m_task;
    bool m_bStop = false;
    // The generation (high 32 bits) and the next tile to claim: a worker
    // that wakes late for an old task finds the generation moved on and
    // claims nothing.
    std::atomic<uint64_t> m_claim{0};
    std::atomic<uint32_t> m_nDone{0};
};

// The pool of the thread count in effect (GXHostSetRasterThreads), made on
// first use and again when the count changes.
TilePool& GetTilePool();

// Runs fn(nFirst, nEnd) on the pool for the rows nFirst .. nEnd - 1 of each
// band of kBandRows of the rows 0 .. nRows - 1: for passes over the buffer
// whose rows are independent (copies, clears, conversions). With one thread
// the rows run in one call on the calling thread, past no pool.
template <class Fn>
void ForEachRowBand(uint32_t nRows, Fn const& fn)
{
    constexpr uint32_t kBandRows = 16;
    if (GXHostGetRasterThreads() == 1) {
        if (nRows > 0)
            fn(0u, nRows);
        return;
    }
    struct Context {
        Fn const* pFn;
        uint32_t nRows;
    } context{&fn, nRows};
    GetTilePool().Run((nRows + kBandRows - 1) / kBandRows,
                      [](void* p, uint32_t nBand) {
                          Context const& c = *static_cast<Context const*>(p);
                          uint32_t const nFirst = nBand * kBandRows;
                          (*c.pFn)(nFirst, std::min(c.nRows, nFirst + kBandRows));
                      },
                      &context);
}

} // namespace gx
