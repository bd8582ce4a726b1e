/*
 * Holds a fixed table of text scripts and hands each one to a seed sink as a separate input: the
 * caller's prefix bytes, then the script's characters with nothing between them.
 */
#pragma once
// What the input-script targets share: scripts as a tester writes them for
// reproducible runs, one for each command and the connection cases, each
// after a prefix.
#include "fuzz/support/FuzzSupport.h"

#include <cstring>

// With a prefix of three bytes the script begins at offset 3, so a target must strip exactly the
// bytes its seed writer passes here. An empty prefix gives the bare script.
inline void FuzzAddInputScriptSeeds(FuzzSeeds& seeds, FuzzBytes const& prefix)
{
    struct Seed {
        char const* m_pName;
        char const* m_pText;
    };
    static constexpr Seed kSeeds[] = {
        {"press", "# connect, press, release, go\n0 0 connect core\n2 0 hold a\n4 0 hold none\n6 0 disconnect\n"},
        {"nunchuk",
         "0 0 connect nunchuk\n1 0 stick 0.5 -1\n2 0 stick -1 0\n3 0 hold c+z\n"
         "4 0 nacc 0.3 -1 0.2\n5 0 acc 0 -1 0\n6 0 acc 0 -1 0\n"},
        {"spin",
         "0 0 connect nunchuk\n1 0 stick 0 1\n2 0 stick -0.7 0.7\n3 0 stick -1 0\n4 0 stick -0.7 -0.7\n"
         "5 0 stick 0 -1\n6 0 stick 0.7 -0.7\n7 0 stick 1 0\n8 0 stick 0.7 0.7\n9 0 stick 0 1\n"},
        {"pointer",
         "0 1 connect classic\n0 1 pointer 0.25 -0.5\n0 1 dist 1.5\n1 1 pointer off\n2 1 samples 4\n"
         "3 1 pointer -1 1\n"},
        {"errors",
         "0 2 connect core\n1 2 error -3\n2 2 busy 1\n3 2 error 0\n3 2 busy 0\n4 2 battery low\n"
         "5 2 speaker -2\n6 2 connect 251\n"},
        {"four",
         "0 0 connect core\n0 1 connect nunchuk\n0 2 connect classic\n0 3 connect 252\n"
         "1 3 hold home\n2 1 hold 0x0C10\n3 2 disconnect\n5 2 connect core\n"},
        {"motion",
         "0 0 connect core\n0 0 samples 16\n1 0 acc 2 -3 1\n2 0 acc -8 8 -8\n3 0 acc 0 0 0\n"
         "4 0 acc 0 0 0\n5 0 acc 0 -1 0\n"},
    };
    for (Seed const& seed : kSeeds) {
        // A fresh copy of the prefix per seed keeps one script's text out of the next input.
        FuzzBytes bytes = prefix;
        // strlen stops before the terminating zero, so an input ends with the script's last
        // newline.
        bytes.insert(bytes.end(), seed.m_pText, seed.m_pText + std::strlen(seed.m_pText));
        seeds.Add(seed.m_pName, bytes);
    }
}
