// Messages per second through the send-message action to an entity whose
// one handler for the key makes one assignment (its first temporary = the
// first argument), against the same dispatch in Lua 5.4 (linked into this
// binary only, as a baseline): a table of handlers looked up by key, the
// handler assigning its argument to a local. The action's delivery
// allocates nothing: the pool's used bytes after the timed loop are those
// before it.
#include "actions/gcDoEntitySendMessage.h"

#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "script/gcDoSetValue.h"
#include "script/gcEvent.h"
#include "script/gcMessageHandler.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/TestFactory.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Messages in one timed iteration: an iteration of 1000 microseconds means one microsecond per
// message.
constexpr int kMessages = 1000;

// Holds the entity, its handler and the action that sends to it, all built once so that Run times
// sends alone. The pool is declared first and therefore destroyed last, after everything allocated
// from it.
class SendLoop {
public:
    SendLoop() : m_pool("gcDoEntitySendMessageBench", 1u << 20, 0)
    {
        m_pFactory = TestFactory::Create(&m_pool, {141, 143});
        auto* const pTemplate = static_cast<gcEntityTemplate*>(
            m_pFactory->CreateObject(gcEntityTemplate::Type(), cGUID(0x53454E00u, 1), false, 0, true));
        // The objects are built here and not read from data, so their load result is set by hand.
        pTemplate->SetLoadResult(true);
        m_pEntity =
            static_cast<gcEntity*>(m_pFactory->CreateObject(gcEntity::Type(), cGUID(0x53454E00u, 2), false, 0, true));
        m_pEntity->SetLoadResult(true);
        m_pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);

        // The handler: [Temp1] = [Param1].
        auto* const pHandler = static_cast<gcMessageHandler*>(gcMessageHandler::New(&m_pool, m_pEntity));
        // The message below gets this same key; with different keys the send would not reach the
        // handler.
        pHandler->m_key = m_key;
        auto* const pEvent = static_cast<gcEvent*>(gcEvent::New(&m_pool, pHandler));
        pHandler->m_pActions.Set(pEvent);
        auto* const pAssign = static_cast<gcDoSetValue*>(gcDoSetValue::New(&m_pool, pEvent));
        auto* const pTarget = static_cast<gcValEventVar*>(gcValEventVar::New(&m_pool, pAssign));
        auto* const pSource = static_cast<gcValEventVar*>(gcValEventVar::New(&m_pool, pAssign));
        // Only the source is switched to the parameters; the target keeps the slot kind it is
        // created with.
        pSource->m_nSlotKind = gcValEventVar::SLOT_PARAM;
        // Child 0 is assigned to, child 1 is read.
        pAssign->SetChild(0, pTarget);
        pAssign->SetChild(1, pSource);
        pEvent->GetActions().SetFirst(pAssign);
        m_pEntity->m_messageHandlers.Add(pHandler);

        // Created without an owner, so the destructor deletes it itself.
        m_pAction = static_cast<gcDoEntitySendMessage*>(gcDoEntitySendMessage::New(&m_pool, nullptr));
        // Makes the entity reference resolve through the handle set on the next line.
        m_pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
        m_pAction->m_entity.m_entity.m_handle = cHandleT<gcEntity>(m_pEntity);
        m_pAction->m_message.m_source.m_key = m_key;
        auto* const pArgument = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, m_pAction));
        pArgument->SetValue(2.0f);
        // The first argument, 2.0, is also what the Lua loop passes.
        m_pAction->SetChild(0, pArgument);
    }
    ~SendLoop()
    {
        // The action goes first, while the entity its handle names still exists; the factory's
        // objects are cleaned before the factory.
        delete m_pAction;
        m_pFactory->Clean(false);
        delete m_pFactory;
    }

    // kMessages sends in a running frame; the sum of the results.
    float Run() const
    {
        // One scope serves all the sends, so its set-up cost is spread over 1000 messages. It must
        // stay alive until the loop ends, because the handler's temporary and parameter slots
        // belong to a running event.
        gcEventParams params;
        gcEventStackData data;
        gcEvent::gcScope const scope(nullptr, &params, &data);
        float fSum = 0.0f;
        for (int i = 0; i < kMessages; ++i)
            fSum += m_pAction->Evaluate();
        return fSum;
    }
    unsigned int Used() const { return m_pool.GetAllocator()->GetUsedSize(); }

