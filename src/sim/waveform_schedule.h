// waveform_schedule.h: the waveform schedule of a settle: every pass of a settle at once,
// one bit per pass, for designs whose passes it can compute exactly that way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/cell/cell_kind.h"
#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"
#include "core/net_store.h"
#include "core/result.h"
#include "core/sim_error.h"
#include "core/zeroed_array.h"
#include "sim/eval_pass.h"
#include "sim/event_schedule.h"

namespace tesvori {

// Settles exactly as the full pass does (the same values after every pass, the same
// counts, the same number of passes, the same polls), computing for each cell whose
// inputs move the values of its outputs over up to 63 passes in one machine word. When
// it applies, and why it is exact, is stated where it is defined (waveform_schedule.cpp).
// It works beside the design's event schedule, whose marks and flip-flop rules it uses.
// One output of a combinational cell, in the order of computation: inputs at
// inputs_[in ...] (the kind's count), each a slot with WaveformSchedule's kLate set where
// the cell reads the value of the pass before (its driver stands after it in the array).
struct WaveformOutput {
  uint32_t in = 0;
  uint32_t out = 0;  // the slot it drives
  CellKind kind{};
  uint8_t second = 0;  // the adders' CON (SN otherwise)
  uint8_t stuck = 0;   // its net is stuck: it writes nothing
};

// How the waveform schedule computes a settle. Adaptive: the event schedule's way or
// waveforms, by the activity of recent settles, and waveforms from marks until they are
// many, then every output in order. For tests: always waveforms, from marks only
// (Marked) or every output in order (Dense).
enum class WaveformPolicy : uint8_t { Adaptive, Marked, Dense };

class WaveformSchedule {
 public:
  WaveformSchedule() = default;

  // The schedule for these cells, or one that does not apply (applies() false) when the
  // design is not of the form it needs. Throws std::bad_alloc when memory runs out.
  static WaveformSchedule build(std::span<const SimCell> cells, const CellPool& pool, const EventSchedule& events,
                                const NetStore& store);

  bool applies() const { return applies_; }
  void set_policy(WaveformPolicy policy) {
    policy_ = policy;
    use_events_ = false;
  }

  // As EventSchedule::settle. Adds one to `evaluations` per flip-flop visited and per
  // cell output computed.
  Status<SimError> settle(std::span<SimCell> cells, EvalContext& ctx, EventSchedule& events,
                          const SettleHooks& hooks, uint64_t& evaluations);

 private:
  using Output = WaveformOutput;
  // Consecutive outputs of one kind.
  struct Run {
    uint32_t begin = 0, end = 0;
    CellKind kind{};
  };
  static constexpr uint32_t kLate = 1u << 31;
  static constexpr uint32_t kNone = ~uint32_t{0};

  void refresh_slot(uint32_t slot, const NetStore& store);
  void refresh_all(const NetStore& store);
  void mark_readers(uint32_t slot);
  void mark(uint32_t position) {
    marks_[position >> 6] |= uint64_t{1} << (position & 63);
    summary_[position >> 12] |= uint64_t{1} << ((position >> 6) & 63);
  }
  uint64_t compute_marked();
  uint64_t compute_all(uint32_t from);
  uint32_t first_mark() const;
  void commit(uint32_t last, bool more, EventSchedule& events, NetStore& store);

  bool applies_ = false;
  std::vector<Output> outputs_;
  std::vector<Run> runs_;
  std::vector<uint32_t> inputs_;
  // Per slot (a net that some output reads or drives): the waveform of this chunk of
  // passes (bit 0 the value before its first pass), the net, the output that drives it
  // (kNone: none), and its readers: reader_list_[readers_[s], readers_[s + 1]).
  std::vector<uint64_t> wave_;
  std::vector<NetId> net_of_;
  std::vector<uint32_t> driver_;
  std::vector<uint8_t> sampled_;  // some flip-flop of the event schedule's rule 6 samples it
  std::vector<uint32_t> readers_;
  std::vector<uint32_t> reader_list_;
  // Per cell its first output's place in outputs_ (kNone for flip-flops); an adder's
  // second output follows its first.
  std::vector<uint32_t> first_output_;
  // Per net its slot + 1 (0: none). Lazily zeroed: a high unused net number costs nothing.
  ZeroedArray<uint32_t> slot_of_;
  // The outputs to compute in this chunk (only forward of the one being computed), with
  // one summary bit per mark word.
  std::vector<uint64_t> marks_;
  std::vector<uint64_t> summary_;
  // This chunk: the slots that computed outputs changed, those the flip-flops changed,
  // and bit k set when some net changed in the chunk's pass k.
  std::vector<uint32_t> changed_;
  size_t num_changed_ = 0;
  std::vector<uint32_t> flop_changed_;
  uint64_t changes_ = 0;
  // Whether the next settles go the event schedule's way, chosen from the settles computed
  // as waveforms (the event schedule's are not measured: after remeasure_after_ of them a
  // settle is computed as waveforms again). After settles of the event schedule every word
  // is stale. visits_ and active_: this settle's measures (Activity), recent_*: decaying
  // sums.
  static constexpr uint32_t kRemeasureAtLeast = 64, kRemeasureAtMost = 1u << 16;
  static constexpr uint64_t kDenseFrom = 16;
  uint32_t remeasure_after_ = kRemeasureAtLeast;
  void choose_mode();
  WaveformPolicy policy_ = WaveformPolicy::Adaptive;
  bool use_events_ = false;
  uint32_t event_settles_ = 0;
  bool stale_ = false;
  bool went_dense_ = false;  // the last settle computed as waveforms went over to compute_all
  uint64_t visits_ = 0, active_ = 0;
  uint64_t recent_visits_ = 0, recent_active_ = 0;
};

}  // namespace tesvori
