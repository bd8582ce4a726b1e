#pragma once
// The statistics-tracking service: an outside service that keeps numbered
// records of the game's statistics as XML documents. This console build
// has no such service: Get returns null, so everything that uses it does
// nothing.
#include "core/cTimeValue.h"

class cXML;

class nwStatsTracking {
public:
    virtual ~nwStatsTracking() = default;

    // The document of record nRecord, or null.
    virtual cXML* GetRecord(int nRecord) = 0;
    // The writable document of record nRecord, or null.
    virtual cXML* GetWritableRecord(int nRecord) = 0;
    // The per-frame update by the frame step.
    virtual void Update(cTimeValue dt) = 0;
    // The document of record nRecord of the second kind, or null.
    virtual cXML* GetOtherRecord(int nRecord) = 0;

    // The service; null in this build.
    static nwStatsTracking* Get();
};
