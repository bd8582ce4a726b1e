#pragma once
// What the sample game holds for the network game (see SampleGame.h for the
// rest): a host (the game key "/host") plays the slice as a run alone does,
// and a client ("/connect=HOST") joins its map.
//
// The map's "onPlayerJoining", which the host runs when a client's player
// joins (and for its own player 0 at the map's start), spawns for a player
// other than 0 the visitor, an entity of the character's template, at the
// point "VisitorStart" (kVisitorPoint in North, facing north) and gives it
// to the joining player: a client without an entity would be refused.
// North's timer "ClientView" starts with the region on every console and
// runs out a frame later; on a client it has viewport 0's camera look from
// "StartCamera" the point's way: on a client that joined a running map the
// map's own start events do not run (the host's state counts), so this is
// what points its camera into North, where the host's character walks, and
// the follow of the host's character that the walker's end starts on the
// client blends from that view. On the host it does nothing.
//
// Two input scripts for the pair, written like the run's (kInputScript):
// the host's presses "Play" as the run does, then walks the character
// south and back north, over and over, so that a client sees it move
// whenever it joined; the client's presses "Play" (which joins the host)
// and nothing more.
#include "core/cGUID.h"
#include "math/mVec3.h"

#include <string>

class cMemPool;
class ePoint;
class gcEntityTemplate;
class gcMap;
class gcRegion;

namespace sample_game {

inline constexpr cGUIDT<ePoint> kVisitorStart{0x5A4D0000, 0xB01};
inline mVec3 const kVisitorPoint{3.0f, 7.0f, 0.0f};

// The host's walk: from kHostWalkFrame on, the stick is held down (south)
// for kHostWalkFrames frames, then up as long, kHostWalks times.
inline constexpr int kHostWalkFrame = 240;
inline constexpr int kHostWalkFrames = 90;
inline constexpr int kHostWalks = 40;

// The host's input script and the client's.
std::string HostInputScript();
std::string ClientInputScript();

// Adds the visitor's point and the joining event's actions to the map,
// whose character template is character. False when a part could not be
// made or written.
bool AddNetworkPlay(gcMap& map, cMemPool& pool, gcEntityTemplate& character);
// Adds the client's view timer to North, looking from view (the map's
// camera point). False when it could not be made.
bool AddClientView(gcRegion& north, cMemPool& pool, ePoint& view);

} // namespace sample_game
