/*
 * Paths are taken in two stages: the text is first reduced to plain components, then joined to a
 * root folder and resolved with its links followed. The result is accepted only if it still begins
 * with the root's components. That test compares names literally, so the root has to be canonical
 * already.
 */
#include "sdk/host_path.h"

#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

bool HostRelativePath(char const* pPath, std::string& rel)
{
    if (!pPath)
        return false;
    rel.clear();
    for (char const* p = pPath; *p;) {
        while (*p == '/')
            ++p;
        char const* pStart = p;
        while (*p && *p != '/')
            ++p;
        std::string_view part(pStart, static_cast<size_t>(p - pStart));
        // "//a/./b/" becomes "a/b"; the empty part after a trailing slash is dropped here too.
        if (part.empty() || part == ".")
            continue;
        // Refused outright, even where "a/../b" would stay inside; rel then holds the components
        // before it.
        if (part == "..")
            return false;
        if (!rel.empty())
            rel += '/';
        rel.append(part);
    }
    return !rel.empty();
}

bool HostIsInside(fs::path const& root, fs::path const& p)
{
    // Comparing whole components keeps "/data/rootx" from counting as inside "/data/root".
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (q == p.end() || *r != *q)
            return false;
    }
    return true;
}

bool HostCanonicalFolder(char const* pHostFolder, fs::path& out)
{
    std::error_code ec;
    fs::path p = fs::canonical(pHostFolder, ec);
    if (ec || !fs::is_directory(p, ec))
        return false;
    out = p;
    return true;
}

bool HostResolveExisting(fs::path const& root, std::string const& rel, fs::path& out)
{
    if (root.empty())
        return false;
    std::error_code ec;
    fs::path p = fs::canonical(root / rel, ec);
    if (ec || !HostIsInside(root, p))
        return false;
    out = p;
    return true;
}

bool HostResolveParent(fs::path const& root, std::string const& rel, fs::path& folder, fs::path& name)
{
    if (root.empty())
        return false;
    fs::path const relPath(rel);
    std::error_code ec;
    fs::path p = fs::canonical(root / relPath.parent_path(), ec);
    if (ec || !HostIsInside(root, p) || !fs::is_directory(p, ec))
        return false;
    folder = p;
    name = relPath.filename();
    return true;
}
