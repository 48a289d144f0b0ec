// The command schema: one line of compact JSON describing hotkeys::Command.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "config/schema.hpp"
#include "vocab/event_tap/keys.hpp"
#include "vocab/hotkeys/describe.hpp"
#include "vocab/protools/menus/menus.hpp"

namespace {

using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;
namespace describe = zimbrel::describe;

// Parses the schema text anew on each call; `ordered_json` keeps object keys in the order the text
// has them, which the key-order checks depend on.
Json parsed() { return Json::parse(zimbrel::config::schema()); }

// Scans a union's variants in order and returns the schema of the first whose name equals `tag`.
// The result refers into `node`, so `node` must outlive it. A missing tag throws, which fails the
// test at once instead of comparing against a null node.
const Json& variant(const Json& node, const std::string& tag) {
  for (const auto& v : node.at("variants"))
    if (v.at("name") == tag) return v.at("schema");
  throw std::runtime_error("no variant " + tag);
}

// Works like `variant` but over a struct's `fields`; a missing field name throws the same way.
const Json& field(const Json& node, const std::string& name) {
  for (const auto& f : node.at("fields"))
    if (f.at("name") == name) return f.at("schema");
  throw std::runtime_error("no field " + name);
}

// Collects the variant tags in schema order, so equality checks cover both the set of tags and
// their order.
Names variant_names(const Json& node) {
  Names out;
  for (const auto& v : node.at("variants")) out.push_back(v.at("name"));
  return out;
}

// Lists the member names of `describe::Enum<E>` in table order; these are what an enumeration's
// `options` are compared against.
template <class E>
Names table_names() {
  Names out;
  for (const auto& m : describe::Enum<E>::members) out.emplace_back(m.name);
  return out;
}

// Object keys come back in insertion order only because `Json` is `ordered_json`; a sorted map
// would make every key-order assertion below pass or fail regardless of the text.
Names keys_of(const Json& object) {
  Names out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

// Visits every node; `where` is the name of the variant or field the node stands under.
template <class F>
void walk(const Json& node, const std::string& where, F&& f) {
  // Pre-order: the callback sees a node before any of its children.
  f(node, where);
  // Every node must carry "kind"; `at` throws if it does not.
  const std::string kind = node.at("kind");
  if (kind == "union") {
    // A variant restarts the path at its own tag instead of extending `where`, so paths are
    // relative to the nearest variant. For example, field "item" under menu_bar's "file" variant
    // is reported as "file.item", not "protools.menu.menu_bar.file.item".
    for (const auto& v : node.at("variants")) walk(v.at("schema"), v.at("name").get<std::string>(), f);
  } else if (kind == "struct") {
    // A struct field extends the path with ".name"; for example, "modifiers" under the "macos"
    // variant becomes "macos.modifiers".
    for (const auto& fl : node.at("fields")) walk(fl.at("schema"), where + "." + fl.at("name").get<std::string>(), f);
  } else if (kind == "array") {
    // An array element appends "[]", giving "macos.modifiers[]". Enum and scalar kinds have no
    // children, so the walk stops there.
    walk(node.at("schema"), where + "[]", f);
  }
}

TEST(VocabSchema, IsOneLineOfCompactJson) {
  const auto text = zimbrel::config::schema();
  ASSERT_FALSE(text.empty());
  // Any space, tab or newline fails, including one inside a string value, so no name in the schema
  // may contain whitespace.
  EXPECT_EQ(text.find_first_of(" \t\r\n"), std::string::npos);
  EXPECT_NO_THROW(parsed());
  // Equal data pointers hold only if both calls expose the same storage, so `schema()` must not
  // build a new string per call.
  EXPECT_EQ(text.data(), zimbrel::config::schema().data()) << "built once";
}

TEST(VocabSchema, EveryObjectHasItsKeysInOrder) {
  const Json root = parsed();
  std::set<std::string> kinds;
  // The root stands under the empty path, so the root union's variant tags start the paths.
  walk(root, "", [&](const Json& node, const std::string&) {
    const std::string kind = node.at("kind");
    kinds.insert(kind);
    if (kind == "union") {
      // Each kind has an exact key list in a fixed order; extra, missing or reordered keys all
      // fail.
      EXPECT_EQ(keys_of(node), (Names{"kind", "variants"}));
      for (const auto& v : node.at("variants")) EXPECT_EQ(keys_of(v), (Names{"name", "schema"}));
    } else if (kind == "struct") {
      EXPECT_EQ(keys_of(node), (Names{"kind", "fields"}));
      for (const auto& f : node.at("fields")) EXPECT_EQ(keys_of(f), (Names{"name", "required", "schema"}));
    } else if (kind == "enum") {
      EXPECT_EQ(keys_of(node), (Names{"kind", "options"}));
    } else if (kind == "array") {
      EXPECT_EQ(keys_of(node), (Names{"kind", "schema"}));
    } else {
      // Every other kind is a leaf and carries nothing but "kind".
      EXPECT_EQ(keys_of(node), (Names{"kind"}));
    }
  });
  // Comparing the whole set also fails on any unlisted kind, and on any listed kind that never
  // occurs.
  EXPECT_EQ(kinds, (std::set<std::string>{"union", "struct", "enum", "array", "string", "bool", "int", "float"}));
}

TEST(VocabSchema, UnionTagsInOrder) {
  const Json root = parsed();
  // The root is itself a union, so the top level of the command is chosen by one of these five
  // tags, in this order.
  EXPECT_EQ(variant_names(root), (Names{"protools", "soundminer", "macos", "config", "ucs"}));
  const Json& protools = variant(root, "protools");
  EXPECT_EQ(variant_names(protools),
            (Names{"menu", "edit", "track", "marker", "plugin", "toggle", "version_up", "export_selected", "prefs"}));
  const Json& menu = variant(protools, "menu");
  EXPECT_EQ(variant_names(menu),
            (Names{"menu_bar", "track_list", "group_list", "clip_list", "clip_filter", "track_name", "nudge_value",
                   "grid_value", "dump", "dump_popup", "verify", "find", "probe", "popup"}));
  EXPECT_EQ(variant_names(variant(menu, "menu_bar")),
            (Names{"file", "edit", "view", "track", "clip", "event", "options", "setup", "window"}));
  EXPECT_EQ(variant_names(variant(protools, "edit")), (Names{"between_markers", "conform", "trim_to_selection",
                                                             "clip_reset", "clear_heal", "crossfade", "hover_mode"}));
  EXPECT_EQ(variant_names(variant(protools, "track")), (Names{"solo", "minimize"}));
  EXPECT_EQ(variant_names(variant(protools, "marker")), (Names{"quickmarker", "goto"}));
  EXPECT_EQ(variant_names(variant(root, "soundminer")),
            (Names{"send_to_daw", "apple_event", "select_spotting_folder", "select_daw", "launch"}));
  // Payloads without fields are records with an empty field list.
  for (const char* tag : {"verify", "probe"}) EXPECT_EQ(variant(menu, tag).dump(), R"({"kind":"struct","fields":[]})");
  // `prefs` carries no payload; it is encoded as an empty struct, like verify and probe.
  EXPECT_EQ(variant(protools, "prefs").dump(), R"({"kind":"struct","fields":[]})");
}

TEST(VocabSchema, KeyNamesInTableOrder) {
  const Json root = parsed();
  const Json& hover = variant(variant(variant(root, "protools"), "edit"), "hover_mode");
  // hover_mode's key enum is read straight into `Names` through nlohmann's conversion.
  const Names keys = field(hover, "key").at("options");
  // This guards the index spot checks below: with fewer than 101 keys, `keys[51]` would read out
  // of range.
  ASSERT_EQ(keys.size(), 101u);
  // The options follow the key-code table order exactly, so reordering the table changes the
  // schema.
  EXPECT_EQ(keys, table_names<zimbrel::event_tap::keys::Code>());
  EXPECT_EQ(keys.front(), "a");
  EXPECT_EQ(keys[17], "o");
  EXPECT_EQ(keys[26], "1");
  EXPECT_EQ(keys[35], "0");
  EXPECT_EQ(keys[47], "return_key");
  EXPECT_EQ(keys[51], "delete");
  EXPECT_EQ(keys.back(), "section");
  const Json& macos = variant(root, "macos");
  EXPECT_EQ(field(macos, "key").at("options").get<Names>(), keys);
  // `modifiers` is an array, so its options sit one level down, in the array's element schema. The
  // list includes alias pairs such as cmd/command and hyper/hypr.
  EXPECT_EQ(field(macos, "modifiers").at("schema").at("options").get<Names>(),
            (Names{"cmd", "command", "opt", "option", "ctrl", "control", "shift", "hyper", "hypr"}));
}

// Every enumeration in the schema, by the variant or field it stands under, against its list.
TEST(VocabSchema, EnumerationOptionsEqualTheirTables) {
  namespace mb = zimbrel::protools::menus::menubar;
  namespace mm = zimbrel::protools::menus::menus;
  // The same application list backs every target, daw and app enum below.
  const Names apps{"Protools", "Reaper", "Soundminer", "Rx", "Sorvane", "Matchbox", "Envy", "Spectralayers", "None"};
  const Names states{"toggle", "on", "off"};
  const Names codes = table_names<zimbrel::event_tap::keys::Code>();
  // Keys are `walk` paths. A bare tag such as "conform" means the variant's payload is the
  // enumeration itself, not a struct field.
  const std::map<std::string, Names> expected = {
      {"file.item", table_names<mb::File::Item>()},
      {"edit.item", table_names<mb::Edit::Item>()},
      {"view.item", table_names<mb::View::Item>()},
      {"track.item", table_names<mb::Track::Item>()},
      {"clip.item", table_names<mb::Clip::Item>()},
      {"event.item", table_names<mb::Event::Item>()},
      {"options.item", table_names<mb::Options::Item>()},
      {"setup.item", table_names<mb::Setup::Item>()},
      {"window.item", table_names<mb::Window::Item>()},
      {"track_list.item", table_names<mm::TrackList::Item>()},
      {"group_list.item", table_names<mm::GroupList::Item>()},
      {"clip_list.item", table_names<mm::ClipList::Item>()},
      {"clip_filter.item", table_names<mm::ClipFilter::Item>()},
      {"track_name.item", table_names<mm::TrackName::Item>()},
      {"nudge_value.item", table_names<mm::TimeValue::Item>()},
      {"grid_value.item", table_names<mm::TimeValue::Item>()},
      {"dump.target", apps},
      {"find.target", apps},
      {"popup.state", states},
      {"popup.target", apps},
      {"between_markers.command", {"Copy", "Paste", "Trim", "TrimStart", "TrimEnd", "Clear"}},
      {"conform", {"Insert", "Delete"}},
      {"hover_mode.key", codes},
      {"solo", {"Clear", "Selected"}},
      {"minimize", {"All", "Selected"}},
      {"quickmarker.color",
       {"darkpurple", "purple", "pink", "magenta", "red", "orange", "darkyellow", "yellow", "lightgreen", "green",
        "lightblue", "blue", "darkblue", "white", "grey", "black"}},
      {"quickmarker.action", {"GoTo", "Set"}},
      {"goto.direction", {"Next", "Prev", "Between"}},
      {"plugin", {"Render", "Preview", "RXConnect", "Spectralayers"}},
      {"toggle", {"EditMode", "EditTool", "Soundminer", "Reaper", "NewOld", "Grabber"}},
      {"export_selected", {"CopyAudio", "SessionOnly"}},
      {"send_to_daw.daw", apps},
      {"select_daw.daw", apps},
      {"launch", {"Ambrisk", "Quorrel", "Velt"}},
      {"macos.app", apps},
      {"macos.key", codes},
      {"macos.modifiers[]", {"cmd", "command", "opt", "option", "ctrl", "control", "shift", "hyper", "hypr"}},
      {"macos.command",
       {"keypress", "press_button", "close_window", "set_checkbox", "click_menu", "applescript", "focus_window", "quit",
        "launch", "print_current_app", "print_current_window", "debug_focused_element", "eject_all_drives",
        "show_hotkeys"}},
      {"config", {"Export", "ExportJson", "Open", "Reload", "ToggleHotkeys"}},
      {"ucs.language", {"english",   "french",   "polish",   "german", "portuguese", "brazilian", "chinese",
                        "taiwanese", "spanish",  "japanese", "norway", "danish",     "swedish",   "finnish",
                        "russian",   "ukranian", "italian",  "dutch",  "turkish",    "korean"}},
  };
  // ItemCommand's press rule stands under all sixteen item tags.
  std::map<std::string, Names> found;
  // Each of the sixteen ItemCommand payloads has its own "<tag>.state" enum. These are checked
  // against `states` and counted rather than listed in `expected`.
  int item_states = 0;
  walk(parsed(), "", [&](const Json& node, const std::string& where) {
    if (node.at("kind") != "enum") return;
    // popup.state has the same options but belongs to PopupCommand, so it goes through the map
    // like any other enum.
    if (where.ends_with(".state") && where != "popup.state") {
      EXPECT_EQ(node.at("options").get<Names>(), states) << where;
      ++item_states;
      return;
    }
    // Two enums under one path would make paths ambiguous. The check fails on the second one,
    // which would otherwise overwrite the first silently.
    EXPECT_FALSE(found.contains(where)) << where;
    found[where] = node.at("options").get<Names>();
  });
  // Sixteen is the number of item tags: nine menu-bar menus plus seven list and value menus.
  EXPECT_EQ(item_states, 16);
  // Map equality fails on any enum that is missing, extra or has different options.
  EXPECT_EQ(found, expected);
  // nudge_value and grid_value share one table, so sizes are pinned here for two large tables
  // only.
  EXPECT_EQ(found["view.item"].size(), 116u);
  EXPECT_EQ(found["clip_list.item"].size(), 48u);
}

// "required" is true exactly on the fields that have no default.
TEST(VocabSchema, RequiredExactlyOnFieldsWithoutDefault) {
  // Multisets make a path that is required twice count twice, so duplicates must match too.
  std::multiset<std::string> required;
  std::multiset<std::string> kinds;
  walk(parsed(), "", [&](const Json& node, const std::string& where) {
    if (node.at("kind") != "struct") return;
    for (const auto& f : node.at("fields")) {
      // Must be a JSON boolean, not a number or string that merely compares truthy.
      EXPECT_TRUE(f.at("required").is_boolean());
      // `== true` compares against a JSON boolean, so only a literal true counts.
      if (f.at("required") == true) required.insert(where + "." + f.at("name").get<std::string>());
    }
  });
  std::multiset<std::string> expected = {
      "popup.id",       "popup.path",     "find.id",           "dump_popup.id", "between_markers.command",
      "hover_mode.key", "apple_event.id", "apple_event.param", "macos.command",
  };
  // Each ItemCommand payload requires its "item" field; only its "state" has a default.
  for (const char* tag : {"file", "edit", "view", "track", "clip", "event", "options", "setup", "window", "track_list",
                          "group_list", "clip_list", "clip_filter", "track_name", "nudge_value", "grid_value"})
    expected.insert(std::string(tag) + ".item");
  EXPECT_EQ(required, expected);
}

TEST(VocabSchema, LeafKindsFollowFieldTypes) {
  const Json root = parsed();
  const Json& protools = variant(root, "protools");
  const Json& crossfade = variant(variant(protools, "edit"), "crossfade");
  EXPECT_EQ(field(crossfade, "adjust_selection").dump(), R"({"kind":"float"})");
  // An optional field is shown as its inner type; optionality is carried only by `"required":
  // false`.
  EXPECT_EQ(field(crossfade, "fade_preset").dump(), R"({"kind":"string"})") << "optional shows its inner type";
  const Json& quick = variant(variant(protools, "marker"), "quickmarker");
  EXPECT_EQ(field(quick, "number").dump(), R"({"kind":"int"})");
  const Json& popup = variant(variant(protools, "menu"), "popup");
  // A string list becomes an array whose element schema is a string.
  EXPECT_EQ(field(popup, "path").dump(), R"({"kind":"array","schema":{"kind":"string"}})");
  EXPECT_EQ(field(popup, "timeout_ms").dump(), R"({"kind":"int"})");
  const Json& send = variant(variant(root, "soundminer"), "send_to_daw");
  EXPECT_EQ(field(send, "spot_as_region").dump(), R"({"kind":"bool"})");
  // The config variant's schema is an enum node directly, with no struct wrapping it.
  EXPECT_EQ(variant(root, "config").at("kind"), "enum") << "an enumeration payload is the enumeration itself";
}

}  // namespace
