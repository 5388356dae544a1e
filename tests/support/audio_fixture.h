#pragma once
// The sample ring and the audio counters are globals of the run: tests put
// them back to their start values before using them.
namespace vorblix::test {

// An empty ring at position 0 with a zero buffer, and every counter at its
// start value. Only with no audio device running.
void reset_audio();

}  // namespace vorblix::test
