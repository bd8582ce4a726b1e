// Entity state messages for a frame of 300 entities: each entity's state
// message written towards a client's connection slot and its bytes read
// by the received message, as the receiver reads it (found by key, its
// group read into it), once with every entity changed and once with none
// changed (the writer then sends nothing). The baseline writes and reads
// the same fields (forced bit, key, dynamic bit, the group's presence bit
// and two 16-bit fields) through plain cOutStream and cInStream loops.
#include "bench/BenchHelpers.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationGroup.h"
#include "net/gcReplicationVisitor.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/net/FakeTransport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kEntities = 300;

// A placed entity with one group of two 16-bit fields.
class StateEntity : public gcEntity {
public:
    StateEntity() : gcEntity(nullptr) {}
    void Replicate(gcReplicationVisitor* pVisitor) override
    {
        if (pVisitor->GetMode() & gcReplicationVisitor::MODE_WRITE) {
            if (cOutStream* pOut = pVisitor->BeginWrite(&m_group, 0)) {
                pOut->Write(m_nA, 16, false);
                pOut->Write(m_nB, 16, false);
                pVisitor->EndWrite();
            }
        } else if (cInStream* pIn = pVisitor->BeginRead(&m_group)) {
            pIn->Read(m_nA, 16, false);
            pIn->Read(m_nB, 16, false);
            pVisitor->EndRead();
        }
    }
    gcReplicationGroup m_group;
    unsigned int m_nA = 0, m_nB = 0;
};

// A server's running map with the entities, and one joined client.
class Frame {
public:
    Frame() : m_entities(kEntities)
    {
        m_pMap = m_game.MakeMap(gcConfig::gcMapRegionPreset_Small);
        if (!m_pMap)
            return;
        m_pMap->SetFlags(m_pMap->GetFlags() | cObject::FLAG_LOADED);
        m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        for (int i = 0; i < kEntities; ++i) {
            StateEntity& entity = m_entities[i];
            entity.SetGUID(cGUID(0xB000u + static_cast<uint32_t>(i), 1));
            cManager::Add(&entity);
            entity.AddToWorld(m_pMap->GetWorld());
        }
        m_hSocket = nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, 1, 0x400);
        nwNetwork::s_hGameSocket = m_hSocket;
        m_hClient = nwSocket::GetSocket(m_hSocket)->CreateConnection(FakeAddress(1), nullptr);
        gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
        gcReplicationGroup::s_nUpdateCount = 100;
    }
    ~Frame()
    {
        for (StateEntity& entity : m_entities)
            cManager::Remove(&entity);
        if (nwSocket* const pSocket = nwSocket::GetSocket(m_hSocket))
            pSocket->Destroy();
        nwNetwork::s_hGameSocket = 0;
        gcNetGame::s_nFlags = 0;
        m_entities.clear();
        m_game.Get()->DeleteMap();
    }
    bool IsReady() const { return m_pMap && nwSocket::GetConnection(m_hClient); }

    // One frame: every entity's message written towards the client (its
    // fields changed first when bChange) and read back as received; the
    // messages sent.
    int Pass(bool bChange)
    {
        ++gcReplicationGroup::s_nUpdateCount;
        int nSent = 0;
        for (StateEntity& entity : m_entities) {
            if (bChange)
                entity.m_nA = (entity.m_nA + 1) & 0xFFFF;
            gcMsgUpdateEntityState const msg(cHandleT<gcEntity>(&entity), false);
            uint8_t bytes[64];
            cOutStream out(bytes, sizeof bytes);
            msg.Write(out, m_hSocket, nwAddress{}, m_hClient);
            if (!out.m_bSend)
                continue;
            ++nSent;
            gcMsgUpdateEntityState received;
            cInStream in(bytes, (out.m_nBitPos + 7) / 8);
            received.Read(in, m_hSocket, nwAddress{}, m_hClient);
        }
        benchmark::DoNotOptimize(nSent);
        return nSent;
    }

    TestGame m_game;
    gcMap* m_pMap = nullptr;
    std::vector<StateEntity> m_entities;
    nwSocketHandle m_hSocket = 0;
    nwConnectionHandle m_hClient = 0;
};

// The same fields through plain stream loops.
void PlainPass(std::vector<StateEntity>& entities)
{
    for (StateEntity& entity : entities) {
        uint8_t bytes[64];
        cOutStream out(bytes, sizeof bytes);
        out.Write(0u, 1, false);
        out.Write(entity.GetGUID().m_nFirst ^ entity.GetGUID().m_nSecond, 32, true);
        out.Write(0u, 1, false);
        out.Write(1u, 1, false);
        out.Write(entity.m_nA, 16, false);
        out.Write(entity.m_nB, 16, false);
        cInStream in(bytes, (out.m_nBitPos + 7) / 8);
        unsigned int nBit = 0, nKey = 0;
        in.Read(nBit, 1, false);
        in.Read(nKey, 32, true);
        in.Read(nBit, 1, false);
        in.Read(nBit, 1, false);
        in.Read(entity.m_nA, 16, false);
        in.Read(entity.m_nB, 16, false);
    }
    benchmark::ClobberMemory();
}

void BM_EntityStateMessages(benchmark::State& state)
{
    bool const bChange = state.range(0) != 0;
    Frame frame;
    if (!frame.IsReady()) {
        state.SkipWithError("no game");
        return;
    }
    // A changed group goes out on three frames; once they are over an
    // unchanged frame sends nothing.
    for (int i = 0; i < 3; ++i)
        frame.Pass(true);
    for (int i = 0; i < 3 && !bChange; ++i)
        frame.Pass(false);
    if (frame.Pass(bChange) != (bChange ? kEntities : 0)) {
        state.SkipWithError("the messages sent are not those expected");
        return;
    }
    for (auto _ : state)
        frame.Pass(bChange);
    state.SetItemsProcessed(state.iterations() * kEntities);
    // How many times slower than the plain loops.
    state.counters["x_plain"] =
        1.0 / BenchSpeedVsReference([&] { frame.Pass(bChange); }, [&] { PlainPass(frame.m_entities); }, 5);
}
BENCHMARK(BM_EntityStateMessages)->Arg(1)->Arg(0)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_EntityStatePlainLoops(benchmark::State& state)
{
    std::vector<StateEntity> entities(kEntities);
    for (auto _ : state)
        PlainPass(entities);
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_EntityStatePlainLoops)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
