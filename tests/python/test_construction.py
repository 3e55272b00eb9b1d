"""HardwareDesign(...): arguments, port configuration faults, the port arrays."""

import gc
import json
import subprocess
import sys
import pathlib

import numpy as np
import pytest

import tesvori
from conftest import DATA, EXAMPLES, counter, load

PC = tesvori.PortConfig
HD = tesvori.HardwareDesign
COUNTER = (EXAMPLES / "counter.json", EXAMPLES / "counter.torder")


def live_designs():
    gc.collect()
    return sum(type(o) is HD for o in gc.get_objects())


def test_default_arrays_and_modules():
    d = load("counter", directory=EXAMPLES)
    assert sorted(d.modules) == ["", "u_gray"]
    assert sorted(vars(d)) == ["modules", "ports"]
    assert isinstance(d.ports, tesvori.Ports)
    for name in ("clk", "rst", "en", "count", "gray", "at_max"):
        array = getattr(d.ports, name)
        assert array.shape == (1,) and array.dtype == np.uint and array[0] == 0


def test_the_instance_dictionary_holds_ports_then_modules_and_what_is_set_later():
    d = counter()
    ports = d.ports
    d.note = 1  # before anything asked for the dictionary
    assert list(vars(d)) == ["ports", "modules", "note"] and vars(d) is vars(d)
    assert vars(d)["ports"] is ports and d.note == 1
    del vars(d)["note"]
    vars(d)["later"] = 2
    assert not hasattr(d, "note") and d.later == 2
    d.ports.en = 1
    d.eval_clocked(2)
    assert ports.count[0] == 2


def test_configured_array_and_shape():
    d = counter(count=PC(shape=(1, 4), dtype=np.uint8), unknown=PC(clock=True))
    assert d.ports.count.dtype == np.uint8 and d.ports.count.shape == (4,)
    d.ports.en = 1
    d.eval_clocked(0b1110_01)
    assert list(d.ports.count) == [0b01, 0b10, 0b11, 0]


@pytest.mark.parametrize("name", ["no_such_port", "Count", "u_gray.bin", "$abc$234$new_n32_"])
@pytest.mark.parametrize("config", [
    PC(shape=(1, 3)), PC(shape=(2, 4)), PC(dtype=np.complex64), PC(clock=True),
    PC(reset=True, polarity=2), PC(clock=True, reset=True, polarity=1),
], ids=["shape", "2d", "dtype", "no-polarity", "polarity", "clock-and-reset"])
def test_keys_naming_no_port_are_ignored(name, config):
    # Each config fails on a port (the control), but not on names of the netlist that
    # are no port: a submodule's netname, another net's name.
    with pytest.raises((RuntimeError, ValueError, AttributeError)):
        counter(count=config).ports.count
    d = counter(**{name: config})
    assert sorted(vars(d.ports)) == ["at_max", "clk", "count", "en", "gray", "rst"]
    d.ports.en = 1
    d.eval_clocked(3)
    assert d.ports.count[0] == 3


FAULTS = [
    ({"clk": PC(clock=True)}, ValueError, "No polarity given"),
    ({"clk": PC(clock=True, shape=(2, 4))}, ValueError, "No polarity given"),
    ({"clk": PC(shape=(2, 4))}, ValueError, "Only 1D shapes supported: [2, 4]"),
    ({"nonet": PC(clock=True, polarity=1)}, AttributeError, "No net `nonet`"),
    ({"wide": PC(reset=True, polarity=0)}, AttributeError, ">1 clock or reset bits"),
    ({"empty": PC(clock=True, polarity=0)}, AttributeError, ">1 clock or reset bits"),
    ({"clk": PC(clock=True, polarity=2)}, RuntimeError, "Couldn't convert `2` to a Bit, must be 0 or 1"),
    ({"clk": PC(clock=True, reset=True, polarity=0)}, RuntimeError,
     "Signal cannot be configured as both a reset and clock"),
    ({"wide": PC(shape=(1, 3))}, RuntimeError, "incompatible shapes: requested=[3, 0], actual=[1, 2]"),
    ({"q": PC(dtype="no such type")}, TypeError, "data type 'no such type' not understood"),
]


@pytest.mark.parametrize("config, exc, text", FAULTS, ids=[t for _, _, t in FAULTS])
def test_configuration_faults(config, exc, text):
    before = live_designs()
    with pytest.raises(exc) as info:
        load("ports", config)
    assert type(info.value) is exc and str(info.value) == text
    assert live_designs() == before
    assert load("ports").is_port_input("clk")  # nothing left behind


def test_element_count_zero_is_an_internal_failure(InternalFailure):
    with pytest.raises(InternalFailure, match="divide by zero"):
        load("ports", {"clk": PC(shape=(1, 0))})


def test_accepted_configurations():
    d = load("ports", {"clk": PC(clock=True, polarity=0), "q": PC(reset=True, polarity=1),
                       "wide": PC(shape=(1, 2), dtype=np.bool_, polarity=7), "empty": PC(shape=(1, 5))})
    assert d.ports.wide.dtype == np.bool_ and d.ports.wide.shape == (2,)
    assert d.ports.empty.shape == (5,)


