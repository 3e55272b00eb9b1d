// port_conversion.h: between a port's one-dimensional NumPy array and the port's bits.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/net_id.h"
#include "python/numpy_api.h"
#include "python/port_elements.h"

namespace tesvori::py {

// The element type of an array by its dtype string (`array.dtype.str`). Nothing, with
// the error set, when the dtype string cannot be read.
std::optional<ElementType> element_type_of(PyObject* array);

// The element type of arrays with this descriptor when it is decided without Python code
// and array_to_bits and pack_bits_into_array would reach their elements as they stand:
// a one-dimensional array with it passes their type check, and for the float types the
// unsigned view shares its elements, strides and flags. Nothing otherwise. Needs the
// C API loaded.
std::optional<ElementType> direct_element_type(PyArray_Descr* descr);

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
