/*
 * Describes each kind of fixture object as a table of Field rows, so one table drives both the
 * shape check (fixture_fault) and the load (load_machine_locked, load_element_locked,
 * load_menu_bar). The machine table is the root: its rows run in order, the apps row creates every
 * App before launching the running ones, and frontmost comes after so that it can find them.
 * Elements load recursively, because the children row calls Machine::build_element_locked, which
 * makes a node and comes back to load_element_locked. Rows with no load (clock, pid,
 * auto_close_ms, menu_bar, windows, templates, on_key) are only type-checked and stay in the
 * shared document for later readers.
 */
#include "sim/fixture_fields.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/never_destroyed.hpp"
#include "sim/fixture.hpp"
#include "sim/fixture_check.hpp"
#include "sim/protools_fixture.hpp"

namespace zimbrel::sim {

namespace {

using nlohmann::json;

// Called on values the shape check has typed as strings; on the built-in path, which skips that
// check, a wrong type makes get throw json::exception, which load_builtin_fixture turns into an
// error naming where.
std::string text(const json& v) { return v.get<std::string>(); }

// Integers are tried before other numbers so 3 stays an int64 rather than becoming 3.0; arrays,
// objects and null give nullopt.
std::optional<platform::Value> to_value(const json& j) {
  if (j.is_string()) return platform::Value(j.get<std::string>());
  if (j.is_boolean()) return platform::Value(j.get<bool>());
  if (j.is_number_integer()) return platform::Value(j.get<std::int64_t>());
  if (j.is_number()) return platform::Value(j.get<double>());
  return std::nullopt;
}

// What the load of each kind of object fills in.
struct MachineLoad {
  Machine& m;
  const std::shared_ptr<const json>& doc;  // what the applications' blueprints point into
  Machine::Deliveries& out;
  // Narrowed by load_apps as it goes, so an exception's message says which application it came
  // from.
  std::string& where;
  // Set only by load_apps for an application without bundle_id; load_machine_locked stops after
  // the row that set it.
  std::optional<std::string> fault;
};
struct AppLoad {
  App& app;
  // Copied from the running field; load_apps launches only once every application has been
  // created.
  bool running = false;
};
struct ElementLoad {
  Machine& m;
  App& app;
  Node& n;
};
// An element's value that its application fills in some time after the element was built.
struct LaterValue {
  // Milliseconds after the build at which the value appears; 0 when the field is left out.
  std::int64_t after_ms = 0;
  std::optional<platform::Value> value;
};

// ---- popups ----

extern const Kind<PopupItem> popup_item_kind;

// A string item is shorthand for its title; an object goes through popup_item_kind. Items are
// appended, so loading into a list that is not empty adds to it.
void load_popup_items(std::vector<PopupItem>& out, const json& items) {
  for (const auto& j : items) {
    PopupItem& item = out.emplace_back();
    if (j.is_string()) {
      item.title = text(j);
    } else {
      load_kind(popup_item_kind, item, j);
    }
  }
}

const Field<PopupItem> popup_item_fields[] = {
    {"title", Want::string, nullptr, [](PopupItem& i, const json& v) { i.title = text(v); }},
    {"mark", Want::string, nullptr, [](PopupItem& i, const json& v) { i.mark = text(v); }},
    {"value", Want::string, nullptr, [](PopupItem& i, const json& v) { i.value = text(v); }},
    {"enabled", Want::boolean, nullptr, [](PopupItem& i, const json& v) { i.enabled = v.get<bool>(); }},
    {"toggles", Want::boolean, nullptr, [](PopupItem& i, const json& v) { i.toggles = v.get<bool>(); }},
    {"items", Want::array, check_member<popup_item_kind>,
     [](PopupItem& i, const json& v) { load_popup_items(i.items, v); }},
    {"submenu", Want::string, nullptr, [](PopupItem& i, const json& v) { i.submenu_opens = text(v) != "never"; }},
};
const Kind<PopupItem> popup_item_kind{Want::string_or_object, popup_item_fields};

const Field<PopupBlueprint> popup_fields[] = {
    {"open", Want::string, nullptr,
     [](PopupBlueprint& p, const json& v) {
       const std::string open = text(v);
       // Any word other than click or never, for example "hover", means delay.
       p.open = open == "click" ? PopupOpen::click : open == "never" ? PopupOpen::never : PopupOpen::delay;
     }},
    {"delay_ms", Want::integer, nullptr, [](PopupBlueprint& p, const json& v) { p.delay_ms = v.get<std::int64_t>(); }},
    // A string names one of Pro Tools' popup lists.
    {"items", Want::string_or_array, check_member<popup_item_kind>,
     [](PopupBlueprint& p, const json& v) {
       // A string is replaced by the built-in list of that name, which then loads exactly like an
       // array given in the fixture.
       load_popup_items(p.items, v.is_string() ? protools_popup_items(text(v)) : v);
     }},
};
const Kind<PopupBlueprint> popup_kind{Want::object, popup_fields};

// The popups every Pro Tools with the built-in menu bar has, one per popup list, made once.
const std::vector<PopupBlueprint>& protools_popup_blueprints() {
  // Built on first use and never destroyed, so every application that copies from it sees the same
  // vector, even during program exit.
  static base::NeverDestroyed<std::vector<PopupBlueprint>> popups([] {
    std::vector<PopupBlueprint> made;
    const json builtin = protools_popups();
    for (const auto& [name, blueprint] : builtin.items()) {
      PopupBlueprint& p = made.emplace_back();
      // The key in the built-in object becomes the name that load_apps uses for its try_emplace.
      p.name = name;
      load_kind(popup_kind, p, blueprint);
    }
    return made;
  }());
  return *popups;
}

// ---- elements ----

extern const Kind<ElementLoad> element_kind;

bool is_text_input(const Node& n) { return n.role == "AXTextField" || n.role == "AXTextArea"; }

// A window without a frame of its own gets this one.
void default_frame(ElementLoad& e) {
  // Other roles keep whatever position and size the node already had.
  if (e.n.role != "AXWindow") return;
  e.n.position = platform::Point{100, 100};
  e.n.size = platform::Size{800, 600};
}

// The actions an element has when the fixture lists none: by its role.
void default_actions(ElementLoad& e) {
  const std::string& role = e.n.role;
  // Every pressable role gets AXPress and a window gets AXRaise; any other role is left with no
  // actions.
  if (role == "AXButton" || role == "AXCheckBox" || role == "AXRadioButton" || role == "AXPopUpButton" ||
      role == "AXMenuItem" || role == "AXMenuBarItem") {
    e.n.actions.push_back("AXPress");
  } else if (role == "AXWindow") {
    e.n.actions.push_back("AXRaise");
  }
}

void add_close_button(ElementLoad& e) {
  // Only windows get one; what marks it as the close button is closes_window, which pressing it
  // reads, not its title.
  if (e.n.role != "AXWindow") return;
  Node& close = e.m.new_node_locked(e.app.pid, e.n.id, "AXButton");
  close.subrole = "AXCloseButton";
  close.description = "close button";
  close.actions = {"AXPress"};
  close.closes_window = true;
}

const Field<LaterValue> later_value_fields[] = {
    {"after_ms", Want::integer, nullptr, [](LaterValue& l, const json& v) { l.after_ms = v.get<std::int64_t>(); }},
    {"value", Want::scalar, nullptr, [](LaterValue& l, const json& v) { l.value = to_value(v); }},
};
const Kind<LaterValue> later_value_kind{Want::object, later_value_fields};

// The role comes first: the defaults of several rows below depend on it.
const Field<ElementLoad> element_fields[] = {
    {"role", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.role = text(v); },
     [](ElementLoad& e) { e.n.role = "AXGroup"; }},
    {"subrole", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.subrole = text(v); }},
    {"title", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.title = text(v); }},
    {"id", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.identifier = text(v); }},
    {"description", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.description = text(v); }},
    {"mark", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.mark = text(v); }},
    {"press", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.closes_window = text(v) == "close"; }},
    {"opens", Want::string, nullptr, [](ElementLoad& e, const json& v) { e.n.opens = text(v); }},
    {"value", Want::scalar, nullptr, [](ElementLoad& e, const json& v) { e.n.value = to_value(v); }},
    {"value_later", Want::object, nullptr,
     [](ElementLoad& e, const json& v) {
       LaterValue later;
       load_kind(later_value_kind, later, v);
       // A value_later without a value schedules nothing; without after_ms it is scheduled at 0
       // ms.
       if (later.value) e.m.value_after_locked(e.n.id, later.after_ms, *later.value);
     },
     nullptr, check_member<later_value_kind>},
    {"enabled", Want::boolean, nullptr, [](ElementLoad& e, const json& v) { e.n.enabled = v.get<bool>(); }},
    {"settable", Want::boolean, nullptr, [](ElementLoad& e, const json& v) { e.n.value_settable = v.get<bool>(); },
     [](ElementLoad& e) { e.n.value_settable = is_text_input(e.n); }},
    {"toggles", Want::boolean, nullptr, [](ElementLoad& e, const json& v) { e.n.toggles_mark = v.get<bool>(); }},
    // Read when a window opens from the element (Machine::open_window_locked).
    {"auto_close_ms", Want::integer},
    {"attributes", Want::object, nullptr,
     [](ElementLoad& e, const json& v) {
       for (const auto& [k, a] : v.items()) {
         // Attribute values that are arrays, objects or null are dropped; one that is kept
         // overwrites an extra of the same key.
         if (auto val = to_value(a)) e.n.extra[k] = *val;
       }
     }},
    {"frame", Want::array, check_plain<Want::number>,
     [](ElementLoad& e, const json& v) {
       // Anything but four numbers falls back to default_frame, so [0, 25, 1440] gives a window
       // 800 by 600 at (100, 100), and a non-window keeps its own frame.
       if (v.size() != 4) return default_frame(e);
       e.n.position = platform::Point{v[0].get<double>(), v[1].get<double>()};
       e.n.size = platform::Size{v[2].get<double>(), v[3].get<double>()};
     },
     default_frame},
    {"actions", Want::array, check_plain<Want::string>,
     [](ElementLoad& e, const json& v) {
       // A listed set replaces the role defaults entirely: a button given ["AXShowMenu"] has no
       // AXPress.
       for (const auto& a : v) e.n.actions.push_back(text(a));
     },
     default_actions},
    // After the actions: a popup trigger answers AXShowMenu whether the fixture lists it or not.
    {"popup", Want::string, nullptr,
     [](ElementLoad& e, const json& v) {
       e.n.popup = text(v);
       auto& actions = e.n.actions;
       // An empty popup name adds nothing, and the find keeps AXShowMenu from appearing twice. The
       // built-in fixture's Tracks button lists no actions, so it ends with AXPress from the
       // defaults and then AXShowMenu.
       if (!e.n.popup.empty() && std::find(actions.begin(), actions.end(), "AXShowMenu") == actions.end()) {
         actions.push_back("AXShowMenu");
       }
     }},
    // Before the children, so that a window's close button is its first child.
    {"close_button", Want::boolean, nullptr,
     [](ElementLoad& e, const json& v) {
       // An explicit false adds none, while the absent handler adds one, so a window has a close
       // button unless the fixture turns it off; add_close_button skips non-windows.
       if (v.get<bool>()) add_close_button(e);
     },
     add_close_button},
    {"children", Want::array, check_member<element_kind>,
     [](ElementLoad& e, const json& v) {
       // Each child goes through Machine::build_element_locked, which makes a node under this one
       // and loads it through this table again, so nesting follows the fixture to any depth.
       for (const auto& child : v) e.m.build_element_locked(e.app, e.n.id, child);
     }},
};
const Kind<ElementLoad> element_kind{Want::object, element_fields};

