// The program on an unlucky disk, for the program tests of saves under
// stress: with VORBLIX_TEST_FLUSH_MS set, every flush to disk takes that
// many milliseconds first (a busy or spun-down disk); with
// VORBLIX_TEST_REFUSE_RENAME set, every rename onto a file whose name ends
// in that text is refused with "Permission denied", as Windows refuses to
// replace a read-only file or one another program keeps open; with
// VORBLIX_TEST_NO_THREAD set, no thread can be started for the saves, as
// under a small address-space limit. Nothing here is destroyed at exit: the
// saver's thread may still be inside a flush or a rename then.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "log/files.h"
#include "log/saver.h"

namespace vorblix::test {
namespace {

int flush_ms = 0;
const char* refused = "";  // the environment's own text
files::FlushFunction real_flush = nullptr;
files::RenameFunction real_rename = nullptr;

int slow_flush(int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(flush_ms));
    return real_flush(fd);
}

int refusing_rename(const char* from, const char* to) {
    const std::string_view target = to;
    if (target.ends_with(refused)) {
        errno = EACCES;
        return -1;
    }
    return real_rename(from, to);
}

}  // namespace
}  // namespace vorblix::test

int main(int argc, char** argv) {
    using namespace vorblix;
    if (const char* ms = std::getenv("VORBLIX_TEST_FLUSH_MS")) {
        test::flush_ms = std::atoi(ms);
        test::real_flush = files::flush_to_disk;
        files::flush_to_disk = test::slow_flush;
    }
    if (const char* name = std::getenv("VORBLIX_TEST_REFUSE_RENAME")) {
        test::refused = name;
        test::real_rename = files::rename_file;
        files::rename_file = test::refusing_rename;
    }
    if (std::getenv("VORBLIX_TEST_NO_THREAD"))
        files::start_thread = [](void (*)(void*), void*) { return false; };
    SDL_SetMainReady();
    return SDL_main(argc, argv);
}
