// file_read.h: reading a whole file, with hooks around its blocking system calls.
#pragma once

#include <cstddef>
#include <string>

#include "core/core_error.h"
#include "core/result.h"

namespace tesvori {

// What a file read does around its blocking system calls (a FIFO may block in open()
// and read() without end). The Python layer releases the interpreter lock in `block`,
// takes it back in `unblock` and checks for Ctrl-C in `interrupted`. `interrupted` is
// called, between `unblock` and the next `block`, on every EINTR and every
// kInterruptCheckBytes read; when it gives true the read ends with a FileError whose
// os_error is EINTR, the hook keeping the reason. Null members do nothing.
struct FileReadHooks {
  void (*block)(void* user) = nullptr;
  void (*unblock)(void* user) = nullptr;
  bool (*interrupted)(void* user) = nullptr;
  void* user = nullptr;
};
inline constexpr size_t kInterruptCheckBytes = size_t{32} << 20;

// Reads a whole file. Failures carry the operating system's text and " (os error N)";
// a path holding a NUL byte fails before any system call.
Result<std::string, FileError> read_whole_file(const std::string& path, const FileReadHooks& hooks = {});

}  // namespace tesvori
