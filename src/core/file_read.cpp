// file_read.cpp: whole-file reads that a hook can interrupt.
#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tesvori {
namespace {

FileError os_error(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may not be in the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return FileError{std::string(text) + " (os error " + std::to_string(code) + ")", code};
}

// The hook that ended the read has the real reason (KeyboardInterrupt, say).
FileError interrupted_read() { return FileError{"file read interrupted", EINTR}; }

// The hooks' block/unblock bracket, closed on every path (an allocation failure while
// data is appended included), so that the caller never returns without its lock.
class BlockingSection {
 public:
  explicit BlockingSection(const FileReadHooks& hooks) : hooks_(hooks) { enter(); }
  ~BlockingSection() { leave(); }
  BlockingSection(const BlockingSection&) = delete;
  BlockingSection& operator=(const BlockingSection&) = delete;

  // Leaves the section to ask the hook, and enters it again unless the read stops.
  bool interrupted() {
    if (hooks_.interrupted == nullptr) return false;
    leave();
    bool stop = hooks_.interrupted(hooks_.user);
    if (!stop) enter();
    return stop;
  }

 private:
  void enter() {
    if (hooks_.block != nullptr) hooks_.block(hooks_.user);
    inside_ = true;
  }
  void leave() {
    if (inside_ && hooks_.unblock != nullptr) hooks_.unblock(hooks_.user);
    inside_ = false;
  }

  const FileReadHooks& hooks_;
  bool inside_ = false;
};

}  // namespace

Result<std::string, FileError> read_whole_file(const std::string& path, const FileReadHooks& hooks) {
  if (path.find('\0') != std::string::npos) return err(FileError{"file name contained an unexpected NUL byte", 0});
  BlockingSection section(hooks);
  int fd;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
    if (errno != EINTR) return err(os_error(errno));
    if (section.interrupted()) return err(interrupted_read());
  }
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char chunk[1 << 16];
  size_t until_check = kInterruptCheckBytes;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      int code = errno;  // before a hook can change it
      if (code == EINTR && !section.interrupted()) continue;
      ::close(fd);
      return err(code == EINTR ? interrupted_read() : os_error(code));
    }
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
    if (static_cast<size_t>(n) >= until_check) {
      until_check = kInterruptCheckBytes;
      if (section.interrupted()) {
        ::close(fd);
        return err(interrupted_read());
      }
    } else {
      until_check -= static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return data;
}

}  // namespace tesvori
