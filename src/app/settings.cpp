#include "app/settings.h"

#include <cstdlib>
#include <filesystem>

namespace vorblix::settings {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string default_controls_path() {
    namespace fs = std::filesystem;
    const std::string appdata = variable("APPDATA");
    if (!appdata.empty()) return (fs::path(appdata) / "GulpoPort" / "controls.cfg").string();
    const std::string xdg = variable("XDG_CONFIG_HOME");
    if (!xdg.empty()) return (fs::path(xdg) / "gulpo-port" / "controls.cfg").string();
    const std::string home = variable("HOME");
    if (!home.empty()) return (fs::path(home) / ".config" / "gulpo-port" / "controls.cfg").string();
    return "";
}

std::string folder_of(const std::string& controls_path) {
    return std::filesystem::path(controls_path).parent_path().string();
}

}  // namespace vorblix::settings
