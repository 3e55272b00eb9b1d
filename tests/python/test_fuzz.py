"""Random arguments at every entry point: each call ends in a result or an exception of
its own, never a crash, a SystemError (a C-API slip) or an object left borrowed."""

import numpy as np
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import tesvori
from conftest import DATA, EXAMPLES, internal_failure_class, load

PC = tesvori.PortConfig
InternalFailure = internal_failure_class()
FUZZ = settings(max_examples=100, deadline=None, suppress_health_check=[HealthCheck.too_slow])

DTYPES = [np.bool_, np.uint8, np.int8, np.uint16, np.int16, np.uint32, np.int32, np.uint64, np.int64,
          np.float16, np.float32, np.float64, np.complex64, ">u4", ">i2", ">f4", "S2", "U1", object, "M8[s]",
          "u1,u1", ("u1", (2,)), None, "bogus", 3, np.uint]
NUMERIC = [np.bool_, np.uint8, np.int8, np.uint16, np.int16, np.uint32, np.int32, np.uint64, np.int64,
           np.float16, np.float32, np.float64, np.dtype(">u4"), np.dtype(">i2")]


def anything():
    leaf = st.one_of(
        st.none(), st.booleans(), st.integers(), st.integers(-2, 300), st.floats(), st.text(max_size=4),
        st.binary(max_size=4), st.complex_numbers(), st.sampled_from([np.True_, np.uint8(7), np.int64(-1), object()]),
        st.sampled_from(["clk", "q", "a", "total", "rising", "\ud800"]),
    )
    return st.recursive(leaf, lambda inner: st.one_of(st.tuples(inner, inner), st.lists(inner, max_size=3),
                                                      st.dictionaries(st.text(max_size=3), inner, max_size=2)),
                        max_leaves=6)


def strided_arrays():
    """Arrays of any numeric dtype and small shape, possibly reversed, strided, unaligned
    or read-only."""
    @st.composite
    def build(draw):
        array = draw(hnp.arrays(st.sampled_from(NUMERIC), hnp.array_shapes(min_dims=0, max_dims=2, max_side=5)))
        if array.ndim and draw(st.booleans()):
            array = array[:: draw(st.sampled_from([-1, 2, -2]))]
        if draw(st.booleans()):
            raw = np.zeros(array.nbytes + 1, dtype=np.uint8)[1:]
            unaligned = raw.view(array.dtype).reshape(array.shape) if array.nbytes else array
            unaligned[...] = array
            array = unaligned
        if draw(st.booleans()):
            array.flags.writeable = False
        return array
    return build()


def values():
    return st.one_of(anything(), strided_arrays())


def ends_cleanly(call):
    """Runs the call; any exception is fine except a SystemError or a non-Exception other
    than InternalFailure."""
    try:
        return call()
    except SystemError:
        raise
    except Exception:  # noqa: BLE001
        return None
    except InternalFailure:
        return None


def still_usable(d):
    d.toggle_count()
    d.reset()
    d.eval()


@st.composite
def port_configs(draw):
    kwargs = {}
    for name, strategy in (("shape", st.one_of(st.tuples(st.just(1), st.integers(0, 9)), anything())),
                           ("dtype", st.sampled_from(DTYPES)), ("clock", st.one_of(st.booleans(), anything())),
                           ("reset", st.one_of(st.booleans(), anything())),
                           ("polarity", st.one_of(st.integers(0, 2), anything()))):
        if draw(st.booleans()):
            kwargs[name] = draw(strategy)
    return kwargs


@FUZZ
@given(port_configs(), st.lists(st.tuples(st.sampled_from(["shape", "dtype", "clock", "reset", "polarity"]),
                                          anything()), max_size=3))
def test_port_config(kwargs, writes):
    config = ends_cleanly(lambda: PC(**kwargs))
    if config is None:
        return
    for name, value in writes:
        ends_cleanly(lambda: setattr(config, name, value))
    assert isinstance(config.shape, tuple) and config.clock in (True, False)


def configs():
    names = ["clk", "wide", "nonet", "ghost", "empty", "q", "other"]
    return st.dictionaries(st.sampled_from(names), port_configs(), max_size=4)


@FUZZ
@given(configs(), st.sampled_from([None, ".", "/", 1]), st.sampled_from([None, "ports", "nope", b"x"]),
       st.one_of(st.none(), anything(), st.just({"$_NOT_": ("$_BUF_", None)}),
                 st.just({"$_NOT_": ("$_AND_", {"A": "B"})})))
def test_construction(config_kwargs, separator, top, mapping):
    config = {}
    for name, kwargs in config_kwargs.items():
        c = ends_cleanly(lambda: PC(**kwargs))
        if c is not None:
            config[name] = c
    d = ends_cleanly(lambda: tesvori.HardwareDesign(DATA / "ports.json", DATA / "ports.torder", config,
                                                    separator, top, mapping))
    if d is not None:
        for name in ("clk", "q", "empty", "wide"):
            ends_cleanly(lambda: getattr(d.ports, name))
        still_usable(d)


DESIGN = load("counter", {"clk": PC(clock=True, polarity=1), "rst": PC(reset=True, polarity=1)}, directory=EXAMPLES)
METHODS = ["reset", "eval", "eval_clocked", "eval_reset_clocked", "stick_signal", "unstick_signal",
           "is_port_input", "toggle_count"]


@FUZZ
@given(st.sampled_from(METHODS), st.lists(values(), max_size=3),
       st.dictionaries(st.sampled_from(["cycles", "net", "val", "name", "category", "by_net", "x"]),
                       values(), max_size=2))
def test_methods(method, args, kwargs):
    if method in ("eval_clocked", "eval_reset_clocked"):
        # Keep runs short: a random count could be billions of cycles.
        args = [a if not isinstance(a, int) or isinstance(a, bool) else a % 50 for a in args]
        kwargs = {k: (v % 50 if isinstance(v, int) and not isinstance(v, bool) else v) for k, v in kwargs.items()}
    ends_cleanly(lambda: getattr(DESIGN, method)(*args, **kwargs))
    still_usable(DESIGN)


@FUZZ
@given(st.sampled_from(["a", "b", "s", "y_not", "eq", "nothing"]), st.sampled_from(DTYPES),
       st.sampled_from([1, 2, 4, 8, 0, 3]), values(), st.booleans(), st.one_of(st.none(), values()))
def test_port_access(name, dtype, elements, value, freeze, replacement):
    config = ends_cleanly(lambda: PC(shape=(1, elements), dtype=dtype))
    d = ends_cleanly(lambda: load("logic", {name: config} if config is not None else {}))
    if d is None:
        return
    if freeze and name in d.ports.__dict__ and hasattr(d.ports.__dict__[name], "flags"):
        d.ports.__dict__[name].flags.writeable = False
    if replacement is not None:  # any object in place of the port's array
        d.ports.__dict__[name] = replacement
    ends_cleanly(lambda: setattr(d.ports, name, value))
    ends_cleanly(lambda: getattr(d.ports, name))
    ends_cleanly(lambda: delattr(d.ports, name))
    d.eval()
    ends_cleanly(lambda: d.ports.y_not)
    still_usable(d)
