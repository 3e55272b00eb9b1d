// port_access.cpp: the ports' table of construction-time facts and the direct transfer
// between a port's array and its nets.
#include "python/port_access.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/internal_failure.h"
#include "python/port_conversion.h"

namespace tesvori::py {
namespace {

// The one place this file reaches into the design for its nets; writes go through the
// design, so that its schedule sees them.
const NetStore& store_of(const HardwareDesign& design) { return design.store(); }

// The slot's nets were in the store when the table was made, and a store never changes
// its size; checked once per access all the same, as the checked path would fail.
void check_nets(const NetStore& store, const PortSlot& slot) {
  if (!store.in_range(slot.max_net)) index_out_of_range(slot.max_net, store.num_nets());
}

// The flags an array from numpy.zeros, or a plain view of one, can carry.
constexpr int kPlainFlags =
    NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_OWNDATA | NPY_ARRAY_ALIGNED | NPY_ARRAY_WRITEABLE;

// The dictionary's version, which every change of any dictionary replaces by one never
// used before, or 0 where the interpreter keeps none that can be read: a build without
// the global lock, where another thread could change the entry between the test and the
// use, and the releases that have dropped the field.
uint64_t dict_version([[maybe_unused]] PyObject* dict) {
#if defined(Py_GIL_DISABLED) || PY_VERSION_HEX >= 0x030E0000
  return 0;
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag;
#pragma GCC diagnostic pop
#endif
}

// Two exact str of equal hash: equal when their code points are, which the interpreter
// stores at one width per string, the narrowest that holds them all.
bool same_text(PyObject* a, PyObject* b) {
  Py_ssize_t length = PyUnicode_GET_LENGTH(a);
  if (PyUnicode_GET_LENGTH(b) != length || PyUnicode_KIND(a) != PyUnicode_KIND(b)) return false;
  return std::memcmp(PyUnicode_DATA(a), PyUnicode_DATA(b), static_cast<size_t>(length) * PyUnicode_KIND(a)) == 0;
}

// What PortSlot::run_from says of the nets from a position on, up to sixteen of them.
constexpr uint8_t kListed = 0;   // nothing: each is read on its own
constexpr uint8_t kRun = 1;      // consecutive, with sixteen state bytes from the first
constexpr uint8_t kSameNet = 2;  // all one net (a constant, mostly)

// The values and stuck flags of nets[i] for i below count (at most 64), as bit i of two
// words.
struct NetBits {
  uint64_t values = 0;
  uint64_t stuck = 0;
};

// Bits 0 and 1 of sixteen state bytes from p, byte j giving bit j of each.
NetBits flags_of_16(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Shifted within each 64-bit lane, so that bit 7 of each byte is the bit wanted.
  return {static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi64(bytes, 7)))),
          static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi64(bytes, 6))))};
#else
  NetBits got;
  for (unsigned half = 0; half < 16; half += 8) {
    uint64_t x;
    std::memcpy(&x, p + half, 8);
    // The products of the mask's bits land in distinct places, bit 8j on 56 + j.
    got.values |= (((x & 0x0101010101010101) * 0x0102040810204080) >> 56) << half;
    got.stuck |= ((((x >> 1) & 0x0101010101010101) * 0x0102040810204080) >> 56) << half;
  }
  return got;
#endif
}

[[gnu::always_inline]] inline NetBits gather(const NetStore& store, const NetId* nets, const uint8_t* run_from,
                                             unsigned count) {
  const uint8_t* state = store.state_data();  // bit 0 the value, bit 1 the stuck flag
  NetBits got;
  for (unsigned i = 0; i < count; i += 16) {
    const unsigned length = count - i < 16 ? count - i : 16;
    const uint64_t in_length = (uint64_t{1} << length) - 1;
    NetBits part;
    if (run_from[i] == kRun) {
      part = flags_of_16(state + nets[i]);
      part.values &= in_length;
      part.stuck &= in_length;
    } else if (run_from[i] == kSameNet) {
      const uint64_t s = state[nets[i]];
      part.values = (0 - (s & 1)) & in_length;
      part.stuck = (0 - ((s >> 1) & 1)) & in_length;
    } else {
      for (unsigned j = 0; j < length; ++j) {
        const uint64_t s = state[nets[i + j]];
        part.values |= (s & 1) << j;
        part.stuck |= ((s >> 1) & 1) << j;
      }
    }
    got.values |= part.values << i;
    got.stuck |= part.stuck << i;
  }
  return got;
}

