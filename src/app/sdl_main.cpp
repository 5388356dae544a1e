// The program's entry: the start-up every run shares, then the headless runs
// or the interactive run.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "app/headless.h"
#include "app/interactive.h"
#include "app/interrupt.h"
#include "app/options.h"
#include "app/run.h"
#include "app/run_files.h"
#include "app/startup.h"
#include "log/log.h"
#include "log/shared_file.h"
#include "logic/rules_file.h"

namespace {

// The executable's folder with its trailing separator; empty when SDL cannot tell.
std::string program_folder() {
    char* base = SDL_GetBasePath();
    if (!base) return "";
    std::string folder = base;
    SDL_free(base);
    return folder;
}

}  // namespace

int SDL_main(int argc, char** argv) {
    using namespace vorblix;
#ifdef _WIN32
    // The log's lines end in "\n" there too, as in the report file.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    log::fatal_hook = log::write_fatal_report;
    app::catch_interrupts();
    files::set_stop_check(app::stop_requested);
    app::ignore_failing_write_signals();
    // The run's records are large (machine, drawing state): they live on the heap.
    auto run = std::make_unique<app::Run>();
    Options& options = run->options;
    options.program_folder = program_folder();
    const app::ParseResult parsed = app::parse_options(argc, argv, options);
    for (const std::string& line : parsed.lines) log::write_line(line);
    if (!parsed.go_on) return app::end_run(parsed.exit_code);
    app::refuse_settings_folder(options);
    // Before anything is written: no output may be another file of the run.
    int exit_code = 0;
    if (!app::files_apart(options, options.rom_path, "--rom", exit_code)) return exit_code;
    if (!options.write_rules_file.empty()) {
        std::string error;
        const bool ok = logic::write_rules_file(options.write_rules_file, &error);
        log::write_line(ok ? "Rules file: wrote the standard rules to " + options.write_rules_file
                           : "Rules file: " + error);
        return app::end_run(ok ? 0 : 2);
    }
    if (!app::load_game(options, run->game.roms, run->game.machine, exit_code)) return exit_code;
    const int headless = app::run_headless(options, run->game.roms, run->game.machine);
    if (headless >= 0) return app::interrupted_exit_code(headless);
    const int code = app::interrupted_exit_code(app::run_interactive(*run));
    if (run->device.left_open) {
        // The sound card's thread is still in SDL and may call the audio
        // callback once the sound server answers again: the records it was
        // given must outlive it, so the process ends here, everything kept
        // already saved, without freeing them.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
