#pragma once
// What the mixer (sdk/ax.cpp) hands the sound device (sdk/ax_device.cpp):
// SDL2's audio output, fed from a queue. Not part of the kit.
#include <cstdint>

// Opens the default output for 16-bit stereo at 32,000 Hz, playing; false
// when none can be opened (no SDL2 in the build, no audio driver), which is
// reported once on stderr.
bool AXHostOpenDevice();
// Closes the device when it is open; what it still queues is dropped.
void AXHostCloseDevice();
// Queues nSamples stereo pairs to play; a frame that would put more than a
// quarter of a second in the queue (a run mixing faster than the device
// plays) is dropped. False when it was not queued.
bool AXHostPlayOnDevice(int16_t const* pStereo, uint32_t nSamples);