// Bit i of `bits` onto nets[i] for i below count (at most 64) under the write rule, in
// order, for nets that are all different. The write rule leaves a stuck net and an equal
// value alone, so only the others are written, found from the values all read first: a
// write changes only its own net.
void drive_word(HardwareDesign& design, const NetStore& store, const NetId* nets, const uint8_t* run_from,
                unsigned count, uint64_t bits) {
  const NetBits held = gather(store, nets, run_from, count);
  const uint64_t in_count = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  for (uint64_t write = (held.values ^ bits) & ~held.stuck & in_count; write != 0; write &= write - 1) {
    const unsigned i = static_cast<unsigned>(std::countr_zero(write));
    design.set_net(nets[i], static_cast<Bit>((bits >> i) & 1));
  }
}

// One element from a chunk of `length` bits (1 to 64): a chunk narrower than the element
// is extended by its top bit.
void store_chunk(char* at, const ElementLayout& element, unsigned length, uint64_t v) {
  const unsigned width = element.bytes * 8;
  if (element.is_signed && length < width && ((v >> (length - 1)) & 1) != 0) v |= ~uint64_t{0} << length;
  store_element(at, element.bytes, width == 64 ? v : v & ((uint64_t{1} << width) - 1));
}

// read_nets by words, as pack_elements would store them; for elements of at most 64 bits
// each but for bool.
void read_words(const NetStore& store, const PortSlot& slot, const RawElements& e) {
  const NetId* nets = slot.nets.data();
  const uint8_t* runs = slot.run_from.data();
  const size_t n = slot.nets.size();
  if (e.type == ElementType::Bool) {
    const size_t bits = std::min(n, static_cast<size_t>(e.count));
    for (size_t first = 0; first < bits; first += 64) {
      const unsigned count = static_cast<unsigned>(std::min<size_t>(bits - first, 64));
      const uint64_t values = gather(store, nets + first, runs + first, count).values;
      for (unsigned k = 0; k < count; ++k) e.data[static_cast<ptrdiff_t>(first + k) * e.stride] = (values >> k) & 1;
    }
    return;
  }
  const ElementLayout element = layout_of(e.type);
  const uint32_t cols = slot.cols;
  size_t first = 0;
  for (ptrdiff_t k = 0; k < e.count && first < n; ++k, first += cols) {
    const unsigned length = static_cast<unsigned>(std::min<size_t>(cols, n - first));
    store_chunk(e.data + k * e.stride, element, length, gather(store, nets + first, runs + first, length).values);
  }
}

// drive_nets by words: the port's bits as unpack_elements gives them, up to 64 at a time.
// For distinct nets, and elements of at most 64 bits each but for bool.
void drive_words(HardwareDesign& design, const NetStore& store, const PortSlot& slot, const RawElements& e) {
  const NetId* nets = slot.nets.data();
  const uint8_t* runs = slot.run_from.data();
  const size_t n = slot.nets.size();
  if (e.type == ElementType::Bool) {
    const size_t bits = std::min(n, static_cast<size_t>(e.count));
    for (size_t first = 0; first < bits; first += 64) {
      const unsigned count = static_cast<unsigned>(std::min<size_t>(bits - first, 64));
      uint64_t word = 0;
      for (unsigned k = 0; k < count; ++k)
        word |= uint64_t{e.data[static_cast<ptrdiff_t>(first + k) * e.stride] != 0} << k;
      drive_word(design, store, nets + first, runs + first, count, word);
    }
    return;
  }
  const ElementLayout element = layout_of(e.type);
  const unsigned width = element.bytes * 8;
  const uint32_t cols = slot.cols;
  size_t first = 0;
  for (ptrdiff_t k = 0; k < e.count && first < n; ++k, first += cols) {
    uint64_t word = load_element(e.data + k * e.stride, element.bytes);  // zeros above the element
    // Beyond the element the chunk is filled with its sign.
    if (cols > width && element.is_signed && ((word >> (width - 1)) & 1) != 0) word |= ~uint64_t{0} << width;
    drive_word(design, store, nets + first, runs + first, static_cast<unsigned>(std::min<size_t>(cols, n - first)),
               word);
  }
}

