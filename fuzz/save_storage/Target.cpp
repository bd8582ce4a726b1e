// The save storage's listing and its pictures: NANDReadDir and
// eMemCard::FindNextSave over a home directory holding host entries that
// the storage could not have made beside its own (names longer than
// NAND_MAX_NAME, links out of the root, into the home directory and to
// nothing), and eMemCard::Initialize reading the icon and banner pictures
// from the disc.
//
// Input: three parts (FuzzParts): the home directory's entries, one a line,
// a kind character then the name ('d' a folder, 'f' a plain file, 'n' a
// folder holding a folder and a file, 'l' a link out of the root, 'i' a
// link to the home directory, 'b' a link to nothing; a name loses its
// slashes, and "." and ".." are skipped); then "icon.tpl"; then
// "banner.tpl". The first byte of the listing part also picks how many
// names the short listing asks for. Checks: the listing counts and lists
// exactly the plain files and folders of storable names, in byte order,
// into a buffer of the names asked for; FindNextSave gives each listed
// folder of the names it takes once, in order, then false, then starts
// over; Initialize succeeds with whatever pictures the disc holds and keeps
// each as the texture-file reader reads it at its size (zeros when that
// refuses it).
#include "fuzz/support/FuzzSupport.h"

#include "core/cStr.h"
#include "platform/eMemCard.h"
#include "platform/eMemCardPlatform.h"
#include "platform/eTPL.h"
#include "sdk/nand.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxEntries = 300;
constexpr size_t kMaxName = 80;

// The host folder of the home directory, the storage brought up on first
// use inside the disc folder (so that it goes with it at exit).
fs::path const& Home()
{
    static fs::path const s_home = [] {
        fs::path const root = fs::path(FuzzDisc::Folder()) / "nand";
        fs::create_directories(root);
        FuzzCheck(NANDHostSetRoot(root.c_str()), "the storage root cannot be set");
        FuzzCheck(eMemCard::Initialize(), "the save storage cannot be brought up");
        return root / (eMemCardPlatform::s_sHomeDir + 1);
    }();
    return s_home;
}

void Empty(fs::path const& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        fs::remove_all(it->path(), ec);
}

struct Listing {
    std::set<std::string> entries; // the plain files and folders of storable names
    std::set<std::string> folders;
};

// Makes the entries the text names; what the storage holds of them.
Listing Make(std::string_view text)
{
    Listing listing;
    std::set<std::string> made;
    fs::path const& home = Home();
    size_t nEntries = 0;
    while (!text.empty() && nEntries < kMaxEntries) {
        size_t const nEnd = std::min(text.find('\n'), text.size());
        std::string_view const line = text.substr(0, nEnd);
        text.remove_prefix(std::min(nEnd + 1, text.size()));
        if (line.size() < 2)
            continue;
        std::string name;
        for (char c : line.substr(1, kMaxName))
            if (c != '/' && c != '\0')
                name += c;
        if (name.empty() || name == "." || name == ".." || !made.insert(name).second)
            continue;
        ++nEntries;
        fs::path const path = home / name;
        std::error_code ec;
        bool bStorable = false, bFolder = false;
        switch (line[0]) {
        case 'd': bStorable = bFolder = fs::create_directory(path, ec); break;
        case 'n':
            bStorable = bFolder = fs::create_directories(path / "inner", ec);
            std::ofstream(path / "file.bin") << name;
            break;
        case 'f': bStorable = static_cast<bool>(std::ofstream(path) << name); break;
        case 'l': fs::create_directory_symlink("/", path, ec); break;
        case 'i': fs::create_directory_symlink(home, path, ec); break;
        case 'b': fs::create_symlink(home / "nothing here", path, ec); break;
        default: break;
        }
        if (bStorable && name.size() <= NAND_MAX_NAME) {
            listing.entries.insert(name);
            if (bFolder)
                listing.folders.insert(name);
        }
    }
    return listing;
}

void CheckListing(Listing const& listing, uint8_t nAsk)
{
    char const* pHome = eMemCardPlatform::s_sHomeDir;
    uint32_t nCount = 0;
    FuzzCheck(NANDReadDir(pHome, nullptr, &nCount) == NAND_RESULT_OK, "the home directory cannot be listed");
    FuzzCheck(nCount == listing.entries.size(), "the listing counts entries the storage does not hold");
    // All names, then as many as the first byte asks for, each into a
    // buffer of exactly the names asked for.
    for (uint32_t nAsked : {nCount, std::min<uint32_t>(nCount, nAsk)}) {
        // Never an empty vector: its null data() would ask for the count
        // instead of the names.
        std::vector<char> names(std::max<size_t>(1, size_t{nAsked} * (NAND_MAX_NAME + 1)));
        uint32_t nListed = nAsked;
        FuzzCheck(NANDReadDir(pHome, names.data(), &nListed) == NAND_RESULT_OK && nListed == nAsked,
                  "the listing gives another number of names");
        auto expected = listing.entries.begin();
        char const* p = names.data();
        for (uint32_t i = 0; i < nListed; ++i, ++expected) {
            std::string_view const name(p, strnlen(p, static_cast<size_t>(names.data() + names.size() - p)));
            FuzzCheck(name == *expected, "the listing gives another name or order");
            p += name.size() + 1;
        }
    }
}

void CheckFindNextSave(Listing const& listing)
{
    // The folders among the names the search takes.
    std::vector<std::string> expected;
    size_t nTaken = 0;
    for (std::string const& name : listing.entries) {
        if (nTaken++ == eMemCardPlatform::s_nMaxFindNames)
            break;
        if (listing.folders.count(name))
            expected.push_back(name);
    }
    for (int nPass = 0; nPass < 2; ++nPass) {
        cStr name;
        size_t nFound = 0;
        while (eMemCard::FindNextSave("", &name, nullptr)) {
            FuzzCheck(nFound < expected.size() && expected[nFound] == name.Get(),
                      "the search gives another folder or order");
            ++nFound;
        }
        FuzzCheck(nFound == expected.size(), "the search ends before its last folder");
    }
}

// The picture Initialize kept: what the texture-file reader gives for the
// same file at the picture's size (zeros when it refuses the file).
template <size_t N>
void CheckPicture(char const* pPath, uint8_t const (&picture)[N], int nWidth, int nHeight)
{
    std::vector<uint8_t> expected(N, 0xA5);
    eTPL::ReadFile(pPath, nWidth, nHeight, expected.data(), expected.size());
    FuzzCheck(std::memcmp(expected.data(), picture, N) == 0, "a picture is not what its file holds");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzParts const parts(pData, nSize, 3);
    Empty(Home());
    std::string_view const text = parts.Part(0);
    Listing const listing = Make(text);
    CheckListing(listing, text.empty() ? 0 : static_cast<uint8_t>(text[0]));
    CheckFindNextSave(listing);

    FuzzDisc::Put("icon.tpl", parts.Part(1));
    FuzzDisc::Put("banner.tpl", parts.Part(2));
    FuzzCheck(eMemCard::Initialize(), "the save storage cannot be brought up again");
    CheckPicture("icon.tpl", eMemCardPlatform::s_iconData, eMemCardPlatform::s_nIconWidth,
                 eMemCardPlatform::s_nIconHeight);
    CheckPicture("banner.tpl", eMemCardPlatform::s_bannerData, eMemCardPlatform::s_nBannerWidth,
                 eMemCardPlatform::s_nBannerHeight);
    FuzzDisc::Remove("icon.tpl");
    FuzzDisc::Remove("banner.tpl");
    Empty(Home());
    return 0;
}
