#pragma once
// How the kit's stand-ins (the disc, the save storage) turn one of their
// paths into a host path inside their root folder, so that no path can leave
// it: a ".." component, an empty path and a symbolic link that points out of
// the root are refused. Paths are case-sensitive.
#include <filesystem>
#include <string>

// The components of a kit path joined by '/': empty and "." components are
// dropped (so a leading slash names the root); false for a ".." component or
// an empty result.
bool HostRelativePath(char const* pPath, std::string& rel);

// Whether the canonical path p lies inside (or is) the canonical folder root.
bool HostIsInside(std::filesystem::path const& root, std::filesystem::path const& p);

// The canonical path of an existing host folder; false when there is none.
bool HostCanonicalFolder(char const* pHostFolder, std::filesystem::path& out);

// The existing host entry that rel (from HostRelativePath) names inside the
// canonical root, links resolved; false when there is none or it lies outside.
bool HostResolveExisting(std::filesystem::path const& root, std::string const& rel, std::filesystem::path& out);

// For an entry to be made or replaced: the canonical folder that holds it,
// which must exist inside the root, and its last component. The entry itself
// is not resolved: callers refuse a link there (O_NOFOLLOW, symlink_status).
bool HostResolveParent(std::filesystem::path const& root, std::string const& rel, std::filesystem::path& folder,
                       std::filesystem::path& name);