std::vector<uint8_t> runs_of(const std::vector<NetId>& nets, size_t num_nets) {
  const size_t n = nets.size();
  std::vector<uint8_t> run_from(n, kListed);
  for (size_t i = 0; i < n; ++i) {
    const size_t end = std::min(n, i + 16);
    size_t k = i + 1;
    while (k < end && nets[k] == nets[i]) ++k;
    if (k == end) {
      run_from[i] = kSameNet;
      continue;
    }
    if (num_nets < 16 || nets[i] > num_nets - 16) continue;
    k = i + 1;
    while (k < end && nets[k] == nets[i] + (k - i)) ++k;
    if (k == end) run_from[i] = kRun;
  }
  return run_from;
}

}  // namespace

std::unique_ptr<PortTable> PortTable::build(PyObject* ports, PyObject* ports_dict, const HardwareDesign& design) {
  auto table = std::make_unique<PortTable>();
  if (!ensure_numpy_api()) {
    PyErr_Clear();
    return table;
  }
  if (!PyDict_Check(ports_dict)) return table;
  table->dict_ = ports_dict;
  PyTypeObject* type = Py_TYPE(ports);
  table->slots_.reserve(static_cast<size_t>(PyDict_Size(ports_dict)));
  const NetStore& store = store_of(design);
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(ports_dict, &pos, &key, &value)) {
    if (!PyUnicode_CheckExact(key)) continue;
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(key, &size);
    Py_hash_t hash = utf8 == nullptr ? -1 : PyObject_Hash(key);
    if (hash == -1) {
      // Not valid text: the checked path raises the encoding error on every access.
      PyErr_Clear();
      continue;
    }
    PortSlot slot;
    slot.text.assign(utf8, static_cast<size_t>(size));
    auto direction = design.port_direction(slot.text);
    auto shape = design.port_shape(slot.text);
    if (!direction.ok() || !shape.ok()) continue;
    slot.hash = hash;
    slot.output = *direction != PortDirection::Input;
    slot.cols = (*shape)[1];
    if (PyArray_CheckExact(value)) {
      PyArray_Descr* descr = PyArray_DESCR(reinterpret_cast<PyArrayObject*>(value));
      if (auto type = direct_element_type(descr)) {
        slot.type = *type;
        slot.descr = PyRef::borrow(reinterpret_cast<PyObject*>(descr));
      }
    }
    bool nets_fit = false;
    if (auto nets = design.port_nets(slot.text)) {
      slot.nets.assign(nets->begin(), nets->end());
      for (NetId net : slot.nets) slot.max_net = net > slot.max_net ? net : slot.max_net;
      nets_fit = store.in_range(slot.max_net);
      std::vector<NetId> sorted = slot.nets;
      std::sort(sorted.begin(), sorted.end());
      slot.distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
      slot.run_from = runs_of(slot.nets, store.num_nets());
    }
    slot.direct = slot.descr && nets_fit && (slot.cols > 0 || slot.type == ElementType::Bool);
    slot.one_word = slot.direct && slot.type != ElementType::Bool && !slot.nets.empty() &&
                    slot.nets.size() <= slot.cols && slot.cols <= 64;
    slot.unshadowed = _PyType_Lookup(type, key) == nullptr;  // gives the class a version tag
    slot.name = PyRef::borrow(key);
    table->slots_.push_back(std::move(slot));
  }
  table->type_version_ = type->tp_version_tag;
  size_t buckets = std::bit_ceil(table->slots_.size() * 2 + 1);
  table->index_ = std::vector<Bucket>(buckets);
  for (const PortSlot& slot : table->slots_) {
    size_t i = static_cast<size_t>(slot.hash) & (buckets - 1);
    while (table->index_[i].name != nullptr) i = (i + 1) & (buckets - 1);
    Bucket& bucket = table->index_[i];
    bucket.name = slot.name.get();
    bucket.hash = slot.hash;
    bucket.slot = &slot;
  }
  return table;
}

int PortTable::visit(visitproc visit, void* arg) const noexcept {
  for (const PortSlot& slot : slots_) {
    Py_VISIT(slot.name.get());
    Py_VISIT(slot.descr.get());
  }
  return 0;
}

const PortSlot* PortTable::find(PyObject* name) const noexcept {
  // A str subclass could hash and compare in Python code: left to the checked path.
  if (index_.empty() || !PyUnicode_CheckExact(name)) return nullptr;
  Py_hash_t hash = reinterpret_cast<PyASCIIObject*>(name)->hash;  // kept in the str once computed
  if (hash == -1) {
    hash = PyObject_Hash(name);
    if (hash == -1) {
      PyErr_Clear();
      return nullptr;
    }
  }
  const Bucket* buckets = index_.data();
  const size_t mask = index_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Bucket& bucket = buckets[i];
    if (bucket.name == name || bucket.alias.get() == name) return bucket.slot;
    if (bucket.name == nullptr) return nullptr;
    if (bucket.hash == hash && same_text(bucket.name, name)) {
      bucket.alias = PyRef::borrow(name);  // the old one, a str, goes without running code
      return bucket.slot;
    }
  }
}

