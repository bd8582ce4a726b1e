#pragma once
// The Store and statistics-tracking actions: named values and commands
// for the Store service, passed through the lobby (gcDoStoreOp), and the
// statistics-tracking service's commands and queries, whose answers some
// ops give to the script (gcDoStatsTrackingOp). Each asks for its service
// first and, without one (as on this console), gives 0.0 at once,
// evaluating nothing.
//
// Blocks, version 1 (read: 1), after the statement block:
//   gcDoStoreOp: op, first value, second value, the name stored bare (a
//       polymorphic member straight in the block).
//   gcDoStatsTrackingOp: op, first value, second value (stored and copied,
//       never evaluated), the first and second texts stored bare.
#include "actions/gcActionPattern.h"

#include <cstdint>

class gcDoStoreOp : public gcActionT<gcDoStoreOp> {
    // Type id 618, parent gcAction, created by New.
    C_TYPE(gcDoStoreOp)

public:
    // The name's room: 63 characters and the terminator.
    static constexpr int s_nNameSize = 64;

    explicit gcDoStoreOp(cBase* pOwner);

    // Store command 0 to 4 of the op (0 to 3 with the name): 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoStoreOp> const s_form;

    int32_t m_nOp = 0;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
    cBasePtrT<gcStringValue> m_pName;
};

class gcDoStatsTrackingOp : public gcActionT<gcDoStatsTrackingOp> {
    // Type id 231, parent gcAction, type flag 128, created by New.
    C_TYPE(gcDoStatsTrackingOp)

public:
    enum : int32_t {
        StatsCommand0 = 0,
        StatsCommand1 = 1,
        StatsCommand2 = 2,
        StatsCommand3On = 3,
        StatsCommand3Off = 4,
        StatsCommand5 = 5,
        StatsCommand6 = 6,
        StatsQueryOff = 7,
        StatsCommand8 = 8,
        StatsQueryOn = 9,
    };
    // The texts' room: 39 characters and the terminator.
    static constexpr int s_nTextSize = 40;

    explicit gcDoStatsTrackingOp(cBase* pOwner);

    // The op's call; 1.0, but StatsCommand6's signed answer and the
    // queries' unsigned answers (a code outside 0 to 9 calls nothing and
    // gives 1.0).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoStatsTrackingOp> const s_form;

    int32_t m_nOp = StatsCommand1;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
    cBasePtrT<gcStringValue> m_pFirstText;
    cBasePtrT<gcStringValue> m_pSecondText;
};
