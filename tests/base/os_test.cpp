// The calls that differ by system: this system's form and the portable one, called side by
// side, give the same outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "base/os/cloexec_socket.hpp"
#include "base/os/nonblocking_write.hpp"
#include "base/os/peer_uid.hpp"
#include "base/os/rename_no_replace.hpp"
#include "base/unix_socket.hpp"
#include "support/files.hpp"
#include "support/pipe_case.hpp"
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

using Way = NonblockingWriter::Way;

struct WriterForm {
  const char* label;
  NonblockingWriter (*make)(int);
  bool own_descriptions;  // a pipe, a FIFO or a terminal gets a description of the caller's own
};
#if defined(__linux__)
constexpr bool own_descriptions_here = true;
constexpr bool splice_here = true;  // a pipe that cannot be opened anew is written through splice
#else
constexpr bool own_descriptions_here = false;
constexpr bool splice_here = false;
#endif
const WriterForm writer_forms[] = {{"this system's", &nonblocking_writer, own_descriptions_here},
                                   {"portable", &portable::nonblocking_writer, false}};

bool nonblocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Fills what `fd` writes to, so that its next write would wait; its flags as they were.
void fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(512, 'x');
  // A terminal hands what it holds on to its other side a moment later, which makes room again:
  // full once it has reported no room for a while.
  pollfd out{fd, POLLOUT, 0};
  do {
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    while (::write(fd, "x", 1) == 1) {
    }
  } while (::poll(&out, 1, 100) > 0);
  ::fcntl(fd, F_SETFL, flags);
}

// Reads all that waits at `fd` (non-blocking), once something does (a terminal passes what is
// written to its other side a moment later), for a second at most.
std::string drain(int fd) {
  pollfd in{fd, POLLIN, 0};
  (void)::poll(&in, 1, 1000);
  std::string got;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, std::size_t(n));
  return got;
}

// Whether `w` reports room while `read` is read, within a few seconds.
bool room_once_read(const NonblockingWriter& w, int read) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    (void)drain(read);
    if (w.wait_for_room(10)) return true;
  }
  return false;
}

// A blocking writing end and its non-blocking reading end, closed with the pair.
struct Ends {
  int write = -1;
  int read = -1;
  Ends() = default;
  Ends(const Ends&) = delete;
  ~Ends() {
    if (write >= 0) ::close(write);
    if (read >= 0) ::close(read);
  }
};

void make_pipe(Ends& e) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  e.read = fds[0];
  e.write = fds[1];
  ::fcntl(e.read, F_SETFL, O_NONBLOCK);
}

