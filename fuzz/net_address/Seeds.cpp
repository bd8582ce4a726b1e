// Seeds of the address target: addresses as the network game forms them
// ("%s:%i" of a host and the configured port) and as players type them,
// with command lines of the network keys.
#include "fuzz/support/FuzzSupport.h"

#include "core/cStr.h"

#include <string>

namespace {

FuzzBytes Text(std::string const& text) { return FuzzBytes(text.begin(), text.end()); }

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    struct Seed {
        char const* m_pName;
        char const* m_pHost;
        int m_nPort;
        char const* m_pLine;
    };
    static constexpr Seed kSeeds[] = {
        {"connect", "127.0.0.1", 9876, "game /connect=127.0.0.1"},
        {"connect-lan", "192.168.0.2", 1, "game /net_mode=LAN /connect 192.168.0.2"},
        {"server", "10.0.0.1", 65535, "game /server /net_mode=adhoc /max_connections=4"},
        {"host", "localhost", 80, "game /host /max_connections=3 /net_mode=internet"},
        {"host-too-many", "127.0.0.1", 0, "game /host /max_connections=257"},
        {"connect-port", "127.0.0.1:5000", 9876, "game /connect=127.0.0.1:5000"},
    };
    for (Seed const& seed : kSeeds) {
        cStr const address("%s:%i", seed.m_pHost, seed.m_nPort);
        seeds.Add(seed.m_pName, FuzzParts::Join({Text(address.Get()), Text(seed.m_pLine)}));
    }
}
