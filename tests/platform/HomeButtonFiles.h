#pragma once
// The home-button menu's six disc files as small stand-ins of our own: the
// host's menu library keeps the four resource buffers and the sound archive
// without reading them, so each is a short text saying what it stands for;
// the icon is a texture file of one RGB5A3 picture (tests/fixtures/TestTPL.h).
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestTPL.h"

#include <string>
#include <vector>

inline constexpr uint16_t kTestIconWidth = 16;
inline constexpr uint16_t kTestIconHeight = 8;

inline std::vector<uint8_t> HomeButtonStandIn(std::string const& text) { return {text.begin(), text.end()}; }

// The files under "HomeButton/", the layout with the language suffix given;
// pSkip names one file (such as "config.txt") to leave out.
inline void PutHomeButtonFiles(TestDisc const& disc, std::string const& suffix = "_ENG", char const* pSkip = nullptr)
{
    struct File {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    File const files[] = {
        {"homeBtn" + suffix + ".arc", HomeButtonStandIn("home-button menu layout stand-in\n")},
        {"SpeakerSe.arc", HomeButtonStandIn("home-button menu remote speaker sounds stand-in\n")},
        {"home.csv", HomeButtonStandIn("id,text\nclose,Close\nmenu,System menu\nreset,Reset\n")},
        {"config.txt", HomeButtonStandIn("# home-button menu configuration stand-in\n")},
        {"HomeButtonSe.arc", HomeButtonStandIn("home-button menu sound archive stand-in\n")},
        {"homeBtnNotAvailIcon.tpl", MakeTestTPL(kTestIconWidth, kTestIconHeight)},
    };
    for (File const& file : files)
        if (!pSkip || file.name != pSkip)
            disc.PutFile("HomeButton/" + file.name, file.bytes);
}