// ---- menu bars, read when an application's tree is built (Machine::build_app_tree_locked) ----

extern const Kind<MenuItemBlueprint> menu_item_kind;

void load_menu_items(std::vector<MenuItemBlueprint>& out, const json& items) {
  // Each item is appended and filled in place, in fixture order.
  for (const auto& j : items) load_kind(menu_item_kind, out.emplace_back(), j);
}

// A separator's other fields are loaded but mean nothing: it becomes an empty, disabled item.
const Field<MenuItemBlueprint> menu_item_fields[] = {
    {"title", Want::string, nullptr, [](MenuItemBlueprint& i, const json& v) { i.title = text(v); }},
    {"mark", Want::string, nullptr, [](MenuItemBlueprint& i, const json& v) { i.mark = text(v); }},
    {"opens", Want::string, nullptr, [](MenuItemBlueprint& i, const json& v) { i.opens = text(v); }},
    {"enabled", Want::boolean, nullptr, [](MenuItemBlueprint& i, const json& v) { i.enabled = v.get<bool>(); }},
    {"toggles", Want::boolean, nullptr, [](MenuItemBlueprint& i, const json& v) { i.toggles = v.get<bool>(); }},
    {"separator", Want::boolean, nullptr, [](MenuItemBlueprint& i, const json& v) { i.separator = v.get<bool>(); }},
    {"items", Want::array, check_member<menu_item_kind>,
     [](MenuItemBlueprint& i, const json& v) {
       // Giving items, even an empty array, makes the item a submenu.
       i.submenu = true;
       load_menu_items(i.items, v);
     }},
};
const Kind<MenuItemBlueprint> menu_item_kind{Want::object, menu_item_fields};

