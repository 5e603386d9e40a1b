// SPDX-License-Identifier: MIT
// Extraction of the segment series and the variable CSV files, and the zone
// averages, in one pass over the step records.
#include "model/extract-series.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "records/channel-units.h"
#include "model/model-read-error.h"
#include "containers/numbers-up-to.h"
#include "model/step-block-reader.h"
#include "model/step-texts.h"
#include "parallel/run-threads.h"
#include "parallel/touch-pages.h"
#include "records/channels.h"
#include "records/csv-header-record.h"
#include "records/csv-record-writers.h"
#include "records/file-block-ring.h"
#include "records/io-error.h"
#include "run/phase-hooks.h"
#include "containers/table-storage.h"
#include "model/zone-averaging.h"

namespace zqx2csv {

namespace {

// The block buffers of the values of a few steps take about this much memory.
constexpr std::size_t StepBlockValueBytes = 4 * 1024 * 1024;
// On several threads, the records of a few steps are formatted into a piece
// of about this size while earlier pieces are written.
constexpr std::size_t PieceTextBytes = 256 * 1024;
// The records of one step above this size are formatted as they are written,
// on the main thread: a piece would take too much memory.
constexpr std::size_t MostStepTextBytes = 1024 * 1024;

void writeHeaderRecords(const RunConfig& config, const ModelInventory& inventory, std::int32_t variables) {
  for (const std::int32_t v : numbersUpTo(variables)) {
    writeCsvHeaderRecord(variableCsvChannel(v),
                         inventory.variableName(config.variableIndices[static_cast<std::size_t>(v - 1)]),
                         config.segmentNumbers);
  }
}

// Every segment the zones list.
std::vector<std::int32_t> zoneSegmentNumbers(const RunConfig& config) {
  std::vector<std::int32_t> numbers;
  for (const auto& listed : config.zoneSegments) numbers.insert(numbers.end(), listed.begin(), listed.end());
  return numbers;
}

// Values of a block of steps, step-major (step, variable, place), copied into
// the series of a table (place, variable, step) that starts at `firstStep`.
void storeBlock(std::span<const float> block, std::int32_t count, SeriesTable& table, std::int32_t firstStep) {
  const auto variables = static_cast<std::size_t>(table.variables());
  const auto places = static_cast<std::size_t>(table.places());
  const std::size_t stride = variables * places;
  for (std::size_t k = 0; k < places; ++k) {
    for (std::size_t v = 0; v < variables; ++v) {
      float* series = table.series(static_cast<std::int32_t>(v + 1), static_cast<std::int32_t>(k + 1)).data() +
                      (firstStep - 1);
      const float* from = block.data() + v * places + k;
      for (std::int32_t i = 0; i < count; ++i) series[i] = from[static_cast<std::size_t>(i) * stride];
    }
  }
}

class Extraction {
 public:
  Extraction(const RunConfig& config, const ModelInventory& inventory, const zqx::ModelFile& file,
             ExtractedSeries& series, VariableRecords records, const PhaseHooks& hooks)
      : hooks_(hooks),
        config_(config),
        inventory_(inventory),
        series_(series),
        variables_(config.variableIndices),
        zonesDefined_(config.zonesDefined()),
        writeRecords_(records == VariableRecords::Written),
        reader_(file, neededVariables(), neededSegments()) {
    for (const std::int32_t s : config.segmentNumbers) segmentPositions_.push_back(reader_.position(s));
    if (writeRecords_) {
      for (std::size_t v = 0; v < variables_.size(); ++v)
        variableFiles_.emplace_back(variableCsvChannel(static_cast<std::int32_t>(v + 1)));
    }
    if (zonesDefined_) zones_ = ZoneAverager(config, reader_.rowSegments());
    series.zoneSeries = SeriesTable(series.segmentSeries.steps(), zonesDefined_ ? series.segmentSeries.variables() : 0,
                                    zones_.zones());

    const std::size_t valuesPerStep =
        variables_.size() * (segmentPositions_.size() + static_cast<std::size_t>(zones_.zones()));
    const std::size_t fit = valuesPerStep == 0 ? StepBlockValueBytes : StepBlockValueBytes / (4 * valuesPerStep);
    blockSteps_ = static_cast<std::int32_t>(
        std::clamp<std::size_t>(fit, 1, static_cast<std::size_t>(reader_.blockSteps())));
    segmentBlock_ = allocateTable<float>({blockSteps_, static_cast<std::int64_t>(variables_.size()),
                                          static_cast<std::int64_t>(segmentPositions_.size())});
    zoneBlock_ = allocateTable<float>({blockSteps_, static_cast<std::int64_t>(variables_.size()), zones_.zones()});
    rows_.resize(variables_.size());
  }

