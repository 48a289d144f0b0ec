// The calls that differ by system: this system's form and the portable one, called side by
// side, give the same outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/os/cloexec_socket.hpp"
#include "base/os/peer_uid.hpp"
#include "base/os/rename_no_replace.hpp"
#include "base/unix_socket.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::base::os {
namespace {

namespace fs = std::filesystem;

struct RenameForm {
  const char* label;
  int (*rename)(int, const char*, int, const char*);
  bool folders;  // whether it moves a folder (the portable form's hard link cannot)
};
const RenameForm rename_forms[] = {{"this system's", &rename_no_replace, true},
                                   {"portable", &portable::rename_no_replace, false}};

TEST(RenameNoReplace, BothFormsMoveToAFreeNameAndLeaveATakenOne) {
  struct Case {
    const char* label;
    test::Listing before;
    const char* from;
    const char* to;
    int err;
    test::Listing after;  // none: as before
  };
  const Case cases[] = {
      {"a free name", {{"a", "A"}}, "a", "b", 0, {{"b", "A"}}},
      {"a taken name", {{"a", "A"}, {"b", "B"}}, "a", "b", EEXIST, {}},
      {"a name taken by a folder", {{"a", "A"}, {"b", "<dir>"}}, "a", "b", EEXIST, {}},
      {"no such file", {{"b", "B"}}, "a", "c", ENOENT, {}},
      {"a folder to a free name", {{"a", "<dir>"}}, "a", "b", 0, {{"b", "<dir>"}}},
      {"a folder to a taken name", {{"a", "<dir>"}, {"b", "B"}}, "a", "b", EEXIST, {}},
  };
  test::TempHome home;
  const fs::path dir = fs::path(home.path()) / "d";
  for (const auto& form : rename_forms) {
    for (const auto& c : cases) {
      const auto moved = c.before.find(c.from);
      if (moved != c.before.end() && moved->second == "<dir>" && !form.folders) continue;
      fs::remove_all(dir);
      test::make_listing(dir, c.before);
      const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(folder, 0);
      EXPECT_EQ(form.rename(folder, c.from, folder, c.to), c.err) << form.label << ", " << c.label;
      ::close(folder);
      EXPECT_EQ(test::listing(dir), c.after.empty() ? c.before : c.after) << form.label << ", " << c.label;
    }
  }
}

struct SocketForm {
  const char* label;
  int (*socket)(int, int);
  int (*accept)(int);
};
const SocketForm socket_forms[] = {{"this system's", &socket_cloexec, &accept_cloexec},
                                   {"portable", &portable::socket_cloexec, &portable::accept_cloexec}};

bool closes_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(CloexecSocket, BothFormsGiveConnectionsThatAChildDoesNotInherit) {
  test::TempHome home;
  const std::string path = home.path() + "/s.sock";
  for (const auto& form : socket_forms) {
    SCOPED_TRACE(form.label);
    const int listening = form.socket(AF_UNIX, SOCK_STREAM);
    ASSERT_GE(listening, 0);
    EXPECT_TRUE(closes_on_exec(listening));
    ::unlink(path.c_str());
    auto address = unix_socket::address(path);
    ASSERT_TRUE(address);
    ASSERT_EQ(::bind(listening, address->get(), address->length), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    auto client = unix_socket::connect(path);
    ASSERT_TRUE(client);
    const int accepted = form.accept(listening);
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(closes_on_exec(accepted));
    ASSERT_EQ(::write(*client, "x", 1), 1);
    char got = 0;
    EXPECT_EQ(::read(accepted, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    ::close(accepted);
    ::close(*client);
    ::close(listening);
  }
}

TEST(CloexecSocket, BothFormsFailAlike) {
  for (const auto& form : socket_forms) {
    SCOPED_TRACE(form.label);
    errno = 0;
    EXPECT_EQ(form.socket(-1, SOCK_STREAM), -1);
    EXPECT_EQ(errno, EAFNOSUPPORT);
    const int not_listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    errno = 0;
    EXPECT_EQ(form.accept(not_listening), -1);
    EXPECT_EQ(errno, EINVAL);
    ::close(not_listening);
    errno = 0;
    EXPECT_EQ(form.accept(-1), -1);
    EXPECT_EQ(errno, EBADF);
  }
}

TEST(PeerUid, TheUserAtTheOtherEndOfAConnectionAndNoneElsewhere) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(peer_uid(pair[0]), ::geteuid());
  ::close(pair[0]);
  ::close(pair[1]);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(peer_uid(pipe_ends[0]), std::nullopt);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace zimbrel::base::os
