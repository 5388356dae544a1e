#include "app/headless.h"

#include <algorithm>
#include <cstdio>

#include "app/interrupt.h"
#include "app/startup.h"
#include "log/log.h"
#include "machine/ram_map.h"
#include "play/highscore.h"
#include "play/replay.h"
#include "video/picture.h"
#include "video/png_file.h"

namespace vorblix::app {
namespace {

constexpr double ticks_per_second = 60.60606060606061;

// Draws the picture and writes it to path; false after the line that names
// the file and the reason.
bool write_picture(const RomSet& roms, const Machine& m, const Options& options, const std::string& path) {
    video::draw_machine_picture(roms, m, options);
    return write_machine_picture(path);
}

int run_dump(const Options& options, const RomSet& roms, Machine& m) {
    // Idle inputs and the standard DIP byte, as the reset left them.
    // Ctrl+C or SIGTERM: the picture of the frames that ran.
    for (int32_t i = 0; i < options.dump_frames && !interrupt_signal(); ++i) machine::run_frame(m);
    if (!write_picture(roms, m, options, options.dump_path)) return end_run(1);
    log::write_line("Saved frame " + std::to_string(m.frame_count) + " to " + options.dump_path);
    return end_run(0);
}

// The self test: a coin at frames 400-404, START 1 at 420-423, then the
// joystick held in seeded random directions from frame 430 on.
int run_autoplay(const Options& options, const RomSet& roms, Machine& m) {
    const int64_t play_frames = static_cast<int64_t>(options.autoplay_seconds * ticks_per_second);
    const int64_t total = play_frames + 424;
    InputPorts ports;
    AutoplayState autoplay;  // its frame counter is i
    int64_t start_frame = -1;
    int64_t ran = 0;  // fewer than total after Ctrl+C or SIGTERM
    for (int64_t i = 0; i < total && !interrupt_signal(); ++i, ++ran) {
        replay::autoplay_step(autoplay, ports);
        m.board.in0 = ports.in0;
        m.board.in1 = ports.in1;
        m.board.dip = machine::pack_dip(ports.dip);
        machine::run_frame(m);
        if (i >= 420 && start_frame == -1 && machine::read_byte(m.board, ram::main_state) == 3) start_frame = i;
    }

    // A picture that cannot be written is reported; the result stands.
    if (options.dump_end_path.empty()) video::draw_machine_picture(roms, m, options);
    else write_picture(roms, m, options, options.dump_end_path);

    const uint8_t dots = machine::read_byte(m.board, ram::dots_eaten);
    char line[200];
    std::snprintf(line, sizeof line,
                  "Autoplay: %lld frames run (%.1f s of play after start). Game started at frame %lld.",
                  static_cast<long long>(ran), static_cast<double>(std::max<int64_t>(ran - 424, 0)) / ticks_per_second,
                  static_cast<long long>(start_frame));
    log::write_line(line);
    std::snprintf(line, sizeof line,
                  "End state: main state %d, level state %d, lives %d, dots eaten %d, score %u, credits %d.",
                  machine::read_byte(m.board, ram::main_state), machine::read_byte(m.board, ram::sub_state),
                  machine::read_byte(m.board, ram::lives), dots, play::read_bcd_score(m.board, ram::score_1),
                  machine::read_byte(m.board, ram::credits));
    log::write_line(line);
    if (start_frame != -1 && dots != 0) {
        log::write_line("PASS autoplay: the game started and Gulpo ate dots under joystick control.");
        return end_run(0);
    }
    log::write_line("FAIL autoplay: the game did not start or Gulpo never moved.");
    return end_run(1);
}

}  // namespace

int run_headless(const Options& options, const RomSet& roms, Machine& m) {
    if (options.dump_frames >= 1) return run_dump(options, roms, m);
    if (options.autoplay_seconds > 0) return run_autoplay(options, roms, m);
    return -1;
}

}  // namespace vorblix::app