  void run() {
    const std::int32_t steps = series_.segmentSeries.steps();
    hooks_.progress.begin("Reading the model file, step", steps);
    if (runThreads() > 1 && runOnThreads()) {
      hooks_.progress.end();
      return;
    }
    for (std::int32_t done = 0; done < steps;) {
      const std::int32_t count = std::min(blockSteps_, steps - done);
      const std::int32_t firstStep = done + 1;
      try {
        reader_.read(firstStep, count);
      } catch (const zqx::ReadError& error) {
        raiseModelReadError(error);
      }
      for (std::int32_t i = 0; i < count; ++i) {
        hooks_.progress.advance(firstStep + i);
        extractStep(i, firstStep + i);
      }
      storeBlock(segmentBlock_, count, series_.segmentSeries, firstStep);
      if (zonesDefined_) storeBlock(zoneBlock_, count, series_.zoneSeries, firstStep);
      done += count;
    }
    hooks_.progress.end();
  }

 private:
  std::vector<std::int32_t> neededVariables() const {
    std::vector<std::int32_t> needed(variables_.begin(), variables_.end());
    if (zonesDefined_) needed.push_back(config_.volumeVariableIndex);
    return needed;
  }
  std::vector<std::int32_t> neededSegments() const {
    std::vector<std::int32_t> needed(config_.segmentNumbers);
    if (zonesDefined_) {
      const std::vector<std::int32_t> zoneSegments = zoneSegmentNumbers(config_);
      needed.insert(needed.end(), zoneSegments.begin(), zoneSegments.end());
    }
    return needed;
  }

  // Step `step`, the i-th of the block: its record in every variable CSV
  // file, its values and zone averages into the block buffers.
  void extractStep(std::int32_t i, std::int32_t step) {
    const double time = reader_.stepTime(i);
    series_.stepTimes[static_cast<std::size_t>(step - 1)] = time;
    const StepTexts texts = makeStepTexts(time, inventory_.referenceDayNumber);
    if (zonesDefined_) zones_.takeVolumes(reader_.row(i, config_.volumeVariableIndex));

    const std::size_t segments = segmentPositions_.size();
    const auto zones = static_cast<std::size_t>(zones_.zones());
    for (std::size_t v = 0; v < variables_.size(); ++v) {
      const float* row = reader_.row(i, variables_[v]);
      rows_[v] = row;
      const std::size_t recordIndex = static_cast<std::size_t>(i) * variables_.size() + v;
      float* values = segmentBlock_.data() + recordIndex * segments;
      for (std::size_t k = 0; k < segments; ++k) {
        const std::int32_t position = segmentPositions_[k];
        values[k] = row != nullptr && position >= 0 ? row[position] : missingModelValue();
      }
      if (writeRecords_) {
        writeDatedValuesRecord(variableFiles_[v], texts.dateText(), texts.clockText(), {values, segments});
      }
    }
    if (zonesDefined_) {
      const std::size_t stepValues = variables_.size() * zones;
      zones_.average(rows_, {zoneBlock_.data() + static_cast<std::size_t>(i) * stepValues, stepValues});
    }
  }

  // The pass on several threads. A reader thread reads the next block (with
  // the check of the file after it) while workers gather the values of the
  // current one, piece by piece of a few steps, and format its records (the
  // block's values go into the tables when its last piece is done); the main
  // thread writes the pieces in step order, record by record in the order of
  // the one-thread pass, so that the files get the same blocks in the same
  // order, and formats pieces itself while the next one is not ready. A block that could not be read is reported when
  // the main thread reaches it, after every record before it is written, as on
  // one thread. False when the pass cannot start (nothing written then).
  bool runOnThreads();

