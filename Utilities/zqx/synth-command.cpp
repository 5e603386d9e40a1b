// SPDX-License-Identifier: MIT
// zqx synth: a deterministic synthetic model output, written at disk speed.
#include <cmath>
#include <cstdint>
#include <future>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "pending-output.h"
#include "progress.h"
#include "reference-date.h"
#include "zqxread/model-writer.h"

namespace zqxtool {

namespace {

constexpr const char* SynthHelp =
    "Usage: zqx synth -o FILE --segments S --variables V --steps N [--seed K]\n"
    "                 [--reference-date YYYY-MM-DD]\n"
    "\n"
    "Writes a synthetic model output for demonstrations, tests and benchmarks:\n"
    "S segments, V variables, N hourly steps from time 0. Variable 1 is a positive\n"
    "segment volume (m3) with a slow tide; the others are smooth daily and seasonal\n"
    "signals around their own level, with noise. The same options and seed always\n"
    "give the same bytes.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE          the ZQX file to write (required)\n"
    "      --segments S           segments per step (required)\n"
    "      --variables V          variables per step (required)\n"
    "      --steps N              steps (required)\n"
    "      --seed K               seed of the noise, 0 to 2^64-1 (default 1)\n"
    "  -r, --reference-date DATE  YYYY-MM-DD or 'YYYY-MM-DD HH:MM:SS' (default 2000-01-01)\n";

constexpr KnownOption SynthOptions[] = {{"output", 'o'}, {"segments", 0},       {"variables", 0},
                                       {"steps", 0},    {"seed", 0},           {"reference-date", 'r'}};

// From this many values per step, 65536 or 256 KiB of floats, the next step is computed on another
// thread. 1000 segments with 66 variables reach it, with 65 they do not.
constexpr std::size_t OverlapValuesPerStep = 1 << 16;

// One step holds at most this many values (1 GiB).
constexpr std::uint64_t MaxValuesPerStep = std::uint64_t{1} << 28;

// The amplitudes and the noise are the largest swing to either side of the level, in the
// variable's own unit.
struct VariableStyle {
  const char* name;
  const char* description;
  float level;
  float dailyAmplitude;
  float seasonalAmplitude;
  float noise;
};

// The volume must stay first: index 0 has its own formulas in Synthesiser, which do not read the
// zeros of this row.
constexpr VariableStyle Styles[] = {
    {"VOLUME", "segment volume, m3", 0, 0, 0, 0},
    {"TEMPERATURE", "water temperature, C", 15.0f, 1.5f, 8.0f, 0.2f},
    {"DO", "dissolved oxygen, mg/L", 8.0f, 1.2f, 1.5f, 0.3f},
    {"NH4", "ammonium, mg N/L", 0.3f, 0.05f, 0.1f, 0.02f},
    {"NO3", "nitrate, mg N/L", 1.5f, 0.1f, 0.6f, 0.05f},
    {"PO4", "phosphate, mg P/L", 0.08f, 0.01f, 0.03f, 0.005f},
    {"CHLA", "chlorophyll a, ug/L", 12.0f, 3.0f, 8.0f, 1.0f},
    {"SALINITY", "salinity, psu", 20.0f, 2.0f, 1.0f, 0.5f},
};
constexpr std::size_t StyleCount = sizeof Styles / sizeof Styles[0];

// A counter-based generator: noise for any (step, value) without a sequence,
// the same on every machine.
std::uint64_t mix(std::uint64_t x) {
  // Each shift-xor and each multiplication by an odd number can be undone, so different inputs
  // never give the same output. Unsigned arithmetic wraps modulo 2^64, which makes the result
  // portable.
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// Uniform in [-1, 1), from the top 24 bits.
float noiseAt(std::uint64_t key) {
  // The shift leaves 0 to 2^24 - 1, and subtracting 2^23 centres it on zero. Both the integer and
  // its product with 2^-23 fit a float exactly, so no rounding can reach 1.
  return static_cast<float>(static_cast<std::int32_t>(mix(key) >> 40) - (1 << 23)) * (1.0f / static_cast<float>(1 << 23));
}

// What stays fixed for one variable in one segment. Storing the cosine and sine of the phase
// spares fill a trigonometric call for each value.
struct SegmentShape {
  float level;
  float dailyCos, dailySin;  // phase of the daily cycle in this segment
};

// The constructor draws a shape for each variable and segment, and fill combines these with the
// step number. As fill changes no member and keeps no running state, steps may be computed in any
// order and on another thread, provided each call has its own buffer.
class Synthesiser {
 public:
  Synthesiser(std::int32_t segments, std::int32_t variables, std::uint64_t seed)
      : segments_(static_cast<std::size_t>(segments)), variables_(static_cast<std::size_t>(variables)), seed_(seed) {
    shapes_.resize(segments_ * variables_);
    for (std::size_t v = 0; v < variables_; ++v) {
      const VariableStyle& style = styleOf(v);
      for (std::size_t s = 0; s < segments_; ++s) {
        // The multiplier 2^32 + 1 puts v in the upper half and v + s in the lower, so no two pairs
        // share an input: v = 1, s = 2 adds 0x100000003.
        const std::uint64_t key = mix(seed_ ^ mix(0x5EEDull + v * 0x100000001ull + s));
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(key >> 11) * 0x1.0p-53;
        // A second mix of the key gives a number unrelated to the phase. The top 53 bits, as many
        // as a double holds, are scaled to [0, 1).
        const double spread = static_cast<double>(mix(key) >> 11) * 0x1.0p-53;
        SegmentShape& shape = shapes_[v * segments_ + s];
        // Volumes span 1e4..1e6 m3; other variables vary a little around their level.
        shape.level = v == 0 ? static_cast<float>(1.0e4 * std::pow(100.0, spread))
                             : style.level * static_cast<float>(0.8 + 0.4 * spread);
        shape.dailyCos = static_cast<float>(std::cos(phase));
        shape.dailySin = static_cast<float>(std::sin(phase));
      }
    }
  }

  // Values of step `step` (from 0), variable-major.
  void fill(std::int64_t step, std::vector<float>& values) const {
    const double hours = static_cast<double>(step);
    const double dailyAngle = 2.0 * std::numbers::pi * hours / 24.0;
    const auto dailyCos = static_cast<float>(std::cos(dailyAngle));
    const auto dailySin = static_cast<float>(std::sin(dailyAngle));
    const auto seasonal = static_cast<float>(std::sin(2.0 * std::numbers::pi * hours / (24.0 * 365.25)));
    const auto tide = static_cast<float>(std::sin(2.0 * std::numbers::pi * hours / 12.42));
    const std::uint64_t stepKey = mix(seed_ + static_cast<std::uint64_t>(step) * 0x9E3779B97F4A7C15ull);
    for (std::size_t v = 0; v < variables_; ++v) {
      const VariableStyle& style = styleOf(v);
      const SegmentShape* shapes = &shapes_[v * segments_];
      float* out = &values[v * segments_];
      // The variable is placed from bit 40 up and the segment is added at the low end, so
      // neighbouring values draw different noise.
      const std::uint64_t key = stepKey ^ (static_cast<std::uint64_t>(v) << 40);
      if (v == 0) {
        for (std::size_t s = 0; s < segments_; ++s) {
          // The factor stays between about 0.94 and 1.06, which keeps every volume positive.
          const float wave = 0.05f * tide + 0.01f * noiseAt(key + s);
          out[s] = shapes[s].level * (1.0f + wave);
        }
        continue;
      }
      const float seasonalPart = style.seasonalAmplitude * seasonal;
      for (std::size_t s = 0; s < segments_; ++s) {
        // cos(daily angle - segment phase), by the angle-difference identity.
        const float daily = dailyCos * shapes[s].dailyCos + dailySin * shapes[s].dailySin;
        // The daily part peaks when the daily angle equals the segment's phase: a phase of pi / 2
        // puts the peak at hour 6. The seasonal part is the same in all segments.
        out[s] = shapes[s].level + style.dailyAmplitude * daily + seasonalPart + style.noise * noiseAt(key + s);
      }
    }
  }

  // Past the table the styles repeat without the volume: index 8 gives 1 + 8 % 7 = 2, DO, and
  // index 14 gives 1, TEMPERATURE.
  static const VariableStyle& styleOf(std::size_t v) { return Styles[v < StyleCount ? v : 1 + v % (StyleCount - 1)]; }

 private:
  std::size_t segments_;
  std::size_t variables_;
  std::uint64_t seed_;
  std::vector<SegmentShape> shapes_;
};

std::int32_t requiredCount(const CommandLine& commandLine, const char* name) {
  const std::optional<std::string> text = commandLine.option(name);
  if (!text) throw UsageError(std::string("needs --") + name);
  return parseCountOption(name, *text);
}

}  // namespace

// All options are read and checked before the output is touched. The steps then go to a temporary
// path, and commit is reached only after the writer has closed without an exception.
int runSynth(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, SynthOptions);
  if (commandLine.helpWanted) {
    std::cout << SynthHelp;
    return 0;
  }
  if (!commandLine.operands.empty()) throw UsageError("unexpected operand '" + commandLine.operands[0] + "'");
  const std::optional<std::string> output = commandLine.option("output");
  if (!output) throw UsageError("needs the output file: -o FILE");
  const std::int32_t segments = requiredCount(commandLine, "segments");
  const std::int32_t variables = requiredCount(commandLine, "variables");
  const std::int32_t steps = requiredCount(commandLine, "steps");
  const std::optional<std::string> seedText = commandLine.option("seed");
  const std::uint64_t seed = seedText ? parseSeedOption("seed", *seedText) : 1;
  const std::optional<std::string> dateText = commandLine.option("reference-date");
  const zqx::DateTime referenceDate = dateText ? parseReferenceDate(*dateText) : DefaultReferenceDate;
  // The product is taken in 64 bits because two 32-bit counts can overflow 32 bits. 100000
  // segments with 2000 variables pass, with 3000 they are refused.
  if (static_cast<std::uint64_t>(segments) * static_cast<std::uint64_t>(variables) > MaxValuesPerStep) {
    throw UsageError("segments x variables may be at most " + std::to_string(MaxValuesPerStep) + " per step");
  }

