#include "log/paths.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace vorblix::files {

std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// \\.\ or \\?\ (with either slash): a path in the system's own name space.
bool has_device_prefix(const std::string& path) {
    return path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && (path[2] == '.' || path[2] == '?') &&
           is_separator(path[3]);
}

// "C:" followed by a separator: the folders of a drive, not the drive's
// volume itself.
bool is_drive_path(const std::string& rest) {
    return rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
           is_separator(rest[2]);
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool is_windows_device_name(const std::string& path) {
    // After the prefix comes a drive path (\\?\C:\...), a share
    // (\\?\UNC\server\share\...) or else a device: \\.\NUL, \\.\COM1,
    // \\.\C: (the volume), \\?\GLOBALROOT\Device\Null.
    std::string rest = path;
    if (has_device_prefix(path)) {
        rest = path.substr(4);
        const std::string head = upper(rest.substr(0, 4));
        if (!is_drive_path(rest) && head != "UNC\\" && head != "UNC/") return true;
    }
    size_t start = 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (is_separator(rest[i])) start = i + 1;
    // "C:NUL" is NUL in the current folder of drive C:.
    if (start == 0 && rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':')
        start = 2;
    // Windows ends a device name at the first dot or colon and drops the
    // spaces before it: "nul .txt", "NUL:", "COM1:.tmp" and "lpt1:x" all
    // open the device.
    std::string name = rest.substr(start);
    name = upper(name.substr(0, name.find_first_of(".:")));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
        name == "CONOUT$")
        return true;
    // COM and LPT with a digit, or with the superscripts 1, 2 and 3 (UTF-8).
    if (name.rfind("COM", 0) != 0 && name.rfind("LPT", 0) != 0) return false;
    const std::string number = name.substr(3);
    return (number.size() == 1 && std::isdigit(static_cast<unsigned char>(number[0]))) ||
           number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

#ifdef _WIN32

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

int error_number_of(unsigned long windows_error) {
    switch (windows_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

namespace {

// Windows says "path not found" also where a folder on the way is a file;
// that case gets the error POSIX gives it, which says what is wrong.
int missing_path_error(const std::string& path) {
    std::filesystem::path folder = fs_path(path).parent_path();
    while (!folder.empty() && folder != folder.parent_path()) {
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ENOENT : ENOTDIR;
        folder = folder.parent_path();
    }
    return ENOENT;
}

}  // namespace

int create_new_descriptor(const std::string& path) {
    // Shared for deleting: the end of a run removes the temporary file of a
    // save it gives up while the saver's thread still has it open.
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_PATH_NOT_FOUND ? missing_path_error(path) : error_number_of(error);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

std::FILE* open_file(const std::string& path, const char* mode) {
    std::string plain = mode;
    const size_t x = plain.find('x');
    if (x == std::string::npos) return _wfopen(wide(path).c_str(), wide(mode).c_str());
    // The C library here knows no "x": the file is made new by the system.
    plain.erase(x, 1);
    const int fd = create_new_descriptor(path);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, plain.c_str());
    if (!f) _close(fd);
    return f;
}

int remove_file(const std::string& path) {
    if (DeleteFileW(wide(path).c_str())) return 0;
    errno = error_number_of(GetLastError());
    return -1;
}

namespace {

// True when the file at path has the read-only attribute (restored from a
// CD or a backup, or Explorer's "Read-only" box).
bool is_read_only_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int rename_path(const std::string& from, const std::string& to) {
    // One step that replaces the old file or leaves it whole. A file that
    // another program holds open (a virus scanner, an editor, the search
    // indexer) refuses the replace for a moment: that is tried again for
    // about a second before it counts as failed. A read-only file is never
    // replaced, and that does not pass: Windows refuses it as access denied
    // (Wine would replace it), so it fails at once.
    const std::wstring source = wide(from), target = wide(to);
    DWORD error = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0) Sleep(50);
        if (is_read_only_file(target)) {
            error = ERROR_ACCESS_DENIED;
            break;
        }
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            break;
    }
    errno = error_number_of(error);
    return -1;
}

std::string environment(const char* name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    return value ? narrow(value) : std::string();
}

namespace {

// What tells a file or folder on Windows from every other one, whatever
// path reaches it: the serial number of its volume and its index there.
struct FileIdentity {
    DWORD volume = 0, index_high = 0, index_low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What stands at path, links followed, opened for no access and sharing
// everything, so that no program that holds it is hindered; backup
// semantics let a folder open too. INVALID_HANDLE_VALUE when it cannot be
// opened. Never called for a device name, which would open the device.
HANDLE open_to_look(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The identity of what stands at path, links followed. None when nothing
// is there, it cannot be opened or is not on a disk, and for a device name,
// which is never opened.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    if (is_windows_device_name(utf8_path(path))) return std::nullopt;
    const HANDLE handle = open_to_look(path);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// A path as far as it exists, told by the identity of that part, and the
// names after it as written. Without any part that exists, the whole path.
struct LocatedPath {
    std::optional<FileIdentity> found;
    std::wstring rest;
};

// text made absolute by the system, which also puts in its own separators
// and takes out "." and ".." (of a relative path only: an absolute one is
// kept as given, so they are taken out here too, as Windows itself reads
// them), so that a part not made yet has one spelling. A \\?\ or \\.\ path
// goes to the system's call itself: std::filesystem::absolute here takes
// its prefix for the folder names of the current drive.
std::filesystem::path absolute_path(const std::string& text) {
    std::error_code ec;
    if (!has_device_prefix(text)) {
        const std::filesystem::path whole = std::filesystem::absolute(fs_path(text), ec);
        return (ec ? fs_path(text) : whole).lexically_normal();
    }
    const std::wstring name = wide(text);
    std::wstring whole(GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = whole.empty() ? 0 : GetFullPathNameW(name.c_str(), static_cast<DWORD>(whole.size()),
                                                              whole.data(), nullptr);
    if (length == 0 || length >= whole.size()) return fs_path(text);
    whole.resize(length);
    return whole;
}

LocatedPath located(const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path whole = absolute_path(text);
    fs::path rest;
    for (fs::path at = whole;; at = at.parent_path()) {
        if (const auto found = identity_of(at)) return {found, rest.native()};
        if (!at.has_relative_path()) return {std::nullopt, whole.native()};
        const fs::path name = at.filename();
        if (!name.empty()) rest = rest.empty() ? name : name / rest;
    }
}

}  // namespace

bool names_a_device(const std::string& path) {
    if (is_windows_device_name(path)) return true;
    // A \\?\ or \\.\ path that is no device by its name may still reach
    // one (through a link, or Wine's Z:\dev): what opens there tells.
    if (!has_device_prefix(path)) return false;
    const HANDLE handle = open_to_look(fs_path(path));
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool device = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    return device;
}

bool same_file(const std::string& a, const std::string& b) {
    const LocatedPath la = located(a), lb = located(b);
    // File names on Windows are the same in any case.
    return la.found == lb.found &&
           CompareStringOrdinal(la.rest.c_str(), -1, lb.rest.c_str(), -1, TRUE) == CSTR_EQUAL;
}

#else

std::FILE* open_file(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

int remove_file(const std::string& path) { return std::remove(path.c_str()); }

int rename_path(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    const fs::path pa = fs_path(a), pb = fs_path(b);
    std::error_code ec;
    if (fs::equivalent(pa, pb, ec)) return true;
    // One of them (or both) is not there yet, or cannot be looked at.
    const auto resolved = [](const fs::path& p, fs::path& out) {
        std::error_code e;
        const fs::path whole = fs::absolute(p, e);
        if (e) return false;
        out = fs::weakly_canonical(whole, e);
        return !e;
    };
    fs::path ra, rb;
    return resolved(pa, ra) && resolved(pb, rb) && ra == rb;
}

#endif

std::filesystem::file_status path_status(const std::string& path, std::error_code& ec) {
#ifdef _WIN32
    if (names_a_device(path)) {
        ec.clear();
        return std::filesystem::file_status(std::filesystem::file_type::character);
    }
#endif
    return std::filesystem::status(fs_path(path), ec);
}

}  // namespace vorblix::files
