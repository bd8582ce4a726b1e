#pragma once
// The statistics-tracking service: an outside service that keeps numbered
// records of the game's statistics as XML documents. This console build
// has no such service and no class of the program implements it: Get
// returns null, so everything that uses it does nothing.
#include "core/cTimeValue.h"

#include <cstdint>

class cXML;

class nwStatsTracking {
public:
    virtual ~nwStatsTracking() = default;

    // The document of record nRecord (the scripts' document A), or null.
    virtual cXML* GetRecord(int nRecord) const = 0;
    // The writable document of record nRecord (document A), or null.
    virtual cXML* GetWritableRecord(int nRecord) = 0;
    // The per-frame update by the frame step.
    virtual void Update(cTimeValue dt) = 0;
    // The document of record nRecord of the second kind (the scripts'
    // document B), or null.
    virtual cXML* GetOtherRecord(int nRecord) const = 0;

    // Lobby, Store and statistics operations
    // The service's commands by their script numbers; texts are narrow, 39
    // characters at most.
    virtual void StatsCommand0(char const* pFirst, char const* pSecond) = 0;
    virtual void StatsCommand1() = 0;
    virtual void StatsCommand2() = 0;
    virtual void StatsCommand3(bool bOn) = 0;
    virtual void StatsCommand5() = 0;
    // A signed answer.
    virtual int32_t StatsCommand6() = 0;
    virtual void StatsCommand8(int n) = 0;
    // An unsigned answer.
    virtual uint32_t StatsQuery(int n, bool bOn) = 0;

    // Network, statistics and Store values
    // The service's state code (0, 1 and 2 are tested).
    virtual int GetStatsState() = 0;
    virtual int32_t StatsQuery3() = 0;
    // Truths about record nIndex.
    virtual bool StatsFlag4(int nIndex) = 0;
    virtual bool StatsFlag5(int nIndex) = 0;
    virtual bool StatsFlag6(int nIndex) = 0;

    // The service; null in the program. A test installs a double of its
    // own in s_pService.
    static nwStatsTracking* Get();
    static nwStatsTracking* s_pService;
};
