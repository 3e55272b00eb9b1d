// file_read_test.cpp: whole-file reads and the hooks around their blocking calls.
#include "core/file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "temp_files.h"

namespace tesvori {
namespace {

using testing::TempDir;

// The hooks see every blocking stretch of a read closed again, and an endless file ends
// when they say so.
struct HookLog {
  int blocked = 0, unblocked = 0, asked = 0;
  bool inside = false;
};

FileReadHooks logging_hooks(HookLog& log) {
  return FileReadHooks{
      [](void* u) {
        auto* l = static_cast<HookLog*>(u);
        EXPECT_FALSE(l->inside);
        l->inside = true;
        ++l->blocked;
      },
      [](void* u) {
        auto* l = static_cast<HookLog*>(u);
        EXPECT_TRUE(l->inside);
        l->inside = false;
        ++l->unblocked;
      },
      [](void* u) {
        auto* l = static_cast<HookLog*>(u);
        EXPECT_FALSE(l->inside);
        return ++l->asked == 3;
      },
      &log};
}

TEST(ReadWholeFileHooks, AnEndlessFileEndsWhenTheHookSaysSo) {
  HookLog log;
  auto read = read_whole_file("/dev/zero", logging_hooks(log));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().os_error, EINTR);
  EXPECT_EQ(log.asked, 3);  // once per kInterruptCheckBytes read
  EXPECT_EQ(log.blocked, 3);
  EXPECT_EQ(log.unblocked, 3);
  EXPECT_FALSE(log.inside);
}

TEST(ReadWholeFileHooks, AnOrdinaryReadIsOneBlockingStretch) {
  TempDir dir;
  HookLog log;
  auto read = read_whole_file(dir.write("f.txt", "module top\n"), logging_hooks(log));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "module top\n");
  EXPECT_EQ(log.blocked, 1);
  EXPECT_EQ(log.unblocked, 1);
  EXPECT_EQ(log.asked, 0);
  auto missing = read_whole_file(dir.path() + "/none", logging_hooks(log));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(log.blocked, log.unblocked);
}

}  // namespace
}  // namespace tesvori