const Field<MenuItemBlueprint> menu_fields[] = {
    {"title", Want::string, nullptr, [](MenuItemBlueprint& m, const json& v) { m.title = text(v); }},
    {"items", Want::array, check_member<menu_item_kind>,
     [](MenuItemBlueprint& m, const json& v) { load_menu_items(m.items, v); }},
};
const Kind<MenuItemBlueprint> menu_kind{Want::object, menu_fields};

// ---- applications ----

const Field<AppLoad> app_fields[] = {
    {"bundle_id", Want::string, nullptr, [](AppLoad& a, const json& v) { a.app.bundle_id = text(v); }},
    {"name", Want::string, nullptr, [](AppLoad& a, const json& v) { a.app.name = text(v); },
     [](AppLoad& a) { a.app.name = a.app.bundle_id; }},
    {"location", Want::string, nullptr, [](AppLoad& a, const json& v) { a.app.location = text(v); },
     [](AppLoad& a) { a.app.location = fmt::format("/Applications/{}.app", a.app.name); }},
    {"installed", Want::boolean, nullptr, [](AppLoad& a, const json& v) { a.app.installed = v.get<bool>(); }},
    {"running", Want::boolean, nullptr, [](AppLoad& a, const json& v) { a.running = v.get<bool>(); }},
    // Read at the first launch (Machine::launch_locked).
    {"pid", Want::integer},
    {"ax_refusals", Want::integer, nullptr, [](AppLoad& a, const json& v) { a.app.ax_refusals = v.get<int>(); }},
    {"quit_ms", Want::integer, nullptr, [](AppLoad& a, const json& v) { a.app.quit_ms = v.get<std::int64_t>(); }},
    // A string asks for Pro Tools' menu bar. The menu bar and the windows are built at each
    // launch, the templates and the keys' reactions read when used (machine_apps.cpp).
    {"menu_bar", Want::string_or_array, check_member<menu_kind>},
    {"windows", Want::array, check_member<element_kind>},
    {"templates", Want::object, check_member<element_kind>},
    {"on_key", Want::object, check_plain<Want::string>},
    {"popups", Want::object, check_member<popup_kind>,
     [](AppLoad& a, const json& v) {
       for (const auto& [name, blueprint] : v.items()) {
         // operator[] makes or reuses the entry for this name; because this runs inside load_kind,
         // before load_apps adds the built-in lists, the fixture's popup is already there when
         // try_emplace runs.
         PopupBlueprint& p = a.app.popups[name];
         p.name = name;
         load_kind(popup_kind, p, blueprint);
       }
     }},
};
const Kind<AppLoad> app_kind{Want::object, app_fields};

