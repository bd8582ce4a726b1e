#pragma once
// The engine's frame step and frame-time limit, given back when the object
// dies: a target that reads an engine configuration record changes both
// (eConfigBase::Reset derives them), and the next input must start from the
// process's own.
#include "core/cTimeValue.h"
#include "platform/eConfigBase.h"

class FuzzEngineStepKept {
public:
    FuzzEngineStepKept() : m_step(eConfigBase::s_updateTime), m_fMaxFrameTime(eConfigBase::s_fMaxFrameTime) {}
    ~FuzzEngineStepKept()
    {
        eConfigBase::s_updateTime = m_step;
        eConfigBase::s_fMaxFrameTime = m_fMaxFrameTime;
    }
    FuzzEngineStepKept(FuzzEngineStepKept const&) = delete;
    FuzzEngineStepKept& operator=(FuzzEngineStepKept const&) = delete;

private:
    cTimeValue m_step;
    double m_fMaxFrameTime;
};
