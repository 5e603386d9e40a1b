// SPDX-License-Identifier: MIT
// The machine's floor for a finished run, measured on the processors this
// process may use (its affinity: run it under the same taskset as the run):
// the three things no run can leave out, each shared out among those
// processors and timed by itself, then added up.
//
//   read    the byte spans of every step that the selection needs (the
//           selected variables and segments, the volume and every zone
//           segment), one positioned read per planned span, from the page cache;
//   format  one F15.5 field with its comma for every number the CSV files
//           hold, N x V x (S + Z), through the run's own field code, on values
//           taken from the model file;
//   write   the bytes of the run's CSV files, written anew into the page cache
//           in calls of 1 MiB.
//
//   bench_machine_floor WORK-DIR
//
// WORK-DIR holds the run's ZQX2CSV.CTL and the CSV files the run just wrote
// there; the model file is the one the control file names. bench/floor.sh
// runs zqx2csv and this program in turn and prints the ratio of the two.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "records/fixed-real-field.h"
#include "zqxread/model-file.h"

namespace {

namespace fs = std::filesystem;

struct Selection {
  fs::path model;
  std::vector<std::int32_t> variables;
  std::int32_t volume = 0;
  std::vector<std::int32_t> segments;
  std::vector<std::vector<std::int32_t>> zones;
};

// The control file's values in their order: every line that is not a
// comment (a comment line's first character other than a blank is '='), the
// model file's name first (up to a NUL, blanks dropped), then the counts and
// numbers, separated by blanks or commas.
Selection readControlFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] != '=') lines.push_back(line);
  }
  if (lines.empty()) {
    std::fprintf(stderr, "bench_machine_floor: %s holds no model file name\n", file.string().c_str());
    std::exit(1);
  }
  Selection selection;
  std::string name = lines[0].substr(0, lines[0].find('\0'));
  name.erase(name.find_last_not_of(' ') + 1);
  name.erase(0, name.find_first_not_of(' '));
  selection.model = fs::path(name).is_absolute() ? fs::path(name) : file.parent_path() / name;
  std::string numbers;
  for (std::size_t i = 1; i < lines.size(); ++i) numbers += lines[i] + ' ';
  std::replace(numbers.begin(), numbers.end(), ',', ' ');
  std::istringstream words(numbers);
  const auto next = [&words] {
    long long n = 0;
    if (!(words >> n)) {
      std::fputs("bench_machine_floor: the control file ends early\n", stderr);
      std::exit(1);
    }
    return static_cast<std::int32_t>(n);
  };
  const auto list = [&](std::int32_t count) {
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < count; ++i) values.push_back(next());
    return values;
  };
  selection.variables = list(next());
  selection.volume = next();
  selection.segments = list(next());
  const std::int32_t zones = next();
  for (std::int32_t z = 0; z < zones; ++z) selection.zones.push_back(list(next()));
  return selection;
}

// The processors this process may run on.
int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// Runs work(thread) on `threads` threads and returns the wall seconds.
double timedOnThreads(int threads, const std::function<void(int)>& work) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> others;
  for (int t = 1; t < threads; ++t) others.emplace_back(work, t);
  work(0);
  for (std::thread& other : others) other.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The share [begin, end) of `count` items that thread `t` of `threads` takes.
std::pair<std::size_t, std::size_t> shareOf(std::size_t count, int t, int threads) {
  const auto n = static_cast<std::size_t>(threads);
  const auto i = static_cast<std::size_t>(t);
  return {count * i / n, count * (i + 1) / n};
}

