// The interpreter's speed on a loop of assignments and comparisons, against
// the same loop in Lua 5.4 (linked into this binary only, as a baseline):
//
//     temp1 = 0
//     while (temp1 < 10000) {
//         temp2 = temp1 * 2
//         if (temp2 > 100) { temp3 = temp3 + 1 }
//         temp1 = temp1 + 1
//     }
//
// Statements counted: every statement the interpreter runs (the first
// assignment, the loop, and per pass two assignments, the if and, when it
// holds, the inner assignment). Lua runs the same loop on locals.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "script/gcDoEvaluation.h"
#include "script/gcDoSetValue.h"
#include "script/gcEvent.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPasses = 10000;
// The passes whose temp2 = 2 * temp1 exceeds 100.
constexpr int kInnerPasses = kPasses - 51;
constexpr double kStatementsPerRun = 2 + 3.0 * kPasses + kInnerPasses;

// Binary operation numbers.
constexpr int kLess = 2;
constexpr int kGreater = 6;
constexpr int kAdd = 8;
constexpr int kMultiply = 10;

class ScriptLoop {
public:
    ScriptLoop() : m_pool("gcScriptBench", 256 * 1024, 0), m_pEvent(New<gcEvent>(nullptr)) { Build(); }
    ~ScriptLoop() { delete m_pEvent; }

    // One run of the event; the count of inner passes (temp3).
    float Run() const
    {
        gcEventStackData data;
        m_pEvent->Run(nullptr, data);
        return data.m_fTemps[2];
    }

private:
    template <class T>
    T* New(cBase* pOwner)
    {
        return static_cast<T*>(T::New(&m_pool, pOwner));
    }
    gcExpression* Temp(int nIndex, cBase* pOwner)
    {
        auto* p = New<gcValEventVar>(pOwner);
        p->m_nSlotIndex = nIndex;
        return p;
    }
    gcExpression* Number(float f, cBase* pOwner)
    {
        auto* p = New<gcValNumber>(pOwner);
        p->SetValue(f);
        return p;
    }
    gcExpression* Binary(int nOp, gcExpression* pA, gcExpression* pB, cBase* pOwner)
    {
        auto* p = New<gcValBinaryOp>(pOwner);
        p->SetOperation(nOp);
        pA->SetOwner(p);
        pB->SetOwner(p);
        p->SetChild(0, pA);
        p->SetChild(1, pB);
        return p;
    }
    // target = value, the target a temporary.
    gcDoSetValue* Assign(int nTemp, gcExpression* pValue, cBase* pOwner)
    {
        auto* p = New<gcDoSetValue>(pOwner);
        p->SetChild(0, Temp(nTemp, p));
        pValue->SetOwner(p);
        p->SetChild(1, pValue);
        return p;
    }

    void Build()
    {
        gcDoSetValue* pInit = Assign(0, Number(0.0f, nullptr), m_pEvent);
        auto* pWhile = New<gcDoWhile>(m_pEvent);
        pWhile->SetChild(0, Binary(kLess, Temp(0, nullptr), Number(kPasses, nullptr), pWhile));
        gcDoSetValue* pDouble = Assign(1, Binary(kMultiply, Temp(0, nullptr), Number(2.0f, nullptr), nullptr), pWhile);
        auto* pIf = New<gcDoEvaluation>(pWhile);
        pIf->SetChild(0, Binary(kGreater, Temp(1, nullptr), Number(100.0f, nullptr), pIf));
        pIf->GetThen().SetFirst(Assign(2, Binary(kAdd, Temp(2, nullptr), Number(1.0f, nullptr), nullptr), pIf));
        gcDoSetValue* pStep = Assign(0, Binary(kAdd, Temp(0, nullptr), Number(1.0f, nullptr), nullptr), pWhile);
        pDouble->SetNext(pIf);
        pIf->SetNext(pStep);
        pWhile->GetBody().SetFirst(pDouble);
        pInit->SetNext(pWhile);
        m_pEvent->GetActions().SetFirst(pInit);
    }

    cDynamicMemPool m_pool;
    gcEvent* m_pEvent;
};

char const kLuaLoop[] = R"(
return function(n)
    local t1 = 0.0
    local t2 = 0.0
    local t3 = 0.0
    while t1 < n do
        t2 = t1 * 2.0
        if t2 > 100.0 then t3 = t3 + 1.0 end
        t1 = t1 + 1.0
    end
    return t3
end
)";

class LuaLoop {
public:
    LuaLoop() : m_pState(luaL_newstate())
    {
        luaL_openlibs(m_pState);
        if (luaL_dostring(m_pState, kLuaLoop) != LUA_OK)
            std::fprintf(stderr, "Lua: %s\n", lua_tostring(m_pState, -1));
        m_nFunction = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    }
    ~LuaLoop() { lua_close(m_pState); }

    double Run() const
    {
        lua_rawgeti(m_pState, LUA_REGISTRYINDEX, m_nFunction);
        lua_pushnumber(m_pState, kPasses);
        lua_call(m_pState, 1, 1);
        double const f = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 1);
        return f;
    }

private:
    lua_State* m_pState;
    int m_nFunction;
};

void BM_ScriptLoop(benchmark::State& state)
{
    ScriptLoop script;
    LuaLoop lua;
    if (script.Run() != kInnerPasses || lua.Run() != kInnerPasses) {
        state.SkipWithError("the loops disagree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Run());
    state.counters["statements_per_s"] =
        benchmark::Counter(kStatementsPerRun * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // How many times faster Lua runs the same loop.
    state.counters["x_lua"] = 1.0 / BenchSpeedVsReference([&] { script.Run(); }, [&] { lua.Run(); }, 5);
}
BENCHMARK(BM_ScriptLoop)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_LuaLoop(benchmark::State& state)
{
    LuaLoop lua;
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Run());
    state.counters["statements_per_s"] =
        benchmark::Counter(kStatementsPerRun * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaLoop)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
