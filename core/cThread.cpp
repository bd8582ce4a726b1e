#include "core/cThread.h"

#include "core/cAssert.h"
#include "core/cPlatformMalloc.h"

OSPriority const cThread::s_threadPriority[3] = {31, 15, 1};

bool s_bInPrimaryThread = cThread::InPrimary();

cThread::cThread(cThreadPriority ePriority, unsigned int nStackSize, void*, unsigned int)
    : m_pThread(nullptr), m_ePriority(ePriority), m_nStackSize(nStackSize), m_thread{}, m_pStack(nullptr),
      m_bRunning(false)
{
    cHandleMemInit();
    if (ePriority < THREAD_PRIORITY_LOW || ePriority > THREAD_PRIORITY_HIGH) {
        cAssert(!"priority class outside s_threadPriority");
        return;
    }
    if (nStackSize != 0) {
        m_pStack = cPlatformMalloc(nStackSize, true);
        if (m_pStack == nullptr) {
            return;
        }
    }
    m_thread = OSThread{};
    if (OSCreateThread(&m_thread, ThreadFunc, this, static_cast<char*>(m_pStack) + nStackSize, nStackSize,
                       s_threadPriority[ePriority], OS_THREAD_ATTR_DETACH)) {
        m_pThread = &m_thread;
    }
}

cThread::~cThread()
{
    // The console leaves its thread suspended for ever; the host thread is
    // ended here, while everything it could touch still exists.
    if (m_pThread != nullptr) {
        OSHostReleaseThread(m_pThread);
    }
    cPlatformFree(m_pStack, true);
}

void cThread::WaitForFinish()
{
    while (m_bRunning.load()) {
        Yield();
    }
    WaitUntilParked();
}

void cThread::WaitUntilParked() const
{
    // Host threads run truly in parallel: after Run the worker clears the
    // running flag, calls OnCompleted and only then parks. On the console it
    // parks before a main thread waiting at the same priority runs again;
    // here the waiting thread waits for that explicitly, so that a Start in
    // the gap is not lost and the object is not destroyed under OnCompleted.
    while (m_pThread != nullptr && !OSIsThreadSuspended(m_pThread)) {
        Yield();
    }
}

void cThread::OnCompleted() {}

void cThread::Start()
{
    if (m_pThread == nullptr) {
        return;
    }
    WaitUntilParked(); // a resume sent before the worker parks would be lost
    m_bRunning.store(true);
    OSCheckActiveThreads();
    OSResumeThread(m_pThread);
}

void cThread::Yield()
{
    OSThread* const pSelf = OSGetCurrentThread();
    OSPriority const nPriority = OSGetThreadPriority(pSelf);
    OSSetThreadPriority(pSelf, OS_PRIORITY_MAX);
    OSYieldThread();
    OSSetThreadPriority(pSelf, nPriority);
}

void* cThread::ThreadFunc(void* pArg)
{
    cThread* const pThread = static_cast<cThread*>(pArg);
    for (;;) {
        pThread->Run();
        pThread->m_bRunning.store(false);
        pThread->OnCompleted();
        OSSuspendThread(pThread->m_pThread);
    }
}

bool cThread::InPrimary()
{
    static OSThread* const s_pPrimaryThreadId = OSGetCurrentThread();
    return OSGetCurrentThread() == s_pPrimaryThreadId;
}
