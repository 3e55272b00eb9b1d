// port_access.h: what each port keeps from its design's construction, so that reads and
// writes through Ports move bytes between the port's array and its nets directly.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/net_id.h"
#include "python/numpy_api.h"
#include "python/port_elements.h"
#include "python/py_ref.h"
#include "sim/hardware_design.h"

namespace tesvori::py {

// One port as construction left it; none of this changes afterwards but the entry last
// seen in the dictionary. What can change
// (the array in the dictionary, its dtype, shape, strides and flags) is checked at
// every access by direct_elements.
struct PortSlot {
  PyRef name;                        // the port's key in the Ports dictionary, interned
  PyRef descr;                       // the PyArray_Descr `type` was decided from; null: no direct access
  Py_hash_t hash = 0;
  ElementType type = ElementType::Unsupported;
  bool output = false;
  bool direct = false;               // descr set, nets found and in the store, a chunk size for `type`
  bool unshadowed = false;           // the class had no attribute of the name
  bool distinct = false;             // no net stands twice in `nets`
  bool one_word = false;             // direct, integer elements, the whole port (1 to 64 bits) in the first
  uint32_t cols = 0;
  NetId max_net = 0;
  std::vector<NetId> nets;           // as port_nets gave them
  // Per position i of `nets`: how the nets from i on, up to sixteen of them, can be read
  // together (port_access.cpp).
  std::vector<uint8_t> run_from;
  std::string text;                  // the name as UTF-8
  // The dictionary's entry for `name` when the dictionary's version was `seen_version`
  // (0: none seen). Borrowed: the dictionary holds it while that version lasts.
  mutable PyObject* seen_value = nullptr;
  mutable uint64_t seen_version = 0;
};

// Every port whose name is valid text, found by the str that names it. A port without a
// slot, and a port whose slot has no direct access, takes the checked path, which gives
// every error; the table only ever decides what that path would decide.
class PortTable {
 public:
  // From the Ports instance dictionary and the design, after the ports are set up. Never
  // fails with a Python error: a port it cannot vouch for gets no slot or no direct
  // access.
  static std::unique_ptr<PortTable> build(PyObject* ports, PyObject* ports_dict, const HardwareDesign& design);
  PortTable() = default;
  PortTable(const PortTable&) = delete;
  PortTable& operator=(const PortTable&) = delete;

  // The slot of an exact str naming a port (the interned key by identity, else by
  // value), or null.
  const PortSlot* find(PyObject* name) const noexcept;

  // object.__getattribute__(ports, slot's name), a new reference or null with the error
  // set: while the class is as it was, a name that is no attribute of it is looked up in
  // the dictionary alone, as the generic lookup then does.
  PyObject* value_of(PyObject* ports, const PortSlot& slot) const;

  // For the owner's tp_traverse.
  int visit(visitproc visit, void* arg) const noexcept;

 private:
  // Open addressing on the names' hashes, each bucket with what the probe compares.
  struct Bucket {
    PyObject* name = nullptr;  // the slot's; null: empty
    Py_hash_t hash = 0;
    const PortSlot* slot = nullptr;
    // The last other str found equal to the name, held so that its address stays its
    // own: code that names ports by strs of its own (from a file, say) passes the same
    // objects again and again.
    mutable PyRef alias;
  };
  std::vector<PortSlot> slots_;
  std::vector<Bucket> index_;
  PyObject* dict_ = nullptr;      // the Ports object's instance dictionary, which stays its own
  unsigned int type_version_ = 0;  // the class's version tag when `unshadowed` was decided; 0: none
};

enum class ElementUse : uint8_t { Read, Overwrite };

// The elements of `array` (the value the attribute lookup gave) when the slot's cached
// decisions hold for it now: a slot with direct access, an exact ndarray, one-dimensional,
// of the very descriptor the type was decided from and, to be overwritten, writeable.
// Nothing otherwise, and the checked path decides.
std::optional<RawElements> direct_elements(const PortSlot& slot, PyObject* array, ElementUse use);

// Whether copyto would write into the array without a word: writeable, and no flag
// beyond the plain ones (NumPy's internal warn-on-write marks, for one).
bool plainly_writeable(PyObject* array);

// Output read: the port's nets packed into the elements, as read_port and
// pack_bits_into_array would.
void read_nets(const HardwareDesign& design, const PortSlot& slot, const RawElements& elements);
// Input write: the elements' bits driven onto the nets under the write rule, as
// array_to_bits and the write loop of set_port_from_array would.
void drive_nets(HardwareDesign& design, const PortSlot& slot, const RawElements& elements);
// The write loop of the checked path: nets[i] := bits[i] for i below both lengths.
void drive_nets(HardwareDesign& design, std::span<const NetId> nets, std::span<const Bit> bits);

}  // namespace tesvori::py
