// The command layer over a stand-in for the transport's two C functions, defined here: each
// call of ptsl_send takes the next scripted answer and records the request; ptsl_free
// counts what comes back. Every path must give each buffer back exactly once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "ptsl.h"
#include "ptsl/exchange.hpp"
#include "ptsl/operations.hpp"
#include "ptsl/raw_queries.hpp"
#include "support/outcome.hpp"
#include "support/stderr_capture.hpp"

namespace {

// One scripted reply: `none` makes ptsl_send return null with no buffer, while `ok` and `error`
// hand out a copy of `text` with is_error 0 or 1.
struct Answer {
  enum Kind { none, ok, error } kind;
  std::string text;
};

struct Transport {
  std::deque<Answer> script;
  std::vector<std::string> requests;  // "<command> <body>"
  std::vector<std::uint8_t*> given;   // buffers handed out, not yet back
  int freed = 0;
  int bad_frees = 0;  // unknown buffer or wrong length
  // Kept in step with `given`: lengths[i] is the length handed out with given[i], which ptsl_free
  // compares with the length it is given back.
  std::vector<std::size_t> lengths;
} transport;

}  // namespace

// Allocations of this many bytes or more fail while a test sets it (the allocation failures
// of the command layer's own paths).
std::size_t fail_from = std::numeric_limits<std::size_t>::max();

