"""Port values and bits: every supported dtype at every width, against a plain model."""

import warnings

import numpy as np
import pytest

import tesvori

PC = tesvori.PortConfig

# dtype string -> (element bits, signed, raw unsigned type of the bit pattern)
INTEGER = {"|u1": (8, False), "<u2": (16, False), "<u4": (32, False), "<u8": (64, False),
           "|i1": (8, True), "<i2": (16, True), "<i4": (32, True), "<i8": (64, True)}
FLOAT = {"<f2": (16, np.uint16), "<f4": (32, np.uint32)}
DTYPES = ["|b1", *INTEGER, *FLOAT]
ELEMENTS = range(1, 17)


def element_bits(dtype):
    if dtype == "|b1":
        return 1
    return INTEGER[dtype][0] if dtype in INTEGER else FLOAT[dtype][0]


def model_bits(patterns, dtype, cols):
    """The bits a write drives, from the elements' unsigned bit patterns."""
    if dtype == "|b1":
        return [int(bool(p)) for p in patterns]
    width = element_bits(dtype)
    signed = INTEGER.get(dtype, (0, False))[1]
    bits = []
    for p in patterns:
        fill = (p >> (width - 1)) & 1 if signed else 0
        bits += [(p >> b) & 1 if b < width else fill for b in range(cols)]
    return bits


def random_values(rng, dtype, n, cols):
    """n elements that fit in cols bits, as an array of the dtype, and their patterns."""
    if dtype == "|b1":
        values = rng.integers(0, 2, n).astype(bool)
        return values, [int(v) for v in values]
    width = element_bits(dtype)
    fit = min(cols, width)
    if dtype in INTEGER and INTEGER[dtype][1]:
        ints = [int(rng.integers(-(2 ** (fit - 1)), 2 ** (fit - 1))) for _ in range(n)]
        patterns = [i & ((1 << width) - 1) for i in ints]
        return np.array(ints, dtype=dtype), patterns
    patterns = [int(rng.integers(0, 2**fit, dtype=np.uint64)) for _ in range(n)]
    if dtype in INTEGER:
        return np.array(patterns, dtype=dtype), patterns
    return np.array(patterns, dtype=FLOAT[dtype][1]).view(dtype), patterns


def patterns_of(array, dtype):
    if dtype in FLOAT:
        return [int(v) for v in array.view(FLOAT[dtype][1])]
    if dtype == "|b1":
        return [int(v) for v in array]
    return [int(v) & ((1 << element_bits(dtype)) - 1) for v in array]


@pytest.mark.parametrize("n", ELEMENTS)
@pytest.mark.parametrize("dtype", DTYPES)
def test_round_trip_at_every_width(wires, dtype, n):
    widths = [w for w in wires.widths if w and w % n == 0]
    config = wires.bit_ports(widths)
    for w in widths:
        config[f"a{w}"] = PC(shape=(1, n), dtype=np.dtype(dtype))
        config[f"y{w}"] = PC(shape=(1, n), dtype=np.dtype(dtype))
    d = wires.design(config)
    rng = np.random.default_rng([DTYPES.index(dtype), n])
    for w in widths:
        cols = w // n
        values, patterns = random_values(rng, dtype, n, cols)
        setattr(d.ports, f"a{w}", values)
        expected = model_bits(patterns, dtype, cols)
        driven = [int(b) for b in getattr(d.ports, f"yb{w}")]
        assert driven == expected + [0] * (w - len(expected)), (w, values)
        read = getattr(d.ports, f"y{w}")
        assert patterns_of(read, dtype) == patterns, (w, values)


BIT_CASES = [
    # (width, elements, dtype, bits written through the bool port, elements read back)
    (8, 2, "|u1", [1, 1, 1, 1, 0, 1, 0, 0], [15, 2]),
    (8, 2, "|i1", [0, 0, 0, 1, 1, 1, 1, 0], [-8, 7]),
    (16, 1, "<f2", [0] * 14 + [1, 1], [-2.0]),
    (40, 1, "<u4", [1, 0, 1] + [0] * 29 + [1] * 8, [5]),
    (8, 2, "|b1", [0, 1, 1, 1, 1, 1, 1, 1], [False, True]),
    (12, 1, "|i1", [1] * 7 + [0] + [1] * 4, [127]),
    (130, 1, "<i8", [0] + [1] * 129, [-2]),
]


@pytest.mark.parametrize("width, n, dtype, bits, elements", BIT_CASES)
def test_reading_bits(wires, width, n, dtype, bits, elements):
    d = wires.design({**wires.bit_ports([width]), f"y{width}": PC(shape=(1, n), dtype=np.dtype(dtype))})
    setattr(d.ports, f"ab{width}", np.array(bits, dtype=bool))
    assert getattr(d.ports, f"y{width}").tolist() == elements


