#pragma once
// A run as root (sudo that keeps HOME or XDG_CONFIG_HOME) works in the
// settings folder of another user and follows that user's links, which the
// system lets root follow to any file. Through a link of another user such a
// run does only what that user could do to the file the link leads to, so
// that a link cannot make it read, replace or make a file of root's.
#include <string>

namespace vorblix::files {

// What a run does with the file (or folder) that a path names.
enum class LinkUse {
    read,     // reads it, or finds that it is not there
    replace,  // makes path.tmp beside it and renames that over it, or makes it (and missing folders above it)
    lock,     // opens its ".lock" file beside it, or makes that (and missing folders above it)
    folder,   // keeps files in it (makes and replaces them there), or makes it
};

// True unless the run is root's (POSIX only) and path leads through a link of
// another user, at its end or in place of a folder on it, whose owner could
// not make that use of what the path finally names: by the mode bits, the
// owner's uid and groups, search rights on every folder of the resolved
// path, and the sticky folder's rule for a rename. False with "<link> is a
// link of another user that leads to <target>, which that user may not read"
// (or write, or create when it is not there; for a lock "whose lock file
// that user may not open" or create) in *error (when given). Always true on
// Windows and for any other user's run.
bool links_allow(const std::string& path, LinkUse use, std::string* error = nullptr);

}  // namespace vorblix::files