// Blocks from malloc, given back by the operator delete in support/malloc_delete.cpp.
void* operator new(std::size_t n) {
  // Throwing, rather than returning null, drives the command layer's own out-of-memory paths; with
  // fail_from at 100000, a 100014-byte copy throws while small allocations still succeed.
  if (n >= fail_from) throw std::bad_alloc();
  // A zero-byte request still gets a distinct non-null block, as operator new requires.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

// The request is recorded before the script is read, so even an unanswered call counts in
// `requests`.
extern "C" uint8_t* ptsl_send(int32_t command_id, const uint8_t* body, size_t body_len, size_t* out_len,
                              int32_t* out_is_error) {
  transport.requests.push_back(std::to_string(command_id) + " " +
                               std::string(reinterpret_cast<const char*>(body), body_len));
  // An empty script behaves like an unanswered request; otherwise the front answer is moved out
  // and then popped.
  Answer a = transport.script.empty() ? Answer{Answer::none, ""} : std::move(transport.script.front());
  if (!transport.script.empty()) transport.script.pop_front();
  // No buffer is handed out here, which is why the table expects zero frees for every "no reply"
  // case.
  if (a.kind == Answer::none) {
    *out_len = 0;
    *out_is_error = 1;
    return nullptr;
  }
  // A block of its own for every answer, also an empty one, so a double free shows.
  auto* block = static_cast<uint8_t*>(std::malloc(a.text.size() + 1));
  std::memcpy(block, a.text.data(), a.text.size());
  // Pushing to `given` and `lengths` together keeps their indexes aligned for ptsl_free.
  transport.given.push_back(block);
  transport.lengths.push_back(a.text.size());
  *out_len = a.text.size();
  *out_is_error = a.kind == Answer::error ? 1 : 0;
  // The caller owns the block until it passes it back to ptsl_free with the same length.
  return block;
}

// Every call counts in `freed`; a pointer not in `given` (freed twice, null or foreign) only
// counts as a bad free and is not freed, while a known pointer with the wrong length is freed but
// still counted bad.
extern "C" void ptsl_free(uint8_t* ptr, size_t len) {
  ++transport.freed;
  for (std::size_t i = 0; i < transport.given.size(); ++i) {
    if (transport.given[i] != ptr) continue;
    if (transport.lengths[i] != len) ++transport.bad_frees;
    // Removing the entry makes a second free of the same pointer fall through to the bad-free
    // count below.
    transport.given.erase(transport.given.begin() + static_cast<std::ptrdiff_t>(i));
    transport.lengths.erase(transport.lengths.begin() + static_cast<std::ptrdiff_t>(i));
    std::free(ptr);
    return;
  }
  ++transport.bad_frees;
}

namespace {

using namespace zimbrel;
using namespace zimbrel::ptsl;

using test::outcome;

// TearDown checks, after every test, that no handed-out buffer is still outstanding and that no
// free was wrong.
class CommandLayer : public ::testing::Test {
 protected:
  void SetUp() override { transport = Transport{}; }
  void TearDown() override {
    EXPECT_TRUE(transport.given.empty()) << "a reply buffer was not given back";
    EXPECT_EQ(transport.bad_frees, 0);
  }
  // Queues one answer; answers are consumed in order, one per ptsl_send call.
  static void answer(Answer::Kind kind, std::string text = "") { transport.script.push_back({kind, std::move(text)}); }
};

// Every kind of answer on every road: the result, what was printed, and how many buffers
// came back (exactly the ones handed out).
TEST_F(CommandLayer, EveryPathGivesTheBufferBackOnce) {
  // `result` is the outcome string of the call, `printed` what it writes to standard error, and
  // `frees` how many ptsl_free calls must follow.
  struct Case {
    const char* what;
    Answer answer;
    std::string (*call)();
    const char* result;
    const char* printed;
    int frees;
  };
  // clang-format off
  const Case cases[] = {
      {"raw, reply", {Answer::ok, R"({"track_list":[]})"}, [] { return outcome(get_track_list()); }, "ok", "", 1},
      {"raw, empty reply", {Answer::ok, ""}, [] { return outcome(get_memory_locations()); }, "ok", "", 1},
      {"raw, error reply", {Answer::error, R"({"code":"busy"})"}, [] { return outcome(get_track_list()); },
       "error.SendFailed", "", 1},
      {"raw, no reply", {Answer::none, ""}, [] { return outcome(get_track_list()); }, "error.SendFailed", "", 0},
      {"no reply record, reply", {Answer::ok, "whatever"},
       [] { return outcome(set_edit_tool(EditToolRequest{ETool::Selector})); }, "ok", "", 1},
      {"no reply record, error reply", {Answer::error, R"({"code":"busy"})"},
       [] { return outcome(set_edit_tool(EditToolRequest{})); }, "error.PtCommandFailed",
       "PTSL error (77): {\"code\":\"busy\"}\n", 1},
      {"no reply record, no reply", {Answer::none, ""},
       [] { return outcome(set_edit_tool(EditToolRequest{})); }, "error.SendFailed", "", 0},
      {"reply record, reply", {Answer::ok, R"({"current_setting":"ETool_Selector"})"},
       [] { return outcome(get_edit_tool()); }, "ok", "", 1},
      {"reply record, unreadable reply", {Answer::ok, R"({"current_setting":"Selector"})"},
       [] { return outcome(get_edit_tool()); }, "error.InvalidEnumTag", "", 1},
      {"reply record, malformed reply", {Answer::ok, R"({"current_setting")"},
       [] { return outcome(get_edit_tool()); }, "error.UnexpectedEndOfInput", "", 1},
      {"reply record, error reply", {Answer::error, "{}"}, [] { return outcome(get_edit_tool()); },
       "error.PtCommandFailed", "PTSL error (76): {}\n", 1},
      {"reply record, no reply", {Answer::none, ""}, [] { return outcome(get_edit_tool()); }, "error.SendFailed", "",
       0},
      {"direct send, missing field", {Answer::ok, R"({"session_path":{}})"},
       [] { return outcome(get_session_path()); }, "error.MissingField", "", 1},
      {"direct send, checked reply", {Answer::ok, R"({"number":"x"})"},
       [] { return outcome(create_memory_location(MemoryLocation{})); }, "error.InvalidCharacter", "", 1},
      {"fixed body, error reply", {Answer::error, "refused"}, [] { return outcome(sendTyped(Command::save_session)); },
       "error.PtCommandFailed", "PTSL error (18): refused\n", 1},
      {"error reply with control characters", {Answer::error, "refused\x1b[2J\nforged"},
       [] { return outcome(sendTyped(Command::save_session)); }, "error.PtCommandFailed",
       "PTSL error (18): refused\\x1b[2J\\nforged\n", 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    // SetUp runs once for the whole table, so each case resets the transport itself to get counts
    // of its own.
    transport = Transport{};
    transport.script.push_back(c.answer);
    std::string result;
    std::string printed;
    {
      // The capture covers only the call, and its text is read before the capture goes out of
      // scope.
      test::StderrCapture err;
      result = c.call();
      printed = err.text();
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(printed, c.printed) << c.what;
    EXPECT_EQ(transport.freed, c.frees) << c.what;
    EXPECT_TRUE(transport.given.empty()) << c.what;
    EXPECT_EQ(transport.bad_frees, 0) << c.what;
    // Exactly one request per case shows that no path retries or sends twice.
    EXPECT_EQ(transport.requests.size(), 1u) << c.what;
  }
}

// `freed` is already 1 when the text is compared, so the returned string must be a copy made
// before the buffer went back.
TEST_F(CommandLayer, SendReturnsTheRawTextAsACopy) {
  answer(Answer::ok, R"({"memory_locations":[{"start_time":"1"}]})");
  auto text = send(69, "{}");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, R"({"memory_locations":[{"start_time":"1"}]})");
  EXPECT_EQ(transport.freed, 1);

  // An empty reply still yields a value, unlike an unanswered request.
  answer(Answer::ok, "");
  auto empty = send(69, "{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
}

// Memory running out: the copy of a raw reply, a record's storage, the body before sending.
TEST_F(CommandLayer, AllocationFailures) {
  // The 100000-character name and reply field make allocations at or above fail_from happen only
  // on the large copies under test.
  const std::string big(100000, 'x');
  const FadePresetRequest big_request{big, false};
  struct Case {
    const char* what;
    std::function<std::string()> call;
    const char* result;
    int frees;
    std::size_t requests;
  };
  // In the "body" case the large fade preset name makes building the request body fail, so nothing
  // is sent and nothing is freed; the scripted answer stays unused and is dropped by the next
  // reset.
  const Case cases[] = {
      {"raw copy", [] { return outcome(send(69, "{}")); }, "error.OutOfMemory", 1, 1},
      {"reply record",
       [] { return outcome(get_timeline_selection(TimelineSelectionQuery{.location_type = TLType::Samples})); },
       "error.OutOfMemory", 1, 1},
      {"body", [&] { return outcome(apply_fade_preset(big_request)); }, "error.WriteFailed", 0, 0},
  };
  for (const auto& c : cases) {
    transport = Transport{};
    // The reply is 12 + 100000 + 2 = 100014 bytes, above fail_from, so copying it or storing its
    // in_time field throws.
    answer(Answer::ok, "{\"in_time\":\"" + big + "\"}");
    fail_from = big.size();
    const std::string result = c.call();
    // Restored straight after the call so the assertions below can allocate freely.
    fail_from = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(transport.freed, c.frees) << c.what;
    EXPECT_TRUE(transport.given.empty()) << c.what;
    EXPECT_EQ(transport.requests.size(), c.requests) << c.what;
  }
}

// The values are checked after the buffer is back, so they must have been read into the record
// first; the nested "unknown" object holds its own in_time, which must not replace the top-level
// one.
TEST_F(CommandLayer, ReadsTheReplyRecordBeforeGivingTheBufferBack) {
  answer(Answer::ok, R"({"in_time":"01:00:00:00","out_time":"01:00:10:00","unknown":{"in_time":"x"}})");
  auto r = get_timeline_selection(TimelineSelectionQuery{.location_type = TLType::TimeCode});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->in_time, "01:00:00:00");
  EXPECT_EQ(r->out_time, "01:00:10:00");
  answer(Answer::ok, R"({"session_path":{"path":"/S/Reel 1.ptx"}})");
  auto path = get_session_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->path, "/S/Reel 1.ptx");
}

// Each operation sends its own command number with its body.
TEST_F(CommandLayer, OperationsSendTheirNumberAndBody) {
  // Twenty answers, one for each operation below, which the 20 frees at the end confirm.
  for (int i = 0; i < 20; ++i) answer(Answer::ok, "{}");
  (void)sendTyped(Command::save_session);
  (void)sendTyped(Command::copy_selection);
  (void)sendTyped(Command::clear_selection);
  (void)set_edit_tool(EditToolRequest{ETool::GrabberObject});
  (void)set_edit_mode(EditModeRequest{EMode::Slip});
  (void)set_timeline_selection(TimelineSelection{.in_time = "1", .out_time = "2", .location_type = TLType::Samples});
  (void)clear_automation_data(AutomationDataRequest{ADOptions::AllAutomation});
  (void)set_track_solo(TrackSoloRequest{.track_names = {{"A"}}, .enabled = true});
  (void)get_edit_tool();
  (void)get_timeline_selection(TimelineSelectionQuery{.location_type = TLType::TimeCode});
  (void)set_track_height(TrackHeightRequest{.height = THeight::Small});
  (void)apply_fade_preset(FadePresetRequest{"Default", false});
  (void)save_session_as(SaveSessionAsRequest{"S v2", "/S"});
  (void)paste_special();
  (void)get_timecode_rate();
  (void)get_session_path();
  (void)get_edit_mode();
  (void)goto_memory_location(7);
  (void)get_track_list();
  (void)get_selection_in_samples();
  // Listed in call order; operations called without arguments still send their fixed bodies, such
  // as paste_special's option and get_track_list's filter and pagination.
  const std::vector<std::string> expected = {
      "18 {}",
      "21 {}",
      "23 {}",
      R"(77 {"edit_tool":"ETool_GrabberObject"})",
      R"(75 {"edit_mode":"EMode_Slip"})",
      R"(81 {"in_time":"1","out_time":"2","location_type":"TLType_Samples"})",
      R"(26 {"automation_data_option":"ADOptions_AllAutomation"})",
      R"(86 {"track_names":["A"],"enabled":true})",
      "76 {}",
      R"(82 {"location_type":"TLType_TimeCode"})",
      R"(160 {"height":"THeight_Small"})",
      R"(7 {"fade_preset_name":"Default","auto_adjust_bounds":false})",
      R"(19 {"session_name":"S v2","session_location":"/S"})",
      R"(27 {"paste_special_option":"PSOptions_RepeatToFillSelection"})",
      "38 {}",
      "43 {}",
      "74 {}",
      R"(84 {"number":7})",
      R"(3 {"track_filter_list":[{"filter":"TLFilter_All","is_inverted":false}],"pagination_request":{"limit":0,"offset":0}})",
      R"(82 {"location_type":"TLType_Samples"})",
  };
  // Comparing the whole vector checks the order and the count of the requests as well as their
  // text.
  EXPECT_EQ(transport.requests, expected);
  EXPECT_EQ(transport.freed, 20);
}

}  // namespace
