/*
 * Turns each machine tick's chip sound into device-rate samples in the shared sample ring.
 * pump_audio runs once per tick and needs init_pump first, because it dereferences the machine,
 * chip and started pointers stored there. Each tick it checks the fill for underruns and the drop
 * threshold. It then resamples through convert_rate, whose step rate_factor stretches by the
 * smoothed fill. pump_figures only reads the counters the tick keeps.
 */
#include "play/audio_pump.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sound/device.h"
#include "sound/ring.h"

namespace vorblix::play {

namespace {

// Ticks per second, used only to size the start fill as two ticks' worth of device samples.
constexpr double ticks_per_second = 60.60606060606061;
constexpr double window_done = 1e-12;

// The reusable silence written after an underrun.
const std::array<int16_t, 1024> silence{};

// Writes in chunks of the silence buffer; a write that takes nothing ends the loop instead of
// spinning on a full ring.
void write_zeros(SampleRing& ring, uint64_t count) {
    while (count > 0) {
        const uint64_t n = std::min<uint64_t>(count, silence.size());
        if (sound::ring_write(ring, silence.data(), n) == 0) return;
        count -= n;
    }
}

}  // namespace

uint64_t pump_target(int32_t rate) {
    return rate > 0 ? static_cast<uint64_t>(rate * 0.012) : 0;
}

uint64_t pump_threshold(int32_t rate) {
    return rate > 0 ? static_cast<uint64_t>(rate * 0.15) : 0;
}

uint64_t pump_start_fill(int32_t rate) {
    return rate > 0 ? 2 * static_cast<uint64_t>(rate / ticks_per_second) : 0;
}

// With target 576 and filtered fill 720, (720 - 576) x 0.025 / 576 = 0.00625, so the factor is
// 1.00625. A fuller ring gives a larger step, fewer output samples, and the ring drains.
double rate_factor(double filtered_fill, uint64_t target) {
    if (target == 0) return 1.0;
    const double t = static_cast<double>(target);
    const double d = (std::trunc(filtered_fill) - t) * 0.025 / t;
    return 1.0 + std::clamp(d, -0.025, 0.025);
}

Resampler make_resampler(int32_t rate) {
    const double nominal = static_cast<double>(sound::chip_rate) / rate;
    return Resampler{nominal, nominal, 0.0, nominal};
}

void init_pump(AudioPump& pump, uint32_t device, int32_t rate, Machine& machine, SoundChip& chip,
               std::atomic<uint8_t>& started) {
    // The whole pump is reset, so every counter and the underrun count start at zero.
    // filtered_fill starts at the target, so the first factor is exactly 1.
    pump = AudioPump{};
    pump.device = device;
    pump.machine = &machine;
    pump.chip = &chip;
    pump.rate = rate;
    pump.target = pump_target(rate);
    pump.filtered_fill = static_cast<double>(pump.target);
    pump.resampler = make_resampler(rate);
    pump.output.reserve(2048);
    pump.started = &started;
}

void convert_rate(Resampler& r, const int16_t* samples, size_t count, std::vector<int16_t>& out) {
    for (size_t i = 0; i < count; ++i) {
        const double x = samples[i];
        double a = 1.0;
        // Each input sample carries weight 1, split over every window it spans. window_done
        // absorbs floating-point residue, so a nearly full window closes instead of looping on a
        // tiny remainder.
        while (a > window_done) {
            const double take = std::min(r.remaining, a);
            r.sum += x * take;
            r.remaining -= take;
            a -= take;
            if (r.remaining <= window_done) {
                // The window's mean is rounded half up and clamped to 16 bits; with step 2,
                // samples 100 and 300 give 200.
                const double value = std::floor(r.sum / r.step + 0.5);
                out.push_back(static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)));
                r.sum = 0.0;
                r.remaining = r.step;
            }
        }
    }
}

void pump_audio(AudioPump& pump) {
    if (pump.device == 0) return;
    SampleRing& ring = sound::sample_ring();
    AudioStats& stats = sound::audio_stats;

    SoundChip& chip = *pump.chip;
    const Board& board = pump.machine->board;
    // All 32 sound registers are copied from the board every tick, and bit 0 of latch 1 switches
    // the chip on or off.
    for (uint32_t r = 0; r < 32; ++r) sound::chip_write(chip, r, board.sound[r]);
    chip.enable = board.latch[1] & 1;
    sound::chip_render(chip, pump.chip_buffer.data(), pump.chip_buffer.size());

    const uint64_t fill = sound::ring_fill(ring);
    const uint64_t threshold = pump_threshold(pump.rate);

    // An underrun since the last tick: the card ran dry, so top the queue up
    // to the target with silence and start the filter again from there.
    bool reset = false;
    uint64_t zeros = 0;
    const uint64_t underruns = stats.underruns.load();
    if (underruns != pump.last_underruns) {
        pump.last_underruns = underruns;
        reset = true;
        if (fill < pump.target) zeros = pump.target - fill;
    }
    // The tick's sound is thrown away if too much is queued, or if the tick is late and the queue
    // already reaches the target after any silence. A drop also restarts the filter.
    const bool drop =
        (threshold != 0 && fill > threshold) || (pump.late && fill + zeros >= pump.target);
    if (drop) reset = true;

    if (zeros > 0) write_zeros(ring, zeros);
    if (reset) {
        pump.filtered_fill = static_cast<double>(sound::ring_fill(ring));
        ++pump.resets;
    }
    if (drop) {
        ++pump.dropped_ticks;
        ++pump.ticks_pumped;
        return;
    }

    const double now = static_cast<double>(sound::ring_fill(ring));
    // An exponential average moving 2 % of the gap per tick, so one tick's jitter barely changes
    // the factor.
    pump.filtered_fill += (now - pump.filtered_fill) * 0.02;
    const double factor = rate_factor(pump.filtered_fill, pump.target);
    pump.resampler.step = pump.resampler.nominal * factor;
    pump.largest_factor = std::max(pump.largest_factor, factor);
    pump.smallest_factor = std::min(pump.smallest_factor, factor);
    if (std::abs(factor - 1.0) > 0.005) {
        ++pump.off_half_percent;
        if (std::abs(factor - 1.0) > 0.01) ++pump.off_one_percent;
    }

    pump.output.clear();
    convert_rate(pump.resampler, pump.chip_buffer.data(), pump.chip_buffer.size(), pump.output);
    const uint64_t written = sound::ring_write(ring, pump.output.data(), pump.output.size());
    if (written < pump.output.size()) stats.dropped.fetch_add(pump.output.size() - written);
    ++pump.ticks_pumped;

    // The device starts once, when the queue first holds about two ticks; exchange marks it
    // started for the callback.
    if (pump.started->load() == 0 && sound::ring_fill(ring) >= pump_start_fill(pump.rate)) {
        pump.started->exchange(1);
        sound::start_device(pump.device);
    }
}

sound::PumpFigures pump_figures(const AudioPump& pump) {
    sound::PumpFigures f;
    f.frames_made = pump.ticks_pumped - pump.dropped_ticks;
    f.smallest_factor = pump.smallest_factor;
    f.largest_factor = pump.largest_factor;
    f.off_half_percent = pump.off_half_percent;
    f.off_one_percent = pump.off_one_percent;
    f.resets = pump.resets;
    f.dropped_ticks = pump.dropped_ticks;
    return f;
}

}  // namespace vorblix::play