WRITE_CASES = [
    # (width, elements, dtype, elements written, bits driven)
    (8, 2, "|u1", [31, 2], [1, 1, 1, 1, 0, 1, 0, 0]),
    (12, 1, "|i1", [-2], [0] + [1] * 11),
    (12, 1, "|u1", [254], [0] + [1] * 7 + [0] * 4),
    (32, 1, "<f4", [1.0], [1 if 23 <= b <= 29 else 0 for b in range(32)]),
    (16, 1, "<f2", [1.0], [1 if 10 <= b <= 13 else 0 for b in range(16)]),
    (40, 1, "<u4", [0xFFFFFFFF], [1] * 32 + [0] * 8),
    (8, 2, "|b1", [True, True], [1, 1, 0, 0, 0, 0, 0, 0]),
]


@pytest.mark.parametrize("width, n, dtype, elements, bits", WRITE_CASES)
def test_writing_bits(wires, width, n, dtype, elements, bits):
    d = wires.design({**wires.bit_ports([width]), f"a{width}": PC(shape=(1, n), dtype=np.dtype(dtype))})
    setattr(d.ports, f"a{width}", np.array(elements, dtype=dtype))
    assert getattr(d.ports, f"yb{width}").astype(int).tolist() == bits


def test_bits_beyond_an_element_stay_unless_written(wires):
    # A one-element <u4 on 40 bits drives bits 32..39 to 0 and reads only bits 0..31.
    d = wires.design({**wires.bit_ports([40]), "a40": PC(dtype=np.uint32), "y40": PC(dtype=np.uint32)})
    d.ports.ab40 = np.ones(40, dtype=bool)
    assert d.ports.y40[0] == 0xFFFFFFFF
    d.ports.a40 = np.uint32(3)
    assert d.ports.yb40.astype(int).tolist() == [1, 1] + [0] * 38


def test_width_zero(wires, InternalFailure):
    d = wires.design({"a0": PC(shape=(1, 3), dtype=np.bool_), "y0": PC(shape=(1, 3), dtype=np.bool_)})
    d.ports.__dict__["y0"][:] = [True, False, True]
    assert d.ports.y0.tolist() == [True, False, True]
    d.ports.a0 = True
    assert d.toggle_count()[""]["a0"] == 0
    d = wires.design({"a0": PC(shape=(1, 3), dtype=np.uint8)})
    with pytest.raises(InternalFailure):
        d.ports.a0 = 1
    with pytest.raises(InternalFailure):
        d.ports.y0
    assert d.toggle_count()[""]["one"] == 0  # still usable


@pytest.mark.parametrize("dtype, text", [
    (np.float64, "<f8"), (">u4", ">u4"), (">f2", ">f2"), (np.complex64, "<c8"), ("S2", "|S2"),
    ("<M8[s]", "<M8[s]"), ("u1,u1", "|V2"), (object, "|O"), (np.uint8, None),
])
def test_unsupported_dtypes(wires, dtype, text):
    d = wires.design({"a8": PC(dtype=dtype), "y8": PC(dtype=dtype)})
    if text is None:  # the control: a supported type
        d.ports.a8 = d.ports.a8
        return
    with pytest.raises(ValueError) as info:
        d.ports.y8
    assert str(info.value) == f"Unsupported item type: {text}"
    with pytest.raises(ValueError) as info:
        d.ports.a8 = d.ports.__dict__["a8"]
    assert str(info.value) == f"Unsupported item type: {text}"


def test_elements_with_their_own_shape_are_refused(wires):
    d = wires.design({"a8": PC(dtype=("u1", (2,))), "y8": PC(dtype=("u1", (2,)))})
    assert d.ports.__dict__["y8"].shape == (1, 2)
    with pytest.raises(TypeError, match="one-dimensional"):
        d.ports.y8
    with pytest.raises(TypeError, match="one-dimensional"):
        d.ports.a8 = 1


def test_conversions_follow_the_arrays_strides(wires):
    # The arrays numpy.zeros makes are contiguous; swapping views into the instance
    # dictionary shows that both directions walk any strides and alignment.
    d = wires.design({**wires.bit_ports([32]), "a32": PC(dtype=np.uint32), "y32": PC(shape=(1, 4), dtype=np.uint8)})
    backing = np.zeros(9, dtype=np.uint8)
    d.ports.__dict__["y32"] = backing[7::-2]  # elements 7, 5, 3, 1
    raw = np.zeros(5, dtype=np.uint8)
    unaligned = raw[1:].view("<u4")
    d.ports.__dict__["a32"] = unaligned
    d.ports.a32 = np.uint32(0x04030201)
    assert raw.tolist() == [0, 1, 2, 3, 4]
    assert d.ports.y32.tolist() == [1, 2, 3, 4]
    assert backing.tolist() == [0, 4, 0, 3, 0, 2, 0, 1, 0]


class Int(int):
    pass


COPY_VALUES = [0, 1, 5, -1, 127, 128, -128, -129, 255, 256, 2**15, 2**16 - 1, 2**16, 2**31 - 1, 2**31,
               2**32 - 1, 2**32, 2**63 - 1, 2**63, 2**64 - 1, 2**64, -2**63, -2**63 - 1, True, False, 1.0,
               np.int64(3), Int(7)]


def outcome(f, *args):
    try:
        f(*args)
    except Exception as e:  # noqa: BLE001 - the outcomes are compared
        return type(e), str(e)
    return None