// ---- the machine ----

const Field<HotkeyRec> hotkey_fields[] = {
    {"key", Want::integer, nullptr, [](HotkeyRec& h, const json& v) { h.key_code = v.get<std::uint32_t>(); }},
    {"mods", Want::integer, nullptr, [](HotkeyRec& h, const json& v) { h.modifiers = v.get<std::uint32_t>(); }},
};
const Kind<HotkeyRec> hotkey_kind{Want::object, hotkey_fields};

const Field<platform::Volume> volume_fields[] = {
    {"path", Want::string, nullptr, [](platform::Volume& s, const json& v) { s.path = text(v); }},
    {"name", Want::string, nullptr, [](platform::Volume& s, const json& v) { s.name = text(v); }},
    {"internal", Want::boolean, nullptr, [](platform::Volume& s, const json& v) { s.internal = v.get<bool>(); }},
    {"local", Want::boolean, nullptr, [](platform::Volume& s, const json& v) { s.local = v.get<bool>(); }},
    {"browsable", Want::boolean, nullptr, [](platform::Volume& s, const json& v) { s.browsable = v.get<bool>(); }},
    {"hidden", Want::boolean, nullptr, [](platform::Volume& s, const json& v) { s.hidden = v.get<bool>(); }},
    {"readable", Want::boolean, nullptr, [](platform::Volume& s, const json& v) { s.readable = v.get<bool>(); }},
};
const Kind<platform::Volume> volume_kind{Want::object, volume_fields};

