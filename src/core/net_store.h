// net_store.h: NetStore, the state of every net of the top module: value, stuck flag and
// rise/fall counters, under the one write rule, and the log of the nets that changed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/internal_failure.h"
#include "core/net_id.h"
#include "core/zeroed_array.h"

namespace tesvori {

class NetStore {
 public:
  NetStore() = default;

  // All nets 0, unstuck and uncounted, then nets 0 and 1 stuck at 0 and 1 (which fails
  // with InternalFailure for fewer than two nets). Gives nothing when the arrays cannot
  // be allocated, so that an absurd net number becomes a clean error, never a crash.
  static std::optional<NetStore> create(size_t num_nets);

  size_t num_nets() const { return num_nets_; }
  bool in_range(NetId net) const { return net < num_nets_; }

  // Unchecked accessors for the evaluation pass, whose cells were range-checked once
  // after construction. Everything else uses the checked forms below.
  Bit value(NetId net) const { return state_[net] & kValueBit; }
  bool is_stuck(NetId net) const { return (state_[net] & kStuckBit) != 0; }
  // One state byte per net (bit 0 the value, bit 1 the stuck flag, bit 2 a flag of the
  // write rule's own), for word-level cells that gather the values of consecutive nets many
  // at a time. Writes go through write().
  const uint8_t* state_data() const { return state_.get(); }

  // The write rule: a stuck net is not written, an unchanged value is not written;
  // otherwise the rise (1) or fall (0) counter grows by one, the value is stored, the
  // store's changed flag is set and the net is logged. One load and one compare on the
  // common no-change path.
  void write(NetId net, Bit v) { (void)write_counted(net, v); }
  // The same, telling whether it was a counted write (and so logged).
  bool write_counted(NetId net, Bit v) {
    if (!write_unlogged(net, v)) return false;
    log_net(net);
    return true;
  }
  // Whether write(net, v) would be a counted write: the net is not stuck and differs.
  bool would_count(NetId net, Bit v) const { return ((state_[net] ^ v) & kWriteBits) == 1; }
  // The same without the log, for a schedule that follows the writes of its pass itself.
  bool write_unlogged(NetId net, Bit v) {
    uint8_t s = state_[net];
    if (((s ^ v) & kWriteBits) != 1) return false;  // as would_count
    if ((s & kUnsampledBit) == 0) note_first_write(net, s);
    (v ? rising_ : falling_)[net] += 1;
    state_[net] = static_cast<uint8_t>((s & kUnsampledBit) | v);
    changed_ = true;
    return true;
  }
  // The write rule for a run of consecutive nets: write(first + i, bit i of v) for each
  // bit i set in `candidates`, lowest first (bits up to 63). A caller that compared the
  // run's values with v names only the bits that differ, so that the rest of the run
  // costs nothing; a stuck net among them stays as it is. (A form with the store's
  // fields in locals and no branch on the stamp or the counter measured no faster: the
  // counters' cache lines dominate.)
  void write_run(NetId first, uint64_t candidates, uint64_t v) {
    while (candidates != 0) {
      const unsigned i = static_cast<unsigned>(std::countr_zero(candidates));
      candidates &= candidates - 1;
      write(first + i, static_cast<Bit>((v >> i) & 1));
    }
  }

  // Changes that a schedule worked out for many passes at once: `rises` and `falls`
  // counted writes, ending at `v`, as that many writes under the write rule would leave
  // the counters, the value and the changed flag. Not logged (as writes made within a
  // pass, which the schedule itself follows). Only for a net that is not stuck.
  void add_counted_changes(NetId net, uint64_t rises, uint64_t falls, Bit v) {
    rising_[net] += rises;
    falling_[net] += falls;
    state_[net] = static_cast<uint8_t>((state_[net] & kUnsampledBit) | v);
    changed_ = true;
  }

  // The value the net had when the current evaluation pass began. Flip-flops sample
  // their edge inputs this way so that the order of flip-flops within a pass cannot
  // matter (a flip-flop listed after the one feeding it still sees the old value).
  Bit value_at_pass_start(NetId net) const {
    uint32_t t = first_write_[net];
    return (t >> 1) == epoch_ ? static_cast<Bit>(t & 1) : value(net);
  }

