#pragma once
// "rules.cfg": the 24 keys, the writer of the standard file and the reader
// that fills a RulesRecord, with one warning line per rejected line.
#include <cstdint>
#include <string>
#include <vector>

#include "logic/rules.h"

namespace vorblix {

struct RulesKey {
    std::string name;
    int32_t kind = 0;   // 0 percent per level, 1 dot count per level, 2 points, 3 extra-life score
    int32_t index = 0;  // row of percent/dots, element of points; 0 for kind 3
    int32_t min = 0, max = 0;
    std::string help;  // the comment line above the key in the written file
};

namespace logic {

// The 24 keys in file order.
const std::vector<RulesKey>& rules_keys();
// The standard file (51 lines).
std::string rules_file_text();
// Writes the standard file at path, replacing what is there. False with
// "cannot write <path>" or "write failed".
bool write_rules_file(const std::string& path, std::string* error);
// The same, but never over anything that exists at path (an exclusive create).
bool write_new_rules_file(const std::string& path, std::string* error);
// Reads a rules file into record (reset first). False with "cannot open ..."
// when the file cannot be read; otherwise true, with one warning line per
// rejected line appended to *warnings.
bool read_rules_file(const std::string& path, RulesRecord& record, std::string* warnings,
                     std::string* error);
// Parses rules text (the reader after the file is read).
void parse_rules_text(const std::string& text, RulesRecord& record, std::string* warnings);

// The log line after a successful read: "Rules file: loaded <path> (...)".
std::string rules_loaded_line(const std::string& path, const RulesRecord& record, bool purist);

}  // namespace logic
}  // namespace vorblix
