"""The Ports attribute protocol: reading outputs, writing inputs, and its refusals."""

import json
import sys
import warnings

import numpy as np
import pytest

import tesvori
from conftest import load, port_bits

PC = tesvori.PortConfig


def logic(**config):
    return load("logic", config)


def test_reading_an_output_refreshes_the_same_array():
    d = logic()
    first = d.ports.y_not
    d.ports.a = 0x0F
    d.eval()
    assert d.ports.y_not is first and first[0] == 0xF0
    d.ports.a = 0x3C
    d.eval()
    d.ports.y_not
    assert first[0] == 0xC3


def test_a_scalar_is_broadcast_and_the_input_array_keeps_what_was_written():
    d = logic(a=PC(shape=(1, 4), dtype=np.uint8))
    d.stick_signal(port_bits("logic", "a")[0], 0)
    d.ports.a = 5  # only the low two bits of each element fit: 0b01 four times
    assert list(d.ports.a) == [5, 5, 5, 5]
    d.eval()
    assert d.ports.y_not[0] == 0xFF ^ 0b01010100  # bit 0 is stuck at 0


def test_broadcast_failure_leaves_the_nets():
    d = logic(a=PC(shape=(1, 4), dtype=np.uint8))
    d.ports.a = np.array([1, 2, 3, 0], dtype=np.uint8)
    with pytest.raises(ValueError, match="could not broadcast"):
        d.ports.a = np.array([1, 2, 3], dtype=np.uint8)
    d.eval()
    assert d.ports.y_not[0] == 0xFF ^ 0b00111001


def test_cast_failure_and_read_only_array_are_numpys():
    d = logic(a=PC(shape=(1, 1), dtype=np.uint8))
    with pytest.raises(TypeError, match="Cannot cast"):
        d.ports.a = np.array([1.5])
    d.ports.a.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        d.ports.a = 1
    assert d.ports.a[0] == 0 and d.toggle_count()[""]["a"] == 0


def test_outputs_show_the_last_evaluation_until_evaluated_again():
    d = logic()
    d.ports.a, d.ports.b = 0xF0, 0xFF
    d.eval()
    d.ports.a = 0x0F
    assert d.ports.y_and[0] == 0xF0 and d.ports.eq[0] == 0
    d.eval()
    assert d.ports.y_and[0] == 0x0F


def test_an_unchanged_write_counts_nothing():
    d = logic()
    d.ports.a = 0b1011
    counts = d.toggle_count()
    d.ports.a = 0b1011
    assert d.toggle_count() == counts
    assert counts[""]["a"] == 3


def test_assignment_and_deletion_refusals():
    d = logic()
    with pytest.raises(AttributeError, match="^Cannot set output port `y_not`$"):
        d.ports.y_not = 1
    for name in ("foo", "__dict__", "inputs"):
        with pytest.raises(AttributeError) as info:
            setattr(d.ports, name, 1)
        assert str(info.value) == f"Port `{name}` doesn't exist"
    for name in ("a", "y_not", "foo"):
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(d.ports, name)
    assert sorted(d.ports.__dict__) == ["a", "b", "eq", "s", "y_and", "y_mux", "y_not"]


@pytest.mark.parametrize("name", ["foo", "inputs", "outputs", "design"])
def test_reading_a_name_that_is_no_attribute(name):
    with pytest.raises(AttributeError) as info:
        getattr(logic().ports, name)
    assert info.value.args == (name,)


def test_special_attributes_read_normally():
    p = logic().ports
    assert p.__class__ is tesvori.Ports
    assert set(p.__dict__) >= {"a", "y_not"}
    assert not hasattr(p, "nothing")


@pytest.mark.parametrize("built_before", [True, False], ids=["design built before", "design built after"])
def test_a_class_attribute_of_a_port_name_is_honoured_while_it_stands(built_before):
    # object.__getattribute__ takes a data descriptor of the class before the dictionary.
    d = logic() if built_before else None
    tesvori.Ports.a = tesvori.Ports.y_not = property(lambda self: "from the class")
    try:
        d = d or logic()
        assert d.ports.a == "from the class"
        with pytest.raises(AttributeError) as info:
            d.ports.y_not  # an output's value must be an array to be refreshed
        assert info.value.args == ("y_not",)
    finally:
        del tesvori.Ports.a, tesvori.Ports.y_not
    d.ports.a = 0x0F
    d.eval()
    assert list(d.ports.a) == [0x0F] and d.ports.y_not[0] == 0xF0



