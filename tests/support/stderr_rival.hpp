#pragma once
// A second writer of the same standard error that takes the room a caller found between its look
// and its write: once armed, just before the next write to the pipe or terminal that standard
// error is then, from whatever descriptor (a description of the caller's own included), it runs
// `take` (filling the pipe, say), and then lets that write go on. The test program's write(2)
// (stderr_rival.cpp, built into the test) stands in front of the system's for it.
//
//   arm_stderr_rival([&] { c.fill(); });
//   write_a_line();                       // must return at once all the same
//   c.expect(stderr_rival_came(), "no write was tried");
#include <functional>

namespace zimbrel::test {

void arm_stderr_rival(std::function<void()> take);
// Whether it has taken the room since it was last armed.
bool stderr_rival_came();

}  // namespace zimbrel::test
