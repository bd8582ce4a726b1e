#pragma once
// The state timer of the state machine whose message is being delivered
// (gcStateInfo::s_pCurStateInfo), in seconds. Outside a delivery it reads
// 0.0 and takes no write.
//
// Block: version 1 holding the settable-value block, no fields.
#include "script/gcLValue.h"

class gcValStateTimer : public gcLValue {
    // Type id 279, parent gcLValue, created by New.
    C_TYPE(gcValStateTimer)

public:
    explicit gcValStateTimer(cBase* pOwner) : gcLValue(pOwner) {}
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const*) override {}

    // The timer's ticks in seconds.
    float Evaluate() const override;
    // Seconds x 600 truncated toward zero; 0 ticks are stored as 1, so a
    // written time never reads back as exactly 0.
    void Set(float fValue) override;
    // "[StateTimer]".
    void GetText(char* pBuffer) const override;
};
