// The game settings' block (gcGameSettings::Read, versions 4 to 9, then
// their reset) as the game's data file holds it, read into settings of the
// current game.
//
// Input: a data file holding the block. Checks: read settings have three
// profile headers, a valid flag per buffer, every buffer of the configured
// size and a profile of theirs in every slot (as far as the pool has room:
// else the buffer is empty, the slot too); reset again
// they keep their profiles; what read writes bytes that read back into new
// settings; the pool is as it was once they are gone.
#include "fuzz/support/FuzzSaveGames.h"

namespace {

constexpr char kPath[] = "Games/settings.dat";

// The pool the settings and what they read live in (the game's own pool
// frees nothing before its end). A block may ask for more profiles and
// buffers than it has room for, as for more than the console's heaps hold.
cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz settings", 16u << 20, 0);
    return s_pool;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzSaveGame& game = FuzzSaveGames();
    FuzzDisc::Put(kPath, pData, nSize);
    {
        cMemPool& pool = Pool();
        FuzzPoolCheck check(pool);
        auto* pSettings = new (&pool) gcGameSettings(&game.Game());
        FuzzCheck(pSettings != nullptr, "the settings cannot be made");
        gcGameSettings& settings = *pSettings;
        if (FuzzDisc::Read(kPath, settings, &pool)) {
            FuzzCheck(settings.m_profileHeaders.GetSize() == gcGameSettings::s_nNumProfileHeaders,
                      "read settings lack their profile headers");
            FuzzCheck(settings.m_bufferValid.GetSize() == settings.m_saveBuffers.GetSize(),
                      "a save buffer has no valid flag");
            // What the pool has no room for stays empty: a buffer of no
            // bytes, a slot without its profile.
            for (int i = 0; i < settings.m_saveBuffers.GetSize(); ++i)
                FuzzCheck(settings.m_saveBuffers[i].GetSize() == gcGameSettings::GetBufferSize() ||
                              settings.m_saveBuffers[i].GetSize() == 0,
                          "a save buffer is neither of the configured size nor empty");
            for (int i = 0; i < settings.m_profiles.GetSize(); ++i)
                FuzzCheck(!settings.m_profiles[i] || settings.m_profiles[i]->GetOwner() == &settings,
                          "a profile slot holds a profile of another");
            gcProfile const* pFirst = settings.m_profiles.GetSize() > 0 ? settings.m_profiles[0] : nullptr;
            settings.Reset(&pool, false);
            FuzzCheck(!pFirst || settings.m_profiles[0] == pFirst, "a second reset replaced a profile");
            FuzzCheckReadsBackAsNew(settings, &pool);
        }
        delete pSettings;
    }
    FuzzDisc::Remove(kPath);
    return 0;
}
