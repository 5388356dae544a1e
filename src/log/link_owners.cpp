#include "log/link_owners.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "log/paths.h"
#endif

namespace vorblix::files {

#ifdef _WIN32

// No run there is root's: every link is followed as the system follows it.
bool links_allow(const std::string&, LinkUse, std::string*) { return true; }

#else

namespace {
namespace fs = std::filesystem;

// The most links the system follows in one path.
constexpr int most_links = 40;

// A link of another user met on the way.
struct ForeignLink {
    std::string path;  // where it stands, the folders before it resolved
    uid_t owner = 0;
    gid_t group = 0;
};

// path made absolute with every link in it resolved as the system resolves
// it, into real: as far as it exists, then the names after that as written.
// Each link met that is not the running user's goes into foreign. False when
// the path goes through more links than the system follows.
bool resolve(const std::string& path, fs::path& real, std::vector<ForeignLink>& foreign) {
    std::error_code ec;
    fs::path whole = fs::absolute(fs_path(path), ec);
    if (ec) whole = fs_path(path);
    // The names still to walk, the next one last.
    std::vector<fs::path> names;
    const auto walk_next = [&names](const fs::path& p) {
        const fs::path rest = p.relative_path();
        const std::vector<fs::path> parts(rest.begin(), rest.end());
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    walk_next(whole);
    real = whole.root_path();
    int links = 0;
    while (!names.empty()) {
        const fs::path name = names.back();
        names.pop_back();
        if (name.empty() || name == ".") continue;
        // real holds no link, so its parent is the folder that ".." names.
        if (name == "..") {
            real = real.parent_path();
            continue;
        }
        const fs::path next = real / name;
        struct stat info {};
        fs::path text;
        if (::lstat(next.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) text = fs::read_symlink(next, ec);
        if (text.empty()) {
            real = next;
            continue;
        }
        if (++links > most_links) return false;
        if (info.st_uid != ::geteuid()) foreign.push_back({utf8_path(next), info.st_uid, info.st_gid});
        if (text.is_absolute()) real = text.root_path();
        walk_next(text);
    }
    return true;
}

// A user's rights as the system judges them: the uid and its groups.
struct Rights {
    uid_t user = 0;
    std::vector<gid_t> groups;
};

// The rights of the link's owner, its groups from the user database; a uid
// without an entry there has only the link's own group.
Rights rights_of(const ForeignLink& link) {
    Rights who{link.owner, {link.group}};
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    int result = 0;
    while ((result = ::getpwuid_r(link.owner, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (result != 0 || !found) return who;
    for (int count = 32;;) {
        who.groups.resize(size_t(count));
        int n = count;
        if (::getgrouplist(found->pw_name, found->pw_gid, who.groups.data(), &n) >= 0) {
            who.groups.resize(size_t(n));
            return who;
        }
        count = std::max(n, count * 2);
    }
}

constexpr unsigned may_read = 4, may_write = 2, may_search = 1;

// Whether the mode bits of info let who do all of want (may_read ...): the
// owner's bits for its owner, the group's for a member of its group, else
// the others', as the system reads them. ACLs are not read: on a file with
// one the bits alone may give the user more or less than the ACL does.
bool permits(const struct stat& info, const Rights& who, unsigned want) {
    const bool member = std::find(who.groups.begin(), who.groups.end(), info.st_gid) != who.groups.end();
    const int shift = info.st_uid == who.user ? 6 : member ? 3 : 0;
    return ((info.st_mode >> shift) & want) == want;
}

// Whether who could make that use of object (a path without links). Every
// folder on its way must let who search it. Then a read needs the right to
// read the object (one that is missing is found missing); a replace, the
// right to write its folder and, in a sticky folder, to own the object or
// the folder (the system's rule for a rename over a file); a lock, the
// right to read its lock file, which the lock opens for reading when it may
// not write it; a folder, the right to write and search it. What is missing
// is made in the last folder that is there, which must let who write it.
bool could(const fs::path& object, LinkUse use, const Rights& who) {
    fs::path at = object.root_path();
    struct stat folder {};
    if (::stat(at.c_str(), &folder) != 0) return false;
    for (const fs::path& name : object.relative_path().parent_path()) {
        if (!S_ISDIR(folder.st_mode) || !permits(folder, who, may_search)) return false;
        at /= name;
        struct stat inner {};
        if (::stat(at.c_str(), &inner) != 0) return use == LinkUse::read || permits(folder, who, may_write);
        folder = inner;
    }
    if (!S_ISDIR(folder.st_mode) || !permits(folder, who, may_search)) return false;
    struct stat info {};
    if (::lstat(object.c_str(), &info) != 0) return use == LinkUse::read || permits(folder, who, may_write);
    switch (use) {
        case LinkUse::read:
        case LinkUse::lock: return permits(info, who, may_read);
        case LinkUse::folder: return S_ISDIR(info.st_mode) && permits(info, who, may_write | may_search);
        case LinkUse::replace:
            return permits(folder, who, may_write) &&
                   (!(folder.st_mode & S_ISVTX) || who.user == folder.st_uid || who.user == info.st_uid);
    }
    return false;
}

// The end of the refusal: what the user may not do to the target.
const char* refused_use(const fs::path& object, LinkUse use) {
    struct stat info {};
    const bool there = ::lstat(object.c_str(), &info) == 0;
    switch (use) {
        case LinkUse::read: return "which that user may not read";
        case LinkUse::lock:
            return there ? "whose lock file that user may not open" : "whose lock file that user may not create";
        case LinkUse::replace:
        case LinkUse::folder: break;
    }
    return there ? "which that user may not write" : "which that user may not create";
}

}  // namespace

// The path is judged just before the call that uses it: a link that its
// owner changes in between is not seen, as with the rule for shared folders
// (link_target).
bool links_allow(const std::string& path, LinkUse use, std::string* error) {
    if (::geteuid() != 0 || path.empty()) return true;
    fs::path real;
    std::vector<ForeignLink> foreign;
    const bool resolved = resolve(path, real, foreign);
    const fs::path object = use == LinkUse::lock ? fs::path(real.native() + ".lock") : real;
    // Each owner could have set its link to lead anywhere: each must have
    // the right.
    for (const ForeignLink& link : foreign) {
        if (resolved && could(object, use, rights_of(link))) continue;
        if (error)
            *error = link.path + " is a link of another user that leads to " + utf8_path(real) + ", " +
                     refused_use(object, use);
        return false;
    }
    return true;
}

#endif

}  // namespace vorblix::files