  struct ReadSlot {
    StepBlockReader* reader = nullptr;
    std::optional<StepBlockReader> ownReader;  // the second slot's
    // The block's values and zone averages, step-major, gathered piece by
    // piece and then taken into the tables at once: a series then gets a
    // block's steps in one run of memory, not a piece's few.
    std::vector<float> segmentBlock;
    std::vector<float> zoneBlock;
    std::int32_t block = -1;  // the block held; -1: free
    bool ready = false;       // read (or failed)
    std::exception_ptr failure;
    std::int32_t nextPart = 0;    // the next part of the block's read to be taken
    std::int32_t partsLeft = 0;   // parts of the block's read not yet done
    std::int32_t piecesLeft = 0;  // pieces of the block not yet gathered
    bool stored = false;          // the block's values are in the tables
  };
  struct Piece {
    std::vector<char> text;
    std::int64_t number = -1;  // the piece held; -1: free
    bool ready = false;
    std::exception_ptr failure;
  };
  struct Pipeline;
  // A worker's loop: reads parts of the next blocks and formats pieces until
  // every piece is taken or the pass stops.
  void work(Pipeline& pipeline, ZoneAverager zones);
  // One task when there is one, with `hold` (on the pipeline's lock) released
  // while it runs: a part of the next block's read first (keeping the reads
  // ahead), else the next piece. False when there is nothing to do yet.
  bool doNextTask(Pipeline& pipeline, ZoneAverager& zones, zqx::SelectionBuffer& scratch,
                  std::unique_lock<std::mutex>& hold);
  // The main thread, while what it writes next is not ready: a task only when
  // no worker waits for one, since a task it takes delays the writes, which
  // bound the pass once the workers keep up.
  bool mainTakesTask(Pipeline& pipeline, zqx::SelectionBuffer& scratch, std::unique_lock<std::mutex>& hold);
  // Takes the next part of the next block's read when a slot is free for it,
  // and reads it; the thread that ends a block's read checks the file.
  bool readNextPart(Pipeline& pipeline, zqx::SelectionBuffer& scratch, std::unique_lock<std::mutex>& hold);
  // Takes the next piece when its block is read and a piece buffer is free,
  // and formats it.
  bool formatNextPiece(Pipeline& pipeline, ZoneAverager& zones, std::unique_lock<std::mutex>& hold);
  void takePiece(ReadSlot& slot, std::int32_t firstStep, std::int32_t from, std::int32_t to, Piece& piece,
                 ZoneAverager& zones, std::vector<FileBlockRing>* rings);
  // The variable files' rings for the pass, when their blocks can be
  // formatted in place; none otherwise (nothing taken from the channels then).
  void makeRings(Pipeline& pipeline);
  [[noreturn]] void raiseWorkerFailure(Pipeline& pipeline, std::exception_ptr failure);

  // The steps of block `block` (from 0) of the threaded pass: the first (from
  // 1) and how many.
  struct BlockSteps {
    std::int32_t firstStep;
    std::int32_t count;
  };
  BlockSteps blockStepsOf(std::int32_t block) const {
    const std::int32_t first = block * blockSteps_;
    return {first + 1, std::min(blockSteps_, series_.segmentSeries.steps() - first)};
  }

