// netlist_reader.cpp: the reader of Yosys JSON netlists: one pass over the bytes that
// fills the records, with the fixed error texts and positions that users see.
#include "core/netlist_reader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/attributes.h"
#include "core/debug_quote.h"
#include "core/float_text.h"
#include "core/map_pool.h"
#include "core/utf8.h"

namespace tesvori {
namespace {

using uchar = unsigned char;

// Every text the reader can fail with. "{}" holds the detail of the failure.
enum class Msg : uint8_t {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedIdent,
  ExpectedValue,
  ExpectedDoubleQuote,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacter,
  KeyMustBeAString,
  ExpectedNumericKey,
  FloatKeyMustBeFinite,
  LoneLeadingSurrogate,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
  InvalidType,
  InvalidValue,
  MissingField,
  DuplicateField,
  InvalidLength,
  UnknownVariant,
  NoAttributeVariant,
  NoBitVariant,
  Count,
};

// Users match on these texts; they never change.
constexpr const char* kMessages[] = {
    "EOF while parsing a list",
    "EOF while parsing an object",
    "EOF while parsing a string",
    "EOF while parsing a value",
    "expected `:`",
    "expected `,` or `]`",
    "expected `,` or `}`",
    "expected ident",
    "expected value",
    "expected `\"`",  // never met in a netlist
    "invalid escape",
    "invalid number",
    "number out of range",
    "invalid unicode code point",
    "control character (\\u0000-\\u001F) found while parsing a string",
    "key must be a string",
    "invalid value: expected key to be a number in quotes",  // never met in a netlist
    "float key must be finite (got NaN or +/-inf)",          // never met in a netlist
    "lone leading surrogate in hex escape",
    "trailing comma",
    "trailing characters",
    "unexpected end of hex escape",
    "recursion limit exceeded",
    "invalid type: {}, expected {}",
    "invalid value: {}, expected {}",
    "missing field `{}`",
    "duplicate field `{}`",
    "invalid length {}, expected {}",
    "unknown variant `{}`, expected {}",
    "data did not match any variant of untagged enum AttributeVal",
    "data did not match any variant of untagged enum BitVal",
};
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == static_cast<size_t>(Msg::Count));

// The expected-kind words of the integer fields.
constexpr const char* kUnsignedWord = "usize";
constexpr const char* kSignedWord = "i64";
constexpr const char* kDirectionVariants = "one of `input`, `output`, `inout`";

// A JSON number as the reader classifies it: integers from -2^63 to 2^64-1 (but "-0"),
// and every other number as a double.
struct Number {
  enum class Kind : uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};

// The value that an "invalid type" or "invalid value" text describes.
struct Unexpected {
  enum class Kind : uint8_t { Null, Bool, Unsigned, Signed, Float, String, Seq, Map };
  Kind kind = Kind::Null;
  bool boolean = false;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
  std::string_view text;

  static Unexpected of(const Number& n) {
    Unexpected e;
    e.kind = n.kind == Number::Kind::Unsigned ? Kind::Unsigned
             : n.kind == Number::Kind::Signed ? Kind::Signed
                                              : Kind::Float;
    e.u = n.u;
    e.i = n.i;
    e.f = n.f;
    return e;
  }
};

// What the "{}" of a message stand for.
struct Detail {
  Unexpected value;              // InvalidType, InvalidValue
  const char* expected = "";     // InvalidType, InvalidValue, InvalidLength
  std::string_view name;         // MissingField, DuplicateField, UnknownVariant
  size_t count = 0;              // InvalidLength
};

TESVORI_COLD std::string describe(const Unexpected& v) {
  using K = Unexpected::Kind;
  switch (v.kind) {
    case K::Null: return "null";
    case K::Bool: return v.boolean ? "boolean `true`" : "boolean `false`";
    case K::Unsigned: return "integer `" + std::to_string(v.u) + "`";
    case K::Signed: return "integer `" + std::to_string(v.i) + "`";
    case K::Float: return "floating point `" + float_text(v.f) + "`";
    case K::String: return "string " + debug_quoted(v.text);
    case K::Seq: return "sequence";
    case K::Map: return "map";
  }
  return {};
}

constexpr int kEof = -1;

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

struct ByteTables {
  bool whitespace[256] = {};
  bool plain_string[256] = {};  // bytes that a string copies as they are
  int8_t hex[256] = {};
  constexpr ByteTables() {
    for (int c : {' ', '\t', '\n', '\r'}) whitespace[c] = true;
    for (int c = 0; c < 256; ++c) {
      plain_string[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
      hex[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }
  }
};
constexpr ByteTables kBytes;

// The first byte at or after p that is a quote, a backslash, a control byte or not ASCII.
TESVORI_ALWAYS_INLINE const uchar* scan_plain_string(const uchar* p, const uchar* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: bytes from 0x80 up count as negative, so as "below space" too.
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                               _mm_cmplt_epi8(v, space));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && kBytes.plain_string[*p]) ++p;
  return p;
}

// A field name as the reader meets it most often: quoted, then the colon.
struct QuotedKey {
  char text[32] = {};
  uint32_t size = 0;
};

// A record's JSON shape, from its field list: field names in declared order and which
// of them are required.
enum class RecordId : int {
#define TESVORI_RECORD_ID(Record, FIELDS) Record,
  TESVORI_NETLIST_RECORDS(TESVORI_RECORD_ID)
#undef TESVORI_RECORD_ID
  Count
};
constexpr int kMaxFields = 6;

struct Shape {
  const char* name;  // "struct Cell", for "invalid type" and "invalid length"
  const std::string_view* fields;
  int field_count;
  uint32_t required;  // bit i: field i is required
  int id;             // the shape's row in the reader's field predictions
  QuotedKey quoted[kMaxFields] = {};

  template <size_t N>
  constexpr Shape(const char* name, const std::string_view (&keys)[N], const bool (&required_fields)[N], RecordId id)
      : name(name), fields(keys), field_count(static_cast<int>(N)), required(0), id(static_cast<int>(id)) {
    static_assert(N <= kMaxFields);
    for (size_t i = 0; i < N; ++i) {
      if (required_fields[i]) required |= uint32_t{1} << i;
      QuotedKey& q = quoted[i];
      q.text[q.size++] = '"';
      for (char ch : keys[i]) q.text[q.size++] = ch;
      q.text[q.size++] = '"';
      q.text[q.size++] = ':';
    }
  }

