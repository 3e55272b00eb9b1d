// topo_order.cpp: parser of the topological-order file.
#include "core/topo_order.h"

#include "core/hier_name.h"

namespace tesvori {

TopoOrder parse_topo_order(std::string_view text) {
  constexpr std::string_view kModule = "module ";
  constexpr std::string_view kCell = "cell ";

  TopoOrder order;
  // Node-based map: the pointer survives later insertions.
  std::vector<std::string_view>* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // A carriage return before the line feed is White_Space, so trimming drops it.
    std::string_view line = trim_white_space(text.substr(pos, end - pos));
    pos = end + 1;

    if (line.starts_with(kModule)) {
      std::string_view name = line.substr(kModule.size());
      size_t dollar = name.find('$');
      if (dollar != std::string_view::npos) name.remove_prefix(dollar + 1);
      current = &order[std::string(name)];
      current->clear();  // a repeated module line starts its list anew
    } else if (current != nullptr && line.starts_with(kCell)) {
      current->emplace_back(line.substr(kCell.size()));
    }
  }
  return order;
}

}  // namespace tesvori
