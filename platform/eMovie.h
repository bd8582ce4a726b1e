#pragma once
// Full-screen movies ("Movies/%s.thp") played through the kit's simple movie
// player. One movie at a time: its planes and the player's work memory share
// the video layer's auxiliary buffer (with the health-and-safety screen and
// the ROM font, none of which runs during a movie). While a movie is open
// the home-button menu is forbidden; a Home press shows its icon.
//
// Movie memory, from the start of the auxiliary buffer: a Y plane of width x
// height bytes, a U and a V plane of (width x height) / 4 bytes each, each
// rounded up to 32, then the player's work memory (rounded up to 32).
//
// Each Update decodes a frame, converts it from YUV to RGB in four TEV
// stages while drawing one quad over the frame buffer, lets the draw
// callback draw on top and presents the frame; the player then decodes into
// the planes that are no longer on screen.
#include "core/cPoolObject.h"
#include "core/cTimeValue.h"
#include "sdk/os.h"

#include <cstdint>

struct THPTextureSet;

class eMovie : public cPoolObject {
public:
    // Zero times; becomes s_pCurMovie.
    eMovie();
    // Closes the movie; s_pCurMovie becomes null.
    ~eMovie();
    eMovie(eMovie const&) = delete;
    eMovie& operator=(eMovie const&) = delete;

    // True: nothing to set up.
    static bool Initialize();
    // Nothing on this console.
    static void Uninitialize();
    static void Pause();
    static void Resume();
    // What draws over each movie frame (subtitles), or null.
    static void SetDrawCallback(void (*pCallback)());

    // Opens "Movies/<pName>.thp", starts its sound at the game's volume and
    // presents two cleared frames; false, with nothing left running and the
    // home-button menu as allowed as before, when the movie is missing,
    // damaged, too large for the auxiliary memory or fails to preload.
    bool Open(char const* pName);
    // Decodes and presents one frame; false at the end. pElapsed (optional)
    // receives the engine ticks passed since the last timed update.
    bool Update(cTimeValue* pElapsed);
    // Stops and closes the movie, presents two cleared frames and lifts the
    // hold on the home-button menu; nothing when no movie is open.
    void Close();

    // The object constructed last (null once it is destroyed).
    static eMovie* s_pCurMovie;
    static void (*s_pDrawCallback)();
    // The movie's share of the master volume (1.0).
    static float s_fVolume;

private:
    // The movie state of the pipeline around the frame's quad: video size
    // from the open movie.
    static void SetMovieRenderState(THPTextureSet const& set, uint32_t nWidth, uint32_t nHeight);
    static void RestoreMovieRenderState();

    // Console time of the first timed update (0 before it).
    OSTime m_nStartTime;
    // Engine ticks already reported through Update.
    uint32_t m_nElapsedTicks;
};

// The player's read-error callback: unless the disc reads fine, the game's
// disc-error notification.
void eMovieReadCallback(int32_t nError);
