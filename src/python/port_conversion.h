// port_conversion.h: between a port's one-dimensional NumPy array and the port's bits.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/net_id.h"

namespace tesvori::py {

// The eleven element types, named by the dtype strings "|b1", "|u1", "<u2", "<u4", "<u8",
// "|i1", "<i2", "<i4", "<i8", "<f2", "<f4"; every other dtype string is Unsupported.
enum class ElementType : uint8_t { Bool, U8, U16, U32, U64, I8, I16, I32, I64, F16, F32, Unsupported };

// The element type of an array by its dtype string (`array.dtype.str`). Nothing, with
// the error set, when the dtype string cannot be read.
std::optional<ElementType> element_type_of(PyObject* array);

// Appends cols bits per element (one per element for bool), least significant first,
// sign-extended for signed types. Only reads the array. False with the error set:
// ValueError "Unsupported item type: {}", TypeError for an array that is not 1-D of the
// element type, view()'s own error for the float types. cols 0 with a type other than
// bool is a broken expectation (InternalFailure).
bool array_to_bits(PyObject* array, ElementType type, uint32_t cols, std::vector<Bit>& bits);

// Writes consecutive chunks of cols bits into the array's elements in place, stopping at
// whichever runs out first. The same failures as array_to_bits, and a non-writeable
// array is a broken expectation.
bool pack_bits_into_array(std::span<const Bit> bits, uint32_t cols, PyObject* array, ElementType type);

}  // namespace tesvori::py
