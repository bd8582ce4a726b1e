#pragma once
// The sample game's movie before the front end (see SampleFrontEnd.h): the
// movie "Intro" (Movies/Intro.thp), made with the host kit's container
// writer from generated frames: kIntroWidth x kIntroHeight at the
// container's 29.97 frames a second, a dark blue field across which a
// warm bar sweeps from left to right, with a mono sound at kIntroRate of a
// tone rising from kIntroFirstHertz to kIntroLastHertz over the movie.
// The game's "OnGameStarted" plays it (skippable: A, once the game's
// movie loop allows a skip) before it opens the front end.
#include <cstdint>
#include <filesystem>
#include <vector>

class cMemPool;
class gcGame;

namespace sample_game {

inline constexpr char kIntroName[] = "Intro";
inline constexpr uint32_t kIntroWidth = 160;
inline constexpr uint32_t kIntroHeight = 112;
inline constexpr uint32_t kIntroFrames = 8;
inline constexpr uint32_t kIntroRate = 32000;
inline constexpr double kIntroFirstHertz = 330.0;
inline constexpr double kIntroLastHertz = 660.0;
inline constexpr double kIntroPeak = 8000.0;

// Packed RGB of the movie's frame nFrame of nFrames.
std::vector<uint8_t> IntroPicture(uint32_t nFrame, uint32_t nFrames);

// Writes the movie of nFrames frames into the disc whose root is folder.
// False when it could not be written.
bool WriteIntroMovie(std::filesystem::path const& folder, uint32_t nFrames = kIntroFrames);

// Appends to the game's "OnGameStarted" the statement that plays the movie.
bool PlayIntroOnGameStarted(gcGame& game, cMemPool& pool);

} // namespace sample_game
