#pragma once
// Split screen in the sample (see SampleGame.h for the rest of the sample):
// a second remote that connects and presses A joins as player 1 and gets a
// character of its own; the screen splits top and bottom; its going away
// gives the one view back.
//
// North holds the timer "JoinWatch" (starts with its region, repeating, as
// "PauseWatch" does), which on each of its updates and completions:
//   binds a remote that pressed a join button and has no player yet
//     (gcDoPlayerAssignController, binding locally): the player it joins as
//     runs the map's "onPlayerJoining", which spawns the visitor (an entity
//     of the character's template) at "VisitorStart" and gives it to the
//     player (SampleNetwork.h); then the views split top and bottom
//     (gcDoViewportSetConfig), viewport 1's camera looks at player 1's
//     entity from "StartCamera" (gcDoCameraLookFromPoint), North's timer
//     "SecondFollow" starts (gcDoTimerActivate), whose end a moment later
//     has the camera follow the entity from there, blending in over a
//     second (gcDoCameraFollowEntity), and player 1 takes viewport 1
//     (gcDoPlayerSetViewport);
//   when remote kSecondRemote's presence changed and it is gone
//     (gcValControllerState): player 1's entity is destroyed
//     (gcDoEntityActivate), the remotes of players 1 on are released and
//     the views go back to one (gcDoViewportSetConfig).
#include "core/cGUID.h"

class cMemPool;
class ePoint;
class gcRegion;
class gcTimer;

namespace sample_game {

inline constexpr cGUIDT<gcTimer> kJoinWatch{0x5A4D0000, 0xC21};
// The remotes the game reads (the configuration's limit), the remote that
// joins, and the player it joins as.
inline constexpr int kMaxRemotes = 2;
inline constexpr int kSecondRemote = 1;
inline constexpr int kSecondPlayer = 1;
// The frames of the input script's split-screen block (SampleGame.h):
// remote 1 connects, presses A (the screen splits in the frame after), walks
// its character east, stands, and disconnects (one view again).
inline constexpr int kSecondConnectFrame = 450;
inline constexpr int kSecondJoinFrame = 455;
inline constexpr int kSecondWalkFrame = 460;
inline constexpr int kSecondStandFrame = 480;
inline constexpr int kSecondLeaveFrame = 500;
// A frame of the split screen, the golden frame "sample-split", and one
// after remote 1 went away, showing the one view again.
inline constexpr int kSplitFrame = 490;
inline constexpr int kOneViewFrame = 510;

// Adds North's watch for a second remote; viewport 1's camera starts at
// view (the map's camera point). False when it could not be made.
bool AddJoinWatch(gcRegion& north, cMemPool& pool, ePoint& view);

} // namespace sample_game
