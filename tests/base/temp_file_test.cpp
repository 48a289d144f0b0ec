// A file put in place only once complete: the unnamed form and the hidden-file form place the
// same text under the same names, and a hidden file an ended process left is cleared.
#include "base/temp_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/os/unnamed_file.hpp"
#include "base/unique_fd.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::base {
namespace {

namespace fs = std::filesystem;

struct Form {
  const char* label;
  TempFile::Form form;
};
// Every placing case runs once for each form, so both forms are held to the same result and the
// same listing afterwards.
const Form forms[] = {{"unnamed where possible", TempFile::Form::unnamed}, {"hidden file", TempFile::Form::named}};

class TempFileTest : public ::testing::Test {
 protected:
  // A fresh folder holding `files`, open as `folder_`.
  void reset(const test::Listing& files) {
    // The old folder's descriptor is closed before that folder is removed and rebuilt, so folder_
    // never points into a previous case's folder.
    folder_.reset();
    fs::remove_all(dir_);
    test::make_listing(dir_, files);
    // The TempFile calls below are given this descriptor, and the listings of dir_ show what they
    // left in it.
    folder_.reset(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder_);
  }
  // One file of `form` with the text "new", placed by `place` (nothing when null); what that
  // answered.
  Status write_and_place(TempFile::Form form, Status (TempFile::*place)(const char*), const char* name) {
    TempFile temp(folder_.get(), "target", form);
    if (auto st = temp.create(); !st) return st;
    // A short write counts as a failure too, since the after listings expect the text to be
    // exactly "new".
    if (::write(temp.fd(), "new", 3) != 3) return fail(Error::Unexpected);
    // With no place member, the temp file goes out of scope unplaced; the "never placed" case
    // expects only the old target to remain afterwards.
    return place ? (temp.*place)(name) : Status{};
  }

  test::TempHome home_;
  // dir_ is a subfolder of the temporary home, so remove_all in reset never removes the home
  // itself.
  fs::path dir_ = fs::path(home_.path()) / "d";
  UniqueFd folder_;
};

TEST_F(TempFileTest, BothFormsPlaceTheTextWholeUnderItsNameAndLeaveNothingElse) {
  struct Case {
    const char* label;
    test::Listing before;
    Status (TempFile::*place)(const char*);
    Status want;
    test::Listing after;
  };
  const Case cases[] = {
      {"taken while free", {{"other", "o"}}, &TempFile::take, {}, {{"other", "o"}, {"target", "new"}}},
      {"take refuses a taken name",
       {{"target", "old"}},
       &TempFile::take,
       fail(Error::PathAlreadyExists),
       {{"target", "old"}}},
      {"replace takes a free name", {}, &TempFile::replace, {}, {{"target", "new"}}},
      {"replace replaces", {{"target", "old"}}, &TempFile::replace, {}, {{"target", "new"}}},
      {"never placed", {{"target", "old"}}, nullptr, {}, {{"target", "old"}}},
  };
  for (const auto& f : forms) {
    for (const auto& c : cases) {
      reset(c.before);
      // Status is compared whole, so a refusal must carry PathAlreadyExists and not just any
      // failure.
      EXPECT_EQ(write_and_place(f.form, c.place, "target"), c.want) << f.label << ", " << c.label;
      EXPECT_EQ(test::listing(dir_), c.after) << f.label << ", " << c.label;
    }
  }
}

TEST_F(TempFileTest, WhileWrittenOnlyTheHiddenFormHasAName) {
  reset({});
  const int probe = os::open_unnamed(folder_.get());
  // The test is skipped rather than failed where open_unnamed fails in this folder; the probe is
  // only a check and is closed at once.
  if (probe < 0) GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
  ::close(probe);
  {
    TempFile temp(folder_.get(), "target", TempFile::Form::unnamed);
    ASSERT_TRUE(temp.create());
    // An unnamed file leaves the folder empty while it is being written.
    EXPECT_EQ(test::listing(dir_), test::Listing{});
  }
  {
    TempFile temp(folder_.get(), "target", TempFile::Form::named);
    ASSERT_TRUE(temp.create());
    const test::Listing seen = test::listing(dir_);
    ASSERT_EQ(seen.size(), 1u);
    // The hidden file's name begins with a dot, the target's name and this process's pid, with
    // more after a final dot.
    EXPECT_TRUE(seen.begin()->first.starts_with(".target." + std::to_string(::getpid()) + ".")) << seen.begin()->first;
  }
}

TEST_F(TempFileTest, AHiddenFileItsProcessLeftGoesOnceThatProcessHasEnded) {
  reset({{"target", "old"}});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // ends part-way: its file is neither placed nor removed
    // _exit below skips this TempFile's destructor, so the partial file stays just as a process
    // that ended part-way would leave it.
    TempFile temp(folder_.get(), "target", TempFile::Form::named);
    ::_exit(temp.create() && ::write(temp.fd(), "partial", 7) == 7 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit status of 0 means the child did create and write its file, so the listing below must
  // find it.
  ASSERT_EQ(status, 0);
  test::Listing left = test::listing(dir_);
  // With target taken out, the child's hidden file must be the only other entry.
  ASSERT_EQ(left.erase("target"), 1u);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.begin()->first.starts_with(".target." + std::to_string(child) + ".")) << left.begin()->first;
  EXPECT_EQ(left.begin()->second, "partial");
  // Once the child has ended, remove_stale clears its hidden file, while target keeps its old
  // text.
  TempFile::remove_stale(folder_.get(), {"other", "target"});
  EXPECT_EQ(test::listing(dir_), (test::Listing{{"target", "old"}}));
}

}  // namespace
}  // namespace zimbrel::base