// A terminal (a pseudo-terminal's side that programs write to, its output unprocessed), read
// from its other side.
void make_terminal(Ends& e) {
  e.read = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(e.read, 0);
  ASSERT_EQ(::grantpt(e.read), 0);
  ASSERT_EQ(::unlockpt(e.read), 0);
  e.write = ::open(::ptsname(e.read), O_RDWR | O_NOCTTY);
  ASSERT_GE(e.write, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(e.write, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(e.write, TCSANOW, &raw), 0);
  ::fcntl(e.read, F_SETFL, O_NONBLOCK);
}

// A blocking pipe or terminal, which a write that may wait would wait on once full: a
// description of the caller's own where the system gives one, else nothing is written; the
// shared description stays blocking, and no write waits.
TEST(NonblockingWrite, APipeOrATerminalIsWrittenThroughADescriptionOfItsOwnOrNotAtAll) {
  for (const auto& form : writer_forms) {
    for (const auto make : {&make_pipe, &make_terminal}) {
      SCOPED_TRACE(std::string(form.label) + (make == &make_pipe ? ", a pipe" : ", a terminal"));
      Ends e;
      make(e);
      ASSERT_FALSE(HasFatalFailure());
      const NonblockingWriter w = form.make(e.write);
      EXPECT_EQ(w.way(), form.own_descriptions ? Way::own : Way::none);
      EXPECT_FALSE(nonblocking(e.write));
      errno = 0;
      if (form.own_descriptions) {
        EXPECT_EQ(w.write("line\n", 5), 5);
        EXPECT_EQ(drain(e.read), "line\n");
      } else {
        EXPECT_EQ(w.write("line\n", 5), -1);
        EXPECT_EQ(errno, EAGAIN);
        EXPECT_FALSE(w.wait_for_room(1000));  // at once: no waiting would let it write
      }
      fill(e.write);
      errno = 0;
      EXPECT_EQ(w.write("line\n", 5), -1);  // at once, full
      EXPECT_EQ(errno, EAGAIN);
      EXPECT_FALSE(w.wait_for_room(20));
      if (form.own_descriptions) {
        EXPECT_TRUE(room_once_read(w, e.read));
      } else {
        EXPECT_FALSE(drain(e.read).empty());
        EXPECT_FALSE(w.wait_for_room(1000));
      }
      EXPECT_FALSE(nonblocking(e.write));
    }
  }
}

// What never waits as it is gets written as it is: a regular file, at the offset that its
// other writers share; /dev/null; a socket, by sends that do not wait; a descriptor that is
// non-blocking already (on Linux, a pipe still through a description of the caller's own).
TEST(NonblockingWrite, WhatNeverWaitsAsItIsIsWrittenAsItIs) {
  test::TempHome home;
  for (const auto& form : writer_forms) {
    SCOPED_TRACE(form.label);
    const std::string path = home.path() + "/file";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "a", 1), 1);
    {
      const NonblockingWriter w = form.make(file);
      EXPECT_EQ(w.way(), Way::write);
      EXPECT_EQ(w.write("b", 1), 1);
      EXPECT_TRUE(w.wait_for_room(0));
    }
    ASSERT_EQ(::write(file, "c", 1), 1);
    ::close(file);
    EXPECT_EQ(test::read_file(path), "abc");

    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    EXPECT_EQ(form.make(null).way(), Way::write);
    EXPECT_EQ(form.make(null).write("x", 1), 1);
    ::close(null);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    {
      const NonblockingWriter w = form.make(pair[0]);
      EXPECT_EQ(w.way(), Way::send);
      EXPECT_EQ(w.write("x", 1), 1);
      while (w.write("xxxxxxxx", 8) > 0) {
      }
      EXPECT_EQ(errno, EAGAIN);
      EXPECT_FALSE(nonblocking(pair[0]));
    }
    ::close(pair[1]);
#if defined(MSG_NOSIGNAL)
    // Its reader gone: the send fails, and raises no SIGPIPE that would end this process.
    errno = 0;
    EXPECT_EQ(form.make(pair[0]).write("x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
#endif
    ::close(pair[0]);

    Ends e;
    make_pipe(e);
    ::fcntl(e.write, F_SETFL, O_NONBLOCK);
    const NonblockingWriter w = form.make(e.write);
    EXPECT_EQ(w.way(), form.own_descriptions ? Way::own : Way::write);
    EXPECT_EQ(w.write("x", 1), 1);
    fill(e.write);
    EXPECT_EQ(w.write("x", 1), -1);
    EXPECT_EQ(errno, EAGAIN);
  }
}

// Its reader gone, and a closed descriptor: the write fails at once, as a write to them would. A
// pipe is opened anew all the same, and its write fails with EPIPE (and SIGPIPE); a FIFO is not
// (no reader, no open), and its writes fail with EPIPE alike. With no description of its own,
// a blocking pipe or FIFO gets nothing written, its reader there or not.
TEST(NonblockingWrite, WithItsReaderGoneOrClosedTheWriteFailsAtOnce) {
  test::TempHome home;
  const std::string fifo = home.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction was {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &was), 0);
  for (const auto& form : writer_forms) {
    SCOPED_TRACE(form.label);
    Ends pipe;
    make_pipe(pipe);
    ::close(std::exchange(pipe.read, -1));
    const NonblockingWriter to_pipe = form.make(pipe.write);
    EXPECT_EQ(to_pipe.way(), form.own_descriptions ? Way::own : Way::none);
    errno = 0;
    EXPECT_EQ(to_pipe.write("x", 1), -1);
    EXPECT_EQ(errno, form.own_descriptions ? EPIPE : EAGAIN);

    Ends named;
    named.read = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    named.write = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(named.write, 0);
    ::close(std::exchange(named.read, -1));
    const NonblockingWriter to_fifo = form.make(named.write);
    EXPECT_EQ(to_fifo.way(), form.own_descriptions ? Way::gone : Way::none);
    errno = 0;
    EXPECT_EQ(to_fifo.write("x", 1), -1);
    EXPECT_EQ(errno, form.own_descriptions ? EPIPE : EAGAIN);

    errno = 0;
    EXPECT_EQ(form.make(999).write("x", 1), -1);
    EXPECT_EQ(errno, EBADF);
  }
  ::sigaction(SIGPIPE, &was, nullptr);
}

