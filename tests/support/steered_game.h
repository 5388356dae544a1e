#pragma once
// Inputs that play the playing synthetic set's maze game on purpose, so that
// a run shows the things a test wants to see: the joystick toward the next
// thing the hero should reach, found by a breadth-first search over the
// maze's tiles. And replay files of such inputs.
#include <cstdint>
#include <functional>
#include <string>

#include "machine/machine.h"

namespace vorblix::test {

// What the joystick goes for.
enum class SteerGoal {
    dots,            // the nearest dot or energizer, clear of the ghosts that are not frightened
    everything,      // the bonus item while it shows, else as dots (frightened ghosts in the way are eaten)
    ghosts_that_kill,  // the nearest ghost that is not frightened
};

// Presses the first step of the shortest path from the hero's tile to the
// goal over the maze (video RAM rows of 32 from 0x4040, a tile of 0xC0 or
// more a wall), along the direction vectors at 0x32FF. Where the goal keeps
// clear of ghosts, the tiles next to them count as walls while a path round
// them exists. Nothing is pressed when there is no goal.
void steer(const Board& board, InputPorts& ports, SteerGoal goal);

// The text of a replay file (DIP byte 0xC9) of frames frames: next(frame,
// ports) sets the ports for each frame in turn, starting from ports that
// hold the ones of the frame before; a line is written for each change.
std::string replay_text(uint32_t frames, const std::function<void(uint32_t frame, InputPorts& ports)>& next);

// A one-player game on the playing set as a replay file of frames frames:
// the autoplay's coin and START 1, then the joystick steered (everything)
// through the first maze and, from the second on, into the ghosts, until
// the game is over. The inputs are worked out on a machine of this process
// that runs the same frames as the program will.
std::string steered_game_replay(uint32_t frames);

}  // namespace vorblix::test
