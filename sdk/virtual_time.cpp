#include "sdk/virtual_time.h"

#include "sdk/ax.h"
#include "sdk/dvd.h"
#include "sdk/vi.h"

#include <atomic>
#include <string_view>

namespace {

std::atomic<bool> s_bOn{false};
// Read by the time source on any thread; moved on by the retrace alone.
std::atomic<uint64_t> s_nRetraces{0};

OSTime VirtualNow() { return HostVirtualTimeAfter(s_nRetraces.load()); }

// After each retrace: the clock moves, then the alarms due run and the
// audio due is mixed, in that order, on the thread that waited.
void OnRetrace()
{
    s_nRetraces.fetch_add(1);
    OSTime const nNow = VirtualNow();
    OSHostRunAlarms(nNow);
    AXHostMixUntil(nNow);
}

} // namespace

bool HostVirtualTimeLoad(int argc, char const* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string_view(argv[i]) == "--host-virtual-time")
            HostSetVirtualTime(true);
    return true;
}

void HostSetVirtualTime(bool bOn)
{
    s_nRetraces.store(0);
    s_bOn.store(bOn);
    OSHostSetTimeSource(bOn ? VirtualNow : nullptr);
    VIHostSetVirtualRetrace(bOn);
    VIHostSetRetraceHook(bOn ? OnRetrace : nullptr);
    AXHostSetMixerThread(!bOn);
    OSHostSetAlarmThread(!bOn);
    OSHostSetSynchronousResume(bOn);
    DVDHostSetSynchronousReads(bOn);
}

bool HostIsVirtualTime() { return s_bOn.load(); }

uint64_t HostGetVirtualRetraces() { return s_nRetraces.load(); }
