#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "romset/firstrun.h"
#include "romset/sdl/firstrun_ui.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

// Stand-in desktop choosers: shell scripts on a PATH of the test's own that
// write their arguments (one to a line) next to themselves and print a
// given answer. Only the test's folder is on that PATH (the scripts need
// nothing but the shell's own commands), so a chooser installed on the
// machine is never the one found.
class FileChooser : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        had_path = path != nullptr;
        setenv("PATH", dir.path.string().c_str(), 1);
        picked = dir.file("my roms/gulpo.zip");
        std::filesystem::create_directory(dir.file("my roms"));
        test::write_file(picked, "zip");
    }
    void TearDown() override {
        if (had_path) setenv("PATH", saved_path.c_str(), 1);
        else unsetenv("PATH");
    }

    void install(const std::string& name, const std::string& answer, int exit_code) {
        const std::string script = dir.file(name);
        test::write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                     dir.file(name + ".args") + "\"\necho 'chatter' >&2\nprintf '%s' '" +
                                     answer + "'\nexit " + std::to_string(exit_code) + "\n");
        chmod(script.c_str(), 0755);
    }
    std::string arguments(const std::string& name) const { return test::read_file(dir.file(name + ".args")); }

    test::TempDir dir;
    std::string picked;
    std::string saved_path;
    bool had_path = false;
};

TEST_F(FileChooser, ZenityIsPreferred) {
    install("zenity", picked + "\n", 0);
    install("kdialog", "/elsewhere.zip\n", 0);
    std::string path;
    EXPECT_TRUE(firstrun::choose_rom_file(path));
    EXPECT_EQ(path, picked);
    EXPECT_EQ(arguments("zenity"),
              "--file-selection\n--title=Choose the ROM zip (gulpo.zip)\n--file-filter=ROM zip (*.zip) | *.zip\n"
              "--file-filter=All files | *\n");
    EXPECT_EQ(arguments("kdialog"), "");
}

TEST_F(FileChooser, KdialogWhenZenityIsMissing) {
    install("kdialog", picked + "\n", 0);
    std::string path;
    EXPECT_TRUE(firstrun::choose_rom_file(path));
    EXPECT_EQ(path, picked);
    EXPECT_EQ(arguments("kdialog"),
              "--title\nChoose the ROM zip (gulpo.zip)\n--getopenfilename\n.\n*.zip|ROM zip (*.zip)\n*|All files\n");
}

TEST_F(FileChooser, NothingPicked) {
    const struct {
        const char* what;
        std::string answer;
        int exit_code;
    } cases[] = {
        {"cancel", "", 1},
        {"failure with output", picked, 255},
        {"no output", "", 0},
        {"a file that does not exist", dir.file("gone.zip") + "\n", 0},
        {"a folder", dir.file("my roms") + "\n", 0},
    };
    for (const auto& c : cases) {
        install("zenity", c.answer, c.exit_code);
        install("kdialog", picked, 0);  // not tried once zenity has run
        std::string path = "unchanged";
        EXPECT_FALSE(firstrun::choose_rom_file(path)) << c.what;
        EXPECT_EQ(path, "unchanged") << c.what;
        EXPECT_EQ(arguments("kdialog"), "") << c.what;
    }
}

TEST_F(FileChooser, NoChooserInstalled) {
    setenv("PATH", dir.path.string().c_str(), 1);
    std::string path;
    EXPECT_FALSE(firstrun::file_chooser_found());
    EXPECT_FALSE(firstrun::choose_rom_file(path));
    EXPECT_FALSE(firstrun::system_ui().chooser_found());
    install("kdialog", picked, 0);
    EXPECT_TRUE(firstrun::file_chooser_found());
    std::filesystem::remove(dir.file("kdialog"));
    // A chooser in the current folder (an empty PATH entry) is never run.
    setenv("PATH", (":" + dir.path.string() + "/none").c_str(), 1);
    const auto working_folder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    install("zenity", picked, 0);
    EXPECT_FALSE(firstrun::choose_rom_file(path));
    EXPECT_FALSE(firstrun::file_chooser_found());
    std::filesystem::current_path(working_folder);
    EXPECT_EQ(arguments("zenity"), "");
}

}  // namespace
}  // namespace vorblix