PyObject* PortTable::value_of(PyObject* ports, const PortSlot& slot) const {
  // A class changed since has a new tag (0 until it is looked up again).
  if (slot.unshadowed && type_version_ != 0 && Py_TYPE(ports)->tp_version_tag == type_version_) {
    // Read before the lookup, which may compare with keys whose code changes the dictionary.
    const uint64_t version = dict_version(dict_);
    if (version != 0 && slot.seen_version == version) return Py_NewRef(slot.seen_value);
    PyObject* value = PyDict_GetItemWithError(dict_, slot.name.get());  // borrowed
    if (value != nullptr) {
      if (version != 0) {  // nothing written where threads may run at once
        slot.seen_value = value;
        slot.seen_version = version;
      }
      return Py_NewRef(value);
    }
    if (PyErr_Occurred()) return nullptr;
  }
  return PyObject_GenericGetAttr(ports, slot.name.get());  // raises for a missing entry
}

std::optional<RawElements> direct_elements(const PortSlot& slot, PyObject* array, ElementUse use) {
  // The array object may have been replaced through the dictionary, and its dtype,
  // shape and flags changed through NumPy; holding the descriptor keeps the identity
  // test sound.
  if (!slot.direct || !PyArray_CheckExact(array)) return std::nullopt;
  auto* arr = reinterpret_cast<PyArrayObject*>(array);
  if (reinterpret_cast<PyObject*>(PyArray_DESCR(arr)) != slot.descr.get() || PyArray_NDIM(arr) != 1) return std::nullopt;
  if (use == ElementUse::Overwrite && !PyArray_ISWRITEABLE(arr)) return std::nullopt;
  return RawElements{static_cast<char*>(PyArray_DATA(arr)), PyArray_DIM(arr, 0), PyArray_STRIDE(arr, 0), slot.type};
}

bool plainly_writeable(PyObject* array) {
  int flags = PyArray_FLAGS(reinterpret_cast<PyArrayObject*>(array));
  return (flags & NPY_ARRAY_WRITEABLE) != 0 && (flags & ~kPlainFlags) == 0;
}

void read_nets(const HardwareDesign& design, const PortSlot& slot, const RawElements& elements) {
  const NetStore& store = store_of(design);
  check_nets(store, slot);
  if (slot.one_word && elements.count > 0) {
    // read_words for its commonest case, an integer per port: one chunk, in element 0.
    const unsigned length = static_cast<unsigned>(slot.nets.size());
    store_chunk(elements.data, layout_of(elements.type), length,
                gather(store, slot.nets.data(), slot.run_from.data(), length).values);
    return;
  }
  if (elements.type == ElementType::Bool || slot.cols <= 64) {
    read_words(store, slot, elements);
    return;
  }
  const NetId* nets = slot.nets.data();
  pack_elements(slot.nets.size(), [&](size_t i) { return store.value(nets[i]); }, slot.cols, elements);
}

void drive_nets(HardwareDesign& design, const PortSlot& slot, const RawElements& elements) {
  const NetStore& store = store_of(design);
  check_nets(store, slot);
  if (slot.distinct && (elements.type == ElementType::Bool || slot.cols <= 64)) {
    drive_words(design, store, slot, elements);
    return;
  }
  const NetId* nets = slot.nets.data();
  const size_t n = slot.nets.size();
  // Bits beyond the net list are dropped; nets beyond the bits keep their values. The
  // write rule leaves a stuck net and an equal value alone, so only the others are
  // written: most bits of a port keep their value from one write to the next.
  unpack_elements(elements, slot.cols, [&](size_t i, Bit b) {
    if (i < n && !store.is_stuck(nets[i]) && store.value(nets[i]) != b) design.set_net(nets[i], b);
  });
}

void drive_nets(HardwareDesign& design, std::span<const NetId> nets, std::span<const Bit> bits) {
  size_t n = bits.size() < nets.size() ? bits.size() : nets.size();
  for (size_t i = 0; i < n; ++i) design.set_net(nets[i], bits[i]);
}

}  // namespace tesvori::py