def test_dtype_none_gives_numpys_default_type():
    c = PC()
    c.dtype = None
    d = load("ports", {"q": c})
    assert d.ports.__dict__["q"].dtype == np.float64
    with pytest.raises(ValueError, match=r"^Unsupported item type: <f8$"):
        d.ports.q


class FsPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def test_path_like_arguments():
    counter_json, counter_torder = COUNTER
    assert HD(pathlib.Path(counter_json), FsPath(str(counter_torder)), {}).modules


ARGUMENT_FAULTS = [
    ((b"x.json", "t", {}), TypeError, "argument 'netlist_path': 'bytes' object cannot be cast as 'str'"),
    ((FsPath(b"x"), "t", {}), TypeError, "argument 'netlist_path': 'bytes' object cannot be cast as 'str'"),
    ((1, "t", {}), TypeError, "argument 'netlist_path': expected str, bytes or os.PathLike object, not int"),
    ((COUNTER[0], None, {}), TypeError,
     "argument 'torder_path': expected str, bytes or os.PathLike object, not NoneType"),
    ((*COUNTER, []), TypeError, "argument 'config': 'list' object cannot be cast as 'dict'"),
    ((*COUNTER, {"clk": 1}), TypeError, "argument 'config': 'int' object cannot be cast as 'PortConfig'"),
    ((*COUNTER, {1: PC()}), TypeError, "argument 'config': 'int' object cannot be cast as 'str'"),
    ((*COUNTER, {}, 1), TypeError, "argument 'hierarchy_separator': 'int' object cannot be cast as 'str'"),
    ((*COUNTER, {}, None, b"top"), TypeError, "argument 'top_module': 'bytes' object cannot be cast as 'str'"),
    ((*COUNTER, {}, None, None, []), TypeError, "argument 'cell_mapping': 'list' object cannot be cast as 'dict'"),
    ((*COUNTER, {}, None, None, {1: ("$_AND_", None)}), TypeError,
     "argument 'cell_mapping': 'int' object cannot be cast as 'str'"),
    ((*COUNTER, {}, None, None, {"X": ["$_AND_", None]}), TypeError,
     "argument 'cell_mapping': 'list' object cannot be cast as 'tuple'"),
    ((*COUNTER, {}, None, None, {"X": ("$_AND_",)}), ValueError, "expected tuple of length 2, but got tuple of length 1"),
    ((*COUNTER, {}, None, None, {"X": (1, None)}), TypeError, "argument 'cell_mapping': 'int' object cannot be cast as 'str'"),
    ((*COUNTER, {}, None, None, {"X": ("$_AND_", [])}), TypeError,
     "argument 'cell_mapping': 'list' object cannot be cast as 'dict'"),
    ((*COUNTER, {}, None, None, {"X": ("$_AND_", {"A": 1})}), TypeError,
     "argument 'cell_mapping': 'int' object cannot be cast as 'str'"),
    ((DATA / "missing.json", "t", {}), RuntimeError, "No such file or directory (os error 2)"),
    ((COUNTER[0], COUNTER[0], {}), RuntimeError, "Missing top module"),
    ((DATA / "mapped.json", DATA / "mapped.torder", {}), RuntimeError, "Unsupported cell `MYAND2`"),
]


@pytest.mark.parametrize("args, exc, text", ARGUMENT_FAULTS, ids=[t for _, _, t in ARGUMENT_FAULTS])
def test_argument_faults(args, exc, text):
    with pytest.raises(exc) as info:
        HD(*args)
    assert type(info.value) is exc and str(info.value) == text


@pytest.mark.parametrize("args", [("\ud800", "t", {}), (*COUNTER, {"\ud800": PC()}), (*COUNTER, {}, "\udfff")])
def test_unencodable_text(args):
    with pytest.raises(UnicodeEncodeError):
        HD(*args)


def test_cell_mapping():
    mapping = {"MYAND": ("$_AND_", {"I0": "A", "I1": "B", "O": "Y"}), "MYAND2": ("$_AND_", None)}
    d = load("mapped", cell_mapping=mapping)
    for a in (0, 1):
        for b in (0, 1):
            d.ports.a, d.ports.b = a, b
            d.eval()
            assert (d.ports.y[0], d.ports.z[0]) == (a & b, a & b)


def test_failed_construction_leaves_nothing(InternalFailure):
    before = live_designs()
    for config in ({"clk": PC(shape=(1, 0))}, {"q": PC(dtype="bad")}):
        with pytest.raises(BaseException):
            load("ports", config)
    assert live_designs() == before


@pytest.mark.address_space_limit
def test_an_absurd_net_number_is_a_memory_error(tmp_path):
    # A valid but absurd net number asks the store for tens of GB. Under an address-space
    # limit the allocation surely fails: that must be a MemoryError, not a crash.
    netlist = {"modules": {"top": {"attributes": {"top": 1}, "ports": {},
                                   "netnames": {"n": {"bits": [3_000_000_000]}}}}}
    (tmp_path / "n.json").write_text(json.dumps(netlist))
    (tmp_path / "t.txt").write_text("module top\n")
    script = f"""
import resource, tesvori
resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
try:
    tesvori.HardwareDesign({str(tmp_path / 'n.json')!r}, {str(tmp_path / 't.txt')!r}, {{}})
except MemoryError:
    print("MemoryError")
"""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "MemoryError"
