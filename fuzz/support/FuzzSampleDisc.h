#pragma once
// The sample game's files as seeds: the start-up disc (the sample game),
// written once with the system's own writers into a folder of the temporary
// disc, and the bytes of one of its files.
#include "fuzz/support/FuzzSupport.h"

#include "sample/SampleGame.h"
#include "sample/StartUpDisc.h"

#include <string>

inline FuzzBytes FuzzSampleFile(std::string const& discPath)
{
    static std::string const s_folder = [] {
        std::string const folder = FuzzDisc::Folder() + "/sample";
        FuzzCheck(WriteStartUpDisc(folder), "the sample disc cannot be written");
        return std::string("sample/");
    }();
    FuzzBytes bytes = FuzzDisc::Get(s_folder + discPath);
    FuzzCheck(!bytes.empty(), "a file of the sample disc is missing");
    return bytes;
}