// A string is the source's name.
const Field<MidiSourceRec> midi_source_fields[] = {
    {"name", Want::string, nullptr, [](MidiSourceRec& s, const json& v) { s.name = text(v); }},
};
const Kind<MidiSourceRec> midi_source_kind{Want::string_or_object, midi_source_fields};

void load_apps(MachineLoad& l, const json& apps) {
  Machine& m = l.m;
  std::vector<App*> running;
  for (const auto& a : apps) {
    // Indexed by the number of applications made so far, so the third entry of the array reads
    // apps[2].
    l.where = fmt::format("apps[{}]", m.apps.size());
    // The shape check only types the fields it finds, so a missing bundle_id is caught here, and
    // that ends the whole application load.
    if (!a.is_object() || !a.contains("bundle_id")) {
      l.fault = "an app without bundle_id";
      return;
    }
    AppLoad app{m.apps.emplace_back()};
    // An aliasing shared_ptr: it points at this application's object but keeps the whole document
    // alive.
    app.app.blueprint = std::shared_ptr<const json>(l.doc, &a);
    load_kind(app_kind, app, a);
    // A Pro Tools with the built-in menu bar has every popup list too, its own popups first.
    if (auto bar = a.find("menu_bar"); bar != a.end() && bar->is_string()) {
      // try_emplace keeps an application's own popup of the same name, so fixture popups override
      // the built-in lists.
      for (const PopupBlueprint& popup : protools_popup_blueprints()) app.app.popups.try_emplace(popup.name, popup);
    }
    if (app.running) running.push_back(&app.app);
  }
  for (App* app : running) {
    // Where now names the bundle id, so a failure during launch says which application caused it.
    l.where = fmt::format("apps (\"{}\")", app->bundle_id);
    // Launching adds to out; load_builtin_fixture delivers those only after it has released the
    // machine's lock.
    m.launch_locked(*app, l.out);
  }
}

