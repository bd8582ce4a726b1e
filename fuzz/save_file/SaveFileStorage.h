#pragma once
// The save storage the save-file target and its seeds share: a storage root
// inside the temporary disc folder, brought up once, and the one save file
// they read and write there.
#include "fuzz/support/FuzzSupport.h"

#include "platform/eMemCard.h"
#include "platform/eMemCardPlatform.h"
#include "sdk/nand.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline constexpr char kFuzzSaveDir[] = "Profile1";
inline constexpr char kFuzzSaveFile[] = "Save1.sav";
// The build id every seed is written with.
inline constexpr uint32_t kFuzzSaveId = 0x00123457;

// The host path of the save file, the storage brought up on first use.
inline std::filesystem::path const& FuzzSavePath()
{
    static std::filesystem::path const s_path = [] {
        // Inside the disc folder, so that it goes with it at exit.
        std::filesystem::path const root = std::filesystem::path(FuzzDisc::Folder()) / "nand";
        std::filesystem::create_directories(root);
        FuzzCheck(NANDHostSetRoot(root.c_str()), "the storage root cannot be set");
        FuzzCheck(eMemCard::Initialize(), "the save storage cannot be brought up");
        // The banner is there: saves write only their own file.
        eMemCardPlatform::s_bBannerExists = true;
        std::filesystem::path const folder =
            root / (std::string(eMemCardPlatform::s_sHomeDir + 1) + "/" + kFuzzSaveDir);
        std::filesystem::create_directories(folder);
        return folder / kFuzzSaveFile;
    }();
    return s_path;
}

// The parameters of a save of nSize bytes into the one save file.
inline eMemCard::eSaveParams FuzzSaveParams(void const* pData, size_t nSize)
{
    eMemCard::eSaveParams save{};
    save.m_pDirectory = kFuzzSaveDir;
    save.m_pFile = kFuzzSaveFile;
    save.m_nId = kFuzzSaveId;
    save.m_pData = pData;
    save.m_nSize = static_cast<int32_t>(nSize);
    save.m_bOverwrite = true;
    return save;
}

inline void FuzzPutSaveFile(uint8_t const* pData, size_t nSize)
{
    std::ofstream out(FuzzSavePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(pData), static_cast<std::streamsize>(nSize));
    FuzzCheck(out.good(), "the save file cannot be stored");
}

inline FuzzBytes FuzzGetSaveFile()
{
    std::ifstream in(FuzzSavePath(), std::ios::binary);
    return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
