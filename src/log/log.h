#pragma once
// The run's log: every user-visible event is one line on standard output,
// kept in order in log::text, and written whole to the report file on request
// or as the crash report on a fatal error.
#include <cstdint>
#include <functional>
#include <string>

namespace vorblix::log {

// The whole log of this run; every write_line appends its line and "\n".
extern std::string text;
// The report file; empty unless --report named one or a fatal error chose
// "crash-report.txt".
extern std::string report_path;
// Called with the message on a fatal error; null until SDL_main sets it.
using FatalHook = void (*)(const std::string& message);
extern FatalHook fatal_hook;

// Prints the line and "\n" on standard output, flushes, appends to text. A
// line that standard output cannot take (a closed pipe, a full disk) is
// dropped there without a word; text still keeps it.
void write_line(const std::string& line);
// Writes the whole log text to report_path, whole or not at all (the
// atomic writer). False with the reason in *error (when given); nothing is
// logged here.
bool write_report(std::string* error = nullptr);
// Appends the FATAL and please-send lines, picks "crash-report.txt" when no
// report file was named, then writes the report.
void write_fatal_report(const std::string& message);
// The fatal sequence: "FATAL: <message>" on standard error, the hook, abort.
[[noreturn]] void fatal(const std::string& message);

// Repeated messages (gamepad lines) are logged only when they change or when
// the last one is two seconds old.
struct ChangeTracker {
    std::string last;
    uint32_t time = 0;  // milliseconds of SDL_GetTicks
};

// False when text equals the last one and less than 2000 ms have passed;
// otherwise remembers text and now and returns true.
bool text_changed_or_stale(ChangeTracker& tracker, const std::string& text, uint32_t now);
// Logs prefix + text when text is not empty and changed or stale at now.
void write_if_changed(const std::string& text, ChangeTracker& tracker, const std::string& prefix,
                      uint32_t now);

// A status line: logged as "State: " + text and shown in the window title
// for 2.5 s. SDL_main builds it over its window and BINDINGS page flag.
using ShowStatus = std::function<void(const std::string& text)>;

// What a status line does to the title: the window's title setter, whether
// the BINDINGS page is open (its title stays) and the expiry time it sets.
struct StatusTitle {
    std::function<void(const std::string& title)> set_title;
    const uint8_t* bindings_open = nullptr;  // the BINDINGS page's open flag
    uint32_t* expires = nullptr;
};
// Logs "State: " + text and, unless the BINDINGS page is open, sets the title
// to "Vorblix - " + text until now + 2500 ms.
void show_status(const StatusTitle& title, const std::string& text, uint32_t now);

}  // namespace vorblix::log