  // Says that no cell reads the net with value_at_pass_start, so that its writes need not
  // remember the value before them (one cache line less per write in a large design).
  // Every net remembers it until told so; sticking and clearing keep what was told.
  // Throws std::bad_alloc when memory runs out.
  void mark_unsampled(NetId net) {
    check(net);
    if ((state_[net] & kUnsampledBit) != 0) return;
    state_[net] |= kUnsampledBit;
    unsampled_.push_back(net);
  }

  // Starts a new evaluation pass for value_at_pass_start.
  void begin_pass() {
    if (++epoch_ == kEpochLimit) {
      // Stale stamps could alias the restarted epoch; forget them all.
      for (size_t i = 0; i < num_nets_; ++i) first_write_[i] = 0;
      epoch_ = 1;
    }
  }

  Bit get_net(NetId net) const {
    check(net);
    return value(net);
  }
  void set_net(NetId net, Bit v) {
    check(net);
    write(net, v);
  }
  // Sticking is no write: not counted, changed flag untouched. Both log the net, whose
  // value or writability changed.
  void stick_net(NetId net, Bit v) {
    check(net);
    state_[net] = static_cast<uint8_t>((state_[net] & kUnsampledBit) | kStuckBit | v);
    log_net(net);
  }
  void unstick_net(NetId net) {
    check(net);
    state_[net] &= static_cast<uint8_t>(~kStuckBit);
    log_net(net);
  }

  // Zero every value, stuck flag and counter, then stick the constant nets again. The
  // log then says that every net changed.
  void clear_nets();

  uint64_t rising_count(NetId net) const { check(net); return rising_[net]; }
  uint64_t falling_count(NetId net) const { check(net); return falling_[net]; }
  uint64_t total_count(NetId net) const { check(net); return rising_[net] + falling_[net]; }

  bool changed() const { return changed_; }
  void clear_changed() { changed_ = false; }

  // The change log: every net that a counted write changed, or that sticking or
  // unsticking touched, in the order it happened (a net may stand more than once), since
  // the log was last cleared. It holds up to change_log_capacity() nets; past that, or
  // after clear_nets, it overflows, which means "any net may have changed". The
  // evaluation schedule reads it after each cell and before each settle, so that no
  // write, wherever it comes from, goes unseen.
  std::span<const NetId> change_log() const { return {log_.get(), log_size_}; }
  bool change_log_overflowed() const { return log_overflow_; }
  bool change_log_empty() const { return log_size_ == 0 && !log_overflow_; }
  void clear_change_log() {
    log_size_ = 0;
    log_overflow_ = false;
  }
  size_t change_log_capacity() const { return log_capacity_; }
  // Makes room for `capacity` entries (never less than the present room). Call it at
  // construction: the write rule itself never allocates. Gives false when the buffer
  // cannot be allocated, leaving the old one.
  bool reserve_change_log(size_t capacity);

 private:
  static constexpr uint8_t kValueBit = 1;
  static constexpr uint8_t kStuckBit = 2;
  static constexpr uint8_t kWriteBits = kValueBit | kStuckBit;
  static constexpr uint8_t kUnsampledBit = 4;  // mark_unsampled
  static constexpr uint32_t kEpochLimit = 1u << 31;
  static constexpr size_t kDefaultLogCapacity = 4096;

  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  void check(NetId net) const {
    if (net >= num_nets_) index_out_of_range(net, num_nets_);
  }
  void note_first_write(NetId net, uint8_t old_state) {
    if ((first_write_[net] >> 1) != epoch_) first_write_[net] = (epoch_ << 1) | (old_state & kValueBit);
  }
  void log_net(NetId net) {
    if (log_size_ < log_capacity_) [[likely]]
      log_[log_size_++] = net;
    else
      log_overflow_ = true;
  }

  size_t num_nets_ = 0;
  // Per net: bit 0 the value, bit 1 the stuck flag, so the write rule needs one load.
  ZeroedArray<uint8_t> state_;
  ZeroedArray<uint64_t> rising_;
  ZeroedArray<uint64_t> falling_;
  // Per net: the pass epoch of its first change in that pass, shifted left by one, and
  // its value before that change in bit 0.
  ZeroedArray<uint32_t> first_write_;
  uint32_t epoch_ = 1;
  std::vector<NetId> unsampled_;  // the nets with kUnsampledBit, which clear_nets keeps
  bool changed_ = false;
  bool log_overflow_ = false;
  std::unique_ptr<NetId[], FreeDeleter> log_;
  size_t log_size_ = 0;
  size_t log_capacity_ = 0;
};

}  // namespace tesvori