def array_values(dtype):
    values = [np.array([1, 2], dtype), np.array([3], dtype), np.array(1, dtype), np.array([1, 2, 3], dtype),
              np.array([[1, 2]], dtype), np.array([1, 2], np.int64), np.array([1, 2], dtype)[::-1]]
    if dtype == "|b1":
        values.append(np.array([2, 0], np.uint8).view(bool))  # a bool byte that is neither 0 nor 1
    return values


@pytest.mark.parametrize("dtype", DTYPES)
def test_writes_store_what_numpy_copyto_stores(wires, dtype):
    # Python ints and bools, and arrays of the port's dtype, are stored without calling
    # copyto; every outcome, errors included, must be copyto's own.
    d = wires.design({**wires.bit_ports([64]), "a64": PC(shape=(1, 2), dtype=np.dtype(dtype))})
    twin = np.zeros(2, dtype=dtype)
    own = d.ports.__dict__["a64"]
    for value in [*COPY_VALUES, *array_values(dtype), "reversed"]:
        if isinstance(value, str):  # the port's own array, reversed: overlapping memory
            value, twin_value = own[::-1], twin[::-1]
        else:
            twin_value = value
        with np.errstate(over="ignore"):
            expected = outcome(np.copyto, twin, twin_value)
            assert outcome(setattr, d.ports, "a64", value) == expected, value
        assert d.ports.a64.tobytes() == twin.tobytes(), value
        driven = model_bits(patterns_of(twin, dtype), dtype, 32)
        assert [int(b) for b in d.ports.yb64] == driven + [0] * (64 - len(driven)), value


@pytest.mark.parametrize("dtype, raw, pattern", [
    ("<f4", np.uint32, 0x7F800001),  # signalling NaN
    ("<f4", np.uint32, 0xFFC00123),  # negative quiet NaN with a payload
    ("<f4", np.uint32, 0x80000000),  # negative zero
    ("<f2", np.uint16, 0x7C01),
    ("<f2", np.uint16, 0x8000),
])
def test_float_bit_patterns_pass_unchanged(wires, dtype, raw, pattern):
    w = np.dtype(raw).itemsize * 8
    d = wires.design({**wires.bit_ports([w]), f"a{w}": PC(dtype=dtype), f"y{w}": PC(dtype=dtype)})
    setattr(d.ports, f"a{w}", np.array([pattern], dtype=raw).view(dtype))
    assert [int(b) for b in getattr(d.ports, f"yb{w}")] == [(pattern >> b) & 1 for b in range(w)]
    assert int(getattr(d.ports, f"y{w}").view(raw)[0]) == pattern


def set_in_place(array, attribute, value):
    # Deprecated since NumPy 2.5 but still possible, and a port's array must cope.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            setattr(array, attribute, value)
        except AttributeError:
            pytest.skip(f"this NumPy no longer sets an array's {attribute} in place")


def retype(dtype):
    return lambda array: set_in_place(array, "dtype", dtype)


def reshape(array):
    set_in_place(array, "shape", (1, array.size))


@pytest.mark.parametrize("change, value, written", [
    # the same width, now signed: -1 drives the bits above the element too
    (retype(np.int32), -1, [1] * 40),
    (retype(np.float32), np.array([0x7FFFFF], np.uint32).view(np.float32), [1] * 23 + [0] * 17),
    # two elements of 40 bits each: the second one's bits have no nets
    (retype(np.uint16), np.uint16(0xFFFF), [1] * 16 + [0] * 24),
    (retype("S4"), b"ab", (ValueError, "^Unsupported item type: [|]S4$")),
    (reshape, 1, (TypeError, "one-dimensional")),
])
def test_arrays_changed_through_numpy_after_construction(wires, change, value, written):
    # The arrays stay the same objects, but their dtype and shape can be changed in place.
    d = wires.design({**wires.bit_ports([40]), "a40": PC(dtype=np.uint32), "y40": PC(dtype=np.uint32)})
    change(d.ports.a40)
    change(d.ports.__dict__["y40"])
    if isinstance(written, list):
        d.ports.a40 = value
        assert d.ports.yb40.astype(int).tolist() == written
        y = d.ports.y40
        assert y.dtype == d.ports.a40.dtype and y[:1].tobytes() == d.ports.a40[:1].tobytes()
    else:
        with pytest.raises(written[0], match=written[1]):
            d.ports.a40 = value
        with pytest.raises(written[0], match=written[1]):
            d.ports.y40


def test_writes_keep_numpys_warnings(wires):
    # copyto warns before writing into an array that np.broadcast_arrays made; a write
    # that stores the value itself must not lose that.
    d = wires.design({**wires.bit_ports([8]), "a8": PC(shape=(1, 2), dtype=np.uint8)})
    _, shared = np.broadcast_arrays(np.zeros(2, np.uint8), np.zeros(1, np.uint8))
    d.ports.__dict__["a8"] = shared
    with pytest.warns(Warning, match="broadcast_arrays"):
        d.ports.a8 = 1
    assert d.ports.yb8.astype(int).tolist() == [1, 0, 0, 0, 1, 0, 0, 0]
