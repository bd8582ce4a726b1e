#include "sdk/vi.h"

#include "sdk/gx.h"

#include <chrono>
#include <thread>

namespace {

struct VIHost {
    bool bVirtual = false;
    uint32_t nDTVStatus = 0;
    GXRenderModeObj const* pMode = nullptr;
    GXRenderModeObj const* pPendingMode = nullptr;
    void* pShown = nullptr;
    void* pNext = nullptr;
    bool bBlack = true;
    bool bPendingBlack = true;
    bool bDimming = false;
    uint32_t nRetraces = 0;
    uint32_t nFrames = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

VIHost& Host()
{
    static VIHost host;
    return host;
}

// One retrace at 59.94 a second, in nanoseconds.
constexpr int64_t kRetraceNs = 16683350;

} // namespace

void VIInit()
{
    VIHost& host = Host();
    host.start = std::chrono::steady_clock::now();
    host.bBlack = host.bPendingBlack = true;
}

void VIConfigure(GXRenderModeObj const* pMode) { Host().pPendingMode = pMode; }

void VIFlush()
{
    VIHost& host = Host();
    if (host.pPendingMode)
        host.pMode = host.pPendingMode;
    host.bBlack = host.bPendingBlack;
    if (host.pNext != host.pShown) {
        host.pShown = host.pNext;
        ++host.nFrames;
    }
}

void VIWaitForRetrace()
{
    VIHost& host = Host();
    if (host.bVirtual) {
        ++host.nRetraces;
        return;
    }
    using namespace std::chrono;
    int64_t const nElapsed = duration_cast<nanoseconds>(steady_clock::now() - host.start).count();
    int64_t const nNext = (nElapsed / kRetraceNs + 1) * kRetraceNs;
    std::this_thread::sleep_until(host.start + nanoseconds(nNext));
    ++host.nRetraces;
}

void VISetNextFrameBuffer(void* pBuffer) { Host().pNext = pBuffer; }
void VISetBlack(bool bBlack) { Host().bPendingBlack = bBlack; }
void VIEnableDimming(bool bEnable) { Host().bDimming = bEnable; }
uint32_t VIGetDTVStatus() { return Host().nDTVStatus; }

uint32_t VIGetScanMode()
{
    GXRenderModeObj const* pMode = Host().pMode;
    return pMode && pMode->viTVmode == 2 ? VI_PROGRESSIVE : VI_INTERLACE;
}

uint32_t VIGetNextField() { return (Host().nRetraces & 1) ? VI_FIELD_BELOW : VI_FIELD_ABOVE; }
uint32_t VIGetRetraceCount() { return Host().nRetraces; }

void VIHostSetVirtualRetrace(bool bVirtual) { Host().bVirtual = bVirtual; }
void VIHostSetDTVStatus(uint32_t nStatus) { Host().nDTVStatus = nStatus; }
void* VIHostGetShownBuffer() { return Host().pShown; }
bool VIHostIsBlack() { return Host().bBlack; }
bool VIHostIsDimmingEnabled() { return Host().bDimming; }
uint32_t VIHostGetFrameCount() { return Host().nFrames; }
GXRenderModeObj const* VIHostGetMode() { return Host().pMode; }

void VIHostReset()
{
    bool const bVirtual = Host().bVirtual;
    Host() = VIHost{};
    Host().bVirtual = bVirtual;
}
