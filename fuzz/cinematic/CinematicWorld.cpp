/*
 * Turns an input's first byte into a class and keeps a factory in the caller's pool, which must
 * outlive the world.
 */
#include "fuzz/cinematic/CinematicWorld.h"

#include "camera/gcCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "camera/gcVoiceOver.h"

namespace {
// The groups' type ids: cinematics, external cinematics, string tables,
// enumerations, sound data, dialogs, custom animations.
constexpr unsigned int kGroups[] = {360, 522, 136, 172, 39, 139, 407};
} // namespace

cType const* CinematicClass(uint8_t nPick)
{
    // Every byte value picks a class: 8 gives 8 % 6 = 2, the external cinematic, and the default
    // case takes the remainder 5.
    switch (nPick % kNumCinematicClasses) {
    case 0: return gcCinematic::Type();
    case 1: return gcCinematicEvent::Type();
    case 2: return gcExternalCinematic::Type();
    case 3: return gcVoiceOver::Type();
    case 4: return gcStreamedCinematicConfig::Type();
    default: return gcStreamedCinematicConfigGroup::Type();
    }
}

CinematicWorld::CinematicWorld(cMemPool& pool)
    : m_pool(pool), m_pFactory(TestFactory::Create(
                        &m_pool, {kGroups[0], kGroups[1], kGroups[2], kGroups[3], kGroups[4], kGroups[5], kGroups[6]}))
{
}

CinematicWorld::~CinematicWorld()
{
    // The factory's objects go before the factory itself.
    m_pFactory->Clean(false);
    delete m_pFactory;
}
