#pragma once
// The tick's audio: each machine tick's 96 kHz sound converted to the device
// rate and queued in the sample ring, with the fill level held near a small
// target by stretching or squeezing the conversion by at most 2.5 %.
#include <atomic>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "sound/chip.h"
#include "sound/report.h"

namespace vorblix {

// A box-filter rate converter: every output sample is the mean of step input
// samples, windows spanning input samples and carrying over between calls.
struct Resampler {
    double nominal = 2.0;    // input samples per output sample at factor 1
    double step = 2.0;       // nominal x factor
    double sum = 0.0;        // running sum of the current output window
    double remaining = 2.0;  // input still to take into the current window
};

// The pump's state; the application owns it and the records it points to.
struct AudioPump {
    uint32_t device = 0;  // the open audio device; 0 = the pump does nothing
    Machine* machine = nullptr;
    SoundChip* chip = nullptr;
    std::vector<int16_t> chip_buffer = std::vector<int16_t>(sound::samples_per_tick);
    uint64_t last_underruns = 0;  // the underrun count seen last tick
    uint64_t target = 576;        // wanted ring fill in samples (12 ms)
    uint8_t late = 0;             // the pacing's catching-up flag, set by the tick
    int32_t rate = 48000;           // the device's rate in Hz
    double filtered_fill = 576;     // smoothed ring fill in samples
    uint64_t resets = 0;
    uint64_t dropped_ticks = 0;  // ticks whose sound was thrown away
    uint64_t ticks_pumped = 0;   // ticks seen, dropped or not
    Resampler resampler;
    double largest_factor = 1.0;
    double smallest_factor = 1.0;
    uint64_t off_half_percent = 0;  // ticks with |factor - 1| > 0.005
    uint64_t off_one_percent = 0;   // ticks with |factor - 1| > 0.01
    std::vector<int16_t> output;    // this tick's converted samples
    std::atomic<uint8_t>* started = nullptr;  // the callback's started flag
};

namespace play {

// The wanted fill: rate x 0.012, truncated (12 ms).
uint64_t pump_target(int32_t rate);
// Above this fill a tick's sound is dropped: rate x 0.15, truncated (150 ms).
uint64_t pump_threshold(int32_t rate);
// The fill that starts the device: two ticks of sound at rate.
uint64_t pump_start_fill(int32_t rate);
// The conversion factor for a filtered fill: 1 + (fill - target) x 0.025 /
// target, kept within 0.975..1.025; 1.0 for target 0.
double rate_factor(double filtered_fill, uint64_t target);

// A resampler at its nominal step 96,000 / rate with an empty window.
Resampler make_resampler(int32_t rate);
// Sets the pump up for an open device (or none for id 0) at rate, over the
// machine, the chip and the callback's started flag.
void init_pump(AudioPump& pump, uint32_t device, int32_t rate, Machine& machine, SoundChip& chip,
               std::atomic<uint8_t>& started);
// Appends the converted samples to out; the fractional window carries over
// to the next call.
void convert_rate(Resampler& r, const int16_t* samples, size_t count, std::vector<int16_t>& out);
// One tick: chip registers in, one tick rendered, converted and queued with
// the underrun, drop and start rules. Nothing without a device.
void pump_audio(AudioPump& pump);
// The pump's counters for the audio report.
sound::PumpFigures pump_figures(const AudioPump& pump);

}  // namespace play
}  // namespace vorblix