std::atomic<std::uint64_t> checksum{0};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("bench_machine_floor: needs WORK-DIR (a finished run's folder); bench/floor.sh runs it\n");
    return 0;
  }
  const fs::path work = argv[1];
  const Selection selection = readControlFile(work / "ZQX2CSV.CTL");
  const int threads = usableProcessors();

  // Every variable and segment the run reads.
  std::vector<std::int32_t> variables = selection.variables;
  std::vector<std::int32_t> segments = selection.segments;
  if (!selection.zones.empty()) {
    variables.push_back(selection.volume);
    for (const auto& zone : selection.zones) segments.insert(segments.end(), zone.begin(), zone.end());
  }
  const auto unique = [](std::vector<std::int32_t>& numbers) {
    std::ranges::sort(numbers);
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  };
  unique(variables);
  unique(segments);
  const zqx::ModelFile model(selection.model);
  const zqx::SelectionPlan plan = model.planSelection(variables, segments, {.withStepTimes = true});
  const auto steps = static_cast<std::size_t>(model.stepCount());
  const std::uint64_t dataStart = fs::file_size(selection.model) - steps * plan.recordBytes();
  std::size_t spanBytes = 0;
  std::uint64_t stepBytes = 0;
  for (const auto& piece : plan.pieces()) {
    spanBytes = std::max<std::size_t>(spanBytes, piece.bytes);
    stepBytes += piece.bytes;
  }

  // Values to format, of the model's own magnitudes: the selected values of
  // the first steps, taken before any clock starts.
  std::vector<float> sample;
  for (std::int32_t t = 1; t <= std::min<std::int32_t>(model.stepCount(), 200); ++t)
    for (const std::int32_t v : selection.variables)
      for (const std::int32_t s : selection.segments) sample.push_back(model.value(v, s, t));
  if (sample.empty()) sample.push_back(0.0f);
  const std::size_t numbers =
      steps * selection.variables.size() * (selection.segments.size() + selection.zones.size());

  // The run's CSV files, mapped with every page in place.
  std::vector<std::string_view> files;
  std::uint64_t csvBytes = 0;
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.path().extension() != ".csv" || !entry.is_regular_file()) continue;
    const auto size = static_cast<std::size_t>(entry.file_size());
    if (size == 0) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY);
    void* mapped = fd < 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (fd >= 0) ::close(fd);
    if (mapped == MAP_FAILED) return 1;
    files.emplace_back(static_cast<const char*>(mapped), size);
    csvBytes += size;
  }
  std::ranges::sort(files, std::greater{}, &std::string_view::size);

  // Read: each thread a run of steps, one pread per span.
  const int modelFd = ::open(selection.model.c_str(), O_RDONLY);
  if (modelFd < 0) return 1;
  std::atomic<bool> shortRead{false};
  const double readSeconds = timedOnThreads(threads, [&](int t) {
    std::vector<unsigned char> buffer(spanBytes);
    std::uint64_t sum = 0;
    const auto [first, end] = shareOf(steps, t, threads);
    for (std::size_t step = first; step < end; ++step) {
      const std::uint64_t record = dataStart + step * plan.recordBytes();
      for (const auto& piece : plan.pieces()) {
        const ssize_t n = ::pread(modelFd, buffer.data(), piece.bytes, static_cast<off_t>(record + piece.offsetInRecord));
        if (n != static_cast<ssize_t>(piece.bytes)) shortRead = true;
        sum += buffer[0];
      }
    }
    checksum += sum;
  });
  ::close(modelFd);
  if (shortRead) {
    std::fputs("bench_machine_floor: the model file is shorter than its counts\n", stderr);
    return 1;
  }

  // Format: each thread its share of the numbers, 256 fields at a time.
  const double formatSeconds = timedOnThreads(threads, [&](int t) {
    constexpr std::size_t Chunk = 256;
    std::vector<char> text(16 * Chunk);
    std::uint64_t sum = 0;
    const auto [first, end] = shareOf(numbers, t, threads);
    std::size_t from = first % sample.size();
    for (std::size_t done = first; done < end;) {
      const std::size_t n = std::min({Chunk, end - done, sample.size() - from});
      zqx2csv::editReal32F15_5Fields(text.data(), sample.data() + from, n);
      sum += static_cast<unsigned char>(text[16 * n - 3]);
      done += n;
      from = (from + n) % sample.size();
    }
    checksum += sum;
  });

  // Write: the files shared out, largest first, each thread taking the next.
  const fs::path scratch = work / "floor-scratch";
  fs::create_directories(scratch);
  std::atomic<std::size_t> nextFile{0};
  std::atomic<bool> writeFailed{false};
  const double writeSeconds = timedOnThreads(threads, [&](int) {
    for (std::size_t i = nextFile++; i < files.size(); i = nextFile++) {
      const std::string path = (scratch / ("floor-" + std::to_string(i) + ".csv")).string();
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) {
        writeFailed = true;
        return;
      }
      const std::string_view bytes = files[i];
      for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t count = std::min<std::size_t>(std::size_t{1} << 20, bytes.size() - done);
        const ssize_t n = ::write(fd, bytes.data() + done, count);
        if (n <= 0) {
          writeFailed = true;
          break;
        }
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
  });
  fs::remove_all(scratch);
  if (writeFailed) {
    std::fputs("bench_machine_floor: cannot write the scratch files\n", stderr);
    return 1;
  }

  std::printf("floor on %d processors: read %.3f s (%.1f MB in %llu spans), format %.3f s (%zu fields, %.1f ns each on one),"
              " write %.3f s (%.1f MB in %zu files), total %.3f s (checksum %llu)\n",
              threads, readSeconds, static_cast<double>(stepBytes * steps) / 1e6, static_cast<unsigned long long>(steps * plan.pieces().size()), formatSeconds,
              numbers, formatSeconds * threads / static_cast<double>(std::max<std::size_t>(numbers, 1)) * 1e9,
              writeSeconds, static_cast<double>(csvBytes) / 1e6, files.size(),
              readSeconds + formatSeconds + writeSeconds, static_cast<unsigned long long>(checksum.load()));
  return 0;
}
