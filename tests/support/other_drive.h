#pragma once
// A path through a second drive letter for the same folder, as a subst drive
// or a share mapped twice gives it on a Windows PC. Under Wine, Z: is the
// Unix root, so Z: followed by the Unix path of a file on C: is that file.
#ifdef _WIN32
#include <windows.h>

#include <string>

#include "log/paths.h"

namespace vorblix::test {

// path (on C:) as Z: names it under Wine; empty when not under Wine or when
// path is on Z: already.
inline std::string through_drive_z(const std::string& path) {
    // Wine's own call, found only under Wine.
    using UnixName = char*(CDECL*)(const WCHAR*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!found || path.starts_with("Z:") || path.starts_with("z:")) return "";
    char* unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found))(files::wide(path).c_str());
    if (!unix_name) return "";
    std::string z = "Z:" + std::string(unix_name);
    HeapFree(GetProcessHeap(), 0, unix_name);
    for (char& c : z)
        if (c == '/') c = '\\';
    return z;
}

}  // namespace vorblix::test
#endif
