// SPDX-License-Identifier: MIT
// Selecting the values at a few positions of the sorted order. Each stretch
// between NaNs is histogrammed on eleven bits of the values' order keys, from
// the highest bit in which its keys differ; only the keys of the buckets that
// hold a wanted position are copied out, and those buckets are refined the
// same way until they are small enough for a plain selection or hold one key.
#include "stats/sorted-positions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zqx2csv {

namespace {

constexpr std::uint32_t SignBit = 0x80000000u;
constexpr std::uint32_t ZeroKey = SignBit;  // the key of both zeros

// An unsigned key in the order of the values (NaN excluded): negative values
// have all bits flipped, the others the sign bit set. Both zeros take the key
// of a positive zero, since they compare equal; which of them stands at a
// position is settled from the series' order afterwards.
std::uint32_t orderKey(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (bits == SignBit) bits = 0;
  return (bits & SignBit) != 0 ? ~bits : bits | SignBit;
}

float valueOfKey(std::uint32_t key) {
  return std::bit_cast<float>((key & SignBit) != 0 ? key ^ SignBit : ~key);
}

// A wanted rank (0-based, within the keys at hand) in the high half and the
// output slot in the low half, so that sorting the words orders them by rank.
using Wanted = std::uint64_t;
std::size_t rankOf(Wanted w) { return static_cast<std::size_t>(w >> 32); }
std::size_t slotOf(Wanted w) { return static_cast<std::size_t>(w & 0xFFFFFFFFu); }
Wanted lowerRank(Wanted w, std::size_t by) { return w - (static_cast<std::uint64_t>(by) << 32); }

constexpr int DigitBits = 11;
constexpr std::size_t Buckets = std::size_t{1} << DigitBits;
// Up to this many keys a selection by partitioning is quicker than a histogram.
constexpr std::size_t PlainSelectionMaximum = 1024;

// The low bit of the digit that starts at the highest bit where the keys
// differ (`differing` = AND of the keys XOR their OR, not zero).
int digitShift(std::uint32_t differing) {
  const int high = 31 - std::countl_zero(differing);
  return high >= DigitBits - 1 ? high - (DigitBits - 1) : 0;
}

std::size_t digitOf(std::uint32_t key, int shift) { return (key >> shift) & (Buckets - 1); }

// The count of every digit. Neighbouring values of a smooth series share
// their bucket: four partial counts, taken in turn, keep one increment from
// waiting for the one before it.
template <typename Key, typename Value>
std::array<std::uint32_t, Buckets> histogram(std::span<const Value> values, int shift, Key key) {
  constexpr std::size_t Ways = 4;
  std::array<std::array<std::uint32_t, Buckets>, Ways> partial{};
  const std::size_t whole = values.size() / Ways * Ways;
  for (std::size_t i = 0; i < whole; i += Ways) {
    for (std::size_t w = 0; w < Ways; ++w) ++partial[w][digitOf(key(values[i + w]), shift)];
  }
  for (std::size_t i = whole; i < values.size(); ++i) ++partial[0][digitOf(key(values[i]), shift)];
  std::array<std::uint32_t, Buckets> counts{};
  for (std::size_t b = 0; b < Buckets; ++b) counts[b] = partial[0][b] + partial[1][b] + partial[2][b] + partial[3][b];
  return counts;
}

class Selection {
 public:
  Selection(std::span<std::uint32_t> found, std::vector<std::uint32_t>& scratch) : found_(found), scratch_(scratch) {}

  // Keys of a stretch of floats without NaN: `wanted` sorted by rank.
  void fromValues(std::span<const float> values, std::uint32_t all, std::uint32_t any, std::span<Wanted> wanted) {
    if (all == any) return setAll(wanted, all);
    if (values.size() <= PlainSelectionMaximum) {
      scratch_.resize(values.size());
      std::ranges::transform(values, scratch_.begin(), orderKey);
      return plainSelection(std::span<std::uint32_t>(scratch_), wanted);
    }
    const int shift = digitShift(all ^ any);
    const std::array<std::uint32_t, Buckets> counts = histogram(values, shift, orderKey);
    Groups groups;
    const std::size_t gathered = groupWanted(counts, wanted, groups);
    scratch_.resize(gathered);
    std::uint32_t* keys = scratch_.data();
    for (float value : values) {
      const std::uint32_t key = orderKey(value);
      const std::int16_t g = groups.of[digitOf(key, shift)];
      if (g >= 0) keys[groups.fill[static_cast<std::size_t>(g)]++] = key;
    }
    refineGroups(std::span<std::uint32_t>(scratch_), shift, groups, wanted);
  }