  int find(std::string_view key) const {
    for (int i = 0; i < field_count; ++i)
      if (fields[i] == key) return i;
    return -1;
  }
};

template <class Record>
struct ShapeOf;

// Per record: its field numbers (CellField::type, ...), its keys and its shape.
#define TESVORI_FIELD_NUMBER(type, member, key, required, form) member,
#define TESVORI_FIELD_KEY(type, member, key, required, form) std::string_view(key),
#define TESVORI_FIELD_REQUIRED(type, member, key, required, form) required,
#define TESVORI_RECORD_SHAPE(Record, FIELDS)                                                                 \
  struct Record##Field {                                                                                     \
    enum : int { FIELDS(TESVORI_FIELD_NUMBER) };                                                             \
  };                                                                                                         \
  constexpr std::string_view k##Record##Keys[] = {FIELDS(TESVORI_FIELD_KEY)};                                \
  constexpr bool k##Record##Required[] = {FIELDS(TESVORI_FIELD_REQUIRED)};                                   \
  template <>                                                                                                \
  struct ShapeOf<Record> {                                                                                   \
    static constexpr Shape value{"struct " #Record, k##Record##Keys, k##Record##Required, RecordId::Record}; \
  };
TESVORI_NETLIST_RECORDS(TESVORI_RECORD_SHAPE)
#undef TESVORI_RECORD_SHAPE
#undef TESVORI_FIELD_REQUIRED
#undef TESVORI_FIELD_KEY
#undef TESVORI_FIELD_NUMBER

constexpr int kShapes = static_cast<int>(RecordId::Count);
constexpr int kPredictedKeys = 8;

// Whether the bytes at p begin with the quoted key (at least 32 bytes readable).
TESVORI_ALWAYS_INLINE bool starts_with_key(const uchar* p, const QuotedKey& key) {
#if defined(__SSE2__)
  __m128i lo = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.text)));
  __m128i hi = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.text + 16)));
  uint32_t equal = static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint32_t>(_mm_movemask_epi8(hi)) << 16;
  uint32_t wanted = key.size >= 32 ? UINT32_MAX : (uint32_t{1} << key.size) - 1;
  return (equal & wanted) == wanted;
#else
  return std::memcmp(p, key.text, key.size) == 0;
#endif
}

bool direction_named(std::string_view name, PortDirection& out) {
  if (name == "input") out = PortDirection::Input;
  else if (name == "output") out = PortDirection::Output;
  else if (name == "inout") out = PortDirection::InOut;
  else return false;
  return true;
}

int const_bit_named(std::string_view name) {
  if (name.size() != 1) return -1;
  switch (name[0]) {
    case '0': return static_cast<int>(ConstBit::Zero);
    case '1': return static_cast<int>(ConstBit::One);
    case 'x': return static_cast<int>(ConstBit::X);
    case 'z': return static_cast<int>(ConstBit::Z);
    default: return -1;
  }
}

class Reader {
 public:
  // `releasing`: pages wholly behind the cursor go back to the OS as it moves on, and
  // nothing reads them after (see release_behind).
  Reader(std::string_view bytes, TextArena& texts, bool releasing)
      : begin_(reinterpret_cast<const uchar*>(bytes.data())),
        p_(begin_),
        end_(begin_ + bytes.size()),
        counted_(begin_),
        releasing_(releasing),
        texts_(texts) {}

  bool read(Netlist& netlist) {
    if (!read_record(netlist)) return false;
    if (skip_ws() != kEof) return fail(Msg::TrailingCharacters, past());
    return true;
  }

  ReadError take_error() { return std::move(error_); }

 private:
  // Positions: every failure names the byte offset it reports. here() is where the reader
  // stands; past() is just past the byte it looks at (a refused byte); at_end() is the
  // input's length (the EOF texts).
  size_t here() const { return static_cast<size_t>(p_ - begin_); }
  size_t past() const { return here() + 1; }
  size_t at_end() const { return static_cast<size_t>(end_ - begin_); }

  // A fault found after a whole value (a record, a classified value) reports where the
  // reader stands once it has looked for the end of the enclosing object: past the
  // whitespace, then past a directly following '}'.
  size_t end_lookup_in_object() const {
    const uchar* q = p_;
    while (q < end_ && kBytes.whitespace[*q]) ++q;
    if (q < end_ && *q == '}') ++q;
    return static_cast<size_t>(q - begin_);
  }
  // The same inside an array: past a ']', or past a ',' and the whitespace after it.
  size_t end_lookup_in_array() const {
    const uchar* q = p_;
    while (q < end_ && kBytes.whitespace[*q]) ++q;
    if (q < end_ && *q == ']') {
      ++q;
    } else if (q < end_ && *q == ',') {
      ++q;
      while (q < end_ && kBytes.whitespace[*q]) ++q;
    }
    return static_cast<size_t>(q - begin_);
  }