# A port's entry as the dictionary holds it now, whatever reads and writes saw before.
@pytest.mark.parametrize("change", ["replaced", "another entry added", "deleted", "set by object.__setattr__"])
def test_a_port_follows_its_dictionary_entry(change):
    d = logic()
    p = d.ports
    y_before, a_before = p.y_not, p.a
    p.a = 0x0F
    assert p.y_not is y_before and p.a is a_before
    y_after, a_after = np.zeros(1, dtype=y_before.dtype), np.zeros(1, dtype=a_before.dtype)
    if change == "deleted":
        del p.__dict__["y_not"], p.__dict__["a"]
        for name in ("y_not", "a"):
            with pytest.raises(AttributeError) as info:
                getattr(p, name)
            assert info.value.args == (name,)
        return
    if change == "another entry added":
        p.__dict__["extra"] = 1
        assert p.y_not is y_before and p.a is a_before
    if change == "set by object.__setattr__":
        if sys.version_info < (3, 13):  # the interpreter refuses it: the arrays stay
            with pytest.raises(TypeError):
                object.__setattr__(p, "y_not", y_after)
            assert p.y_not is y_before and p.a is a_before
            return
        object.__setattr__(p, "y_not", y_after)  # the instance's own values
        object.__setattr__(p, "a", a_after)
    else:
        p.__dict__["y_not"], p.__dict__["a"] = y_after, a_after
    p.a = 0x3C
    d.eval()
    assert p.y_not is y_after and p.a is a_after
    assert (a_after[0], y_after[0], a_before[0]) == (0x3C, 0xC3, 0x0F)


class Name(str):
    pass


@pytest.mark.parametrize("spell", [lambda n: n, lambda n: "".join(list(n)), Name], ids=["literal", "built", "subclass"])
def test_ports_are_found_by_any_equal_name(spell):
    d = logic()
    setattr(d.ports, spell("a"), 0x0F)
    d.eval()
    assert getattr(d.ports, spell("y_not"))[0] == 0xF0
    assert getattr(d.ports, spell("a")) is d.ports.a
    with pytest.raises(AttributeError, match="^Cannot set output port `y_not`$"):
        setattr(d.ports, spell("y_not"), 1)
    with pytest.raises(AttributeError) as info:
        getattr(d.ports, spell("nothing"))
    assert info.value.args == ("nothing",)


def test_names_must_be_text():
    p = logic().ports
    with pytest.raises(TypeError, match="^argument 'name': 'int' object cannot be cast as 'str'$"):
        type(p).__getattribute__(p, 1)
    with pytest.raises(TypeError, match="^argument 'name': 'int' object cannot be cast as 'str'$"):
        type(p).__setattr__(p, 1, 2)
    with pytest.raises(UnicodeEncodeError):
        type(p).__getattribute__(p, "\ud800")


def test_ports_without_nets():
    d = load("ports")
    with pytest.raises(AttributeError, match="^Port `nonet` doesn't exist$"):
        d.ports.nonet = 1
    assert d.ports.nonet[0] == 1  # the copy happened
    with pytest.raises(AttributeError) as info:
        d.ports.ghost
    assert info.value.args == ("ghost",)


def test_unsupported_dtype_on_write():
    d = logic(a=PC(dtype=np.float64))
    with pytest.raises(ValueError, match=r"^Unsupported item type: <f8$"):
        d.ports.a = 3.0
    assert d.ports.a[0] == 3.0
    assert d.toggle_count()[""]["a"] == 0


def test_non_writeable_output_is_an_internal_failure(InternalFailure):
    d = logic()
    d.ports.a = 1
    d.eval()
    array = d.ports.y_not
    array.flags.writeable = False
    with pytest.raises(InternalFailure, match="not writeable"):
        d.ports.y_not
    try:
        d.ports.y_not
    except Exception:  # noqa: BLE001 - must not catch it
        pytest.fail("InternalFailure was caught as an Exception")
    except BaseException as e:  # noqa: BLE001
        assert type(e) is InternalFailure
    array.flags.writeable = True
    assert d.ports.y_not[0] == 0xFE
    d.eval()  # the design was released


def test_python_code_run_by_copyto_may_use_the_design():
    d = logic()
    seen = []

    class Value:
        def __array__(self, dtype=None, copy=None):
            d.eval()
            seen.append(int(d.ports.y_not[0]))
            d.ports.b = 7
            return np.array([0x55], dtype=np.uint64)

    d.ports.a = 0x0F
    d.ports.a = Value()
    assert seen == [0xF0]
    d.eval()
    assert d.ports.y_not[0] == 0xAA and d.ports.y_and[0] == 0x55 & 7


