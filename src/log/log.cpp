#include "log/log.h"

#include <cstdio>
#include <cstdlib>

#include "log/files.h"

namespace vorblix::log {

std::string text;
std::string report_path;
FatalHook fatal_hook = nullptr;

void write_line(const std::string& line) {
    // Written by length: a NUL byte in a line does not end it.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    text += line;
    text += '\n';
}

bool write_report(std::string* error) {
    // An empty path would be the "no settings folder" message of the writer.
    if (report_path.empty()) {
        if (error) *error = "no report file named";
        return false;
    }
    return files::write_atomically(report_path, text, error, files::Folders::existing);
}

void write_fatal_report(const std::string& message) {
    text += "FATAL: " + message +
            "\nThe game stopped because of an internal error. Please send this file.\n";
    // The files a run writes piece by piece (the hash log) go into place
    // with what they hold so far.
    files::finish_open_streams();
    if (report_path.empty()) report_path = "crash-report.txt";
    write_report();
}

void fatal(const std::string& message) {
    std::fprintf(stderr, "FATAL: %s\n", message.c_str());
    std::fflush(stderr);
    if (fatal_hook) fatal_hook(message);
    std::abort();
}

bool text_changed_or_stale(ChangeTracker& tracker, const std::string& line, uint32_t now) {
    if (line == tracker.last && now - tracker.time < 2000) return false;
    tracker.last = line;
    tracker.time = now;
    return true;
}

void write_if_changed(const std::string& line, ChangeTracker& tracker, const std::string& prefix,
                      uint32_t now) {
    if (line.empty()) return;
    if (text_changed_or_stale(tracker, line, now)) write_line(prefix + line);
}

void show_status(const StatusTitle& title, const std::string& line, uint32_t now) {
    write_line("State: " + line);
    if (title.bindings_open && *title.bindings_open) return;
    if (title.set_title) title.set_title("Vorblix - " + line);
    if (title.expires) *title.expires = now + 2500;
}

}  // namespace vorblix::log
