"""Argument matching and conversion: the exact texts of every refusal."""

import numpy as np
import pytest

import tesvori
from conftest import counter

D = counter()
HD = tesvori.HardwareDesign
PC = tesvori.PortConfig

PARSER_CASES = [
    (lambda: D.stick_signal(1), "HardwareDesign.stick_signal() missing 1 required positional argument: 'val'"),
    (lambda: D.stick_signal(), "HardwareDesign.stick_signal() missing 2 required positional arguments: 'net' and 'val'"),
    (lambda: D.stick_signal(val=1), "HardwareDesign.stick_signal() missing 1 required positional argument: 'net'"),
    (lambda: HD(), "HardwareDesign.__new__() missing 3 required positional arguments: "
                   "'netlist_path', 'torder_path', and 'config'"),
    (lambda: HD("n", "t"), "HardwareDesign.__new__() missing 1 required positional argument: 'config'"),
    (lambda: HD(1, 2, 3, 4, 5, 6, 7), "HardwareDesign.__new__() takes from 3 to 6 positional arguments but 7 were given"),
    (lambda: D.stick_signal(1, 2, 3), "HardwareDesign.stick_signal() takes 2 positional arguments but 3 were given"),
    (lambda: D.unstick_signal(1, 2), "HardwareDesign.unstick_signal() takes 1 positional arguments but 2 were given"),
    (lambda: D.eval_clocked(1, 2), "HardwareDesign.eval_clocked() takes from 0 to 1 positional arguments but 2 were given"),
    (lambda: D.toggle_count("total", True, 3),
     "HardwareDesign.toggle_count() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda: PC(1, 2, 3, 4, 5, 6), "PortConfig.__new__() takes from 0 to 5 positional arguments but 6 were given"),
    (lambda: D.toggle_count(foo=1), "HardwareDesign.toggle_count() got an unexpected keyword argument 'foo'"),
    (lambda: D.stick_signal(foo=1), "HardwareDesign.stick_signal() got an unexpected keyword argument 'foo'"),
    (lambda: PC(bogus=1), "PortConfig.__new__() got an unexpected keyword argument 'bogus'"),
    (lambda: D.stick_signal(1, net=2), "HardwareDesign.stick_signal() got multiple values for argument 'net'"),
    (lambda: HD("n", "t", {}, netlist_path="m"), "HardwareDesign.__new__() got multiple values for argument 'netlist_path'"),
    (lambda: PC((1, 1), shape=(1, 1)), "PortConfig.__new__() got multiple values for argument 'shape'"),
    (lambda: D.reset(1), "HardwareDesign.reset() takes no arguments (1 given)"),
]


@pytest.mark.parametrize("call, text", PARSER_CASES, ids=[t for _, t in PARSER_CASES])
def test_parser_texts(call, text):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == text


def test_keywords_are_accepted_for_every_parameter():
    d = counter()
    d.stick_signal(net=5, val=1)
    d.unstick_signal(net=5)
    d.eval_clocked(cycles=2)
    d.eval_reset_clocked(cycles=0)
    assert d.is_port_input(name="clk")
    assert set(d.toggle_count(by_net=False, category="rising")) == {"", "u_gray"}
    c = PC(polarity=1, reset=True, clock=False, dtype=np.uint8, shape=(1, 2))
    assert (c.shape, c.dtype, c.clock, c.reset, c.polarity) == ((1, 2), np.uint8, False, True, 1)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def clock_rises(cycles_args):
    d = counter()
    d.eval_clocked(*cycles_args)
    return d.toggle_count("rising")[""]["clk"]


@pytest.mark.parametrize("args, rises", [((), 1), ((None,), 1), ((True,), 1), ((0,), 0), ((3,), 3),
                                         ((np.uint8(2),), 2), ((Index(2),), 2)])
def test_cycle_counts(args, rises):
    assert clock_rises(args) == rises


class Outer:
    class Inner:
        pass


CONVERSION_CASES = [
    # (call, exception, exact text)
    (lambda: D.eval_clocked(-1), OverflowError, "can't convert negative int to unsigned"),
    (lambda: D.eval_clocked(2**32), OverflowError, "out of range integral type conversion attempted"),
    (lambda: D.eval_clocked(2**64), OverflowError, "int too big to convert"),
    (lambda: D.eval_clocked(1.0), TypeError, "argument 'cycles': 'float' object cannot be interpreted as an integer"),
    (lambda: D.eval_reset_clocked("3"), TypeError, "argument 'cycles': 'str' object cannot be interpreted as an integer"),
    (lambda: D.unstick_signal(-5), OverflowError, "can't convert negative int to unsigned"),
    (lambda: D.stick_signal(1, 256), OverflowError, "out of range integral type conversion attempted"),
    (lambda: D.stick_signal(1, -1), OverflowError, "out of range integral type conversion attempted"),
    (lambda: D.stick_signal(1, 2**70), OverflowError, "Python int too large to convert to C long"),
    (lambda: D.stick_signal("1", 0), TypeError, "argument 'net': 'str' object cannot be interpreted as an integer"),
    (lambda: D.stick_signal(1, 0.5), TypeError, "argument 'val': 'float' object cannot be interpreted as an integer"),
    (lambda: D.toggle_count(by_net=0), TypeError, "argument 'by_net': 'int' object cannot be cast as 'bool'"),
    (lambda: D.toggle_count(by_net=None), TypeError, "argument 'by_net': 'NoneType' object cannot be cast as 'bool'"),
    (lambda: D.toggle_count(1), TypeError, "argument 'category': 'int' object cannot be cast as 'str'"),
    (lambda: D.is_port_input(b"clk"), TypeError, "argument 'name': 'bytes' object cannot be cast as 'str'"),
    (lambda: D.is_port_input(Outer.Inner()), TypeError,
     f"argument 'name': '{Outer.Inner.__qualname__}' object cannot be cast as 'str'"),
    (lambda: PC(shape=None), TypeError, "argument 'shape': 'NoneType' object cannot be cast as 'tuple'"),
    (lambda: PC(shape=[1, 2]), TypeError, "argument 'shape': 'list' object cannot be cast as 'tuple'"),
    (lambda: PC(shape=(1, 2, 3)), ValueError, "expected tuple of length 2, but got tuple of length 3"),
    (lambda: PC(shape=()), ValueError, "expected tuple of length 2, but got tuple of length 0"),
    (lambda: PC(shape=(1, "a")), TypeError, "argument 'shape': 'str' object cannot be interpreted as an integer"),
    (lambda: PC(shape=(1, -1)), OverflowError, "can't convert negative int to unsigned"),
    (lambda: PC(shape=(2**32, 1)), OverflowError, "out of range integral type conversion attempted"),
    (lambda: PC(clock=1), TypeError, "argument 'clock': 'int' object cannot be cast as 'bool'"),
    (lambda: PC(reset=None), TypeError, "argument 'reset': 'NoneType' object cannot be cast as 'bool'"),
    (lambda: PC(polarity=256), OverflowError, "out of range integral type conversion attempted"),
    (lambda: PC(polarity=-1), OverflowError, "out of range integral type conversion attempted"),
    (lambda: PC(polarity="1"), TypeError, "argument 'polarity': 'str' object cannot be interpreted as an integer"),
]


@pytest.mark.parametrize("call, exc, text", CONVERSION_CASES, ids=[t for _, _, t in CONVERSION_CASES])
def test_conversion_texts(call, exc, text):
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    assert str(info.value) == text


def test_accepted_conversions():
    class Text(str):
        pass

    class Pair(tuple):
        pass

    assert D.is_port_input(Text("en")) is True
    assert D.toggle_count(by_net=np.bool_(False)).keys() == {"", "u_gray"}
    assert PC(shape=Pair((1, 4))).shape == (1, 4)
    assert PC(clock=np.True_, polarity=True).polarity == 1
    assert PC(polarity=255).polarity == 255
    assert PC(shape=(np.uint32(1), Index(3))).shape == (1, 3)
    with pytest.raises(UnicodeEncodeError):
        D.is_port_input("\ud800")


def test_type_error_is_renamed_with_its_cause_kept():
    class Bad:
        def __index__(self):
            raise TypeError("not today") from KeyError("why")

    with pytest.raises(TypeError) as info:
        D.eval_clocked(Bad())
    assert str(info.value) == "argument 'cycles': not today"
    assert isinstance(info.value.__cause__, KeyError)


@pytest.mark.parametrize("error", [ValueError("plain"), type("SubTypeError", (TypeError,), {})("plain")])
def test_other_conversion_errors_pass_unchanged(error):
    class Bad:
        def __index__(self):
            raise error

    with pytest.raises(type(error)) as info:
        D.eval_clocked(Bad())
    assert info.value is error