 private:
  // The buckets that hold a wanted rank, each with the span its keys take
  // once gathered and the range of wanted ranks it holds.
  struct Groups {
    std::array<std::int16_t, Buckets> of;  // bucket -> group, -1 for none
    std::vector<std::size_t> begin;        // first key of each group, and the end of the last
    std::vector<std::size_t> fill;         // where the next key of each group goes
    std::vector<std::size_t> firstWanted;  // first wanted entry of each group, and the end
  };

  // Finds the bucket of every wanted rank and makes its rank relative to the
  // bucket. Returns the number of keys the groups hold together.
  static std::size_t groupWanted(const std::array<std::uint32_t, Buckets>& counts, std::span<Wanted> wanted,
                                 Groups& groups) {
    groups.of.fill(-1);
    std::size_t bucket = 0;
    std::size_t below = 0;  // keys in the buckets before `bucket`
    std::size_t gathered = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const std::size_t rank = rankOf(wanted[i]);
      while (below + counts[bucket] <= rank) below += counts[bucket++];
      if (groups.of[bucket] < 0) {
        groups.of[bucket] = static_cast<std::int16_t>(groups.begin.size());
        groups.begin.push_back(gathered);
        groups.firstWanted.push_back(i);
        gathered += counts[bucket];
      }
      wanted[i] = lowerRank(wanted[i], below);
    }
    groups.begin.push_back(gathered);
    groups.firstWanted.push_back(wanted.size());
    groups.fill.assign(groups.begin.begin(), groups.begin.end() - 1);
    return gathered;
  }

  void refineGroups(std::span<std::uint32_t> keys, int shift, const Groups& groups, std::span<Wanted> wanted) {
    for (std::size_t g = 0; g + 1 < groups.begin.size(); ++g) {
      const std::span<std::uint32_t> group = keys.subspan(groups.begin[g], groups.begin[g + 1] - groups.begin[g]);
      const std::span<Wanted> its = wanted.subspan(groups.firstWanted[g], groups.firstWanted[g + 1] - groups.firstWanted[g]);
      // With the lowest digit taken, a bucket's keys are all equal.
      if (shift == 0) {
        setAll(its, group[0]);
      } else {
        refine(group, its);
      }
    }
  }

  // The same selection on keys of our own, which may be reordered.
  void refine(std::span<std::uint32_t> keys, std::span<Wanted> wanted) {
    if (keys.size() <= PlainSelectionMaximum) return plainSelection(keys, wanted);
    std::uint32_t all = ~0u;
    std::uint32_t any = 0;
    for (std::uint32_t key : keys) {
      all &= key;
      any |= key;
    }
    if (all == any) return setAll(wanted, all);
    const int shift = digitShift(all ^ any);
    const std::array<std::uint32_t, Buckets> counts =
        histogram(std::span<const std::uint32_t>(keys), shift, [](std::uint32_t k) { return k; });
    Groups groups;
    const std::size_t gathered = groupWanted(counts, wanted, groups);
    // Keep only the keys of wanted buckets, then put each group together in
    // place by cycles of exchanges.
    std::size_t kept = 0;
    for (std::uint32_t key : keys)
      if (groups.of[digitOf(key, shift)] >= 0) keys[kept++] = key;
    const std::size_t count = groups.begin.size() - 1;
    std::vector<std::size_t>& next = groups.fill;
    for (std::size_t g = 0; g < count; ++g) {
      while (next[g] < groups.begin[g + 1]) {
        const std::uint32_t key = keys[next[g]];
        const auto home = static_cast<std::size_t>(groups.of[digitOf(key, shift)]);
        if (home == g) {
          ++next[g];
        } else {
          std::swap(keys[next[g]], keys[next[home]++]);
        }
      }
    }
    refineGroups(keys.first(gathered), shift, groups, wanted);
  }

  // Partitioning around the middle wanted rank, then each side for the ranks
  // that lie there.
  void plainSelection(std::span<std::uint32_t> keys, std::span<Wanted> wanted) {
    if (wanted.empty()) return;
    const std::size_t middle = wanted.size() / 2;
    const std::size_t rank = rankOf(wanted[middle]);
    std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(rank), keys.end());
    const std::uint32_t key = keys[rank];
    std::size_t low = middle;
    while (low > 0 && rankOf(wanted[low - 1]) == rank) --low;
    std::size_t high = middle + 1;
    while (high < wanted.size() && rankOf(wanted[high]) == rank) ++high;
    setAll(wanted.subspan(low, high - low), key);
    plainSelection(keys.first(rank), wanted.first(low));
    const std::span<Wanted> above = wanted.subspan(high);
    for (Wanted& w : above) w = lowerRank(w, rank + 1);
    plainSelection(keys.subspan(rank + 1), above);
  }

  void setAll(std::span<const Wanted> wanted, std::uint32_t key) {
    for (const Wanted w : wanted) found_[slotOf(w)] = key;
  }

  std::span<std::uint32_t> found_;
  std::vector<std::uint32_t>& scratch_;
};

