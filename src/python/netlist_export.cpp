// netlist_export.cpp: netlist() through the JSON writer and json.loads; netlist_graph()
// from the core's CellGraph into networkx.
#include "python/netlist_export.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/cell_graph.h"
#include "core/netlist_writer.h"
#include "python/conversions.h"
#include "python/errors.h"
#include "python/py_ref.h"

namespace tesvori::py {
namespace {

// Port names repeat on almost every cell ("A", "Y", ...): one str object per distinct name.
class StringCache {
 public:
  // The texts viewed stay put while the export runs: they are the netlist's.
  PyObject* get(std::string_view s) {  // borrowed
    // Keys are views of the netlist's own text, so no string is copied. A failed conversion
    // returns null with the error set and caches nothing.
    auto it = cache_.find(s);
    if (it != cache_.end()) return it->second.get();
    PyRef obj = utf8_str(s);
    PyObject* raw = obj.get();
    if (raw != nullptr) cache_.emplace(s, std::move(obj));
    return raw;
  }

 private:
  std::unordered_map<std::string_view, PyRef> cache_;
};

// A null value means its conversion already failed and set the error. PyDict_SetItem takes its own
// reference, so callers may pass a temporary PyRef's pointer.
bool set_item(PyObject* dict, PyObject* key, PyObject* value) {
  return value != nullptr && PyDict_SetItem(dict, key, value) == 0;
}

PyRef node_list(const CellGraph& graph, StringCache& strings) {
  // The key strings are made once and reused for every node's dict.
  PyRef rtlid = utf8_str("rtlid"), cell_type = utf8_str("cell_type"), src = utf8_str("src");
  // Created at full length with empty slots; each one is filled by PyList_SET_ITEM, which steals
  // the tuple. An early return releases the partly filled list through its PyRef.
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(graph.nodes.size())));
  if (!list || !rtlid || !cell_type || !src) return {};
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    const CellGraphNode& node = graph.nodes[i];
    PyRef attrs = PyRef::steal(PyDict_New());
    if (!attrs || !set_item(attrs.get(), rtlid.get(), utf8_str(node.rtlid).get())) return {};
    // A node without a cell gets only its rtlid.
    if (node.cell != nullptr) {
      if (!set_item(attrs.get(), cell_type.get(), strings.get(node.cell->type))) return {};
      if (node.src && !set_item(attrs.get(), src.get(), utf8_str(*node.src).get())) return {};
    }
    PyRef index = PyRef::steal(PyLong_FromSize_t(i));
    if (!index) return {};
    // PyTuple_Pack takes its own references, so `index` and `attrs` drop theirs at the end of the
    // iteration.
    PyObject* pair = PyTuple_Pack(2, index.get(), attrs.get());
    if (pair == nullptr) return {};
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair);
  }
  return list;
}

PyRef edge_list(const CellGraph& graph, StringCache& strings) {
  PyRef net = utf8_str("net"), driver = utf8_str("driver"), user = utf8_str("user");
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(graph.edges.size())));
  if (!list || !net || !driver || !user) return {};
  for (size_t i = 0; i < graph.edges.size(); ++i) {
    const CellGraphEdge& edge = graph.edges[i];
    PyRef attrs = PyRef::steal(PyDict_New());
    // The net id is always set; the driver and user port names are added only when present.
    if (!attrs || !set_item(attrs.get(), net.get(), PyRef::steal(PyLong_FromUnsignedLong(edge.net)).get())) return {};
    if (edge.driver_port && !set_item(attrs.get(), driver.get(), strings.get(*edge.driver_port))) return {};
    if (edge.user_port && !set_item(attrs.get(), user.get(), strings.get(*edge.user_port))) return {};
    PyRef source = PyRef::steal(PyLong_FromUnsignedLong(edge.source));
    PyRef target = PyRef::steal(PyLong_FromUnsignedLong(edge.target));
    if (!source || !target) return {};
    PyObject* triple = PyTuple_Pack(3, source.get(), target.get(), attrs.get());
    if (triple == nullptr) return {};
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), triple);
  }
  return list;
}

}  // namespace

PyObject* export_netlist(const HardwareDesign& design) {
  PyRef json = PyRef::steal(PyImport_ImportModule("json"));
  if (!json) return nullptr;
  std::string written = netlist_to_json(design.netlist().netlist);
  PyRef json_text = utf8_str(written);
  // Frees the JSON buffer before json.loads runs, so the text is held only once, as the str, while
  // the dict is built.
  std::string().swap(written);
  if (!json_text) return nullptr;
  PyRef result = PyRef::steal(PyObject_CallMethod(json.get(), "loads", "O", json_text.get()));
  if (!result) return nullptr;
  // json.loads may return any JSON value; only an object is accepted.
  if (!PyDict_Check(result.get())) {
    raise_cast_error(result.get(), "dict");
    return nullptr;
  }
  return result.release();
}

PyObject* export_netlist_graph(const HardwareDesign& design) {
  PyRef networkx = PyRef::steal(PyImport_ImportModule("networkx"));
  if (!networkx) return nullptr;
  auto graph = build_cell_graph(design.netlist());
  // A failure to build the cell graph is raised as AttributeError with the core's port error text.
  if (!graph.ok()) {
    set_error(PyExc_AttributeError, port_error_message(graph.error()));
    return nullptr;
  }
  PyRef g = PyRef::steal(PyObject_CallMethod(networkx.get(), "DiGraph", nullptr));
  if (!g) return nullptr;
  // One cache serves both lists, so cell types and port names share one str per distinct text.
  StringCache strings;
  PyRef nodes = node_list(*graph, strings);
  if (!nodes) return nullptr;
  if (!PyRef::steal(PyObject_CallMethod(g.get(), "add_nodes_from", "O", nodes.get()))) return nullptr;
  // Releases the node list before the edge list is built, so the two are never held at the same
  // time.
  nodes = PyRef();
  PyRef edges = edge_list(*graph, strings);
  if (!edges) return nullptr;
  if (!PyRef::steal(PyObject_CallMethod(g.get(), "add_edges_from", "O", edges.get()))) return nullptr;
  return g.release();
}

}  // namespace tesvori::py