  // The one place that makes a reader error.
  TESVORI_COLD bool fail(Msg msg, size_t pos, const Detail& detail = {}) {
    std::string args[2];
    switch (msg) {
      case Msg::InvalidType:
      case Msg::InvalidValue:
        args[0] = describe(detail.value);
        args[1] = detail.expected;
        break;
      case Msg::MissingField:
      case Msg::DuplicateField: args[0] = detail.name; break;
      case Msg::InvalidLength:
        args[0] = std::to_string(detail.count);
        args[1] = detail.expected;
        break;
      case Msg::UnknownVariant:
        args[0] = detail.name;
        args[1] = kDirectionVariants;
        break;
      default: break;
    }
    std::string_view text = kMessages[static_cast<size_t>(msg)];
    std::string message;
    int next_arg = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}' && next_arg < 2) {
        message += args[next_arg++];
        ++i;
      } else {
        message += text[i];
      }
    }
    if (pos > at_end()) pos = at_end();
    // Bytes before counted_ may be given back: their lines were counted then. Every
    // position reported lies past them, as they were behind the cursor.
    size_t line = 1 + lines_counted_;
    size_t line_start = counted_line_start_;
    const uchar* from = counted_;
    if (begin_ + pos < from) {
      line = 1;
      line_start = 0;
      from = begin_;
    }
    count_lines(from, begin_ + pos, line, line_start);
    error_.message = std::move(message);
    error_.line = static_cast<uint32_t>(line > UINT32_MAX ? UINT32_MAX : line);
    size_t column = pos - line_start;
    error_.column = static_cast<uint32_t>(column > UINT32_MAX ? UINT32_MAX : column);
    return false;
  }

  TESVORI_COLD bool fail_type(const Unexpected& value, const char* expected, size_t pos) {
    Detail d;
    d.value = value;
    d.expected = expected;
    return fail(Msg::InvalidType, pos, d);
  }
  TESVORI_COLD bool fail_value(const Unexpected& value, const char* expected, size_t pos) {
    Detail d;
    d.value = value;
    d.expected = expected;
    return fail(Msg::InvalidValue, pos, d);
  }
  TESVORI_COLD bool fail_named(Msg msg, std::string_view name, size_t pos) {
    Detail d;
    d.name = name;
    return fail(msg, pos, d);
  }
  TESVORI_COLD bool fail_length(size_t count, const Shape& shape, size_t pos) {
    std::string expected = std::string(shape.name) + " with " + std::to_string(shape.field_count) + " elements";
    Detail d;
    d.count = count;
    d.expected = expected.c_str();
    return fail(Msg::InvalidLength, pos, d);
  }

  // Where a value of one kind is due and the next byte (not the end) begins another:
  // read that value and report it, past its end; an array or an object is reported at
  // its opening byte, which is not taken.
  TESVORI_COLD bool fail_invalid_type(const char* expected) {
    Unexpected u;
    switch (*p_) {
      case 'n':
        if (!parse_ident("null")) return false;
        u.kind = Unexpected::Kind::Null;
        break;
      case 't':
        if (!parse_ident("true")) return false;
        u.kind = Unexpected::Kind::Bool;
        u.boolean = true;
        break;
      case 'f':
        if (!parse_ident("false")) return false;
        u.kind = Unexpected::Kind::Bool;
        break;
      case '"': {
        ++p_;
        if (!parse_string<true>(u.text)) return false;
        u.kind = Unexpected::Kind::String;
        break;
      }
      case '[': u.kind = Unexpected::Kind::Seq; break;
      case '{': u.kind = Unexpected::Kind::Map; break;
      default: {
        if (*p_ != '-' && !is_digit(*p_)) return fail(Msg::ExpectedValue, past());
        Number n;
        if (!parse_number(n)) return false;
        u = Unexpected::of(n);
      }
    }
    return fail_type(u, expected, here());
  }

  // --- tokens -------------------------------------------------------------------------

  // Skips whitespace; the next byte, or kEof.
  TESVORI_ALWAYS_INLINE int skip_ws() {
    if (p_ != end_ && *p_ > ' ') return *p_;
    for (;;) {
      if (p_ == end_) return kEof;
      uchar c = *p_;
      if (!kBytes.whitespace[c]) return c;
      ++p_;
    }
  }

  // Arrays and objects cost one unit of the nesting budget while open; p_ at '[' or '{'.
  TESVORI_ALWAYS_INLINE bool enter() {
    if (--remaining_depth_ == 0) return fail(Msg::RecursionLimitExceeded, past());
    return true;
  }
  TESVORI_ALWAYS_INLINE void leave() { ++remaining_depth_; }

  // What follows a member of an object or an element of an array.
  enum class Tail : uint8_t { Next, Close, Failed };

  // After a member or element: a comma, and the next one's first byte in `c` (Next); or
  // the close, not taken (Close); or a failure (Failed): a comma before the close, the
  // end, or any other byte.
  TESVORI_ALWAYS_INLINE Tail read_tail(bool in_array, int& c) {
    const int close = in_array ? ']' : '}';
    c = skip_ws();
    if (c == ',') {
      ++p_;
      c = skip_ws();
      if (c == close) return fail_tail(Msg::TrailingComma, past());
      if (c == kEof) return fail_tail(Msg::EofWhileParsingValue, at_end());
      return Tail::Next;
    }
    if (c == close) return Tail::Close;
    if (c == kEof) return fail_tail(in_array ? Msg::EofWhileParsingList : Msg::EofWhileParsingObject, at_end());
    return fail_tail(in_array ? Msg::ExpectedListCommaOrEnd : Msg::ExpectedObjectCommaOrEnd, past());
  }

  TESVORI_COLD Tail fail_tail(Msg msg, size_t pos) {
    fail(msg, pos);
    return Tail::Failed;
  }

  bool read_colon() {
    int c = skip_ws();
    if (c == ':') {
      ++p_;
      return true;
    }
    if (c == kEof) return fail(Msg::EofWhileParsingObject, at_end());
    return fail(Msg::ExpectedColon, past());
  }

  // p_ at the first letter of `word`.
  bool parse_ident(const char* word) {
    ++p_;
    for (const char* w = word + 1; *w != 0; ++w) {
      if (p_ == end_) return fail(Msg::EofWhileParsingValue, at_end());
      if (*p_++ != static_cast<uchar>(*w)) return fail(Msg::ExpectedIdent, here());
    }
    return true;
  }

  // p_ at '-' or a digit; ends past the number's last byte.
  TESVORI_ALWAYS_INLINE bool parse_number(Number& n) {
    const uchar* start = p_;
    bool negative = *p_ == '-';
    if (negative && ++p_ == end_) return fail(Msg::EofWhileParsingValue, at_end());
    uchar first = *p_++;
    uint64_t value = 0;
    bool too_big = false;
    if (first == '0') {
      if (p_ < end_ && is_digit(*p_)) return fail(Msg::InvalidNumber, past());
    } else if (is_digit(first)) {
      value = first - '0';
      while (p_ < end_ && is_digit(*p_)) {
        uint64_t digit = *p_ - '0';
        if (value > (UINT64_MAX - digit) / 10) too_big = true;
        value = value * 10 + digit;
        ++p_;
      }
    } else {
      return fail(Msg::InvalidNumber, here());
    }
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return parse_float_tail(start, n);
    if (too_big) return float_value(start, n);
    if (!negative) {
      n.kind = Number::Kind::Unsigned;
      n.u = value;
    } else if (value == 0 || value > (uint64_t{1} << 63)) {
      n.kind = Number::Kind::Float;  // "-0" and integers below -2^63
      return float_value(start, n);
    } else {
      n.kind = Number::Kind::Signed;
      n.i = static_cast<int64_t>(0 - value);
    }
    return true;
  }

  // p_ at the '.' or exponent letter after a number's integer digits.
  bool parse_float_tail(const uchar* start, Number& n) {
    if (*p_ == '.') {
      ++p_;
      if (p_ == end_) return fail(Msg::EofWhileParsingValue, at_end());
      if (!is_digit(*p_)) return fail(Msg::InvalidNumber, past());
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_) return fail(Msg::EofWhileParsingValue, at_end());
      if (!is_digit(*p_++)) return fail(Msg::InvalidNumber, here());
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    return float_value(start, n);
  }

  // The double of the validated number text [start, p_).
  bool float_value(const uchar* start, Number& n) {
    n.kind = Number::Kind::Float;
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    auto r = std::from_chars(first, last, n.f);
    if (r.ec == std::errc::result_out_of_range) {
      if (decimal_magnitude(first, last) > 0) return fail(Msg::NumberOutOfRange, here());
      n.f = *first == '-' ? -0.0 : 0.0;  // too small: rounds to zero
    }
    return true;
  }

  // The decimal exponent of the first significant digit of a non-zero number text,
  // saturated far beyond the range of a double.
  static int64_t decimal_magnitude(const char* p, const char* end) {
    if (*p == '-') ++p;
    int64_t magnitude = 0;
    while (p < end && *p == '0') ++p;
    const char* significant = p;
    while (p < end && is_digit(*p)) ++p;
    if (p > significant) {
      magnitude = p - significant - 1;
    } else {
      magnitude = -1;
      if (p < end && *p == '.') {
        ++p;
        while (p < end && *p == '0') {
          ++p;
          --magnitude;
        }
      }
    }
    while (p < end && *p != 'e' && *p != 'E') ++p;
    if (p == end) return magnitude;
    ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int64_t exponent = 0;
    for (; p < end; ++p) exponent = exponent > 1000000000 ? exponent : exponent * 10 + (*p - '0');
    return negative ? magnitude - exponent : magnitude + exponent;
  }

  // p_ just past the opening quote. Ends past the closing quote with `text` the decoded
  // string: a view of the input when it holds no escape, else of scratch_ (valid until
  // the next string). Without kKeep the string is only checked.
  template <bool kKeep>
  TESVORI_ALWAYS_INLINE bool parse_string(std::string_view& text) {
    const uchar* start = p_;
    bool escaped = false;
    bool bad_utf8 = false;  // reported at the closing quote, after every other fault
    for (;;) {
      p_ = scan_plain_string(p_, end_);
      if (p_ == end_) return fail(Msg::EofWhileParsingString, at_end());
      uchar b = *p_;
      if (b == '"') {
        if (kKeep) {
          if (!escaped) {
            text = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
          } else {
            scratch_.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
            text = scratch_;
          }
        }
        ++p_;
        if (bad_utf8) return fail(Msg::InvalidUnicodeCodePoint, here());
        return true;
      }
      if (b >= 0x80) {
        char32_t cp;
        size_t n = utf8_sequence(std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(end_ - p_)), 0, cp);
        if (n == 0) {
          bad_utf8 = true;
          n = 1;
        }
        p_ += n;
        continue;
      }
      if (b == '\\') {
        if (kKeep) {
          if (!escaped) scratch_.clear();
          scratch_.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
        }
        escaped = true;
        ++p_;
        if (!parse_escape<kKeep>()) return false;
        start = p_;
        continue;
      }
      return fail(Msg::ControlCharacter, past());
    }
  }

  // p_ just past a backslash.
  template <bool kKeep>
  bool parse_escape() {
    if (p_ == end_) return fail(Msg::EofWhileParsingString, at_end());
    char out;
    switch (*p_++) {
      case '"': out = '"'; break;
      case '\\': out = '\\'; break;
      case '/': out = '/'; break;
      case 'b': out = '\b'; break;
      case 'f': out = '\f'; break;
      case 'n': out = '\n'; break;
      case 'r': out = '\r'; break;
      case 't': out = '\t'; break;
      case 'u': return parse_unicode_escape<kKeep>();
      default: return fail(Msg::InvalidEscape, here());
    }
    if (kKeep) scratch_ += out;
    return true;
  }

  // Four hex digits, all examined before any is judged.
  bool parse_hex4(uint32_t& n) {
    if (end_ - p_ < 4) {
      p_ = end_;
      return fail(Msg::EofWhileParsingString, at_end());
    }
    bool ok = true;
    n = 0;
    for (int k = 0; k < 4; ++k) {
      int8_t d = kBytes.hex[p_[k]];
      ok &= d >= 0;
      n = n * 16 + static_cast<uint32_t>(d & 0xF);
    }
    p_ += 4;
    if (!ok) return fail(Msg::InvalidEscape, here());
    return true;
  }

  // p_ just past "\u". Surrogates must come as a leading and a trailing escape.
  template <bool kKeep>
  bool parse_unicode_escape() {
    uint32_t n = 0;
    if (!parse_hex4(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return fail(Msg::LoneLeadingSurrogate, here());
    if (n >= 0xD800 && n <= 0xDBFF) {
      if (p_ == end_) return fail(Msg::EofWhileParsingString, at_end());
      if (*p_++ != '\\') return fail(Msg::UnexpectedEndOfHexEscape, here());
      if (p_ == end_) return fail(Msg::EofWhileParsingString, at_end());
      if (*p_++ != 'u') return fail(Msg::UnexpectedEndOfHexEscape, here());
      uint32_t low = 0;
      if (!parse_hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail(Msg::LoneLeadingSurrogate, here());
      n = 0x10000 + ((n - 0xD800) << 10) + (low - 0xDC00);
    }
    if (kKeep) append_utf8(scratch_, n);
    return true;
  }


  // --- values of any shape ----------------------------------------------------------

  // Reads one well-formed JSON value and drops it, iteratively, so any depth is safe.
  // With kCounted its arrays and objects cost nesting budget (a value read whole before
  // it is classified); without, depth is free (the value of a key that names no field).
  // `in_object`: resume inside an object whose '{' and first member the caller has read.
  // frames_ holds the open arrays and objects; each step says what comes next.
  template <bool kCounted>
  bool skip_value(bool in_object = false) {
    frames_.clear();
    SkipStep next = SkipStep::Value;
    if (in_object) {
      frames_.push_back('{');
      next = SkipStep::AfterValue;
    }
    for (;;) {
      bool ok = true;
      switch (next) {
        case SkipStep::Value: ok = skip_value_start<kCounted>(next); break;
        case SkipStep::Key: ok = skip_key(next); break;
        case SkipStep::AfterValue:
          if (frames_.empty()) return true;
          ok = skip_after_value<kCounted>(next);
          break;
      }
      if (!ok) return false;
    }
  }

  enum class SkipStep : uint8_t { Value, Key, AfterValue };

  // A scalar is read whole; an array or object is opened, and closed at once when empty.
  template <bool kCounted>
  bool skip_value_start(SkipStep& next) {
    int c = skip_ws();
    if (c == '[' || c == '{') return skip_open<kCounted>(c, next);
    next = SkipStep::AfterValue;
    return skip_scalar(c);
  }

  bool skip_scalar(int c) {
    switch (c) {
      case kEof: return fail(Msg::EofWhileParsingValue, at_end());
      case '"': {
        ++p_;
        std::string_view ignored;
        return parse_string<false>(ignored);
      }
      case 'n': return parse_ident("null");
      case 't': return parse_ident("true");
      case 'f': return parse_ident("false");
      default: {
        if (c != '-' && !is_digit(c)) return fail(Msg::ExpectedValue, past());
        Number ignored;
        return parse_number(ignored);
      }
    }
  }

  // p_ at `open`, '[' or '{'.
  template <bool kCounted>
  bool skip_open(int open, SkipStep& next) {
    if (kCounted && !enter()) return false;
    ++p_;
    frames_.push_back(static_cast<uint8_t>(open));
    int c = skip_ws();
    if (c == (open == '[' ? ']' : '}')) {
      ++p_;
      frames_.pop_back();
      if (kCounted) leave();
      next = SkipStep::AfterValue;
      return true;
    }
    if (c == kEof) return fail(open == '[' ? Msg::EofWhileParsingList : Msg::EofWhileParsingObject, at_end());
    next = open == '[' ? SkipStep::Value : SkipStep::Key;
    return true;
  }

  // A member's key and its colon.
  bool skip_key(SkipStep& next) {
    int c = skip_ws();
    if (c != '"') return fail(Msg::KeyMustBeAString, past());
    ++p_;
    std::string_view ignored;
    if (!parse_string<false>(ignored)) return false;
    if (!read_colon()) return false;
    next = SkipStep::Value;
    return true;
  }

  // After a value inside the innermost open array or object: a comma and the next
  // element or member, or the close.
  template <bool kCounted>
  bool skip_after_value(SkipStep& next) {
    bool in_array = frames_.back() == '[';
    int c;
    switch (read_tail(in_array, c)) {
      case Tail::Next: next = in_array ? SkipStep::Value : SkipStep::Key; return true;
      case Tail::Close:
        ++p_;
        frames_.pop_back();
        if (kCounted) leave();
        return true;
      case Tail::Failed: break;
    }
    return false;
  }

  // --- field values -------------------------------------------------------------------

  // Cell types repeat across the netlist, so they are interned.
  bool read_string(Text& out, bool intern) {
    int c = skip_ws();
    if (c == '"') {
      ++p_;
      std::string_view text;
      if (!parse_string<true>(text)) return false;
      out = intern ? texts_.intern(text) : texts_.keep(text);
      return true;
    }
    if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
    return fail_invalid_type("a string");
  }

  bool read_u32(uint32_t& out) {
    int c = skip_ws();
    if (c == '-' || is_digit(c)) {
      Number n;
      if (!parse_number(n)) return false;
      if (n.kind == Number::Kind::Unsigned && n.u <= UINT32_MAX) {
        out = static_cast<uint32_t>(n.u);
        return true;
      }
      if (n.kind == Number::Kind::Float) return fail_type(Unexpected::of(n), kUnsignedWord, here());
      return fail_value(Unexpected::of(n), kUnsignedWord, here());
    }
    if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
    return fail_invalid_type(kUnsignedWord);
  }

  bool read_i64(int64_t& out) {
    int c = skip_ws();
    if (c == '-' || is_digit(c)) {
      Number n;
      if (!parse_number(n)) return false;
      if (n.kind == Number::Kind::Signed) {
        out = n.i;
        return true;
      }
      if (n.kind == Number::Kind::Unsigned && n.u <= uint64_t{INT64_MAX}) {
        out = static_cast<int64_t>(n.u);
        return true;
      }
      if (n.kind == Number::Kind::Float) return fail_type(Unexpected::of(n), kSignedWord, here());
      return fail_value(Unexpected::of(n), kSignedWord, here());
    }
    if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
    return fail_invalid_type(kSignedWord);
  }

  // A direction: "input", or the one-member object {"input": null}.
  bool read_direction(PortDirection& out) {
    int c = skip_ws();
    std::string_view name;
    if (c == '"') {
      ++p_;
      if (!parse_string<true>(name)) return false;
      if (!direction_named(name, out)) return fail_named(Msg::UnknownVariant, name, here());
      return true;
    }
    if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
    if (c != '{') return fail(Msg::ExpectedValue, past());
    if (!enter()) return false;
    ++p_;
    c = skip_ws();
    if (c == kEof) return fail(Msg::EofWhileParsingObject, at_end());
    if (c != '"') return fail_invalid_type("variant identifier");
    ++p_;
    if (!parse_string<true>(name)) return false;
    if (!direction_named(name, out)) return fail_named(Msg::UnknownVariant, name, here());
    if (!read_colon()) return false;
    c = skip_ws();
    if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
    if (c != 'n') return fail_invalid_type("unit");
    if (!parse_ident("null")) return false;
    c = skip_ws();
    if (c == '}') {
      ++p_;
      leave();
      return true;
    }
    if (c == kEof) return fail(Msg::EofWhileParsingObject, at_end());
    return fail(Msg::ExpectedValue, here());  // before the byte, unlike every other refusal
  }

  // An integer below 2^32 or a string; anything else is read whole, then refused.
  bool read_attribute(AttributeVal& out) {
    int c = skip_ws();
    if (c == '"') {
      ++p_;
      std::string_view text;
      if (!parse_string<true>(text)) return false;
      out.is_string = true;
      out.text = text.size() <= kInternedValueBytes ? texts_.intern(text) : texts_.keep(text);
      return true;
    }
    if (c == '-' || is_digit(c)) {
      Number n;
      if (!parse_number(n)) return false;
      if (n.kind == Number::Kind::Unsigned && n.u <= UINT32_MAX) {
        out.number = static_cast<uint32_t>(n.u);
        return true;
      }
    } else if (!skip_value<true>()) {
      return false;
    }
    return fail(Msg::NoAttributeVariant, end_lookup_in_object());
  }

  // A net number below 2^32, "0"/"1"/"x"/"z", or {"x": null}; anything else is read
  // whole, then refused. `c` is the value's first byte (not the end).
  TESVORI_ALWAYS_INLINE bool read_bit(int c, BitVal& out) {
    if (c >= '1' && c <= '9') {  // up to nine digits: below 2^32, no overflow to check
      const uchar* q = p_ + 1;
      uint32_t net = static_cast<uint32_t>(c - '0');
      for (const uchar* last = end_ - q > 8 ? q + 8 : end_; q < last && is_digit(*q); ++q)
        net = net * 10 + static_cast<uint32_t>(*q - '0');
      if (q == end_ || !(is_digit(*q) || *q == '.' || *q == 'e' || *q == 'E')) {
        p_ = q;
        out = BitVal::make_net(net);
        return true;
      }
    }
    if (is_digit(c) || c == '-') {
      Number n;
      if (!parse_number(n)) return false;
      if (n.kind == Number::Kind::Unsigned && n.u <= UINT32_MAX) {
        out = BitVal::make_net(static_cast<uint32_t>(n.u));
        return true;
      }
      return fail(Msg::NoBitVariant, end_lookup_in_array());
    }
    if (c == '"') {
      ++p_;
      std::string_view text;
      if (!parse_string<true>(text)) return false;
      int bit = const_bit_named(text);
      if (bit < 0) return fail(Msg::NoBitVariant, end_lookup_in_array());
      out = BitVal::make_const(static_cast<ConstBit>(bit));
      return true;
    }
    if (c == '{') return read_bit_object(out);
    if (!skip_value<true>()) return false;
    return fail(Msg::NoBitVariant, end_lookup_in_array());
  }

  bool read_bit_object(BitVal& out) {
    if (!enter()) return false;
    ++p_;
    int c = skip_ws();
    if (c == '}') {
      ++p_;
      leave();
      return fail(Msg::NoBitVariant, end_lookup_in_array());
    }
    if (c == kEof) return fail(Msg::EofWhileParsingObject, at_end());
    if (c != '"') return fail(Msg::KeyMustBeAString, past());
    ++p_;
    std::string_view key;
    if (!parse_string<true>(key)) return false;
    int bit = const_bit_named(key);
    if (!read_colon()) return false;
    bool is_null = skip_ws() == 'n';
    if (!skip_value<true>()) return false;
    if (skip_ws() == '}') {
      ++p_;
      leave();
      if (bit < 0 || !is_null) return fail(Msg::NoBitVariant, end_lookup_in_array());
      out = BitVal::make_const(static_cast<ConstBit>(bit));
      return true;
    }
    if (!skip_value<true>(/*in_object=*/true)) return false;
    return fail(Msg::NoBitVariant, end_lookup_in_array());
  }

  bool read_bits(BitList& out) {
    int c = skip_ws();
    if (c != '[') {
      if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
      return fail_invalid_type("a sequence");
    }
    if (!enter()) return false;
    ++p_;
    c = skip_ws();
    if (c == ']') {
      ++p_;
      leave();
      out = BitList();
      return true;
    }
    // Most lists are one bit long, and need no list to be gathered in.
    BitVal first;
    if (c == kEof) return fail(Msg::EofWhileParsingList, at_end());
    if (!read_bit(c, first)) return false;
    c = skip_ws();
    if (c == ']') {
      ++p_;
      leave();
      out.assign(&first, &first + 1);
      return true;
    }
    bits_.clear();
    bits_.push_back(first);
    for (;;) {
      Tail tail = read_tail(true, c);
      if (tail == Tail::Close) break;
      if (tail == Tail::Failed) return false;
      BitVal bit;
      if (!read_bit(c, bit)) return false;
      bits_.push_back(bit);
    }
    ++p_;
    leave();
    out.assign(bits_.begin(), bits_.end());
    return true;
  }

  // An object of string keys; a repeated key keeps its first position, later value. The
  // keys of a record's own maps (ports, parameters, attributes) repeat from record to
  // record and are interned; names of modules, cells and nets are unique.
  // `keys_like`: a map whose keys this one most likely has, in the same order (a cell's
  // connections, after its port directions).
  template <bool kInternKeys, class V, class ReadValue, class Pool = std::nullptr_t>
  bool read_map(OrderedMap<V>& out, ReadValue&& read_value, Pool pool = nullptr,
                const OrderedMap<PortDirection>* keys_like = nullptr) {
    int c = skip_ws();
    if (c != '{') {
      if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
      return fail_invalid_type("a map");
    }
    // Most parameter and attribute maps of gate-level cells.
    if (end_ - p_ >= 2 && p_[1] == '}' && remaining_depth_ > 1) {
      if (!out.empty()) out = OrderedMap<V>();
      p_ += 2;
      return true;
    }
    if constexpr (!std::is_null_pointer_v<Pool>) {
      size_t taken = 0;
      if (const OrderedMap<V>* known = pool->recall(p_, end_, remaining_depth_, taken)) {
        out = *known;
        p_ += taken;
        return true;
      }
    }
    const uchar* start = p_;
    if (!enter()) return false;
    ++p_;
    // Read into a map kept from the last object of this kind, then moved out at its exact
    // size: most maps hold one to four entries, and spare room would cost more than they.
    // No map holds a map of its own kind, so one per kind is enough. When the size is
    // foretold, read into `out` itself, made that large.
    bool direct = keys_like != nullptr && !keys_like->empty();
    OrderedMap<V>& entries = direct ? out : std::get<OrderedMap<V>>(scratch_maps_);
    entries.clear();
    if (direct) entries.reserve(keys_like->size());
    c = skip_ws();
    const uchar* first = p_;
    if (c != '}') {
      for (;;) {
        if (c == kEof) return fail(Msg::EofWhileParsingObject, at_end());
        if (c != '"') return fail(Msg::KeyMustBeAString, past());
        ++p_;
        std::string_view key_text;
        if (!parse_string<true>(key_text)) return false;
        // Values are read in place, but for a repeated key.
        if constexpr (kInternKeys) {
          Text key = known_key(keys_like, entries.size(), key_text);
          if (key.empty() && !key_text.empty()) key = texts_.intern(key_text);
          if (!read_colon()) return false;
          int64_t earlier = entries.size() <= kPointerSearched ? find_interned(entries, key) : entries.index_of(key);
          if (earlier < 0) {
            if (!read_value(entries.emplace_absent(std::move(key)))) return false;
          } else {
            V value{};
            if (!read_value(value)) return false;
            entries.at_index(static_cast<size_t>(earlier)).second = std::move(value);
          }
        } else {
          if (entries.size() == entries.capacity() && entries.size() >= kEstimatedFrom) grow_by_estimate(entries, first);
          // Indexed once whole: nothing looks a name up before.
          Text key = texts_.keep(key_text);
          if (!read_colon()) return false;
          if (!read_value(entries.append_unsettled(std::move(key)))) return false;
          // Between two entries of a map of records no view of the input is held.
          if (releasing_ && p_ - counted_ >= static_cast<ptrdiff_t>(kReleaseStep)) release_behind();
        }
        Tail tail = read_tail(false, c);
        if (tail == Tail::Close) break;
        if (tail == Tail::Failed) return false;
      }
    }
    ++p_;
    leave();
    if (!kInternKeys) entries.settle_appended();
    if constexpr (std::is_null_pointer_v<Pool>) {
      if (!direct) {
        entries.move_exact_into(out);
      } else if (out.size() != out.capacity()) {  // not as foretold
        OrderedMap<V>& scratch = std::get<OrderedMap<V>>(scratch_maps_);
        scratch = std::move(out);
        scratch.move_exact_into(out);
      }
    } else {
      pool->take(entries, out);
      pool->remember(start, p_, remaining_depth_, out);
    }
    return true;
  }

  // Gives back the pages wholly behind the cursor, and counts the lines they held, which
  // error positions need later. The pages around the buffer's ends stay: the allocator
  // keeps its own data next to them.
  static constexpr size_t kReleaseStep = size_t{8} << 20;
  TESVORI_COLD void release_behind() {
    const uchar* upto = p_;
    count_lines(counted_, upto, lines_counted_, counted_line_start_);
    counted_ = upto;
#if defined(__linux__)
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = (reinterpret_cast<uintptr_t>(begin_) + page - 1) & ~(page - 1);
    if (from < released_upto_) from = released_upto_;
    uintptr_t to = reinterpret_cast<uintptr_t>(upto) & ~(page - 1);
    if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0) released_upto_ = to;
#endif
  }

  // Adds the line feeds in [from, to) to `lines`; `line_start` becomes the offset past the
  // last of them.
  void count_lines(const uchar* from, const uchar* to, size_t& lines, size_t& line_start) const {
    for (const uchar* q = from; q < to;) {
      const void* nl = std::memchr(q, '\n', static_cast<size_t>(to - q));
      if (nl == nullptr) break;
      q = static_cast<const uchar*>(nl) + 1;
      ++lines;
      line_start = static_cast<size_t>(q - begin_);
    }
  }

  // A map of cells or nets grows to the size that its entries so far, spread over the rest
  // of the input, foretell: each doubling would move every entry again and fault in fresh
  // pages. At most four times, as other maps may follow.
  static constexpr size_t kEstimatedFrom = 4096;
  template <class V>
  void grow_by_estimate(OrderedMap<V>& entries, const uchar* first) {
    double per_entry = static_cast<double>(p_ - first) / static_cast<double>(entries.size());
    double foretold = static_cast<double>(end_ - first) / per_entry * 1.05;
    double n = entries.size();
    entries.reserve(static_cast<size_t>(foretold < 2 * n ? 2 * n : foretold > 4 * n ? 4 * n : foretold));
  }

  // The key at `index` of `keys_like` (interned) when it is `text`, else an empty text.
  static Text known_key(const OrderedMap<PortDirection>* keys_like, size_t index, std::string_view text) {
    if (keys_like == nullptr || index >= keys_like->size()) return Text();
    const Text& known = keys_like->at_index(index).first;
    if (known.size() != text.size()) return Text();
    for (size_t i = 0; i < text.size(); ++i)
      if (known.data()[i] != text[i]) return Text();
    return known;
  }

  // Interned keys are equal exactly when they are the same bytes, so a small map is
  // searched by address.
  static constexpr size_t kPointerSearched = 12;
  template <class V>
  static int64_t find_interned(const OrderedMap<V>& entries, const Text& key) {
    const auto* at = entries.begin();
    for (size_t i = 0, n = entries.size(); i < n; ++i)
      if (at[i].first.data() == key.data() && at[i].first.size() == key.size()) return static_cast<int64_t>(i);
    return -1;
  }

  bool read_attributes(OrderedMap<AttributeVal>& out) {
    return read_map<true>(out, [this](AttributeVal& v) { return read_attribute(v); });
  }

  // --- records ------------------------------------------------------------------------

  // A record as an object of its fields (any order, unknown keys skipped) or as an array
  // of its fields in declared order (which may end early). read_field(i) reads field i.
  template <class ReadField>
  bool read_struct(const Shape& shape, ReadField&& read_field) {
    int c = skip_ws();
    if (c == '{') return read_struct_object(shape, read_field);
    if (c == '[') return read_struct_array(shape, read_field);
    if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
    return fail_invalid_type(shape.name);
  }

  template <class ReadField>
  bool read_struct_object(const Shape& shape, ReadField& read_field) {
    if (!enter()) return false;
    ++p_;
    uint32_t seen = 0;
    int ordinal = 0;
    int c = skip_ws();
    if (c != '}') {
      for (;;) {
        // Records of one kind come with their fields in one order: the field that came at
        // this place last time is tried first, as it is written most often.
        int8_t& predicted = predicted_[shape.id][ordinal < kPredictedKeys ? ordinal : kPredictedKeys - 1];
        ++ordinal;
        int field;
        bool colon_next = end_ - p_ >= 32 && starts_with_key(p_, shape.quoted[predicted]);
        if (colon_next) {
          field = predicted;
          p_ += shape.quoted[field].size - 1;
        } else {
          if (c == kEof) return fail(Msg::EofWhileParsingObject, at_end());
          if (c != '"') return fail(Msg::KeyMustBeAString, past());
          ++p_;
          std::string_view key;
          if (!parse_string<true>(key)) return false;
          field = shape.find(key);
          if (field >= 0) predicted = static_cast<int8_t>(field);
        }
        if (field >= 0) {
          // Refused as soon as the key is read, before its value.
          if (seen & (1u << field))
            return fail_named(Msg::DuplicateField, shape.fields[field], end_lookup_in_object());
          seen |= 1u << field;
        }
        if (colon_next) {
          ++p_;
        } else if (!read_colon()) {
          return false;
        }
        if (field >= 0 ? !read_field(field) : !skip_value<false>()) return false;
        Tail tail = read_tail(false, c);
        if (tail == Tail::Close) break;
        if (tail == Tail::Failed) return false;
      }
    }
    ++p_;
    leave();
    if (uint32_t missing = shape.required & ~seen)  // reported past the '}'
      return fail_named(Msg::MissingField, shape.fields[__builtin_ctz(missing)], here());
    return true;
  }

  template <class ReadField>
  bool read_struct_array(const Shape& shape, ReadField& read_field) {
    if (!enter()) return false;
    ++p_;
    int count = 0;
    int c = skip_ws();
    for (; count < shape.field_count; ++count) {
      if (c == ']') break;
      if (count > 0) {
        if (c == kEof) return fail(Msg::EofWhileParsingList, at_end());
        if (c != ',') return fail(Msg::ExpectedListCommaOrEnd, past());
        ++p_;
        c = skip_ws();
        if (c == ']') return fail(Msg::TrailingComma, past());
      }
      if (c == kEof) return fail(count > 0 ? Msg::EofWhileParsingValue : Msg::EofWhileParsingList, at_end());
      if (!read_field(count)) return false;
      c = skip_ws();
    }
    if (c != ']') {  // every field read: only the end may follow
      if (c == kEof) return fail(Msg::EofWhileParsingList, at_end());
      if (c != ',') return fail(Msg::TrailingCharacters, past());
      ++p_;
      c = skip_ws();
      if (c == ']') return fail(Msg::TrailingComma, past());
      if (c == kEof) return fail(Msg::EofWhileParsingValue, at_end());
      return fail(Msg::TrailingCharacters, past());
    }
    ++p_;
    leave();
    uint32_t absent = ~((1u << count) - 1);
    if (shape.required & absent)  // reported past the ']'
      return fail_length(static_cast<size_t>(count), shape, here());
    return true;
  }

  template <class Record>
  bool read_record(Record& record) {
    return read_struct(ShapeOf<Record>::value, [&](int field) { return read_field(record, field); });
  }

  // Field `field` of the record, read as its list's form says.
#define TESVORI_READ_FIELD_CASE(type, member, key, required, form) \
  case Field::member: return field_##form(record.member, record);
#define TESVORI_READ_FIELD(Record, FIELDS)             \
  bool read_field(Record& record, int field) {         \
    using Field = Record##Field;                       \
    switch (field) { FIELDS(TESVORI_READ_FIELD_CASE) } \
    __builtin_unreachable();                           \
  }
  TESVORI_NETLIST_RECORDS(TESVORI_READ_FIELD)
#undef TESVORI_READ_FIELD
#undef TESVORI_READ_FIELD_CASE

  // The forms of the record lists' fields.
  bool field_u32(uint32_t& out, const auto&) { return read_u32(out); }
  bool field_i64(int64_t& out, const auto&) { return read_i64(out); }
  bool field_direction(PortDirection& out, const auto&) { return read_direction(out); }
  bool field_bits(BitList& out, const auto&) { return read_bits(out); }
  bool field_text(Text& out, const auto&) { return read_string(out, false); }
  bool field_interned_text(Text& out, const auto&) { return read_string(out, true); }
  bool field_attributes(OrderedMap<AttributeVal>& out, const auto&) { return read_attributes(out); }
  bool field_pooled_attributes(OrderedMap<AttributeVal>& out, const auto&) {
    return read_map<true>(out, [this](AttributeVal& v) { return read_attribute(v); }, &parameter_pool_);
  }
  bool field_directions(OrderedMap<PortDirection>& out, const auto&) {
    return read_map<true>(out, [this](PortDirection& d) { return read_direction(d); }, &direction_pool_);
  }
  bool field_connections(OrderedMap<BitList>& out, const Cell& cell) {
    return read_map<true>(out, [this](BitList& b) { return read_bits(b); }, nullptr, &cell.port_directions);
  }
  template <class Record>
  bool field_records(OrderedMap<Record>& out, const auto&) {
    return read_map<false>(out, [this](Record& r) { return read_record(r); });
  }

  const uchar* begin_;
  const uchar* p_;
  const uchar* end_;
  // The lines before counted_, and where the last of them starts.
  const uchar* counted_;
  size_t lines_counted_ = 0;
  size_t counted_line_start_ = 0;
  bool releasing_;
  uintptr_t released_upto_ = 0;
  // Entering an array or object with 1 left fails: at most 127 open at once.
  int remaining_depth_ = 128;
  int8_t predicted_[kShapes][kPredictedKeys] = {};
  std::string scratch_;          // decoded strings that held escapes
  std::vector<BitVal> bits_;     // the bit list being read
  std::vector<uint8_t> frames_;  // open arrays/objects of the value being skipped
  std::tuple<OrderedMap<AttributeVal>, OrderedMap<PortDirection>, OrderedMap<BitList>, OrderedMap<Port>,
             OrderedMap<Cell>, OrderedMap<Memory>, OrderedMap<Netname>, OrderedMap<Module>>
      scratch_maps_;
  TextArena& texts_;
  MapPool<AttributeVal> parameter_pool_;
  MapPool<PortDirection> direction_pool_;
  ReadError error_;
};

Result<Netlist, ReadError> read_netlist(std::string_view bytes, bool releasing) {
  Netlist netlist;
  netlist.texts = std::make_shared<TextArena>();
  Reader reader(bytes, *netlist.texts, releasing);
  if (!reader.read(netlist)) return err(reader.take_error());
  return netlist;
}

// Smaller buffers may share their pages with other allocations; glibc maps these alone.
constexpr size_t kReleasedFrom = size_t{64} << 20;

}  // namespace

Result<Netlist, ReadError> parse_netlist(std::string_view bytes) { return read_netlist(bytes, false); }

Result<Netlist, ReadError> parse_netlist_releasing(std::string& bytes) {
  Result<Netlist, ReadError> result = read_netlist(bytes, bytes.size() >= kReleasedFrom);
  std::string().swap(bytes);
  return result;
}

}  // namespace tesvori