private:
    cDynamicMemPool m_pool;
    gcEnumerationKey m_key{cHandleT<gcEnumeration>(), {0x10005}};
    TestFactory* m_pFactory = nullptr;
    gcEntity* m_pEntity = nullptr;
    gcDoEntitySendMessage* m_pAction = nullptr;
};

// The loop runs inside Lua, so C++ enters Lua once per 1000 messages and not once per message. The
// handler is looked up anew on each pass to match the action's dispatch, and returns 0.0, so the
// sum stays 0.
char const kLuaDispatch[] = R"(
local handlers = {}
handlers[0x10005] = function(p1) local t1 = p1 return 0.0 end
return function(n)
    local sum = 0.0
    for i = 1, n do
        local handler = handlers[0x10005]
        if handler then sum = sum + handler(2.0) end
    end
    return sum
end
)";

// Copying is deleted because the destructor closes the state, and two owners would close it twice.
class LuaDispatch {
public:
    LuaDispatch() : m_pState(luaL_newstate())
    {
        luaL_openlibs(m_pState);
        if (luaL_dostring(m_pState, kLuaDispatch) != LUA_OK)
            std::fprintf(stderr, "Lua: %s\n", lua_tostring(m_pState, -1));
        // Pops the function the chunk returned and keeps it in the registry, where the collector
        // cannot free it and Run can fetch it by number.
        m_nFunction = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    }
    ~LuaDispatch() { lua_close(m_pState); }
    LuaDispatch(LuaDispatch const&) = delete;
    LuaDispatch& operator=(LuaDispatch const&) = delete;

    double Run() const
    {
        // Pushes the function, then its argument; the call replaces both with one result. Popping
        // that result leaves the stack as it was, so repeated runs do not make it grow.
        lua_rawgeti(m_pState, LUA_REGISTRYINDEX, m_nFunction);
        lua_pushnumber(m_pState, kMessages);
        // An unprotected call: a Lua error here would end the process.
        lua_call(m_pState, 1, 1);
        double const f = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 1);
        return f;
    }

private:
    lua_State* m_pState;
    int m_nFunction;
};

// BenchSpeedVsReference gives Lua's time over the action's, so x_lua inverts it: 200 microseconds
// against 50 gives 0.25, reported as 4.0.
void BM_SendMessage(benchmark::State& state)
{
    SendLoop loop;
    LuaDispatch lua;
    // An untimed first run, so that anything allocated on first use is already in the count taken
    // next.
    loop.Run();
    unsigned int const nUsed = loop.Used();
    for (auto _ : state)
        benchmark::DoNotOptimize(loop.Run());
    // Checked before the comparison with Lua, so a run that allocated reports an error and no
    // figures.
    if (loop.Used() != nUsed) {
        state.SkipWithError("a send allocated");
        return;
    }
    // kIsRate divides the total by the elapsed time; 500 iterations count as 500,000 messages.
    state.counters["messages_per_s"] =
        benchmark::Counter(kMessages * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // How many times faster Lua runs the same dispatch.
    state.counters["x_lua"] = 1.0 / BenchSpeedVsReference([&] { loop.Run(); }, [&] { lua.Run(); }, 5);
}
BENCHMARK(BM_SendMessage)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

// Gives Lua's own absolute rate, in the same unit and batch size as the action's.
void BM_LuaDispatch(benchmark::State& state)
{
    LuaDispatch lua;
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Run());
    state.counters["messages_per_s"] =
        benchmark::Counter(kMessages * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaDispatch)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
