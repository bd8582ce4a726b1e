#pragma once
// The sample game's cinematic as the door opens (see SampleGame.h for the
// rest of the sample). The map holds:
//   the voice-over "DoorVoice": a tune of kVoiceNotes rising notes
//     (VoiceSamples), ADPCM in memory like the chime, its subtitle the
//     first string of the map's string table "DoorLines" (kDoorLine);
//   the point "DoorClose" (kDoorCloseEye) in North, nearer the door than
//     "DoorView", heading 180 degrees (-y), pitch -10 degrees;
//   the cinematic "DoorCinematic" of one event at kLineSeconds: it speaks
//     "DoorVoice" (unattached: a plain sound) with the voice-over's own
//     subtitle, and its "OnCinematicEvent" moves viewport 0's camera from
//     "DoorView" to "DoorClose", facing the way the point faces, over
//     kCameraMoveSeconds. It ends with its line.
// South's trigger "OnEnter" also plays the cinematic (no initiator: its
// subtitle opens on the full-screen layer, in the game's subtitle dialog,
// SampleOptions.h). South's repeating timer "SkipWatch" stops the
// cinematic when a remote's A goes down while it plays: the line and its
// subtitle end at once and the camera stays where the move has taken it.
#include "core/cGUID.h"
#include "math/mVec3.h"

#include <cstdint>
#include <vector>

class cMemPool;
class gcCinematic;
class gcMap;
class gcRegion;
class gcTimer;
class gcTrigger;
class gcVoiceOver;

namespace sample_game {

inline constexpr cGUIDT<gcCinematic> kDoorCinematic{0x5A4D0000, 0xE01};
inline constexpr cGUIDT<gcVoiceOver> kDoorVoice{0x5A4D0000, 0xE02};
inline constexpr cGUIDT<gcTimer> kSkipWatch{0x5A4D0000, 0xE05};

// The subtitle's text.
inline constexpr char16_t kDoorLine[] = u"The door is open: come through.";

// The voice-over: kVoiceNotes notes of kVoiceNoteSamples samples each at
// the mixer's rate, from kVoiceFirstHertz up a whole tone each, each
// falling off from kVoicePeak; kVoiceTicks long (600 a second).
inline constexpr int kVoiceRate = 32000;
inline constexpr int kVoiceNotes = 4;
inline constexpr int kVoiceNoteSamples = 8000;
inline constexpr int kVoiceTicks = 600;
inline constexpr double kVoiceFirstHertz = 440.0;
inline constexpr double kVoicePeak = 9000.0;

// When the line starts after the door opens (the chime has ended by
// then), and how long the camera's move takes.
inline constexpr float kLineSeconds = 0.3f;
inline constexpr float kCameraMoveSeconds = 1.0f;
inline mVec3 const kDoorCloseEye{5.0f, 2.6f, 1.9f};

// Frames of the program's headless run (SampleGame.h's input script): the
// first and the last frame that show the subtitle (the line starts
// kLineSeconds after the door opens and lasts its second, two retraces a
// map frame), and a frame halfway through.
inline constexpr int kLineStartFrame = 189;
inline constexpr int kLineEndFrame = 219;
inline constexpr int kSubtitleFrame = 198;

// The voice-over's samples as written, before their ADPCM encoding.
std::vector<int16_t> VoiceSamples();

// The map's objects of the cinematic: the string table, the voice-over,
// the point and the cinematic. False when one could not be made or
// written.
bool AddCinematicToMap(gcMap& map, cMemPool& pool);

// South's part: the trigger's "OnEnter" plays the cinematic; the timer
// "SkipWatch" stops it on A.
bool AddCinematicToSouth(gcRegion& south, gcTrigger& trigger, gcMap& map, cMemPool& pool);

} // namespace sample_game
