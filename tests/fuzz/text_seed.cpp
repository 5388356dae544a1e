// Writes the text fuzzer's seed into the folder given as the only argument:
// for each reader (the first byte picks it) the file the program writes
// itself, and a short hand-written one with comments, a byte-order mark,
// Windows line ends and a bad line.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/controls_file.h"
#include "app/settings.h"
#include "logic/rules_file.h"
#include "play/achievements.h"
#include "play/personal_bests.h"

int main(int argc, char** argv) {
    using namespace vorblix;
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_fuzz_seed FOLDER\n");
        return 2;
    }
    PersonalBests bests;
    bests.levels[0] = PersonalBest{2400, 4000};
    bests.levels[20] = PersonalBest{99990, 12345};
    Achievements unlocked;
    unlocked.unlocked[3] = 1;
    unlocked.unlock_time[3] = 1700000000;
    unlocked.kept_lines.push_back("future_thing 42");
    const std::vector<std::string> seeds[6] = {
        {logic::rules_file_text(), "\xEF\xBB\xBFgulpo_speed_percent 90\r\nlevel 3 dot_limit 50\nnonsense\n"},
        {settings::settings_file_text(Settings{}), "\xEF\xBB\xBF# note\r\nfill on\r\npurist on\nvolume \x1B[2J\n"},
        {settings::controls_file_text(Bindings{}), "\xEF\xBB\xBFup = W\r\ncoin = F5, Keypad 5\npad_menu = \x07\n"},
        {"GULPO-REPLAY 1\ndip C9\nframes 600\n# frame in0 in1\n0 FF FF\n100 FE FF\n420 FF DF\n",
         "\xEF\xBB\xBFGULPO-REPLAY 1\r\nframes 10\r\n0 FF FF\r\n0 FE FF\r\n"},
        {records::personal_bests_text(bests), "level 22 score 5 frames 9\nlevel 2 score -1 frames 3\n"},
        {achievements::file_text(unlocked), "# header\nlocked first_pellet 12\n\x01\x02\n"},
    };
    int n = 0;
    for (int reader = 0; reader < 6; ++reader) {
        for (const std::string& seed : seeds[reader]) {
            const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".txt";
            std::ofstream out(path, std::ios::binary);
            out << static_cast<char>(reader) << seed;
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
