/*
 * Generates a short movie frame by frame, writes it to the disc folder, and separately adds the
 * statement that plays it to the game's start event. WriteIntroMovie makes a picture and a run of
 * sound for each frame and holds the tone's phase, which IntroSamples moves on, so frames must be
 * made in order. The writer and the play statement meet only in kIntroName, which names both the
 * file and the movie to play.
 */
#include "sample/SampleMovie.h"

#include "actions/gcDoPlayCinematic.h"
#include "core/cMemPool.h"
#include "game/gcGame.h"
#include "script/gcEvent.h"
#include "sdk/thp.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <cmath>
#include <fstream>
#include <system_error>

namespace sample_game {
namespace {

// The bar's width in pixels and the encoder's quality.
constexpr uint32_t kBarWidth = 24;
constexpr int kQuality = 85;

// The samples of frame nFrame: the tone's phase runs on from frame to frame.
std::vector<int16_t> IntroSamples(uint32_t nFrame, uint32_t nFrames, uint32_t nPerFrame, double& fPhase)
{
    std::vector<int16_t> samples(nPerFrame);
    for (uint32_t k = 0; k < nPerFrame; ++k) {
        // The share of the whole movie gone by, from 0 to just under 1: of 8 frames, frame 4
        // starts at 0.5, which gives 495 Hz.
        double const fAt = (static_cast<double>(nFrame) * nPerFrame + k) / (static_cast<double>(nFrames) * nPerFrame);
        double const fHertz = kIntroFirstHertz + (kIntroLastHertz - kIntroFirstHertz) * fAt;
        // The pitch changes with each sample, so the phase is summed up; starting it afresh in
        // each frame would make the wave jump, heard as a click.
        fPhase += 2.0 * M_PI * fHertz / kIntroRate;
        samples[k] = static_cast<int16_t>(std::lround(kIntroPeak * std::sin(fPhase)));
    }
    return samples;
}

} // namespace

std::vector<uint8_t> IntroPicture(uint32_t nFrame, uint32_t nFrames)
{
    std::vector<uint8_t> rgb(size_t(kIntroWidth) * kIntroHeight * 3);
    // The bar's left edge runs from 0 to 160 - 24 = 136: of 8 frames, frame 1 has it at 136 / 7 =
    // 19 and frame 7 at 136. A single frame would divide by zero, so its bar stays at 0.
    uint32_t const nBar = nFrames > 1 ? nFrame * (kIntroWidth - kBarWidth) / (nFrames - 1) : 0;
    for (uint32_t y = 0; y < kIntroHeight; ++y)
        for (uint32_t x = 0; x < kIntroWidth; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kIntroWidth + x) * 3];
            bool const bBar = x >= nBar && x < nBar + kBarWidth;
            p[0] = bBar ? 240 : 24;
            p[1] = bBar ? 176 : static_cast<uint8_t>(32 + y / 4);
            p[2] = bBar ? 64 : static_cast<uint8_t>(96 + y / 2);
        }
    return rgb;
}

bool WriteIntroMovie(std::filesystem::path const& folder, uint32_t nFrames)
{
    THPHostMovie movie;
    movie.nWidth = kIntroWidth;
    movie.nHeight = kIntroHeight;
    movie.nSampleRate = kIntroRate;
    movie.nChannels = 1;
    // The frame rate counts thousandths, so 29.97 frames a second give 32000000 / 29970 = 1067
    // samples a frame, the fraction dropped.
    auto const nPerFrame = static_cast<uint32_t>(uint64_t{kIntroRate} * 1000 / movie.nFrameRate);
    double fPhase = 0.0;
    for (uint32_t i = 0; i < nFrames; ++i) {
        THPHostMovie::Frame frame;
        std::vector<uint8_t> const rgb = IntroPicture(i, nFrames);
        frame.picture = THPHostEncodePicture(rgb.data(), kIntroWidth, kIntroHeight, kQuality);
        if (frame.picture.empty())
            return false;
        frame.samples = IntroSamples(i, nFrames, nPerFrame, fPhase);
        movie.frames.push_back(std::move(frame));
    }
    std::vector<uint8_t> const bytes = THPHostWriteMovie(movie);
    std::filesystem::path const path = folder / "Movies" / (std::string(kIntroName) + ".thp");
    std::error_code error;
    // The error is not looked at: without the directory the stream does not open, and the result
    // below is false.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && out.good();
}

bool PlayIntroOnGameStarted(gcGame& game, cMemPool& pool)
{
    gcEvent& event = game.m_events[gcGame::EVENT_GAME_STARTED];
    auto* pPlay = new (&pool) gcDoPlayMovie(&event);
    if (!pPlay)
        return false;
    pPlay->m_name.Set("%s", kIntroName);
    pPlay->m_bSkippable = true;
    pPlay->m_nOp = gcDoPlayMovie::Movie;
    AppendStatement(event.GetActions(), pPlay);
    return true;
}

} // namespace sample_game