  PendingOutput pending(*output);
  pending.requireRegularFile("a ZQX file is written with seeks");
  pending.claimAsModelFile();
  try {
    // Renamed into place only when complete: steps are written in large blocks.
    zqx::ModelWriter writer(pending.temporaryPath(), segments, variables, zqx::WriterOptions{4 << 20});
    writer.setReferenceDate(referenceDate);
    for (std::int32_t v = 1; v <= variables; ++v) {
      const auto index = static_cast<std::size_t>(v - 1);
      const VariableStyle& style = Synthesiser::styleOf(index);
      // Repeated styles get the variable number, counted from 1, to keep names apart: index 8
      // becomes "DO_9".
      const std::string name = index < StyleCount ? style.name : std::string(style.name) + "_" + std::to_string(v);
      writer.setVariable(v, name, style.description);
    }
    const Synthesiser synthesiser(segments, variables, seed);
    // Two buffers take turns: current is being written while next is filled with the following
    // step.
    std::vector<float> current(writer.valuesPerStep());
    std::vector<float> next(writer.valuesPerStep());
    // Large steps: the next one is computed while this one is written, so the
    // disk sets the pace. Small ones are not worth a thread each.
    const bool overlap = writer.valuesPerStep() >= OverlapValuesPerStep;
    if (steps > 0) synthesiser.fill(0, current);
    Progress progress("zqx synth", static_cast<std::uint64_t>(steps));
    for (std::int32_t t = 0; t < steps; ++t) {
      std::future<void> ahead;
      if (t + 1 < steps) {
        auto fillNext = [&synthesiser, &next, t] { synthesiser.fill(t + 1, next); };
        // A deferred task runs inside get() on this thread, so small steps are simply computed
        // after the write. If appendStep throws, the destructor of an async future waits for its
        // thread, and next and synthesiser, declared earlier, are still alive then.
        ahead = overlap ? std::async(std::launch::async, fillNext) : std::async(std::launch::deferred, fillNext);
      }
      // Times are in days: t = 6 is written as 0.25.
      writer.appendStep(static_cast<double>(t) / 24.0, current);
      // The task must be finished before the swap, or it would write into a buffer being
      // exchanged. On the last step no task was started, and get() may not be called on an empty
      // future.
      if (ahead.valid()) ahead.get();
      current.swap(next);
      progress.show(static_cast<std::uint64_t>(t) + 1);
    }
    writer.close();
    progress.finish();
  } catch (const zqx::WriteError& error) {
    // Only write errors are reworded, to name the file the user asked for.
    throw CommandError("cannot write " + *output + ": " + error.what());
  }
  pending.commit();
  return 0;
}

}  // namespace zqxtool
