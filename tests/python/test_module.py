"""The module and its three classes as Python sees them."""

import importlib
import inspect
import os
import sys
import weakref

import pytest

import tesvori
from conftest import counter

METHODS = [
    ("reset", "($self)"),
    ("eval", "($self)"),
    ("eval_clocked", "($self, cycles=None)"),
    ("eval_reset_clocked", "($self, cycles=None)"),
    ("stick_signal", "($self, net, val)"),
    ("unstick_signal", "($self, net)"),
    ("is_port_input", "($self, name)"),
    ("toggle_count", '($self, category="total", by_net=True)'),
    ("netlist", "($self)"),
    ("netlist_graph", "($self)"),
]


def test_import_gives_the_same_module_twice():
    assert importlib.import_module("tesvori") is tesvori
    saved = sys.modules.pop("tesvori")
    try:
        assert importlib.import_module("tesvori") is saved
    finally:
        sys.modules["tesvori"] = saved
    assert tesvori.__doc__ == ""
    assert tesvori.__all__ == ["PortConfig", "Ports", "HardwareDesign"]
    assert {name for name in vars(tesvori) if not name.startswith("__")} == set(tesvori.__all__)


@pytest.mark.parametrize("cls", [tesvori.PortConfig, tesvori.Ports, tesvori.HardwareDesign])
def test_classes_are_builtins_and_final(cls):
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Derived", (cls,), {})


def test_class_text_signatures():
    assert tesvori.PortConfig.__text_signature__ == "(shape=..., dtype=None, clock=False, reset=False, polarity=None)"
    assert tesvori.HardwareDesign.__text_signature__ == (
        "(netlist_path, torder_path, config, hierarchy_separator=None, top_module=None, cell_mapping=None)")
    assert not tesvori.PortConfig.__doc__ and not tesvori.HardwareDesign.__doc__
    assert tesvori.Ports.__doc__ is None


def test_methods_in_order_with_their_signatures():
    # Slot wrappers such as __del__ (the finalizer that keeps a design its Ports object
    # needs) are not methods of the table.
    names = [n for n, v in vars(tesvori.HardwareDesign).items() if inspect.ismethoddescriptor(v) and n[:2] != "__"]
    assert names == [n for n, _ in METHODS]
    for name, signature in METHODS:
        assert getattr(tesvori.HardwareDesign, name).__text_signature__ == signature
    assert [n for n, v in vars(tesvori.PortConfig).items() if inspect.isdatadescriptor(v)] == [
        "shape", "dtype", "clock", "reset", "polarity"]


def test_ports_cannot_be_instantiated():
    with pytest.raises(TypeError, match="cannot create 'builtins.Ports' instances"):
        tesvori.Ports()


def test_weak_references_and_instance_dictionaries():
    design = counter()
    assert weakref.ref(design)() is design
    with pytest.raises(TypeError):
        weakref.ref(tesvori.PortConfig())
    with pytest.raises(AttributeError):
        tesvori.PortConfig().__dict__
    design.__dict__ = {"replaced": 1}
    assert design.replaced == 1


def test_methods_refuse_another_receiver():
    with pytest.raises(TypeError, match="descriptor 'eval' for 'builtins.HardwareDesign' objects doesn't apply"):
        tesvori.HardwareDesign.eval(1)


@pytest.mark.skipif(not hasattr(os, "pipe"), reason="needs os.pipe")
def test_second_interpreter_is_refused():
    testcapi = pytest.importorskip("_testcapi")
    if not hasattr(testcapi, "run_in_subinterp"):
        pytest.skip("no run_in_subinterp")
    r, w = os.pipe()
    code = (
        "import os\n"
        "try:\n"
        "    import tesvori\n"
        f"    os.write({w}, b'imported')\n"
        "except ImportError as e:\n"
        f"    os.write({w}, str(e).encode())\n"
    )
    try:
        assert testcapi.run_in_subinterp(code) == 0
        assert os.read(r, 200) == b"tesvori modules do not yet support sub-interpreters"
    finally:
        os.close(r)
        os.close(w)
    assert importlib.import_module("tesvori") is tesvori
