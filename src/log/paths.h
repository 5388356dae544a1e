#pragma once
// Paths are UTF-8 text everywhere inside the program. These are the places
// where that text meets the system: on Windows the wide-character calls (a
// narrow path there would be read in the legacy code page), elsewhere the
// plain C library.
#include <cstdio>
#include <filesystem>
#include <string>

namespace vorblix::files {

// The UTF-8 text as a file-system path, and back.
std::filesystem::path fs_path(const std::string& utf8);
std::string utf8_path(const std::filesystem::path& path);

// fopen for a UTF-8 path.
std::FILE* open_file(const std::string& path, const char* mode);
// remove and rename for UTF-8 paths; 0 on success, else -1 with errno set.
// The rename replaces a file at to in one step, on Windows too, where it
// waits up to about a second for a program that holds that file open, and
// where a file with the read-only attribute at to is never replaced (EACCES
// at once); the old file stays whole when it fails.
int remove_file(const std::string& path);
int rename_path(const std::string& from, const std::string& to);
// The environment variable's value as UTF-8; empty when it is not set.
std::string environment(const char* name);

// True when the two paths name one file: the same device and inode (on
// Windows the volume's serial number and the file index) when both exist,
// also through links, different spellings and, on Windows, other drive
// letters for the same folder (a subst drive, a second mapping of a share);
// else the same path once made absolute and resolved as far as it exists
// (on Windows: the same existing folder by its identity and the same names
// after it, in any case), so a file not made yet matches the path another
// option will make it at.
bool same_file(const std::string& a, const std::string& b);

// std::filesystem::status of the UTF-8 path, except that on Windows a device
// (names_a_device) counts as a character device whatever the system's own
// look says of it, which may be that nothing is there.
std::filesystem::file_status path_status(const std::string& path, std::error_code& ec);

// True when path names a device on Windows by its name alone: the last part
// is a name that Windows keeps for a device (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9, CONIN$, CONOUT$, in any case), up to its first dot or colon and
// without the spaces before that ("nul.txt", "NUL:", "COM1:.tmp"), or path is
// a \\.\ or \\?\ path to anything but a drive's folders or a share
// (\\.\COM1, \\.\C:, \\?\GLOBALROOT\Device\Null). Such a name opens the
// device on Windows wherever it stands; elsewhere it is an ordinary file
// name, and only the Windows build refuses it.
bool is_windows_device_name(const std::string& path);

#ifdef _WIN32
// True when path is a device: by its name (is_windows_device_name), or a
// \\?\ or \\.\ path where what the system opens (for no access) is not a
// file or folder on a disk.
bool names_a_device(const std::string& path);
// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::wstring wide(const std::string& utf8);
std::string narrow(const std::wstring& text);
// The errno that a Windows error code stands for (EIO when none fits).
int error_number_of(unsigned long windows_error);
// A descriptor for writing to a new file at path; -1 with errno set when a
// file is there already or none can be made.
int create_new_descriptor(const std::string& path);
#endif

}  // namespace vorblix::files
