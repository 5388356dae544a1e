// The program's entry.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "app/options.h"
#include "log/log.h"
#include "logic/rules_file.h"

int SDL_main(int argc, char** argv) {
    using namespace vorblix;
    log::fatal_hook = log::write_fatal_report;
    Options options;
    const app::ParseResult parsed = app::parse_options(argc, argv, options);
    for (const std::string& line : parsed.lines) log::write_line(line);
    if (!parsed.go_on) {
        if (!log::report_path.empty()) log::write_report();
        return parsed.exit_code;
    }
    if (!options.write_rules_file.empty()) {
        std::string error;
        const bool ok = logic::write_rules_file(options.write_rules_file, &error);
        log::write_line(ok ? "Rules file: wrote the standard rules to " + options.write_rules_file
                           : "Rules file: " + error);
        if (!log::report_path.empty()) log::write_report();
        return ok ? 0 : 2;
    }
    log::write_line("Vorblix cannot play yet: the machine is still being built.");
    return 0;
}
