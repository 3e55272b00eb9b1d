// port_elements.h: the loops between a one-dimensional array's raw elements and a port's
// bits. No Python here: the checked conversions and the ports' cached path run them once
// the array is known to be one-dimensional of the element type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/internal_failure.h"
#include "core/net_id.h"

namespace tesvori::py {

// The eleven element types, named by the dtype strings "|b1", "|u1", "<u2", "<u4", "<u8",
// "|i1", "<i2", "<i4", "<i8", "<f2", "<f4"; every other dtype string is Unsupported. The
// float types are reached as unsigned integers of their width: the port bits are their
// bit patterns.
enum class ElementType : uint8_t { Bool, U8, U16, U32, U64, I8, I16, I32, I64, F16, F32, Unsupported };

struct ElementLayout {
  unsigned bytes;
  bool is_signed;
};

constexpr ElementLayout layout_of(ElementType type) {
  switch (type) {
    case ElementType::Bool: case ElementType::U8: return {1, false};
    case ElementType::U16: case ElementType::F16: return {2, false};
    case ElementType::U32: case ElementType::F32: return {4, false};
    case ElementType::U64: return {8, false};
    case ElementType::I8: return {1, true};
    case ElementType::I16: return {2, true};
    case ElementType::I32: return {4, true};
    case ElementType::I64: return {8, true};
    case ElementType::Unsupported: break;
  }
  return {0, false};
}

// The elements of a one-dimensional array: element k at data + k * stride, any stride
// (negative, unaligned) allowed.
struct RawElements {
  char* data;
  ptrdiff_t count;
  ptrdiff_t stride;
  ElementType type;
};

inline uint64_t load_element(const char* p, unsigned bytes) {
  uint64_t v = 0;
  std::memcpy(&v, p, bytes);  // strides may leave elements unaligned
  return v;
}

inline void store_element(char* p, unsigned bytes, uint64_t v) { std::memcpy(p, &v, bytes); }

// The number of bits the elements give: cols per element, one per element for Bool.
inline size_t unpacked_size(const RawElements& e, uint32_t cols) {
  return static_cast<size_t>(e.count) * (e.type == ElementType::Bool ? 1 : cols);
}

// Calls put(i, bit) for every port bit i in order: per element cols bits, least
// significant first, sign-extended beyond the element for signed types (one bit per
// element for Bool). Only reads the elements. cols 0 with a type other than Bool: a port
// of width 0, whose element count cannot be known.
template <class Put>
void unpack_elements(const RawElements& e, uint32_t cols, Put&& put) {
  const char* data = e.data;
  if (e.type == ElementType::Bool) {
    for (ptrdiff_t k = 0; k < e.count; ++k) put(static_cast<size_t>(k), static_cast<Bit>(data[k * e.stride] != 0));
    return;
  }
  if (cols == 0) internal_failure("attempt to divide by zero");
  const ElementLayout element = layout_of(e.type);
  const unsigned width = element.bytes * 8;
  const uint32_t direct = cols < width ? cols : width;
  size_t i = 0;
  for (ptrdiff_t k = 0; k < e.count; ++k) {
    uint64_t v = load_element(data + k * e.stride, element.bytes);
    for (uint32_t b = 0; b < direct; ++b) put(i++, static_cast<Bit>((v >> b) & 1));
    Bit fill = element.is_signed ? static_cast<Bit>((v >> (width - 1)) & 1) : 0;
    for (uint32_t b = direct; b < cols; ++b) put(i++, fill);
  }
}

// Writes n bits, bit i given by get(i), into the elements in place: chunk j of cols bits
// (the last one shorter) into element j, stopping when either runs out; elements without
// a chunk keep their value. A chunk narrower than the element fills the element's upper
// bits with zeros, or for a signed type with its top bit; a wider one loses its upper
// bits. cols 0 with a type other than Bool: no chunk size.
template <class Get>
void pack_elements(size_t n, Get&& get, uint32_t cols, const RawElements& e) {
  char* data = e.data;
  size_t count = static_cast<size_t>(e.count);
  if (e.type == ElementType::Bool) {
    size_t m = n < count ? n : count;
    for (size_t k = 0; k < m; ++k) data[static_cast<ptrdiff_t>(k) * e.stride] = get(k) != 0 ? 1 : 0;
    return;
  }
  if (cols == 0) internal_failure("chunk size must be non-zero");
  const ElementLayout element = layout_of(e.type);
  const unsigned width = element.bytes * 8;
  const uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  size_t chunks = n <= cols ? (n != 0) : (n + cols - 1) / cols;  // one element is the common case
  size_t m = chunks < count ? chunks : count;
  for (size_t j = 0; j < m; ++j) {
    size_t start = j * cols;
    size_t length = n - start < cols ? n - start : cols;
    size_t direct = length < width ? length : width;
    uint64_t v = 0;
    for (size_t b = 0; b < direct; ++b) v |= static_cast<uint64_t>(get(start + b) & 1) << b;
    if (element.is_signed && length < width && get(start + length - 1) != 0) v |= ~uint64_t{0} << length;
    store_element(data + static_cast<ptrdiff_t>(j) * e.stride, element.bytes, v & mask);
  }
}

}  // namespace tesvori::py
