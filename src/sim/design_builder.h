// design_builder.h: building a HardwareDesign from the netlist and topological-order
// files, and applying one port's configuration to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/cell/cell_builder.h"
#include "core/core_error.h"
#include "core/file_read.h"
#include "core/result.h"
#include "sim/hardware_design.h"

namespace tesvori {

// Throws std::bad_alloc when the net store cannot be allocated, and InternalFailure for
// the broken expectations (fewer than two nets, a missing required cell port, ...).
Result<HardwareDesign, CoreError> build_hardware_design(const std::string& netlist_path,
                                                        const std::string& torder_path,
                                                        std::optional<std::string> hierarchy_separator,
                                                        std::optional<std::string> top_module,
                                                        const CellMapping* cell_mapping,
                                                        const FileReadHooks& file_hooks = {});

// Faults of a port configuration that are the user's, not the core's; the Python layer
// raises them as ValueError (NoPolarity, OnlyOneD) or AttributeError (NoNet, MultiBit).
struct ConfigFault {
  enum class Kind : uint8_t { NoPolarity, OnlyOneD, NoNet, MultiBit };
  Kind kind;
  std::string text;
};

using PortConfigError = std::variant<ConfigFault, CoreError>;

struct PortConfigValues {
  ShapePair shape{1, 1};  // (a, n): a must be 1, n elements
  bool clock = false;
  bool reset = false;
  std::optional<uint8_t> polarity;
};

// Binds the clock/reset and reshapes the port; gives the port's element count.
Result<uint32_t, PortConfigError> apply_port_config(HardwareDesign& design, std::string_view name,
                                                    const PortConfigValues& config);

}  // namespace tesvori
