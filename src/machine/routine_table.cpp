/*
 * Builds the dispatch tables that machines run through, one native routine per Z80 address, from
 * the installed decoded program. The build first checks that every translated entry,
 * unbounded-step address and stop address is an instruction start. It then fills the all-generic
 * table and the same generic entries into the dispatch table, where the translated routines
 * overwrite theirs. `routines_built` turns true only when every check has passed. The prefix
 * resume and `fallback` are the two routines that the tables and translated routines reach when an
 * instruction or a routine cannot run whole.
 */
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

// A byte inside a longer instruction is not a start.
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

void store_generic_entries(NativeRoutine* table) {
    for (const DecodedInstr& d : decoded_program()) {
        table[d.address] = exec_step;
        // The cast wraps the address after 0xFFFF to 0, so a prefix at 0xFFFF puts its resume at
        // 0.
        if (has_index_prefix(d)) table[static_cast<uint16_t>(d.address + 1)] = exec_resume_prefix;
    }
    for (uint16_t a : unbounded_step_addresses())
        if (is_start(a)) table[a] = exec_step_unbounded;
}

bool build_routine_table(std::span<const TranslatedEntry> translated, std::string& error) {
    // Cleared first, so a build that returns early from any check leaves it false.
    routines_built = false;
    std::fill(std::begin(routines), std::end(routines), nullptr);
    std::fill(std::begin(generic_routines), std::end(generic_routines), nullptr);
    if (decoded_program().empty()) {
        error = "The program ROM cannot run: no decoded program is installed.";
        return false;
    }
    for (const TranslatedEntry& t : translated)
        if (!is_start(t.address)) return fail(error, "the routine entry", t.address);
    for (uint16_t a : unbounded_step_addresses())
        if (!is_start(a)) return fail(error, "the step entry", a);
    // A 32-bit counter lets the loop reach 0x4000 and end.
    for (uint32_t a = 0; a < 0x4000; ++a)
        if (is_stop_address(static_cast<uint16_t>(a)) && !is_start(static_cast<uint16_t>(a)))
            return fail(error, "the stop address", static_cast<uint16_t>(a));

    // The generic table is filled before the translated routines go in, so it keeps a generic step
    // at every translated address.
    store_generic_entries(generic_routines);
    store_generic_entries(routines);
    for (const TranslatedEntry& t : translated) routines[t.address] = t.routine;

    // A halted machine idles in the ordinary step at the address after HALT.
    for (const DecodedInstr& d : decoded_program()) {
        if (d.op != op::halt) continue;
        const uint16_t next = static_cast<uint16_t>(d.address + d.length);
        // A translated routine, an unbounded step, a prefix resume or an empty entry here fails; a
        // one-byte HALT at 0x1234 checks 0x1235.
        if (routines[next] != exec_step) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "The program ROM cannot run: the address %04X after the HALT at %04X must "
                          "be an ordinary instruction.",
                          next, d.address);
            error = text;
            // The tables were already filled above, so they are cleared again.
            std::fill(std::begin(routines), std::end(routines), nullptr);
            std::fill(std::begin(generic_routines), std::end(generic_routines), nullptr);
            return false;
        }
    }
    routines_built = true;
    return true;
}

void exec_resume_prefix(Machine& m, uint16_t pc) {
    // `pc` is the byte after the prefix, so the cut instruction starts one byte earlier.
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
    // The order matters: an instruction start in the ROM runs the ordinary step even when the
    // machine is halted.
    if (m.pc <= 0x3FFF && is_start(m.pc)) {
        exec_step(m, m.pc);
    } else if (m.halted) {
        machine::idle_halt(m);
    } else {
        machine::no_native_routine(m);
    }
}

}  // namespace vorblix::native
