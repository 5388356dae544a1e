#include "machine/routine_table.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/executor.h"
#include "machine/program_layout.h"

namespace vorblix::native {

NativeRoutine routines[65536] = {};
NativeRoutine generic_routines[65536] = {};
bool routines_built = false;

namespace {

bool is_start(uint16_t address) { return find_decoded(address) != nullptr; }

bool has_index_prefix(const DecodedInstr& d) {
    const OpForm& form = op_forms()[d.op];
    return form.prefix == Prefix::dd || form.prefix == Prefix::fd || form.prefix == Prefix::ddcb ||
           form.prefix == Prefix::fdcb;
}

bool fail(std::string& error, const char* what, uint16_t address) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The program ROM cannot run: %s %04X is not the start of an instruction.", what,
                  address);
    error = text;
    return false;
}

}  // namespace

std::span<const uint16_t> translated_addresses() {
    static const uint16_t addresses[] = {
        0x0010, 0x0020, 0x0028, 0x0030, 0x0042, 0x0065, 0x008D, 0x009D, 0x018C, 0x018F, 0x0192, 0x0195,
        0x019B, 0x019E, 0x01A1, 0x01A4, 0x01A7, 0x01AA, 0x01AD, 0x01B9, 0x01BC, 0x01BF, 0x01D4, 0x01DC,
        0x0221, 0x025B, 0x0267, 0x02AD, 0x02DF, 0x02FD, 0x0369, 0x0376, 0x0383, 0x0390, 0x039D, 0x03C8,
        0x03D4, 0x058E, 0x05E5, 0x06A3, 0x06BE, 0x070E, 0x0894, 0x0E36, 0x0EAD, 0x1000, 0x1004, 0x1066,
        0x1272, 0x1376, 0x13DD, 0x141F, 0x1490, 0x14FE, 0x151C, 0x154B, 0x15B4, 0x15B7, 0x15BA, 0x15BD,
        0x15E6, 0x162D, 0x1652, 0x168C, 0x16B1, 0x16D6, 0x16F7, 0x1806, 0x19CD, 0x1A70, 0x1B36, 0x1C4B,
        0x1D22, 0x1DF9, 0x2000, 0x200F, 0x2018, 0x2052, 0x205A, 0x2069, 0x208C, 0x20AF, 0x23F3, 0x23FB,
        0x2400, 0x2408, 0x240D, 0x2414, 0x2487, 0x2498, 0x24C9, 0x24E7, 0x2730, 0x276C, 0x27A9, 0x27F1,
        0x2966, 0x2A23, 0x2A35,
        // the resume addresses of the dot-clearing loop
        0x2A38, 0x2A3B, 0x2A3C, 0x2A3E, 0x2A3F, 0x2A40, 0x2A42, 0x2A45, 0x2A47, 0x2A4A, 0x2A4C, 0x2A4F,
        0x2A50, 0x2A53, 0x2A55, 0x2A56, 0x2A57,
        0x2A5A, 0x2A89, 0x2AAF, 0x2ABE, 0x2ACE, 0x2AE0, 0x2B0B, 0x2B33, 0x2B4A, 0x2B6A, 0x2B7E, 0x2B80,
        0x2B8F, 0x2BA1, 0x2BCD, 0x2BEA,
    };
    return addresses;
}

void store_generic_entries(NativeRoutine* table) {
    for (const DecodedInstr& d : decoded_program()) {
        table[d.address] = exec_step;
        if (has_index_prefix(d)) table[static_cast<uint16_t>(d.address + 1)] = exec_resume_prefix;
    }
    for (uint16_t a : unbounded_step_addresses())
        if (is_start(a)) table[a] = exec_step_unbounded;
}

bool build_routine_table(std::span<const TranslatedEntry> translated, std::string& error) {
    routines_built = false;
    std::fill(std::begin(routines), std::end(routines), nullptr);
    std::fill(std::begin(generic_routines), std::end(generic_routines), nullptr);
    if (decoded_program().empty()) {
        error = "The program ROM cannot run: no decoded program is installed.";
        return false;
    }
    for (uint16_t a : translated_addresses())
        if (!is_start(a)) return fail(error, "the routine entry", a);
    for (uint16_t a : unbounded_step_addresses())
        if (!is_start(a)) return fail(error, "the step entry", a);
    for (uint32_t a = 0; a < 0x4000; ++a)
        if (is_stop_address(static_cast<uint16_t>(a)) && !is_start(static_cast<uint16_t>(a)))
            return fail(error, "the stop address", static_cast<uint16_t>(a));

    store_generic_entries(generic_routines);
    store_generic_entries(routines);
    for (const TranslatedEntry& t : translated) routines[t.address] = t.routine;

    // A halted machine idles in the ordinary step at the address after HALT.
    for (const DecodedInstr& d : decoded_program()) {
        if (d.op != op::halt) continue;
        const uint16_t next = static_cast<uint16_t>(d.address + d.length);
        if (routines[next] != exec_step) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "The program ROM cannot run: the address %04X after the HALT at %04X must "
                          "be an ordinary instruction.",
                          next, d.address);
            error = text;
            std::fill(std::begin(routines), std::end(routines), nullptr);
            std::fill(std::begin(generic_routines), std::end(generic_routines), nullptr);
            return false;
        }
    }
    routines_built = true;
    return true;
}

void exec_resume_prefix(Machine& m, uint16_t pc) {
    const uint16_t start = static_cast<uint16_t>(pc - 1);
    if ((m.prefix_stop != 1 && m.prefix_stop != 2) || !is_start(start)) {
        fallback(m);
        return;
    }
    m.prefix_stop = 0;
    ExecState s = step_state_of(m);
    uint16_t sp = m.sp;
    ExecResult r;
    execute(r, s, sp, start, 1, true);
    // The prefix's 4 T-states and its fetch were counted in the last frame.
    write_step_back(m, s, sp, r.next_pc, 4, 1);
}

void fallback(Machine& m) {
    if (m.pc <= 0x3FFF && is_start(m.pc)) {
        exec_step(m, m.pc);
    } else if (m.halted) {
        machine::idle_halt(m);
    } else {
        machine::no_native_routine(m);
    }
}

}  // namespace vorblix::native