  const PhaseHooks& hooks_;
  const RunConfig& config_;
  const ModelInventory& inventory_;
  ExtractedSeries& series_;
  std::span<const std::int32_t> variables_;  // the selected model variable numbers
  bool zonesDefined_;
  bool writeRecords_;
  StepBlockReader reader_;
  std::vector<RecordChannel> variableFiles_;  // held for the whole pass
  std::vector<std::int32_t> segmentPositions_;  // of each selected segment in a row; -1: not in the file
  ZoneAverager zones_;
  std::int32_t blockSteps_ = 1;
  std::vector<float> segmentBlock_;
  std::vector<float> zoneBlock_;
  std::vector<const float*> rows_;  // the rows of the step being taken, one a variable
};

// The shared state of the threads of the pass, under one lock. The main
// thread and the workers wait apart: a change wakes the main thread and, when
// it leaves a task to take, one worker, which wakes the next when it takes
// that task and leaves another. Waking every worker at each piece would cost
// more in thread switches than the pieces' work on many processors.
struct Extraction::Pipeline {
  std::mutex lock;
  std::condition_variable mainWaits;
  std::condition_variable workersWait;
  bool stopping = false;
  std::int32_t blocks = 0;
  std::int32_t piecesPerBlock = 1;
  std::int32_t pieceSteps = 1;
  std::size_t stepTextBytes = 0;  // one step's records in every file
  std::int32_t readParts = 1;     // a block's read is taken by the threads in this many parts
  ReadSlot readSlots[2];
  std::int32_t nextRead = 0;  // the block whose read parts are being taken
  bool readFailed = false;    // no block is read after a failed one
  std::vector<Piece> pieces;
  std::int64_t nextPiece = 0;  // the next piece to be formatted
  std::int32_t idleWorkers = 0;  // workers waiting for a task
  std::vector<std::thread> threads;
  // The variable files' next blocks, where the pieces format their records
  // (empty: the pieces hold their records, copied into the channels' blocks).
  // Every file's records lie at the same offsets in its ring.
  std::vector<FileBlockRing> rings;
  std::int32_t steps = 0;
  std::int32_t blockSteps = 1;
  std::uint64_t ringStart = 0;
  std::size_t recordBytes = 0;
  std::uint64_t ringRoomEnd = 0;  // the least room of the rings, as the main thread last wrote them

  bool allPiecesTaken() const { return nextPiece >= std::int64_t{blocks} * piecesPerBlock; }

  // Whether the records of piece `number` fit in the rings' room.
  bool ringsHaveRoomFor(std::int64_t number) const {
    if (rings.empty()) return true;
    const auto block = static_cast<std::int32_t>(number / piecesPerBlock);
    const std::int32_t first = block * blockSteps;
    const std::int32_t count = std::min(blockSteps, steps - first);
    const auto from = static_cast<std::int32_t>(number % piecesPerBlock) * pieceSteps;
    const std::int32_t to = std::min(count, from + pieceSteps);
    const auto endStep = static_cast<std::uint64_t>(std::max(first + to, 0));
    return ringStart + endStep * recordBytes <= ringRoomEnd;
  }
  // Puts the records taken into the rings but not yet written back into the channels.
  void giveBackRings() {
    for (FileBlockRing& ring : rings) ring.giveBack();
  }

  // Whether a part of the next block's read can be taken: its slot is free or
  // already holds that block (whose parts are then not all taken).
  bool readPartWaiting() const {
    if (stopping || readFailed || nextRead >= blocks) return false;
    const std::int32_t held = readSlots[nextRead % 2].block;
    return held == -1 || held == nextRead;
  }
  // Whether the next piece can be formatted: its block is read and its buffer free.
  bool pieceWaiting() const {
    if (stopping || allPiecesTaken()) return false;
    const auto block = static_cast<std::int32_t>(nextPiece / piecesPerBlock);
    const ReadSlot& slot = readSlots[block % 2];
    return slot.block == block && slot.ready && !slot.failure &&
           pieces[static_cast<std::size_t>(nextPiece) % pieces.size()].number == -1 && ringsHaveRoomFor(nextPiece);
  }
  // After a change, under the lock: the main thread looks again, and one
  // worker when there is a task for it.
  void wake() {
    mainWaits.notify_one();
    if (readPartWaiting() || pieceWaiting()) workersWait.notify_one();
  }

