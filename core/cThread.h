#pragma once
// A console thread that sleeps until Start, runs the object's Run once, and
// sleeps again until the next Start. The audio streamer and the background
// loader are cThreads.
//
// On this host the thread is a host thread with a host-sized stack (the
// console-sized stack is still taken from the MEM1 heap, as the console
// would, but the host thread does not run on it), and the destructor ends the
// parked host thread, so that no thread is left behind at static destruction.
#include "sdk/os.h"

#include <atomic>
#include <cstdint>

class cThread {
public:
    // Index into s_threadPriority.
    enum cThreadPriority {
        THREAD_PRIORITY_LOW = 0,    // console priority 31, the lowest
        THREAD_PRIORITY_NORMAL = 1, // 15
        THREAD_PRIORITY_HIGH = 2,   // 1
    };

    // Console priorities by class; a lower number is a higher priority.
    static OSPriority const s_threadPriority[3];

    // A suspended thread of the priority class with a stack of nStackSize
    // bytes from the MEM1 heap. The last two arguments mean nothing on this
    // console (callers pass null and 0). When the heap or the console refuses,
    // the thread does not exist and Start does nothing.
    cThread(cThreadPriority ePriority, unsigned int nStackSize, void* pUnused, unsigned int nUnused);

    // Returns once Run has finished and the thread is parked again (after
    // OnCompleted); yields while it waits. For the main thread waiting on a
    // worker.
    virtual void WaitForFinish();
    // The thread's work, run once per Start on the thread.
    virtual void Run() = 0;
    // Called on the thread after Run returns (does nothing).
    virtual void OnCompleted();
    // Ends the parked host thread and returns the stack to the MEM1 heap.
    // The thread must be idle (no Run in progress).
    virtual ~cThread();

    cThread(cThread const&) = delete;
    cThread& operator=(cThread const&) = delete;

    // Starts one run of Run on the thread. A Start while the previous run is
    // still going waits until the thread is parked again.
    void Start();

    // Whether a run is in progress: from Start until Run has returned.
    bool IsRunning() const { return m_bRunning.load(); }

    // Lets other ready threads run; the caller's priority is dropped to the
    // lowest for the yield so that the workers get the processor, then
    // restored.
    static void Yield();

    // The entry of every thread created by cThread; pThread is the cThread.
    static void* ThreadFunc(void* pThread);

    // True when the calling thread is the primary thread: the one that
    // called this first (static initialisation, so the main thread).
    static bool InPrimary();

private:
    // Yields until the thread is parked, waiting for its next Start.
    void WaitUntilParked() const;

    OSThread* m_pThread; // &m_thread once created, else null
    // As created; the host thread takes both at creation and reads neither later.
    [[maybe_unused]] cThreadPriority m_ePriority;
    [[maybe_unused]] uint32_t m_nStackSize; // bytes
    OSThread m_thread;
    void* m_pStack; // from the MEM1 heap; null when the size is 0
    std::atomic<bool> m_bRunning;
};

// cThread::InPrimary() as static initialisation found it.
extern bool s_bInPrimaryThread;
