#pragma once
// Environment variables for a test, set as UTF-8 text (on Windows through
// the wide-character calls, which the program reads them with).
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "log/paths.h"

namespace vorblix::test {

// Sets name to value, or removes it when value is null.
inline void set_environment(const std::string& name, const char* value) {
#ifdef _WIN32
    // An empty value removes the variable there: a set, empty one cannot be.
    _wputenv_s(files::wide(name).c_str(), value ? files::wide(value).c_str() : L"");
#else
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
#endif
}

// Sets or removes environment variables for one test and puts them back.
class Environment {
public:
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const std::string old = files::environment(name);
            saved_[name] = old.empty() && !std::getenv(name) ? std::nullopt : std::optional<std::string>(old);
        }
        set_environment(name, value);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) set_environment(name, value ? value->c_str() : nullptr);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vorblix::test
