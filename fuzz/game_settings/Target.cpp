// The game settings' block (gcGameSettings::Read, versions 4 to 9, then
// their reset) as the game's data file holds it, read into settings of the
// current game.
//
// Input: a data file holding the block. Checks: read settings have three
// profile headers, a valid flag per buffer and every buffer of the
// configured size (or empty, when the pool has no room for it), a profile in every slot, owned by them; reset again
// they keep their profiles; what read writes bytes that read back into new
// settings; the pool is as it was once they are gone.
#include "fuzz/support/FuzzSaveGames.h"

namespace {

constexpr char kPath[] = "Games/settings.dat";

// The pool the settings and what they read live in (the game's own pool
// frees nothing before its end).
cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz settings", 4u << 20, 0);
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
            // A buffer the pool has no room for stays empty.
            for (int i = 0; i < settings.m_saveBuffers.GetSize(); ++i)
                FuzzCheck(settings.m_saveBuffers[i].GetSize() == gcGameSettings::GetBufferSize() ||
                              settings.m_saveBuffers[i].GetSize() == 0,
                          "a save buffer is neither of the configured size nor empty");
            for (int i = 0; i < settings.m_profiles.GetSize(); ++i)
                FuzzCheck(settings.m_profiles[i] && settings.m_profiles[i]->GetOwner() == &settings,
                          "a profile slot has no profile of the settings");
            gcProfile const* pFirst = settings.m_profiles.GetSize() > 0 ? settings.m_profiles[0] : nullptr;
            settings.Reset(&pool, false);
            FuzzCheck(settings.m_profiles.GetSize() == 0 || settings.m_profiles[0] == pFirst,
                      "a second reset replaced a profile");
            FuzzCheckReadsBackAsNew(settings, &pool);
        }
        delete pSettings;
    }
    FuzzDisc::Remove(kPath);
    return 0;
}