// A pipe or a FIFO of another user (root's, in a process of a user of its own), which cannot be
// opened anew: each piece goes through a pipe of the writer's own, moved in whole or not at all.
// Full, it takes nothing, and once read, the next piece comes alone, after what came before; a
// piece longer than PIPE_BUF goes PIPE_BUF at a time; its reader gone, the write fails with EPIPE.
[[noreturn]] void pipe_of_another_user_case() {
  test::Case c;
  Ends pipe;
  Ends pipe_unread;
  Ends fifo;
  Ends fifo_unread;
  make_pipe(pipe);
  make_pipe(pipe_unread);
  {
    test::TempHome home;
    for (Ends* e : {&fifo, &fifo_unread}) {
      const std::string path = home.path() + (e == &fifo ? "/fifo" : "/unread");
      c.expect(::mkfifo(path.c_str(), 0600) == 0, "no FIFO");
      e->read = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      e->write = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      c.expect(e->read >= 0 && e->write >= 0, "the FIFO not opened");
    }
  }
  ::close(std::exchange(pipe_unread.read, -1));
  ::close(std::exchange(fifo_unread.read, -1));
  (void)c.no_threads(/*stderr_of_another=*/true);
  ::signal(SIGPIPE, SIG_IGN);
  const struct {
    const char* label;
    Ends& ends;
    Ends& unread;
  } kinds[] = {{"a pipe", pipe, pipe_unread}, {"a FIFO", fifo, fifo_unread}};
  for (const auto& k : kinds) {
    const std::string label = k.label;
    const NonblockingWriter w = nonblocking_writer(k.ends.write);
    c.expect(w.way() == Way::splice, label + ": not written through splice");
    c.expect(w.write("one\n", 4) == 4 && drain(k.ends.read) == "one\n", label + ": not written");
    fill(k.ends.write);
    errno = 0;
    c.expect(w.write("two\n", 4) == -1 && errno == EAGAIN, label + ": not EAGAIN when full");
    c.expect(!w.wait_for_room(20), label + ": room reported when full");
    c.expect(room_once_read(w, k.ends.read), label + ": no room once read");
    c.expect(w.write("three\n", 6) == 6 && drain(k.ends.read) == "three\n",
             label + ": not the next piece alone once read");
    const std::string longer(PIPE_BUF + 1, 'b');
    c.expect(w.write(longer.data(), longer.size()) == PIPE_BUF && drain(k.ends.read) == std::string(PIPE_BUF, 'b'),
             label + ": not PIPE_BUF bytes of a longer piece");
    c.expect(!nonblocking(k.ends.write), label + ": the shared description made non-blocking");
    errno = 0;
    c.expect(nonblocking_writer(k.unread.write).write("x", 1) == -1 && errno == EPIPE,
             label + ": not EPIPE with its reader gone");
  }
  c.pass();
}

TEST(NonblockingWrite, APipeOrAFIFOOfAnotherUserIsWrittenWithoutOpeningIt) {
  if (!splice_here) GTEST_SKIP() << "no splice here: nothing is written to them";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
  test::passes(pipe_of_another_user_case);
}

// A pseudo-terminal's master side is not opened anew (that would make a new terminal): as a
// blocking terminal on a system without descriptions of one's own, it gets nothing written.
TEST(NonblockingWrite, APseudoTerminalsMasterSideIsNotOpenedAnew) {
  Ends e;
  make_terminal(e);
  ASSERT_FALSE(HasFatalFailure());
  const int master = ::dup(e.read);
  ::fcntl(master, F_SETFL, 0);
  for (const auto& form : writer_forms) {
    SCOPED_TRACE(form.label);
    EXPECT_EQ(form.make(master).way(), Way::none);
  }
  ::close(master);
}

// Made anew for each try, a writer writes to what the descriptor is then: replaced (dup2) by
// another pipe, the lines go there.
TEST(NonblockingWrite, AWriterMadeAfterTheDescriptorWasReplacedWritesWhereItNowGoes) {
  for (const auto& form : writer_forms) {
    if (!form.own_descriptions) continue;
    SCOPED_TRACE(form.label);
    Ends first;
    Ends second;
    make_pipe(first);
    make_pipe(second);
    const int fd = ::dup(first.write);
    EXPECT_EQ(form.make(fd).write("one\n", 4), 4);
    ::dup2(second.write, fd);
    EXPECT_EQ(form.make(fd).write("two\n", 4), 4);
    ::close(fd);
    EXPECT_EQ(drain(first.read), "one\n");
    EXPECT_EQ(drain(second.read), "two\n");
  }
}

}  // namespace
}  // namespace zimbrel::base::os
