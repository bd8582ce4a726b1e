#pragma once
// The kit's deterministic mode (--host-virtual-time): a run whose frames,
// sound and timing are the same on every host, every build and every run,
// whatever the host's speed and scheduling. It switches the kit's stand-ins
// to their hand-driven faces and moves them all from the retrace:
//   - the retrace is virtual (VIHostSetVirtualRetrace): a wait returns at
//     once;
//   - the time base is a virtual clock (OSHostSetTimeSource) that starts at
//     a fixed calendar time, HOST_VIRTUAL_TIME_START, and moves on by one
//     retrace's ticks (60,750,000 / 59.94 = 37,500,000 / 37, the remainder
//     carried) at each retrace, and at no other time;
//   - the mixer thread is off (AXHostSetMixerThread(false)) and the alarm
//     thread too (OSHostSetAlarmThread(false)): at each retrace, once the
//     clock has moved, the alarms due run (OSHostRunAlarms) and then every
//     audio frame due is mixed (AXHostMixUntil), on the thread that waited;
//   - a resume that lets a kit thread run returns once that thread has
//     parked or ended (OSHostSetSynchronousResume), so a job started on a
//     worker (cThread::Start) runs whole inside the call; no job may wait
//     for the thread that started it;
//   - a drive read is carried out, its callback included, before the call
//     that queued it returns (DVDHostSetSynchronousReads).
// The program also fixes the random sources' seeds to
// HOST_VIRTUAL_TIME_SECONDS (game/gcProgram.cpp): the standard library's
// calendar, which seeds them otherwise, is no part of the kit.
//
// A loop that waits for the time base to move without waiting for a retrace
// never ends in this mode.
#include "sdk/os.h"

#include <cstdint>

// The virtual clock's start: 2020-01-01 00:00:00 (7,305 days after the time
// base's 2000-01-01), in time base ticks.
constexpr OSTime HOST_VIRTUAL_TIME_START = OSTime{7305} * 86400 * 60750000;
// The same moment in seconds since 1970-01-01 00:00:00, as the standard
// library's calendar counts.
constexpr uint32_t HOST_VIRTUAL_TIME_SECONDS = 1577836800;

// Reads the option --host-virtual-time (argv[0] and other arguments skipped)
// and switches the mode on when it is given; always true.
bool HostVirtualTimeLoad(int argc, char const* const* argv);
// Switches the mode on (the clock back at its start, no retrace counted) or
// off (every stand-in back to its host behaviour: host clock, real retrace,
// mixer and alarm threads, asynchronous resumes and reads).
void HostSetVirtualTime(bool bOn);
bool HostIsVirtualTime();
// Retraces counted since the mode was switched on.
uint64_t HostGetVirtualRetraces();
// The virtual clock after n retraces.
constexpr OSTime HostVirtualTimeAfter(uint64_t nRetraces)
{
    return HOST_VIRTUAL_TIME_START + static_cast<OSTime>(nRetraces * 37500000 / 37);
}