// Where a wanted position fell on a zero of a stretch: the zeros keep their
// order, so position r holds zero number r - (values below zero) of the stretch.
// `wanted` holds the stretch's ranks, sorted.
void settleZeros(std::span<const float> stretch, std::span<const Wanted> wanted, std::span<const std::uint32_t> found,
                 std::span<float> out) {
  std::size_t first = 0;
  while (first < wanted.size() && found[slotOf(wanted[first])] != ZeroKey) ++first;
  if (first == wanted.size()) return;
  const auto below = static_cast<std::size_t>(std::ranges::count_if(stretch, [](float x) { return x < 0.0f; }));
  std::size_t zero = 0;  // zeros passed so far
  std::size_t w = first;
  for (const float x : stretch) {
    if (x != 0.0f) continue;
    while (w < wanted.size() && found[slotOf(wanted[w])] == ZeroKey && rankOf(wanted[w]) - below == zero) {
      out[slotOf(wanted[w])] = x;
      ++w;
    }
    // Zeros wanted are consecutive in rank order; past them nothing remains.
    if (w == wanted.size() || found[slotOf(wanted[w])] != ZeroKey) return;
    ++zero;
  }
}

}  // namespace

void valuesAtSortedPositions(std::span<const float> series, std::span<const std::int32_t> positions,
                             std::span<float> out, std::vector<std::uint32_t>& scratch) {
  const std::size_t n = series.size();
  const std::size_t m = positions.size();
  if (m == 0 || n == 0) return;
  // Two words per position: the wanted entries ordered by position, and a
  // working copy whose ranks the selection rewrites; then the keys found.
  std::vector<Wanted> byPosition(m);
  for (std::size_t i = 0; i < m; ++i)
    byPosition[i] = (static_cast<std::uint64_t>(positions[i] - 1) << 32) | static_cast<std::uint64_t>(i);
  std::ranges::sort(byPosition);
  std::vector<Wanted> working(m);
  std::vector<std::uint32_t> found(m, 0);
  Selection selection(found, scratch);

  const auto selectStretch = [&](std::size_t begin, std::size_t end, std::size_t firstWanted, std::size_t endWanted,
                                 std::uint32_t all, std::uint32_t any) {
    const std::span<const float> stretch = series.subspan(begin, end - begin);
    const std::span<Wanted> ranks = std::span<Wanted>(byPosition).subspan(firstWanted, endWanted - firstWanted);
    for (Wanted& w : ranks) w = lowerRank(w, begin);
    const std::span<Wanted> work = std::span<Wanted>(working).first(ranks.size());
    std::ranges::copy(ranks, work.begin());
    selection.fromValues(stretch, all, any, work);
    for (const Wanted w : ranks) out[slotOf(w)] = valueOfKey(found[slotOf(w)]);
    settleZeros(stretch, ranks, found, out);
  };

  // One pass tells whether the series has a NaN, and gives the common bits
  // of its keys for the usual case of none.
  // (Integer tests only, so that the loop runs on vectors.)
  std::uint32_t all = ~0u;
  std::uint32_t any = 0;
  std::uint32_t nan = 0;
  for (const float x : series) {
    const std::uint32_t key = orderKey(x);
    all &= key;
    any |= key;
    nan |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(x) & ~SignBit) > 0x7F800000u);
  }
  if (nan == 0) return selectStretch(0, n, 0, m, all, any);

  std::size_t w = 0;  // the first wanted position not yet answered
  for (std::size_t begin = 0; begin <= n && w < m;) {
    std::size_t end = begin;
    all = ~0u;
    any = 0;
    for (; end < n && !std::isnan(series[end]); ++end) {
      const std::uint32_t key = orderKey(series[end]);
      all &= key;
      any |= key;
    }
    std::size_t stretchEnd = w;
    while (stretchEnd < m && rankOf(byPosition[stretchEnd]) < end) ++stretchEnd;
    if (stretchEnd > w) selectStretch(begin, end, w, stretchEnd, all, any);
    w = stretchEnd;
    // A NaN stays where it stands.
    for (; w < m && rankOf(byPosition[w]) == end; ++w) out[slotOf(byPosition[w])] = series[end];
    begin = end + 1;
  }
}

}  // namespace zqx2csv
