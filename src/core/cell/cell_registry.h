// cell_registry.h: load-time registration of cell kinds and the name-to-constructor
// table built from it on first use.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/cell/cell_constructor.h"
#include "core/cell/cell_kind.h"

namespace tesvori {

// One static record per cell kind: its cell-type names and its constructor.
struct CellRegistration {
  const char* const* names;
  size_t name_count;
  CellConstructor constructor;
};

// The record's node in the process-wide registration list.
struct RegistrationNode {
  const CellRegistration* record;
  RegistrationNode* next;
};

// Pushes a node onto the registration list (lock-free; runs at load time).
bool register_cell_kind(RegistrationNode* node);

// The head of the registration list, most recent first (for tests and the table build).
const RegistrationNode* registration_list();

// The constructor registered under exactly this name, or nullptr. Builds the table on
// the first call, once per process; concurrent first callers wait for the one build.
CellConstructor lookup_cell_constructor(std::string_view cell_type);

}  // namespace tesvori

// Registers a constructor under the given cell types (the standard cells, whose types
// std_cells.def lists): TESVORI_REGISTER_CELL_TYPES(std_NAND2, build_NAND2, "NAND2x1_ASAP7_75t_R", ...).
#define TESVORI_REGISTER_CELL_TYPES(ident, constructor_fn, ...)                                \
  namespace {                                                                                  \
  const char* const ident##_cell_names[] = {__VA_ARGS__};                                      \
  const ::tesvori::CellRegistration ident##_cell_record{                                       \
      ident##_cell_names, sizeof(ident##_cell_names) / sizeof(ident##_cell_names[0]),          \
      constructor_fn};                                                                         \
  ::tesvori::RegistrationNode ident##_cell_node{&ident##_cell_record, nullptr};                \
  [[maybe_unused]] const bool ident##_cell_registered =                                        \
      ::tesvori::register_cell_kind(&ident##_cell_node);                                       \
  }

// Registers the constructor of a Gate or Word kind under the kind's cell types from the
// kind list: TESVORI_REGISTER_CELL_KIND(add, build_add, Add).
#define TESVORI_REGISTER_CELL_KIND(ident, constructor_fn, kind)                                \
  namespace {                                                                                  \
  static_assert(!::tesvori::cell_types(::tesvori::CellKind::kind).empty());                    \
  const ::tesvori::CellRegistration ident##_cell_record{                                       \
      ::tesvori::cell_types(::tesvori::CellKind::kind).data(),                                 \
      ::tesvori::cell_types(::tesvori::CellKind::kind).size(), constructor_fn};                \
  ::tesvori::RegistrationNode ident##_cell_node{&ident##_cell_record, nullptr};                \
  [[maybe_unused]] const bool ident##_cell_registered =                                        \
      ::tesvori::register_cell_kind(&ident##_cell_node);                                       \
  }
