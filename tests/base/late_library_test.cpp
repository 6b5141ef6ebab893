/*
 * Loads real and invented shared libraries to check how LateLibrary reports trouble. Construction
 * does not end the process on failure: status() carries the reason, and a later entry() call for
 * something unavailable ends the process with that same reason. The C library serves as the real
 * one, since getpid gives a result that can be compared directly.
 */
#include "base/late_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <string>

namespace qorvex {
namespace {

TEST(LateLibrary, OpensOnlyALibraryThatHasEveryEntry) {
  struct Case {
    const char* library;
    std::array<const char*, 2> entries;
    const char* error;  // nullptr: it opens
  } cases[] = {
      {"libc.so.6", {"getpid", "getppid"}, nullptr},
      {"libc.so.6", {"getpid", "qorvex_no_such_entry"}, "libc.so.6 has no qorvex_no_such_entry: it is older than the program needs"},
      {"libqorvex-no-such-library.so.1", {"getpid", "getppid"}, "cannot load libqorvex-no-such-library.so.1: "},
  };
  for (const auto& c : cases) {
    const LateLibrary library(c.library, c.entries);
    const Status status = library.status();
    if (c.error == nullptr) {
      EXPECT_TRUE(status.ok()) << c.library << ": " << status.error();
    } else {
      ASSERT_FALSE(status.ok()) << c.library;
      // Compares the beginning only, because the loader's own explanation may follow the colon.
      EXPECT_EQ(status.error().rfind(c.error, 0), 0u) << status.error();
    }
  }
}

TEST(LateLibrary, ForwardsToTheLibrarysOwnEntry) {
  constexpr const char* kEntries[] = {"getpid"};
  const LateLibrary library("libc.so.6", kEntries);
  ASSERT_TRUE(library.status().ok());
  // The template argument is the function's type, so the returned entry can be called straight
  // away.
  EXPECT_EQ(library.entry<decltype(::getpid)>("getpid")(), ::getpid());
}

TEST(LateLibraryDeathTest, EndsTheProcessWithTheReasonWhenAnEntryIsMissing) {
  constexpr const char* kEntries[] = {"getpid"};
  const LateLibrary missing("libqorvex-no-such-library.so.1", kEntries);
  // The call runs in a child process, which lets the test continue after the death.
  EXPECT_DEATH(missing.entry<decltype(::getpid)>("getpid"), "cannot load libqorvex-no-such-library.so.1");
  const LateLibrary opened("libc.so.6", kEntries);
  // Here the library opened fine, and asking for a name outside kEntries is what fails.
  EXPECT_DEATH(opened.entry<decltype(::getpid)>("qorvex_no_such_entry"), "libc.so.6 has no qorvex_no_such_entry");
}

}  // namespace
}  // namespace qorvex
