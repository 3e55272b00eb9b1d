// result.h: Result<T, E>, the value-or-error return type of every core operation.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace tesvori {

// Wraps an error so that Result<T, E> can be built from it unambiguously.
template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Err<F> e) : v_(std::in_place_index<1>, std::move(e.error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { assert(!ok()); return std::get<1>(v_); }
  const E& error() const& { assert(!ok()); return std::get<1>(v_); }
  E&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// Result of an operation that gives nothing but may fail.
template <class E>
using Status = Result<Unit, E>;

template <class E>
Status<E> ok_status() {
  return Status<E>(Unit{});
}

}  // namespace tesvori

// Returns the error of `expr` from the enclosing function, or evaluates to its value.
#define TESVORI_TRY(var, expr)                    \
  auto var##_result_ = (expr);                    \
  if (!var##_result_.ok())                        \
    return ::tesvori::err(std::move(var##_result_).error()); \
  auto var = std::move(var##_result_).value()

#define TESVORI_TRY_STATUS(expr)                  \
  do {                                            \
    auto tesvori_status_ = (expr);                \
    if (!tesvori_status_.ok())                    \
      return ::tesvori::err(std::move(tesvori_status_).error()); \
  } while (0)
