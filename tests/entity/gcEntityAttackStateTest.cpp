// The attack state's choice of the next chained attack.
#include "entity/gcEntityAttackState.h"

#include "entity/gcEntityAttack.h"

#include <gtest/gtest.h>

TEST(EntityAttackState, TheNextChainedAttackIsTheFirstSlotNotCancelledAndTheRecordIsCleared)
{
    gcEntityAttack first(nullptr);
    gcEntityAttack second(nullptr);
    gcEntityAttack current(nullptr);
    struct Case {
        gcEntityAttack* pChained[2];
        uint32_t nCancelled;
        gcEntityAttack* pNext;
    } const cases[] = {
        {{&first, &second}, 0, &first},  {{&first, &second}, 1, &second}, {{nullptr, &second}, 0, &second},
        {{&first, &second}, 3, nullptr}, {{&first, nullptr}, 1, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nCancelled);
        gcEntityAttackState state;
        state.Clear();
        state.m_pCurrent = &current;
        state.m_pPending = &current;
        state.m_pChained[0] = c.pChained[0];
        state.m_pChained[1] = c.pChained[1];
        state.m_nCancelledChains = c.nCancelled;
        // Only the pointer is kept: any address marks the slot.
        state.m_pHits[3] = reinterpret_cast<cObject*>(&current);
        state.m_helperPositions[7][2] = 5.0f;
        gcEntityAnimationConfig* const pConfig = state.HandleNextChainedAttack(nullptr);
        EXPECT_EQ(pConfig, c.pNext ? &c.pNext->m_animationConfig : nullptr);
        EXPECT_EQ(state.m_pPending, c.pNext);
        EXPECT_EQ(state.m_pCurrent, nullptr);
        EXPECT_EQ(state.m_pChained[0], nullptr);
        EXPECT_EQ(state.m_pChained[1], nullptr);
        EXPECT_EQ(state.m_nCancelledChains, 0u);
        EXPECT_EQ(state.m_pHits[3], nullptr);
        EXPECT_EQ(state.m_helperPositions[7][2], 5.0f) << "the helper positions are the controller's";
    }
}