@pytest.mark.parametrize("value", [
    np.arange(8, dtype=np.uint8)[::-2],                                   # negative stride
    np.frombuffer(bytes([0, 7, 5, 3, 1]), dtype=np.uint8)[1:],            # read-only
    np.frombuffer(b"\0" + np.array([7, 5, 3, 1], "<u4").tobytes(), "<u4", offset=1),  # unaligned
])
def test_any_strides_are_accepted_as_values(value):
    d = logic(a=PC(shape=(1, 4), dtype=np.uint8))
    d.ports.a = value
    assert list(d.ports.a) == [7, 5, 3, 1]
    d.eval()
    assert d.ports.y_not[0] == 0xFF ^ 0b01_11_01_11


def test_a_port_uses_its_own_nets_when_a_flattened_net_prints_alike():
    # The top port `u1.s` and the net `s` of instance u1 both print as "u1.s" (likewise
    # `u1.y`); the port's own bits decide. Which netname the name map keeps varies with
    # its seed, so several designs are built.
    for _ in range(20):
        d = load("port_collision", {"u1.s": PC(clock=True, polarity=1)})
        seen = []
        for value in (1, 0, 1):
            setattr(d.ports, "u1.s", value)
            d.eval()
            seen.append(int(getattr(d.ports, "u1.y")[0]))
        assert seen == [1, 0, 1]
        d.eval_clocked()  # the clock is the port's net, at 1 already: it falls once more
        assert (d.toggle_count("rising")[""]["u1.s"], d.toggle_count("falling")[""]["u1.s"]) == (2, 2)


# The input `a` and output `y` have netnames of their own names on nets 2 and 3; the
# port records may name other nets, which no netname names.
@pytest.mark.parametrize("a_net, y_net, toggles", [(2, 4, 2), (5, 3, 3), (5, 6, 0)],
                         ids=["output", "input", "both"])
def test_ports_whose_nets_no_netname_names(tmp_path, a_net, y_net, toggles):
    # Yosys names every port bit; a netlist written otherwise still simulates them.
    module = {
        "attributes": {"top": "1"},
        "ports": {"a": {"direction": "input", "bits": [a_net]}, "y": {"direction": "output", "bits": [y_net]}},
        "cells": {"b": {"type": "$_NOT_", "port_directions": {"A": "input", "Y": "output"},
                        "connections": {"A": [a_net], "Y": [y_net]}}},
        "netnames": {"a": {"bits": [2]}, "y": {"bits": [3]}},
    }
    (tmp_path / "top.json").write_text(json.dumps({"modules": {"top": module}}))
    (tmp_path / "top.torder").write_text("module top\ncell b\n")
    d = tesvori.HardwareDesign(tmp_path / "top.json", tmp_path / "top.torder", {})
    seen = []
    for value in (0, 1, 0):
        d.ports.a = value
        d.eval()
        seen.append(int(d.ports.y[0]))
    assert seen == [1, 0, 1]
    assert d.toggle_count(by_net=False) == {"": toggles}


@pytest.mark.parametrize("value", [np.float64(1e10), np.array([1e10]), 1e10], ids=["scalar", "array", "float"])
def test_a_write_that_numpy_completes_and_then_fails_drives_what_the_array_holds(wires, value):
    # NumPy casts 1e10 to float16 inf and then warns, here as an error: the array may
    # hold the new value, and the nets then hold it too.
    d = wires.design({"a16": PC(dtype=np.float16), "y16": PC(dtype=np.float16)})
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match="overflow"):
            d.ports.a16 = value
    assert d.ports.y16.tobytes() == d.ports.a16.tobytes()
    d.ports.a16 = 2  # and the port goes on as before
    assert d.ports.y16.tolist() == [2.0]


@pytest.mark.parametrize("config, spell", [
    ({}, lambda bits: sum(b << i for i, b in enumerate(bits))),
    ({"a": PC(shape=(1, 3), dtype=np.bool_)}, lambda bits: np.array(bits, dtype=bool)),
], ids=["one integer", "one bool per bit"])
def test_a_port_that_names_a_net_twice_writes_it_for_each_bit_in_order(tmp_path, config, spell):
    # Net 2 is bits 0 and 2 of `a`: the later bit has the last word.
    module = {
        "attributes": {"top": "1"},
        "ports": {"a": {"direction": "input", "bits": [2, 3, 2]}, "y": {"direction": "output", "bits": [2, 3]}},
        "cells": {},
        "netnames": {"a": {"bits": [2, 3, 2]}, "y": {"bits": [2, 3]}, "n2": {"bits": [2]}, "n3": {"bits": [3]}},
    }
    (tmp_path / "top.json").write_text(json.dumps({"modules": {"top": module}}))
    (tmp_path / "top.torder").write_text("module top\n")
    d = tesvori.HardwareDesign(tmp_path / "top.json", tmp_path / "top.torder", config)

    def counts():
        rising, falling = d.toggle_count("rising")[""], d.toggle_count("falling")[""]
        return [(rising[n], falling[n]) for n in ("n2", "n3")]

    d.ports.a = spell([1, 1, 0])  # net 2 rises and falls again
    assert d.ports.y[0] == 0b10 and counts() == [(1, 1), (1, 0)]
    d.ports.a = spell([1, 0, 1])
    assert d.ports.y[0] == 0b01 and counts() == [(2, 1), (1, 1)]


