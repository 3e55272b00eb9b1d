// py_ref.h: PyRef, the owner of one strong reference to a Python object.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace tesvori::py {

// Whether a reference is taken over or shared is said where the owner is made:
// PyRef::steal(new_reference) or PyRef::borrow(borrowed). There is no implicit
// conversion from a raw pointer, so no call site can leak or double-release by accident.
class PyRef {
 public:
  PyRef() noexcept = default;
  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;
  PyRef(PyRef&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  PyRef& operator=(PyRef&& other) noexcept {
    if (this != &other) {
      PyObject* old = ptr_;
      ptr_ = other.ptr_;
      other.ptr_ = nullptr;
      Py_XDECREF(old);
    }
    return *this;
  }
  ~PyRef() { Py_XDECREF(ptr_); }

  // Takes over a new reference; null stays null (the failed call's exception is set).
  static PyRef steal(PyObject* new_reference) noexcept { return PyRef(new_reference); }
  // Adds a reference of its own to a borrowed pointer.
  static PyRef borrow(PyObject* borrowed) noexcept {
    Py_XINCREF(borrowed);
    return PyRef(borrowed);
  }

  PyObject* get() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  // Gives up ownership: the caller now holds the reference (a "new reference" return).
  [[nodiscard]] PyObject* release() noexcept { return std::exchange(ptr_, nullptr); }
  // A new reference for the caller, this owner keeping its own.
  [[nodiscard]] PyObject* new_reference() const noexcept {
    Py_XINCREF(ptr_);
    return ptr_;
  }

 private:
  explicit PyRef(PyObject* p) noexcept : ptr_(p) {}
  PyObject* ptr_ = nullptr;
};

}  // namespace tesvori::py
