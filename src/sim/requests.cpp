// The desktop's requests: one answer per verb, the table, the dispatch and the help.
#include "sim/requests.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "sim/ui_actions.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::sim {

namespace {

using Request = RequestLine;

std::string ok(std::string_view data = {}) {
  if (data.empty()) return "OK\n";
  // Adds a final newline only when `data` lacks one. Empty data answers just "OK\n".
  return fmt::format("OK\n{}{}", data, data.back() == '\n' ? "" : "\n");
}

std::string err(std::string_view why) { return fmt::format("ERR {}\n", why); }

// A word of the request that names no key or no modifier: "ERR unknown modifier hyperr".
std::string unknown(std::string_view what, std::string_view word) {
  // An empty word prints as "" so the error still shows what was read.
  return fmt::format("ERR unknown {} {}\n", what, word.empty() ? "\"\"" : word);
}

template <class T>
std::string status(const std::expected<T, std::string>& r) {
  // Turns any expected result into "OK" or "ERR <its error>" and drops the value.
  return r ? ok() : err(r.error());
}

std::string usage(const DesktopRequest& row) {
  return err(row.arguments.empty() ? fmt::format("usage: {}", row.verb)
                                   : fmt::format("usage: {} {}", row.verb, row.arguments));
}

const DesktopRequest* find_request(std::string_view verb);

// Only called with verbs present in the table, since find_request gives null for any other verb.
std::string usage(std::string_view verb) { return usage(*find_request(verb)); }

// Passes word `i` through app_id so that vocabulary names and "Finder" become bundle identifiers.
std::string app(SimDesktop& d, const Request& r, std::size_t i) { return app_id(d.workspace(), r.arg(i)); }

// The first word is the key, and each later word adds modifiers by OR: "key a cmd shift" sends
// both flags. The person waits up to 2000 ms. An undelivered press answers "OK queued" instead of
// the pass/swallow results.
std::string key(SimDesktop& d, const Request& r) {
  auto code = key_code(r.arg(1));
  if (!code) return unknown("key", r.arg(1));
  std::uint64_t flags = 0;
  for (std::size_t i = 2; i <= r.argc(); ++i) {
    auto f = modifier_flags(r.arg(i));
    if (!f) return unknown("modifier", f.error());
    flags |= *f;
  }
  auto pressed = d.person().press_key(*code, flags, 2000);
  if (!pressed.delivered) return "OK queued\n";
  return fmt::format("OK down={} up={}\n", pressed.down, pressed.up);
}

// Each word is key[+mods], split at its first '+', and the remainder goes whole to modifier_flags:
// "s+cmd+shift" gives key s with cmd and shift. Any bad word rejects the whole request before a
// key is pressed.
std::string keys(SimDesktop& d, const Request& r) {
  std::vector<Person::Press> presses;
  for (std::size_t i = 1; i <= r.argc(); ++i) {
    const std::string_view arg = r.arg(i);
    const auto plus = arg.find('+');
    auto code = key_code(arg.substr(0, plus));
    if (!code) return unknown("key", arg.substr(0, plus));
    std::uint64_t flags = 0;
    if (plus != std::string_view::npos) {
      auto f = modifier_flags(arg.substr(plus + 1));
      if (!f) return unknown("modifier", f.error());
      flags = *f;
    }
    presses.push_back({*code, flags});
  }
  auto results = d.person().press_keys(presses, 2000);
  // front() has an element because the table asks for at least one word. Only the first press
  // decides "OK queued".
  if (!results.front().delivered) return "OK queued\n";
  std::string out = "OK";
  for (const auto& k : results) out += fmt::format(" {}/{}", k.down, k.up);
  return out + "\n";
}

std::string hotkey(SimDesktop& d, const Request& r) {
  auto id = request_number<std::uint32_t>(r.arg(1));
  if (!id) return err("bad id");
  return status(d.person().fire_hotkey(*id));
}

// The first word names the source and the rest are the event words. One non-number rejects the
// request before anything is sent.
std::string midi(SimDesktop& d, const Request& r) {
  std::vector<std::uint32_t> words;
  for (std::size_t i = 2; i <= r.argc(); ++i) {
    auto n = request_number<std::uint32_t>(r.arg(i));
    if (!n) return err("bad word");
    words.push_back(*n);
  }
  return status(d.person().send_midi(r.arg(1), std::move(words)));
}

// rest(1) keeps blanks, so titles with spaces can be picked.
std::string pick(SimDesktop& d, const Request& r) { return status(d.person().pick(r.rest(1))); }

std::string menu(SimDesktop& d, const Request&) { return ok(d.person().status_menu_text()); }

std::string tap(SimDesktop& d, const Request& r) {
  if (r.argc() == 0) return ok(d.person().tap_text());
  if (r.arg(1) == "timeout") return status(d.person().tap_timeout());
  return usage("tap");
}

// With one word it makes that application frontmost. With none it prints the frontmost one, or
// "ERR none" when there is none.
std::string front(SimDesktop& d, const Request& r) {
  if (r.argc() == 1) return status(d.person().make_front(app(d, r, 1)));
  auto f = d.workspace().frontmost();
  if (!f) return err("none");
  return fmt::format("OK {} pid={}\n", f->bundle_id.value_or(""), f->pid);
}

std::string launch(SimDesktop& d, const Request& r) {
  auto pid = d.person().launch(app(d, r, 1));
  if (!pid) return err(pid.error());
  return fmt::format("OK pid={}\n", *pid);
}

std::string quit(SimDesktop& d, const Request& r) { return status(d.person().quit(app(d, r, 1))); }

// "never" becomes -1 and 0 means at once. Negative or non-numeric delays answer the usage error.
std::string quitting(SimDesktop& d, const Request& r) {
  std::int64_t ms = -1;
  if (r.arg(2) != "never") {
    auto n = request_number<std::int64_t>(r.arg(2));
    if (!n || *n < 0) return usage("quitting");
    ms = *n;
  }
  return status(d.person().set_quit_delay(app(d, r, 1), ms));
}

std::string apps(SimDesktop& d, const Request&) { return ok(d.person().apps_text()); }

std::string dialog(SimDesktop& d, const Request& r) {
  // Always opens in the newer Pro Tools bundle, without asking the workspace which is installed.
  return status(d.person().open_window(macos::actions::app_bundle(macos::actions::App::Protools).newer, r.rest(1)));
}

std::string window(SimDesktop& d, const Request& r) { return status(d.person().open_window(app(d, r, 1), r.rest(2))); }

// The delay comes first, then the application, then the title from the third word on: "later 500
// Protools Save As".
std::string later(SimDesktop& d, const Request& r) {
  auto ms = request_number<std::int64_t>(r.arg(1));
  if (!ms || *ms < 0) return err("bad delay");
  return status(d.person().open_window_later(app(d, r, 2), r.rest(3), *ms));
}

std::string close(SimDesktop& d, const Request& r) { return status(d.person().close_window(app(d, r, 1), r.rest(2))); }

std::string value(SimDesktop& d, const Request& r) {
  return status(d.person().set_value(app(d, r, 1), r.arg(2), r.rest(3)));
}

std::string click(SimDesktop& d, const Request& r) {
  // Only whole numbers are accepted: "10.5" answers "ERR bad position".
  auto x = request_number<int>(r.arg(1));
  auto y = request_number<int>(r.arg(2));
  if (!x || !y) return err("bad position");
  d.person().click({static_cast<double>(*x), static_cast<double>(*y)});
  return ok();
}

std::string tree(SimDesktop& d, const Request& r) {
  auto t = d.person().tree(app(d, r, 1));
  if (!t) return err(t.error());
  return ok(*t);
}

// Without arguments, `after` stays 0. "since <n>" needs exactly two words, and any other count
// answers the usage error.
std::string events(SimDesktop& d, const Request& r) {
  std::uint64_t after = 0;
  if (r.argc() == 2 && r.arg(1) == "since") {
    auto n = request_number<std::uint64_t>(r.arg(2));
    if (!n) return err("bad number");
    after = *n;
  } else if (r.argc() != 0) {
    return usage("events");
  }
  std::string out = "OK\n";
  for (auto& l : d.journal().since(after)) out += fmt::format("{} {}\n", l.seq, l.text);
  return out;
}

// The time-out is the last word and the text is everything between the optional "since <n>" and
// it. For "wait since 12 Saved file 500", after is 12, the text is "Saved file" and the time-out
// is 500 ms. "since" is only taken as the keyword when there are at least four words, so "wait
// since 500" searches for "since".
std::string wait(SimDesktop& d, const Request& r) {
  std::uint64_t after = 0;
  std::size_t first = 1;
  if (r.arg(1) == "since" && r.argc() >= 4) {
    auto n = request_number<std::uint64_t>(r.arg(2));
    if (!n) return err("bad number");
    after = *n;
    first = 3;
  }
  auto ms = request_number<std::int64_t>(r.last());
  if (!ms) return err("bad time-out");
  auto text = r.rest(first);
  // Cuts the time-out word off the end of the rest, then the blanks before it, so inner blanks of
  // the text are kept.
  text = text.substr(0, text.size() - r.last().size());
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return err("no text");
  auto found = d.journal().wait_for(text, after, std::chrono::milliseconds(*ms));
  if (!found) return err("timeout");
  return fmt::format("OK {} {}\n", found->seq, found->text);
}

std::string pasteboard(SimDesktop& d, const Request&) {
  auto p = d.person().pasteboard();
  if (!p) return err("empty");
  // The pasteboard text is escaped, so it stays on the single following line.
  return fmt::format("OK\n{}\n", journal_escape(*p));
}

std::string ui(SimDesktop& d, const Request& r) {
  if (r.argc() == 0) return ok(d.person().ui_text());
  // The first word after "ui" is the action and the rest of the line is its argument.
  return status(d.person().ui_action(r.arg(1), r.rest(2)));
}

std::string view(SimDesktop& d, const Request& r) {
  auto text = d.person().window_text(r.rest(1));
  if (!text) return err(text.error());
  return ok(*text);
}

std::string clock(SimDesktop& d, const Request&) { return fmt::format("OK {}\n", d.clock().now_ms()); }

constexpr std::size_t any = any_count;

// handle_desktop_request checks min_args and max_args before an answer runs, so answers read words
// up to min_args without checking. The order of rows is the order of the help, and find_request
// takes the first row whose verb matches.
constexpr DesktopRequest requests[] = {
    {"key", "<name|code> [mods]",
     "key down then key up through the session tap;\n"
     "mods: cmd opt ctrl shift hyper, or command option control hypr\n"
     "(any order, \"+\" or blanks), or 0x<flags>\n"
     "-> \"OK down=<pass|swallow|untapped> up=...\"\n"
     "(\"OK queued\" when the main loop did not take them within 2 s)",
     1, any, key},
    {"keys", "<key>[+<mods>]...",
     "several keys pressed as fast as fingers drum: every\n"
     "key's down and up in one batch of the main loop\n"
     "-> \"OK <down>/<up>...\" (\"OK queued\" as for key)",
     1, any, keys},
    {"hotkey", "<id>", "fire a registered global hot key", 1, 1, hotkey},
    {"midi", "<source> <word>...",
     "one event list of 32-bit words (0x.. or decimal)\nfrom a source (by name, else by index)", 2, any, midi},
    {"pick", "<title|tag>", "pick a status-menu entry", 1, any, pick},
    {"menu", "", "the status item and its menu entries", 0, 0, menu},
    {"tap", "[timeout]", "the key tap's state | the system disables it on a time-out", 0, 1, tap},
    {"front", "[<bundle id>]", "make an application frontmost | print the frontmost one", 0, 1, front},
    {"launch", "<bundle id>", "start an application -> \"OK pid=<pid>\"", 1, 1, launch},
    {"quit", "<bundle id>", "quit an application", 1, 1, quit},
    {"quitting", "<bundle id> <ms|never>",
     "how the application answers a request to quit from now on:\nat once (0), <ms> later on the machine's clock, or "
     "never",
     2, 2, quitting},
    {"apps", "", "every application: pid, installed, running, frontmost", 0, 0, apps},
    {"dialog", "<name>",
     "open one of Pro Tools' dialogs (run_at_this_time, extend_fade,\n"
     "no_audio, no_voice, paste_mismatch) or another Pro Tools template",
     1, any, dialog},
    {"window", "<bundle id> <title>", "open a window template by name,\nelse a plain window with that title", 2, any,
     window},
    {"later", "<ms> <bundle id> <title>", "open a window as \"window\" does, <ms> from now\non the machine's clock", 3,
     any, later},
    {"close", "<bundle id> <title>", "close a window", 2, any, close},
    {"value", "<bundle id> <identifier> <text>", "set an element's value (a track renamed, ...)", 3, any, value},
    {"click", "<x> <y>", "a left click at a screen position", 2, 2, click},
    {"tree", "<bundle id>", "the application's element tree", 1, 1, tree},
    {"events", "[since <n>]", "journal lines \"<n> <text>\"", 0, 2, events},
    {"wait", "[since <n>] <text> <ms>",
     "the first journal line containing <text>\n-> \"OK <n> <line>\" or \"ERR timeout\"", 2, any, wait},
    {"pasteboard", "", "-> \"OK\" and the pasteboard's text on the next line\n(or \"ERR empty\")", 0, 0, pasteboard},
    {"ui", "[<verb> [argument]]", "the headless windows, their views and table rows;\nwith a verb, act on them:", 0,
     any, ui, ui_action_usage},
    {"view", "<window title>",
     "one headless window: its frame, fields, detail line,\ntable rows, selection and sort (\"ERR no such window\")", 1,
     any, view},
    {"clock", "", "the machine's clock in ms", 0, 0, clock},
};

// Linear search over the table, returning null for an unknown verb.
const DesktopRequest* find_request(std::string_view verb) {
  for (const auto& row : requests) {
    if (row.verb == verb) return &row;
  }
  return nullptr;
}

// Fills lines up to `width` with the parts of `text` between " | ".
std::vector<std::string> wrap_alternatives(std::string_view text, std::size_t width) {
  // Each part except the last keeps a trailing " |". A new line starts when a space and the piece
  // would pass `width`, but an empty line takes even a longer piece. With width 10, "ab | cd"
  // gives "ab |", and then "cd" fits (4+1+2=7), so the result is "ab | cd".
  std::vector<std::string> lines(1);
  constexpr std::string_view bar = " | ";
  while (!text.empty()) {
    auto end = text.find(bar);
    auto part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + bar.size());
    std::string piece = fmt::format("{}{}", part, text.empty() ? "" : " |");
    if (!lines.back().empty() && lines.back().size() + 1 + piece.size() > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += piece;
  }
  return lines;
}

}  // namespace

