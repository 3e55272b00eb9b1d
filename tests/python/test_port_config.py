"""PortConfig: defaults, attributes, and its borrow while a design is being built."""

import gc

import numpy as np
import pytest

import tesvori
from conftest import load

PC = tesvori.PortConfig


@pytest.mark.parametrize("config", [PC(), PC(dtype=None), PC((1, 1), None, False, False, None)])
def test_defaults(config):
    assert config.shape == (1, 1)
    assert config.dtype is np.uint
    assert config.clock is False and config.reset is False
    assert config.polarity is None


def test_attributes_read_and_write():
    c = PC(shape=(2, 4), dtype=np.int8, clock=True, reset=True, polarity=True)
    assert (c.shape, c.dtype, c.clock, c.reset, c.polarity) == ((2, 4), np.int8, True, True, 1)
    first, second = c.shape, c.shape
    assert first == second and first is not second
    marker = object()
    c.dtype = marker
    assert c.dtype is marker and c.dtype is marker
    c.dtype = None
    assert c.dtype is None
    c.shape = (1, 0)
    c.clock = np.False_
    c.reset = False
    c.polarity = 255
    assert (c.shape, c.clock, c.reset, c.polarity) == ((1, 0), False, False, 255)
    c.polarity = None
    assert c.polarity is None


@pytest.mark.parametrize("name, value, exc, text", [
    ("clock", 1, TypeError, "argument 'clock': 'int' object cannot be cast as 'bool'"),
    ("reset", "yes", TypeError, "argument 'reset': 'str' object cannot be cast as 'bool'"),
    ("shape", [1, 1], TypeError, "argument 'shape': 'list' object cannot be cast as 'tuple'"),
    ("shape", (1,), ValueError, "expected tuple of length 2, but got tuple of length 1"),
    ("polarity", 256, OverflowError, "out of range integral type conversion attempted"),
    ("polarity", 1.5, TypeError, "argument 'polarity': 'float' object cannot be interpreted as an integer"),
])
def test_refused_writes_leave_the_object_unchanged(name, value, exc, text):
    c = PC(shape=(1, 2), clock=True, polarity=1)
    with pytest.raises(exc) as info:
        setattr(c, name, value)
    assert str(info.value) == text
    assert (c.shape, c.clock, c.reset, c.polarity) == ((1, 2), True, False, 1)


@pytest.mark.parametrize("name", ["shape", "dtype", "clock", "reset", "polarity"])
def test_attributes_cannot_be_deleted(name):
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(PC(), name)


def test_no_other_attributes():
    with pytest.raises(AttributeError):
        PC().other = 1


def test_config_is_borrowed_while_the_design_is_built():
    config = PC()
    seen = []

    class ChangingDtype:
        @property
        def dtype(self):
            seen.append(config.shape)  # reading is fine
            config.clock = True  # writing is not
            return np.dtype("u1")

    config.dtype = ChangingDtype()
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        load("ports", {"q": config})
    assert seen == [(1, 1)] and config.clock is False
    config.clock = True  # free again
    assert config.clock is True


def test_dtype_cycle_is_collected():
    freed = []

    class Dtype:
        def __del__(self):
            freed.append(True)

    c = PC()
    c.dtype = Dtype()
    c.dtype.config = c
    del c
    gc.collect()
    assert freed == [True]
