// hardware_design.cpp: port lookups of the design object.
#include "sim/hardware_design.h"

namespace tesvori {

const PortInfo* HardwareDesign::find_port(std::string_view name) const {
  auto it = ports.find(std::string(name));
  return it == ports.end() ? nullptr : &it->second;
}

const std::vector<NetId>* HardwareDesign::port_nets(std::string_view name) const {
  auto it = netlist.nets_by_name.find(std::string(name));
  if (it == netlist.nets_by_name.end()) return nullptr;
  const PortInfo* port = find_port(name);
  return port != nullptr && port->nets ? &*port->nets : &it->second;
}

Result<ShapePair, SimError> HardwareDesign::port_shape(std::string_view name) const {
  const PortInfo* port = find_port(name);
  if (port == nullptr) return err(SimError::missing_port(std::string(name)));
  return port->shape;
}

Status<SimError> HardwareDesign::set_port_shape(std::string_view name, ShapePair shape) {
  auto it = ports.find(std::string(name));
  if (it == ports.end()) return err(SimError::missing_port(std::string(name)));
  ShapePair& current = it->second.shape;
  // Only the element count must agree: [1, 8] may become [2, 4] and back.
  if (static_cast<uint64_t>(shape[0]) * shape[1] != static_cast<uint64_t>(current[0]) * current[1])
    return err(SimError::port(PortError::make_shape(shape, current)));
  current = shape;
  return ok_status<SimError>();
}

Result<PortDirection, SimError> HardwareDesign::port_direction(std::string_view name) const {
  const PortInfo* port = find_port(name);
  if (port == nullptr) return err(SimError::missing_port(std::string(name)));
  return port->direction;
}

Result<PortBits, SimError> HardwareDesign::read_port(std::string_view name) const {
  const PortInfo* port = find_port(name);
  const std::vector<NetId>* net_list = port_nets(name);
  if (port == nullptr || net_list == nullptr) return err(SimError::missing_port(std::string(name)));
  PortBits out;
  out.shape = port->shape;
  out.bits.reserve(net_list->size());
  for (NetId net : *net_list) out.bits.push_back(nets.get_net(net));
  return out;
}

}  // namespace tesvori