  // Stops the threads (each ends the piece or block it is on) and waits for them.
  void stop() {
    {
      const std::lock_guard hold(lock);
      stopping = true;
    }
    mainWaits.notify_all();
    workersWait.notify_all();
    for (std::thread& thread : threads)
      if (thread.joinable()) thread.join();
    threads.clear();
  }
  ~Pipeline() { stop(); }
};

void Extraction::work(Pipeline& pipeline, ZoneAverager zones) {
  zqx::SelectionBuffer scratch;  // this thread's read space
  std::unique_lock hold(pipeline.lock);
  while (!pipeline.stopping && !pipeline.allPiecesTaken()) {
    if (!doNextTask(pipeline, zones, scratch, hold)) {
      ++pipeline.idleWorkers;
      pipeline.workersWait.wait(hold);
      --pipeline.idleWorkers;
    }
  }
}

bool Extraction::doNextTask(Pipeline& pipeline, ZoneAverager& zones, zqx::SelectionBuffer& scratch,
                            std::unique_lock<std::mutex>& hold) {
  return readNextPart(pipeline, scratch, hold) || formatNextPiece(pipeline, zones, hold);
}

bool Extraction::mainTakesTask(Pipeline& pipeline, zqx::SelectionBuffer& scratch, std::unique_lock<std::mutex>& hold) {
  return pipeline.idleWorkers == 0 && doNextTask(pipeline, zones_, scratch, hold);
}

bool Extraction::readNextPart(Pipeline& pipeline, zqx::SelectionBuffer& scratch, std::unique_lock<std::mutex>& hold) {
  if (!pipeline.readPartWaiting()) return false;  // the slot may still hold a block two back
  const std::int32_t block = pipeline.nextRead;
  ReadSlot& slot = pipeline.readSlots[block % 2];
  if (slot.block == -1) {
    slot.block = block;
    slot.nextPart = 0;
    slot.partsLeft = pipeline.readParts;
    slot.piecesLeft = pipeline.piecesPerBlock;
    slot.stored = false;
  }
  const std::int32_t part = slot.nextPart++;
  if (slot.nextPart == pipeline.readParts) ++pipeline.nextRead;
  pipeline.wake();  // another part, or the next block's first, for another thread
  hold.unlock();

  const auto [firstStep, count] = blockStepsOf(block);
  const std::int32_t from = count * part / pipeline.readParts;
  const std::int32_t to = count * (part + 1) / pipeline.readParts;
  std::exception_ptr failure;
  try {
    slot.reader->readPartOnWorker(firstStep, from, to, scratch);
  } catch (...) {
    failure = std::current_exception();
  }
  hold.lock();
  if (failure && !slot.failure) slot.failure = failure;
  if (--slot.partsLeft == 0) {
    if (!slot.failure) {
      hold.unlock();
      try {
        slot.reader->checkBlockOnWorker(firstStep, count, scratch);
      } catch (...) {
        failure = std::current_exception();
      }
      hold.lock();
      slot.failure = failure;
    }
    slot.ready = true;
    if (slot.failure) pipeline.readFailed = true;  // the main thread reports it when it gets there
    pipeline.wake();
  }
  return true;
}

bool Extraction::formatNextPiece(Pipeline& pipeline, ZoneAverager& zones, std::unique_lock<std::mutex>& hold) {
  if (!pipeline.pieceWaiting()) return false;
  const std::int64_t number = pipeline.nextPiece;
  const auto block = static_cast<std::int32_t>(number / pipeline.piecesPerBlock);
  ReadSlot& slot = pipeline.readSlots[block % 2];
  Piece& piece = pipeline.pieces[static_cast<std::size_t>(number) % pipeline.pieces.size()];
  ++pipeline.nextPiece;
  piece.number = number;
  pipeline.wake();  // the piece after it, for another thread
  hold.unlock();

  const auto [firstStep, count] = blockStepsOf(block);
  const auto from = static_cast<std::int32_t>(number % pipeline.piecesPerBlock) * pipeline.pieceSteps;
  const std::int32_t to = std::min(count, from + pipeline.pieceSteps);
  std::exception_ptr failure;
  try {
    std::vector<FileBlockRing>* rings = pipeline.rings.empty() ? nullptr : &pipeline.rings;
    if (from < to) takePiece(slot, firstStep, from, to, piece, zones, rings);
  } catch (...) {
    failure = std::current_exception();
  }
  hold.lock();
  piece.ready = true;
  piece.failure = failure;
  const bool lastOfBlock = !failure && --slot.piecesLeft == 0;
  pipeline.wake();
  if (lastOfBlock) {
    hold.unlock();
    storeBlock(slot.segmentBlock, count, series_.segmentSeries, firstStep);
    if (zonesDefined_) storeBlock(slot.zoneBlock, count, series_.zoneSeries, firstStep);
    hold.lock();
    slot.stored = true;
    pipeline.wake();
  }
  return true;
}

// Steps from .. to - 1 of the block in `slot` (which starts at firstStep):
// their values and zone averages into the slot's block, their records into
// the files' rings (or the piece, without rings).
void Extraction::takePiece(ReadSlot& slot, std::int32_t firstStep, std::int32_t from, std::int32_t to, Piece& piece,
                           ZoneAverager& zones, std::vector<FileBlockRing>* rings) {
  const StepBlockReader& reader = *slot.reader;
  const std::size_t segments = segmentPositions_.size();
  const auto zoneCount = static_cast<std::size_t>(zones.zones());
  const std::size_t recordBytes = datedValuesRecordsBytes(segments);
  std::vector<const float*> rows(variables_.size());
  std::vector<char> wrapping;  // a record that runs past its ring's end
  for (std::int32_t i = from; i < to; ++i) {
    const double time = reader.stepTime(i);
    series_.stepTimes[static_cast<std::size_t>(firstStep + i - 1)] = time;
    const StepTexts texts = makeStepTexts(time, inventory_.referenceDayNumber);
    if (zonesDefined_) zones.takeVolumes(reader.row(i, config_.volumeVariableIndex));
    for (std::size_t v = 0; v < variables_.size(); ++v) {
      const float* row = reader.row(i, variables_[v]);
      rows[v] = row;
      const std::size_t recordIndex = static_cast<std::size_t>(i) * variables_.size() + v;
      float* values = slot.segmentBlock.data() + recordIndex * segments;
      for (std::size_t k = 0; k < segments; ++k) {
        const std::int32_t position = segmentPositions_[k];
        values[k] = row != nullptr && position >= 0 ? row[position] : missingModelValue();
      }
      if (writeRecords_ && rings != nullptr) {
        FileBlockRing& ring = (*rings)[v];
        const std::int64_t index = firstStep + i - 1;
        if (char* out = ring.recordAt(index)) {
          formatDatedValuesRecords(out, texts.dateText(), texts.clockText(), {values, segments});
        } else {
          wrapping.resize(recordBytes);
          formatDatedValuesRecords(wrapping.data(), texts.dateText(), texts.clockText(), {values, segments});
          ring.place(index, wrapping.data());
        }
      } else if (writeRecords_) {
        char* out = piece.text.data() + (static_cast<std::size_t>(i - from) * variables_.size() + v) * recordBytes;
        formatDatedValuesRecords(out, texts.dateText(), texts.clockText(), {values, segments});
      }
    }
    if (zonesDefined_) {
      const std::size_t stepValues = variables_.size() * zoneCount;
      zones.average(rows, {slot.zoneBlock.data() + static_cast<std::size_t>(i) * stepValues, stepValues});
    }
  }
}

void Extraction::raiseWorkerFailure(Pipeline& pipeline, std::exception_ptr failure) {
  pipeline.stop();
  try {
    std::rethrow_exception(failure);
  } catch (const zqx::ReadError& error) {
    raiseModelReadError(error);
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
}

void Extraction::makeRings(Pipeline& pipeline) {
  if (!writeRecords_) return;
  const std::size_t segments = segmentPositions_.size();
  const std::vector<std::size_t> recordEnds = datedValuesRecordEnds(segments);
  pipeline.recordBytes = recordEnds.back();
  // Room for a block being filled, the pieces in flight and the next one.
  const std::size_t pieceBytes = static_cast<std::size_t>(pipeline.pieceSteps) * pipeline.recordBytes;
  const std::size_t ringBlocks = (FileBlockBytes + (pipeline.pieces.size() + 1) * pieceBytes) / FileBlockBytes + 2;
  try {
    pipeline.rings.reserve(variableFiles_.size());
    for (RecordChannel& file : variableFiles_) {
      pipeline.rings.emplace_back(file, pipeline.recordBytes, recordEnds, ringBlocks);
      const FileBlockRing& ring = pipeline.rings.back();
      if (!ring.usable() || ring.start() != pipeline.rings.front().start()) break;
    }
  } catch (const std::bad_alloc&) {
  }
  const bool whole = pipeline.rings.size() == variableFiles_.size() && pipeline.rings.back().usable() &&
                     pipeline.rings.back().start() == pipeline.rings.front().start();
  if (!whole) {
    pipeline.giveBackRings();
    pipeline.rings.clear();
    return;
  }
  pipeline.ringStart = pipeline.rings.front().start();
  pipeline.ringRoomEnd = pipeline.rings.front().roomEnd();
}

bool Extraction::runOnThreads() {
  const std::int32_t steps = series_.segmentSeries.steps();
  const std::size_t segments = segmentPositions_.size();
  Pipeline pipeline;
  pipeline.stepTextBytes = writeRecords_ ? variables_.size() * datedValuesRecordsBytes(segments) : 0;
  if (pipeline.stepTextBytes > MostStepTextBytes) return false;
  for (const RecordChannel& file : variableFiles_)
    if (!file.isFile()) return false;  // the one-thread pass reports what is wrong with it
  // Blocks of half the one-thread pass's steps: the second slot's buffers then
  // add half of what a slot holds, not all of it.
  const std::int32_t oneThreadBlockSteps = blockSteps_;
  blockSteps_ = std::max(1, blockSteps_ / 2);
  pipeline.blocks = (steps + blockSteps_ - 1) / blockSteps_;
  const std::size_t stepWork = std::max<std::size_t>(pipeline.stepTextBytes, variables_.size() * segments * 4 + 1);
  pipeline.pieceSteps =
      static_cast<std::int32_t>(std::clamp<std::size_t>(PieceTextBytes / stepWork, 1, static_cast<std::size_t>(blockSteps_)));
  pipeline.piecesPerBlock = (blockSteps_ + pipeline.pieceSteps - 1) / pipeline.pieceSteps;
  // The main thread reads and formats too while the next piece it writes is
  // not ready, so the workers and it are as many as the processors.
  const int workers = runThreads() - 1;
  // Each thread reads into a read space of its own, as large as the part it
  // reads: parts small enough that the threads' read spaces together take no
  // more than one thread's reading whole blocks.
  const std::uint64_t stepSpace = std::max<std::uint64_t>(reader_.readSpaceBytes(1), 1);
  const auto partSteps = static_cast<std::int32_t>(std::clamp<std::uint64_t>(
      reader_.readSpaceBytes(oneThreadBlockSteps) / stepSpace / static_cast<std::uint64_t>(runThreads()), 1,
      static_cast<std::uint64_t>(blockSteps_)));
  pipeline.readParts = (blockSteps_ + partSteps - 1) / partSteps;
  try {
    // The first slot reads with the one-thread pass's reader; only the second is new.
    pipeline.readSlots[1].ownReader.emplace(reader_, blockSteps_);
    pipeline.readSlots[1].reader = &*pipeline.readSlots[1].ownReader;
    const auto slotSteps = static_cast<std::size_t>(blockSteps_);
    pipeline.readSlots[1].segmentBlock.resize(slotSteps * variables_.size() * segments);
    pipeline.readSlots[1].zoneBlock.resize(slotSteps * variables_.size() * static_cast<std::size_t>(zones_.zones()));
    pipeline.pieces.resize(static_cast<std::size_t>(workers) + 3);
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
  pipeline.steps = steps;
  pipeline.blockSteps = blockSteps_;
  makeRings(pipeline);
  // Should the run end during the pass, the records taken into the rings go
  // back into the channels before the files are completed.
  struct RingsGuard {
    ~RingsGuard() { setPendingRecordsSource(nullptr); }
  } ringsGuard;
  if (!pipeline.rings.empty()) setPendingRecordsSource([&pipeline] { pipeline.giveBackRings(); });
  try {
    if (pipeline.rings.empty()) {
      for (Piece& piece : pipeline.pieces)
        piece.text.resize(pipeline.stepTextBytes * static_cast<std::size_t>(pipeline.pieceSteps));
    }
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
  // The first block stored would otherwise bring in every page of the tables.
  touchPagesOnThreads(series_.segmentSeries.values());
  touchPagesOnThreads(series_.zoneSeries.values());
  // The first slot reads with the one-thread pass's reader into its block buffers.
  pipeline.readSlots[0].reader = &reader_;
  pipeline.readSlots[0].segmentBlock = std::move(segmentBlock_);
  pipeline.readSlots[0].zoneBlock = std::move(zoneBlock_);

  // The threads are stopped before the run ends.
  const RunEnd::WorkBeside stoppedAtRunEnd(
      hooks_.runEnd, [](void* threads) { static_cast<Pipeline*>(threads)->stop(); }, &pipeline);
  try {
    for (int worker = 0; worker < workers; ++worker)
      pipeline.threads.push_back(
          startWorker([this, &pipeline, zones = zones_]() mutable { work(pipeline, std::move(zones)); }));
  } catch (const std::exception&) {
    if (pipeline.threads.empty()) {  // no worker: the pass runs on one thread
      pipeline.stop();
      pipeline.giveBackRings();
      setPendingRecordsSource(nullptr);
      blockSteps_ = oneThreadBlockSteps;
      segmentBlock_ = std::move(pipeline.readSlots[0].segmentBlock);
      zoneBlock_ = std::move(pipeline.readSlots[0].zoneBlock);
      return false;
    }
  }

  const std::size_t recordBytes = datedValuesRecordsBytes(segments);
  zqx::SelectionBuffer scratch;  // the main thread's read space
  for (std::int32_t block = 0; block < pipeline.blocks; ++block) {
    ReadSlot& slot = pipeline.readSlots[block % 2];
    {
      std::unique_lock hold(pipeline.lock);
      while (slot.block != block || !slot.ready) {
        if (!mainTakesTask(pipeline, scratch, hold)) pipeline.mainWaits.wait(hold);
      }
    }
    if (slot.failure) raiseWorkerFailure(pipeline, slot.failure);
    const auto [firstStep, count] = blockStepsOf(block);
    for (std::int32_t p = 0; p < pipeline.piecesPerBlock; ++p) {
      const std::int64_t number = std::int64_t{block} * pipeline.piecesPerBlock + p;
      Piece& piece = pipeline.pieces[static_cast<std::size_t>(number) % pipeline.pieces.size()];
      {
        std::unique_lock hold(pipeline.lock);
        while (piece.number != number || !piece.ready) {
          if (!mainTakesTask(pipeline, scratch, hold)) pipeline.mainWaits.wait(hold);
        }
      }
      if (piece.failure) raiseWorkerFailure(pipeline, piece.failure);
      const std::int32_t from = p * pipeline.pieceSteps;
      const std::int32_t to = std::min(count, from + pipeline.pieceSteps);
      for (std::int32_t i = from; i < to; ++i) {
        hooks_.progress.advance(firstStep + i);
        if (!writeRecords_) continue;
        if (!pipeline.rings.empty()) {
          for (FileBlockRing& ring : pipeline.rings) ring.append(firstStep + i - 1);
          continue;
        }
        const char* records = piece.text.data() + static_cast<std::size_t>(i - from) * pipeline.stepTextBytes;
        for (std::size_t v = 0; v < variables_.size(); ++v)
          writeFormattedDatedValuesRecords(variableFiles_[v], records + v * recordBytes, segments);
      }
      {
        const std::lock_guard hold(pipeline.lock);
        piece.number = -1;
        piece.ready = false;
        if (!pipeline.rings.empty()) {
          pipeline.ringRoomEnd = pipeline.rings.front().roomEnd();
          for (const FileBlockRing& ring : pipeline.rings)
            pipeline.ringRoomEnd = std::min(pipeline.ringRoomEnd, ring.roomEnd());
        }
        pipeline.wake();
      }
    }
    {
      // The slot is read into again once its block is in the tables.
      std::unique_lock hold(pipeline.lock);
      pipeline.mainWaits.wait(hold, [&] { return slot.stored; });
      slot.block = -1;
      slot.ready = false;
      slot.stored = false;
      pipeline.wake();
    }
  }
  pipeline.stop();
  pipeline.giveBackRings();
  setPendingRecordsSource(nullptr);
  return true;
}

}  // namespace

ExtractedSeries extractSeries(const RunConfig& config, const ModelInventory& inventory,
                              const zqx::ModelFile& file, const PhaseHooks& hooks, VariableRecords records) {
  const std::int32_t steps = std::max<std::int32_t>(inventory.stepCount, 0);
  const std::int32_t variables = config.variableCount();
  const std::int32_t segments = config.segmentCount();

  ExtractedSeries series;
  series.stepTimes = allocateTable<double>({steps});
  series.segmentSeries = SeriesTable(steps, variables, segments);
  if (records == VariableRecords::Written) writeHeaderRecords(config, inventory, variables);
  if (variables == 0) {
    if (config.zonesDefined()) series.zoneSeries = SeriesTable(steps, 0, ZoneAverager(config, {}).zones());
    return series;
  }
  Extraction(config, inventory, file, series, records, hooks).run();
  return series;
}

}  // namespace zqx2csv
