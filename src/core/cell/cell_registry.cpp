// cell_registry.cpp: the load-time registration list and the name-to-constructor table.
#include "core/cell/cell_registry.h"

#include <atomic>
#include <unordered_map>

namespace tesvori {

namespace {

// Constant-initialised, so that registrars in other translation units may push onto it
// during dynamic initialisation, whatever the order of initialisation.
constinit std::atomic<RegistrationNode*> g_registration_head{nullptr};

using CellKindMap = std::unordered_map<std::string_view, CellConstructor>;

CellKindMap build_cell_kind_map() {
  CellKindMap map;
  for (const RegistrationNode* node = g_registration_head.load(std::memory_order_acquire); node;
       node = node->next) {
    const CellRegistration& record = *node->record;
    // Keys view the records' static strings; nothing of the netlist is kept.
    for (size_t i = 0; i < record.name_count; ++i)
      map.insert_or_assign(std::string_view(record.names[i]), record.constructor);
  }
  return map;
}

const CellKindMap& cell_kind_map() {
  // Built once; a thread arriving during the build waits for it, later lookups only read.
  static const CellKindMap map = build_cell_kind_map();
  return map;
}

}  // namespace

bool register_cell_kind(RegistrationNode* node) {
  RegistrationNode* head = g_registration_head.load(std::memory_order_relaxed);
  do {
    node->next = head;
  } while (!g_registration_head.compare_exchange_weak(head, node, std::memory_order_release,
                                                      std::memory_order_relaxed));
  return true;
}

const RegistrationNode* registration_list() {
  return g_registration_head.load(std::memory_order_acquire);
}

CellConstructor lookup_cell_constructor(std::string_view cell_type) {
  const CellKindMap& map = cell_kind_map();
  auto it = map.find(cell_type);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace tesvori
