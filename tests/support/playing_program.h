#pragma once
// The program ROM of the playing synthetic set: the Z80 reconstructions of
// the translated routines (tests/native/recon/*.asm), each at its own ROM
// address, with the test program's glue (tests/support/playing_program.asm)
// in the places that no reconstruction fills, in one image that decodes over
// the standard instruction runs. The glue is this project's own small maze
// game written to drive the routines: a test program, not the game.
//
// How the image is put together, byte by byte:
//   - inside a standard run: the reconstruction whose "; run" line holds the
//     address; where several hold it with different bytes, the owner named
//     in the ownership table (the reconstruction of the routine that lives
//     there) wins and the disagreement is kept; then the glue's own "; run"
//     lines; every byte left over is XOR A, so that each address is an
//     instruction start; where a reconstruction's code cannot lie in the
//     layout (its instructions would cover the layout's data bytes or stop
//     addresses), the glue carries the same instructions on elsewhere at the
//     same cost;
//   - outside the runs (tables, messages, the interrupt vector): the glue's
//     "; data" lines first, then any non-zero byte that a reconstruction puts
//     there outside its own runs (its tables); differing tables are kept as
//     disagreements too.
#include <cstdint>
#include <string>
#include <vector>

namespace vorblix::test {

// The 16,384-byte image (aborts with a message when the pieces do not fit
// together: an address claimed twice with different bytes and no owner, a
// glue byte over a reconstruction's).
const std::vector<uint8_t>& playing_program_image();

// Every place where two reconstructions, or a reconstruction and the
// layout, give one address different bytes, one line each:
// "XXXX-YYYY: a, b; kept a (why)".
const std::vector<std::string>& playing_program_disagreements();

}  // namespace vorblix::test