std::span<const DesktopRequest> desktop_requests() { return requests; }

std::string handle_desktop_request(SimDesktop& desktop, std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  RequestLine request(line);
  // The checks run in order: empty line, unknown verb, word count against the row's bounds, then
  // the row's answer.
  if (request.empty()) return err("empty request");
  const DesktopRequest* row = find_request(request.verb());
  if (row == nullptr) return err("bad request");
  if (request.argc() < row->min_args || request.argc() > row->max_args) return usage(*row);
  return row->answer(desktop, request);
}

std::string desktop_help() {
  constexpr std::size_t column = 36;
  constexpr std::size_t width = 100;
  std::string out =
      "requests (<bundle id>: a bundle identifier, or the application's name in the vocabulary:\n"
      "Protools, Reaper, Soundminer, Rx, ...; also Finder):\n";
  // Each row's head ("  verb arguments") sits in a 36-character column beside its help lines,
  // which are split at "\n". Lines from more_help are wrapped to the remaining 64 characters and
  // indented two blanks.
  for (const auto& row : requests) {
    std::string left = fmt::format("  {}{}{}", row.verb, row.arguments.empty() ? "" : " ", row.arguments);
    std::vector<std::string> lines;
    for (std::string_view help = row.help; !help.empty();) {
      auto nl = help.find('\n');
      lines.emplace_back(help.substr(0, nl));
      help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
    }
    if (row.more_help) {
      for (auto& l : wrap_alternatives(row.more_help(), width - column)) lines.push_back("  " + l);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string head = i == 0 ? left : std::string();
      // A head fits when it leaves two blanks inside the column. "  later <ms> <bundle id>
      // <title>" is 32 characters and gets padded to 36, while a longer head is followed by just
      // two blanks. Continuation lines have an empty head and are padded to the column.
      if (head.size() + 2 > column) {
        out += fmt::format("{}  {}\n", head, lines[i]);
      } else {
        out += fmt::format("{:<{}}{}\n", head, column, lines[i]);
      }
    }
  }
  return out;
}

}  // namespace zimbrel::sim
