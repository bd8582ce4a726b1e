#pragma once
// The input of the values target: a list of child values, each created by
// its stored type id (any value class the registry can make).
//
// Block, version 1: a 32-bit count (at most s_nMax are read), then one
// child value block per value (version 1, a polymorphic member).
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"

#include <algorithm>
#include <cstdint>

// It stands on a number value only to be a registered class; its own
// block replaces the number's.
class FuzzValueList : public gcValNumber {
public:
    static constexpr int32_t s_nMax = 8;

    FuzzValueList() : gcValNumber(nullptr) {}

    void Write(cFile& file) const override
    {
        cWriteBlock block(file, 1);
        block.Write(m_nCount);
        for (int i = 0; i < m_nCount; ++i)
            m_values[i].Write(block);
    }
    bool Read(cFile& file, cMemPool*) override
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1) {
            block.Skip();
            return false;
        }
        int32_t nCount = 0;
        block.Read(nCount);
        m_nCount = std::clamp<int32_t>(nCount, 0, s_nMax);
        for (int i = 0; i < m_nCount; ++i)
            m_values[i].Read(block);
        return true;
    }

    int32_t m_nCount = 0;
    gcDesiredValue m_values[s_nMax] = {gcDesiredValue(this), gcDesiredValue(this), gcDesiredValue(this),
                                       gcDesiredValue(this), gcDesiredValue(this), gcDesiredValue(this),
                                       gcDesiredValue(this), gcDesiredValue(this)};
};