# The 40 nets of `a` and `y` in runs and out of order, up to the store's last net (41):
# a port's nets are read and written one by one, or many at a time where they follow
# each other and the store reaches far enough.
BITS_40 = {
    "one integer": (None, lambda v: v, lambda a: int(a[0])),
    "one bool per bit": (PC(shape=(1, 40), dtype=np.bool_), lambda v: np.array([(v >> i) & 1 for i in range(40)], dtype=bool),
                         lambda a: sum(int(b) << i for i, b in enumerate(a))),
    "bytes": (PC(shape=(1, 5), dtype=np.uint8), lambda v: np.array([(v >> (8 * k)) & 0xFF for k in range(5)], dtype=np.uint8),
              lambda a: sum(int(b) << (8 * k) for k, b in enumerate(a))),
}


@pytest.mark.parametrize("order", [
    list(range(2, 42)),
    list(range(22, 42)) + list(range(2, 22)),
    list(range(2, 12)) + list(range(13, 42)) + [12],
    list(range(41, 1, -1)),
], ids=["one run to the end", "two runs", "a run broken", "no run"])
@pytest.mark.parametrize("form", BITS_40)
def test_ports_read_and_write_their_nets_in_any_order(tmp_path, order, form):
    config, spell, value_of = BITS_40[form]
    module = {
        "attributes": {"top": "1"},
        "ports": {"a": {"direction": "input", "bits": order}, "y": {"direction": "output", "bits": order}},
        "cells": {},
        "netnames": {"a": {"bits": order}, "y": {"bits": order}},
    }
    (tmp_path / "top.json").write_text(json.dumps({"modules": {"top": module}}))
    (tmp_path / "top.torder").write_text("module top\n")
    d = tesvori.HardwareDesign(tmp_path / "top.json", tmp_path / "top.torder", {"a": config, "y": config} if config else {})
    d.stick_signal(order[33], 1)  # bit 33 stays 1
    rises, held = 0, 0
    for value in (0, (1 << 40) - 1, 0x5A5A5A5A5A, 0xA5A5A5A5A5, 0x80_0000_0001, 0):
        d.ports.a = spell(value)
        assert value_of(d.ports.y) == value | 1 << 33, hex(value)
        rises += bin(value & ~held & ~(1 << 33)).count("1")
        held = value
    # Each write changed only the nets whose value it changed, the stuck one never; a
    # net counts under both its names.
    assert d.toggle_count("rising", by_net=False)[""] == 2 * rises


@pytest.mark.parametrize("form", ["one integer", "one bool per bit"])
def test_an_output_that_names_one_net_at_many_bits_shows_it_at_each(tmp_path, form):
    # 16 bits of constant 0, 16 of constant 1, 16 of net 2, then nets 3, 4 and 5.
    y = ["0"] * 16 + ["1"] * 16 + [2] * 16 + [3, 4, 5]
    module = {
        "attributes": {"top": "1"},
        "ports": {"a": {"direction": "input", "bits": [2, 3, 4, 5]}, "y": {"direction": "output", "bits": y}},
        "cells": {},
        "netnames": {"a": {"bits": [2, 3, 4, 5]}, "y": {"bits": y}},
    }
    (tmp_path / "top.json").write_text(json.dumps({"modules": {"top": module}}))
    (tmp_path / "top.torder").write_text("module top\n")
    config = {"y": PC(shape=(1, len(y)), dtype=np.bool_)} if form == "one bool per bit" else {}
    d = tesvori.HardwareDesign(tmp_path / "top.json", tmp_path / "top.torder", config)
    for a in (0b0001, 0b1110, 0b1011, 0):
        d.ports.a = a
        expected = 0xFFFF << 16 | 0xFFFF * (a & 1) << 32 | (a >> 1) << 48
        got = d.ports.y
        assert (sum(int(b) << i for i, b in enumerate(got)) if config else int(got[0])) == expected, bin(a)
