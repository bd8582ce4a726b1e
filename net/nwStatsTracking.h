#pragma once
// The statistics service: an outside service the network update drives
// once per frame. This host has none, so Get returns null.
#include "core/cTimeValue.h"

class nwStatsTracking {
public:
    // The service; null on this host.
    static nwStatsTracking* Get() { return nullptr; }

    virtual ~nwStatsTracking() = default;
    // Per frame, with the frame step.
    virtual void Update(cTimeValue step) = 0;
};
