// The control socket's answers against a small binding table.
#include "event_tap/socket/answer.hpp"

#include <gtest/gtest.h>

#include "config/schema.hpp"

using namespace zimbrel;
using namespace zimbrel::event_tap::socket;

namespace {

hotkeys::Command reload() { return hotkeys::Command{config::Command::Reload}; }
hotkeys::Command toggle() { return hotkeys::Command{config::Command::ToggleHotkeys}; }

// Five bindings cover each case: a name with a command, a name without one, a command without a
// name, a name with a leading space, and a second binding with an earlier name.
std::vector<hotkeys::Hotkey> table() {
  std::vector<hotkeys::Hotkey> t(5);
  t[0].name = "Reload";
  t[0].command = reload();
  t[1].name = "No Command";  // a multi-tap binding, say
  t[2].command = toggle();   // no name
  t[3].name = " Spaced";
  t[3].command = toggle();
  t[4].name = "Reload";  // a second binding of the same name is never reached
  t[4].command = toggle();
  return t;
}

// Only t[0], t[3] and t[4] have both a name and a command, so the duplicate "Reload" is listed
// twice, in table order.
TEST(SocketAnswer, ListNamesTheBindingsWithANameAndACommandInOrder) {
  auto t = table();
  Answer a = answer("LIST\r\n", t);
  EXPECT_EQ(a.reply.text(), "Reload\n Spaced\nReload\n");
  EXPECT_EQ(a.worker, Worker::none);
  EXPECT_EQ(answer("LIST", {}).reply.text(), "");
}

TEST(SocketAnswer, SchemaIsTheSchemaAndANewline) {
  EXPECT_EQ(answer("SCHEMA", {}).reply.text(), std::string(config::schema()) + "\n");
}

TEST(SocketAnswer, RunTakesTheFirstBindingOfExactlyThatName) {
  auto t = table();
  Answer a = answer("RUN Reload", t);
  EXPECT_EQ(a.reply.text(), "OK\n");
  EXPECT_EQ(a.worker, Worker::run);
  EXPECT_EQ(a.command, reload());

  // A named binding without a command still answers OK, but starts no worker and carries no
  // command.
  Answer none = answer("RUN No Command", t);
  EXPECT_EQ(none.reply.text(), "OK\n");
  EXPECT_EQ(none.worker, Worker::none);
  EXPECT_FALSE(none.command);

  // Only the single space after RUN is a separator: "RUN  Spaced" leaves " Spaced", which matches
  // t[3], while "RUN  Reload" leaves " Reload", which matches nothing. Matching is case-sensitive.
  EXPECT_EQ(answer("RUN  Spaced", t).worker, Worker::run);
  EXPECT_EQ(answer("RUN reload", t).reply.text(), "ERR unknown\n");
  EXPECT_EQ(answer("RUN  Reload", t).reply.text(), "ERR unknown\n");
  EXPECT_EQ(answer("RUN Reload", {}).reply.text(), "ERR unknown\n");
  EXPECT_EQ(answer("RUN    ", t).reply.text(), "ERR bad request\n");
}

TEST(SocketAnswer, ExecAcceptsExactlyOneCommand) {
  Answer a = answer(R"(EXEC {"config":"Reload"})", {});
  EXPECT_EQ(a.reply.text(), "OK\n");
  EXPECT_EQ(a.worker, Worker::exec);
  EXPECT_EQ(a.command, reload());

  // Spaces around the JSON are accepted, and the member "colour" is passed over, nested values and
  // all.
  Answer m =
      answer(R"(EXEC  {"macos":{"command":"applescript","app":"None","text":"beep","colour":[1,{"x":2}]}} )", {});
  ASSERT_EQ(m.reply.text(), "OK\n");
  const auto& mac = std::get<macos::actions::Command>(m.command->value);
  EXPECT_EQ(mac.command, macos::actions::Action::applescript);
  EXPECT_EQ(mac.app, macos::actions::App::None);
  EXPECT_EQ(mac.text, "beep");

  // A line gives ERR parse, with no worker, when it has an empty object, text after the object, a
  // non-object, two commands, an unknown command, cut-off JSON, or a tab where spaces would be
  // trimmed.
  for (const char* line : {R"(EXEC {})", R"(EXEC {"config":"Reload"} {})", R"(EXEC {"config":"Reload"} 1)",
                           R"(EXEC [])", R"(EXEC "Reload")", R"(EXEC {"config":"Reload","ucs":{}})",
                           R"(EXEC {"config":"Nope"})", R"(EXEC {"config":)", "EXEC \t"}) {
    Answer bad = answer(line, {});
    EXPECT_EQ(bad.reply.text(), "ERR parse\n") << line;
    EXPECT_EQ(bad.worker, Worker::none) << line;
  }
  // With nothing but spaces after EXEC, the line is malformed, not a JSON error.
  EXPECT_EQ(answer("EXEC", {}).reply.text(), "ERR bad request\n");
  EXPECT_EQ(answer("EXEC   ", {}).reply.text(), "ERR bad request\n");
}

}  // namespace