const Field<MachineLoad> machine_fields[] = {
    // Read before the load, when the machine is made (install.cpp).
    {"clock", Want::string},
    {"accessibility", Want::boolean, nullptr, [](MachineLoad& l, const json& v) { l.m.trusted = v.get<bool>(); }},
    {"symbol_images", Want::boolean, nullptr, [](MachineLoad& l, const json& v) { l.m.symbol_images = v.get<bool>(); }},
    {"tap_source_fails", Want::boolean, nullptr,
     [](MachineLoad& l, const json& v) { l.m.tap_source_fails = v.get<bool>(); }},
    {"midi_refuses", Want::string, nullptr, [](MachineLoad& l, const json& v) { l.m.midi_refuses = text(v); }},
    {"resources", Want::string, nullptr, [](MachineLoad& l, const json& v) { l.m.resources = text(v); },
     [](MachineLoad& l) { l.m.resources = default_resources(); }},
    {"applescript_errors", Want::object, nullptr,
     [](MachineLoad& l, const json& v) {
       for (const auto& [needle, error] : v.items()) {
         // A non-string error is stored as its JSON text, so the number 5 becomes "5" and an
         // object becomes its dump.
         l.m.applescript_errors[needle] = error.is_string() ? text(error) : error.dump();
       }
     }},
    // Combinations another program holds.
    {"hotkeys_taken", Want::array, check_member<hotkey_kind>,
     [](MachineLoad& l, const json& v) {
       for (const auto& h : v) {
         // Each taken combination is recorded with a HotkeyId of code "othr" and id 0 before its
         // fields load, so a key or mods left out stays 0.
         HotkeyRec& taken = l.m.hotkeys.emplace_back(HotkeyRec{0, 0, platform::HotkeyId{platform::four_cc("othr"), 0}});
         load_kind(hotkey_kind, taken, h);
       }
     }},
    {"secrets", Want::array, check_plain<Want::string_or_null>,
     [](MachineLoad& l, const json& v) {
       // Only as many slots as both the machine's fixed array and the fixture hold are set; two
       // entries fill the first two and leave the rest untouched, and a null empties its slot.
       for (std::size_t i = 0; i < std::size(l.m.secrets) && i < v.size(); ++i) {
         l.m.secrets[i] = v[i].is_string() ? std::optional(text(v[i])) : std::nullopt;
       }
     }},
    {"mouse", Want::array, check_plain<Want::number>,
     [](MachineLoad& l, const json& v) {
       // Anything but exactly two numbers leaves the mouse where it was.
       if (v.size() == 2) l.m.mouse = {v[0].get<double>(), v[1].get<double>()};
     }},
    {"volumes", Want::array, check_member<volume_kind>,
     [](MachineLoad& l, const json& v) {
       for (const auto& j : v) load_kind(volume_kind, l.m.volumes.emplace_back(), j);
     }},
    {"midi_sources", Want::array, check_member<midi_source_kind>,
     [](MachineLoad& l, const json& v) {
       for (const auto& j : v) {
         // Each source takes the next id in array order, continuing from next_midi_id, so the
         // fixture's Pad gets one id and Keys the one after it.
         MidiSourceRec& source = l.m.midi_sources.emplace_back(MidiSourceRec{l.m.next_midi_id++, std::nullopt});
         if (j.is_string()) {
           source.name = text(j);
         } else {
           load_kind(midi_source_kind, source, j);
         }
       }
     }},
    {"apps", Want::array, check_member<app_kind>, load_apps},
    // After the applications, which it names.
    {"frontmost", Want::string, nullptr,
     [](MachineLoad& l, const json& v) {
       // A bundle id that matches no application is ignored, and the front stays as the launches
       // left it.
       if (App* app = l.m.app_by_bundle_locked(text(v), true)) l.m.set_front_locked(app->pid);
     }},
};
const Kind<MachineLoad> machine_kind{Want::object, machine_fields};

}  // namespace

std::optional<std::string> fixture_fault(const json& doc) {
  ShapeCheck c;
  // The root path is empty, so top-level faults read like "apps must be an array, not object".
  check_kind(c, machine_kind, doc, "");
  return c.fault;
}

std::optional<std::string> load_machine_locked(Machine& m, const std::shared_ptr<const json>& doc, std::string& where,
                                               Machine::Deliveries& out) {
  MachineLoad l{m, doc, out, where, std::nullopt};
  for (const auto& f : machine_kind.fields) {
    where = f.name;
    // where is set before each row, so an exception names the row; load_apps narrows it further
    // during its own row.
    load_field(f, l, *doc);
    // Stopping after the failing row leaves the later rows, such as frontmost, unapplied, while
    // the machine keeps whatever the earlier rows did.
    if (l.fault) break;
  }
  return l.fault;
}

void load_element_locked(Machine& m, App& app, Node& n, const json& blueprint) {
  ElementLoad e{m, app, n};
  // n must already exist in the machine; its role row either sets the role or makes it AXGroup,
  // and the rows after it depend on that.
  load_kind(element_kind, e, blueprint);
}

MenuBarBlueprint load_menu_bar(const nlohmann::json& bar) {
  MenuBarBlueprint menus;
  // Menus are appended in fixture order, one blueprint for each entry of the array.
  for (const auto& j : bar) load_kind(menu_kind, menus.emplace_back(), j);
  return menus;
}

}  // namespace zimbrel::sim
