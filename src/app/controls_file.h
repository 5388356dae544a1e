#pragma once
// "controls.cfg": the bindings kept between runs, as a text file the user may
// also edit. The reader forgives: each bad line is reported with its number
// and changes nothing, and the other lines still count.
#include <string>

#include "app/settings.h"
#include "log/file_read.h"
#include "controls/bindings.h"

namespace vorblix::settings {

// The whole text of the file for b: two comment lines, then one "key = ..."
// line per key command, per pad command and for one-button start.
std::string controls_file_text(const Bindings& b);

// out becomes the standard bindings, then each line of text changes it; a
// later line for the same key wins. Every problem is appended to *messages
// as "line N: ..." with a newline.
void parse_controls_text(const std::string& text, Bindings* out, std::string* messages);

// out becomes the standard bindings; false when path does not open for
// reading (a missing file), else its lines are read as above and true.
bool load_controls_file(const std::string& path, Bindings* out, std::string* messages);
// The same with the reader's status: missing, read, or there but not read
// (*why says why).
files::ReadStatus load_controls_file(const std::string& path, Bindings* out, std::string* messages,
                                     std::string* why);

// Writes the text for b through a temporary file that replaces the old file
// only when it is complete. False with the writer's message in *error.
bool write_controls_file(const std::string& path, const Bindings& b, std::string* error);

// Reads path into *out at start-up and logs what came of it: the file loaded
// or the standard controls, then the lines that were ignored. A file that is
// there but could not be read marks save_log so that it is never replaced.
void load_controls_logged(const std::string& path, Bindings* out, SaveLog& save_log);

// Writes b to path after a change of the bindings and logs "Controls: saved
// to " + path, or the failure (once while it keeps failing the same way).
void write_controls_logged(const std::string& path, const Bindings& b, SaveLog& save_log);

}  // namespace vorblix::settings
