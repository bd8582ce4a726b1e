// Seeds of the cinematic target, written by the classes' own writers: a
// cinematic of timed events (one with a note, animations and an indexed
// relationship), an empty one, an external cinematic, voice-overs,
// configurations and a group of them, each after its class byte.
#include "fuzz/cinematic/CinematicWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "camera/gcCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "camera/gcVoiceOver.h"

#include <cstring>

namespace {

// The class byte of each class, as CinematicClass reads it.
enum : uint8_t { kCinematic, kEvent, kExternal, kVoiceOver, kConfig, kGroup };

void AddEvent(gcCinematic& cinematic, cMemPool& pool, int nTime, bool bFull)
{
    auto* pEvent = new (&pool) gcCinematicEvent(&cinematic);
    pEvent->m_time = nTime;
    if (bFull) {
        pEvent->m_note.SetSize(5, '\0');
        std::memcpy(pEvent->m_note.GetData(), "intro", 5);
        pEvent->m_animations.SetSize(2, {});
        pEvent->m_bUnattached = true;
        pEvent->m_speakerRelationship.m_subHandle.m_nSubHandle = 0x92345678u;
    }
    cinematic.m_events.Add(pEvent);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    static cDynamicMemPool s_pool("Fuzz cinematic seeds", 1u << 21, 0);
    CinematicWorld world(s_pool);
    cMemPool& pool = world.Pool();
    {
        gcCinematic cinematic(nullptr);
        seeds.Add("empty_cinematic", FuzzPrefixed(kCinematic, FuzzDisc::Written(cinematic)));
        AddEvent(cinematic, pool, 0, true);
        AddEvent(cinematic, pool, 600, false);
        AddEvent(cinematic, pool, 300, false);
        AddEvent(cinematic, pool, 4000, false);
        cinematic.m_bInterruptible = true;
        cinematic.m_bFullscreenSubtitles = true;
        seeds.Add("cinematic", FuzzPrefixed(kCinematic, FuzzDisc::Written(cinematic)));
        seeds.Add("event", FuzzPrefixed(kEvent, FuzzDisc::Written(*cinematic.GetEvent(0))));

        gcExternalCinematic external(nullptr);
        external.m_cinematic = cinematic;
        seeds.Add("external", FuzzPrefixed(kExternal, FuzzDisc::Written(external)));
    }
    gcVoiceOver voiceOver(nullptr);
    voiceOver.m_length = 1800;
    voiceOver.m_subtitle.m_subHandle.m_nSubHandle = 0x10002;
    seeds.Add("voice_over", FuzzPrefixed(kVoiceOver, FuzzDisc::Written(voiceOver)));

    gcStreamedCinematicConfig config(nullptr);
    config.m_cinematic = cGUIDT<gcStreamedCinematic>{0x5C, 2};
    config.m_bFullscreen = true;
    config.m_bChainable = true;
    seeds.Add("config", FuzzPrefixed(kConfig, FuzzDisc::Written(config)));
    gcStreamedCinematicConfigGroup group(nullptr);
    group.m_entries.Add(new (&pool) gcStreamedCinematicConfig(&group));
    group.m_entries.Add(new (&pool) gcStreamedCinematicConfig(&group));
    seeds.Add("config_group", FuzzPrefixed(kGroup, FuzzDisc::Written(group)));
}
