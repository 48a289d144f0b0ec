#pragma once
// The simulated machine: the model of the desktop (applications and their element trees, the
// workspace, the key tap and hot keys, MIDI, the status item, the pasteboard, the headless
// windows), the one lock that guards it, the journal, the clock, and the threads that carry
// its effects: the main run loop, the timer thread and the MIDI thread.
//
// The port adapters (workspace.hpp, accessibility.hpp, ...) and the person (person.hpp) act on
// the model under `mutex` through the *_locked helpers. The daemon callbacks an effect causes
// are collected as Deliveries and handed on once the lock is let go: the simulation never
// calls daemon code while holding it. Key-tap events, hot keys, menu picks, observer callbacks,
// workspace notices and toolkit events run on the main loop (the daemon's main thread inside
// Shell::run); MIDI event lists on the MIDI thread, in the order sent; delayed changes on the
// timer thread.
#include <nlohmann/json_fwd.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"
#include "sim/app.hpp"
#include "sim/clock.hpp"
#include "sim/journal.hpp"
#include "sim/menu_blueprint.hpp"
#include "sim/node.hpp"
#include "sim/registrations.hpp"
#include "sim/run_loop.hpp"
#include "sim/scheduler.hpp"
#include "sim/view.hpp"

namespace zimbrel::sim {

struct Options {
  bool virtual_clock = false;
};

class Machine {
 public:
  // Daemon callbacks caused by one change, to run once the lock is let go.
  using Deliveries = std::vector<std::function<void()>>;

  // An empty machine with its system-wide element; the fixture fills it (fixture.hpp).
  explicit Machine(Options options = {});
  ~Machine();  // stops the MIDI thread, then the timer thread
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Journal& journal() { return journal_; }
  SimClock& clock() { return *clock_; }
  RunLoop& loop() { return loop_; }

  // Writes one line to the journal.
  void record(std::string_view text) { journal_.add(text); }
  // Hands a daemon callback to the main loop.
  void to_main(std::function<void()> task) { loop_.post(std::move(task)); }
  // Hands a batch of daemon callbacks to the main loop, in order. Call without the lock.
  void deliver(Deliveries&& out);
  // Runs `task` on the timer thread `delay_ms` from now on the machine's clock.
  void after(std::int64_t delay_ms, std::function<void()> task);
  // A delayed change of the model: on the timer thread, `change` runs under the lock and what
  // it delivers goes to the main loop.
  void change_after(std::int64_t delay_ms, std::function<void(Deliveries&)> change);
  // Starts the MIDI thread unless it runs; false when it cannot start. An input port starts it.
  bool start_midi();
  // Queues deliveries of MIDI event lists on the MIDI thread, in order.
  void to_midi(Deliveries&& sends);

  // ---- the model ----
  std::mutex mutex;  // guards every member of the model below; the *_locked helpers expect it held

  // Accessibility elements. Nodes, observers and taps share one numbering.
  std::unordered_map<std::uint64_t, Node> nodes;
  std::uint64_t next_id = 1;
  std::uint64_t system_node = 0;
  std::map<platform::Pid, std::uint64_t> dead_app_nodes;  // the (invalid) elements of processes that are gone
  bool trusted = true;
  std::map<std::uint64_t, ObserverRec> observers;

  // Applications.
  std::deque<App> apps;
  platform::Pid next_pid = 600;
  platform::Pid front = platform::no_pid;
  std::vector<platform::NoticeHandler> launched_handlers, terminated_handlers;

  // The workspace.
  std::string resources;
  std::vector<platform::Volume> volumes;
  std::map<std::string, std::string, std::less<>> applescript_errors;
  std::optional<std::string> secrets[2];

  // Input.
  platform::Point mouse{0, 0};
  std::map<std::uint64_t, TapRec> taps;
  bool tap_source_fails = false;
  platform::HotkeyHandler hotkey_handler;
  std::vector<HotkeyRec> hotkeys;

  // MIDI.
  std::vector<MidiSourceRec> midi_sources;
  std::map<std::uint64_t, MidiPortRec> midi_ports;
  std::vector<MidiConnection> midi_connections;
  std::uint64_t next_midi_id = 1;
  std::string midi_refuses;  // "client" or "port": the one the system will not create

  // The shell: status item, pasteboard, activation.
  bool symbol_images = true;
  std::string status_image, status_title;
  std::vector<platform::MenuEntry> status_menu;
  std::shared_ptr<platform::MenuPickHandler> status_pick;
  std::optional<std::string> pasteboard;
  platform::ActivationPolicy policy = platform::ActivationPolicy::prohibited;
  bool hidden = false;

  // The headless windows.
  std::map<std::uint64_t, ViewRec> views;
  std::uint64_t next_view = 1;
  std::uint64_t popped_menu = 0;

  // ---- elements (machine_elements.cpp) ----
  Node* node_locked(std::uint64_t id);
  Node& new_node_locked(platform::Pid pid, std::uint64_t parent, std::string role);
  // Takes the element and everything below it out of the machine (and out of its parent's
  // children): handles of them read as invalid from then on.
  void remove_subtree_locked(std::uint64_t id);
  // The application element of a process that is not running: an id no node has.
  std::uint64_t dead_app_node_locked(platform::Pid pid);
  // The window an element lies in (popup windows do not count); 0 when none.
  std::uint64_t owning_window_locked(std::uint64_t id);
  // The deepest live element under `where` below `id` (`id` itself included); 0 when none.
  std::uint64_t hit_test_locked(std::uint64_t id, platform::Point where);
  // Builds an element and its children from a fixture ELEMENT (fixture.cpp).
  std::uint64_t build_element_locked(App& app, std::uint64_t parent, const nlohmann::json& blueprint);
  // Builds a launched application's tree: its element, menu bar and windows (fixture.cpp).
  void build_app_tree_locked(App& app);

  // ---- menu bars (machine_menu_bar.cpp) ----
  // Makes the menus' elements below the menu bar element `bar`.
  void add_menus_locked(platform::Pid pid, std::uint64_t bar, const MenuBarBlueprint& menus);
  // The same, made the first time the bar or one of the menus' elements is looked up, each
  // with the id it would have had now: `elements` ids are kept for them, and `blueprint` is
  // asked for the menus only then.
  void defer_menus_locked(platform::Pid pid, std::uint64_t bar, std::size_t elements,
                          const MenuBarBlueprint& (*blueprint)());

  // ---- applications (machine_apps.cpp) ----
  App* app_by_pid_locked(platform::Pid pid);
  // The running application with that bundle identifier, else (unless `running_only`) the
  // first one installed.
  App* app_by_bundle_locked(std::string_view bundle_id, bool running_only);
  App* app_of_node_locked(const Node& n);
  platform::RunningApp running_app_locked(const App& app) const;
  platform::Pid launch_locked(App& app, Deliveries& out);
  void quit_locked(App& app, Deliveries& out);
  void set_front_locked(platform::Pid pid);
  // The application's own reaction to a key down posted to it ("on_key").
  void app_key_locked(App& app, std::uint16_t key_code, std::uint64_t flags, Deliveries& out);
  // The application's window template of that name; nullptr when it has none.
  const nlohmann::json* window_template_locked(const App& app, std::string_view name);
  // Opens the template of that name, else a plain window with that title.
  std::uint64_t open_named_window_locked(App& app, std::string_view name, Deliveries& out);
  // Opens the template of that name, when the application has one; 0 otherwise.
  std::uint64_t open_template_locked(App& app, std::string_view name, Deliveries& out);

  // ---- windows (machine_windows.cpp) ----
  // The application's live windows, front first.
  std::vector<std::uint64_t> windows_locked(const App& app);
  std::uint64_t open_window_locked(App& app, const nlohmann::json& blueprint, Deliveries& out);
  void close_window_locked(App& app, std::uint64_t window, Deliveries& out);
  void focus_window_locked(App& app, std::uint64_t window, Deliveries& out);
  // Tells the observers attached for that notification (on the main loop).
  void notify_locked(App& app, std::string_view notification, std::uint64_t element, Deliveries& out);

  // ---- later changes (machine_later.cpp) ----
  // Opens the template of that name (else a plain window so titled) `delay_ms` from now, when
  // the application still runs.
  void open_window_after_locked(App& app, std::string name, std::int64_t delay_ms);
  // Sets the element's value `delay_ms` from now, when it is still there.
  void value_after_locked(std::uint64_t element, std::int64_t delay_ms, platform::Value value);
  // Quits the application `delay_ms` from now, when that run of it still goes on.
  void quit_after_locked(App& app, std::int64_t delay_ms);

  // ---- popups (machine_popups.cpp) ----
  // The application's open popup windows, oldest first.
  std::vector<std::uint64_t> popups_locked(const App& app);
  // AXShowMenu on a trigger: journals, and opens the popup after its delay when it opens so.
  void show_menu_locked(App& app, Node& trigger);
  void open_popup_locked(App& app, std::uint64_t trigger);
  void close_popup_locked(std::uint64_t popup_window);
  // AXCancel on a popup window.
  void cancel_popup_locked(App& app, Node& popup_window);
  // Escape posted to the application closes its open popups.
  void escape_popups_locked(App& app);
  std::uint64_t build_popup_menu_locked(App& app, std::uint64_t parent, std::uint64_t trigger,
                                        std::vector<PopupItem>& items);
  // The titles from the popup's top to the item, joined by ">".
  std::string popup_path_locked(const Node& item);

  // ---- pressing (machine_press.cpp) ----
  // AXPress: the element's behaviour by role.
  platform::AxStatus press_locked(App& app, Node& n, Deliveries& out);
  // The titles from the menu bar to the item, joined by ">".
  std::string menu_path_locked(const Node& item);

  // ---- the key tap (machine.cpp) ----
  // The callback of the tap in the run loop that sees events of that type; empty when none.
  platform::TapCallback tap_callback_locked(platform::EventType type);
  // Passes a key event through a tap's callback (on the main loop, without the lock) and
  // journals the verdict: "pass", "swallow", or "untapped" when there is no callback.
  std::string pass_tap(const platform::TapCallback& callback, bool down, std::uint16_t key_code, std::uint64_t flags);

  // ---- views (machine_views.cpp) ----
  ViewRec* view_locked(std::uint64_t id);
  // The key window, else the first visible one; 0 when none is visible.
  std::uint64_t key_window_locked();

 private:
  void add_menu_items_locked(platform::Pid pid, std::uint64_t menu, const std::vector<MenuItemBlueprint>& items);
  // Makes the deferred menus `id` belongs to (their bar's id or one kept for them), if any.
  void build_deferred_menus_locked(std::uint64_t id);

  // Menus not made yet, by their bar's id (guarded by `mutex`): their elements' ids are
  // [first, first + count).
  struct DeferredMenus {
    platform::Pid pid = platform::no_pid;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    const MenuBarBlueprint& (*blueprint)() = nullptr;
  };
  std::map<std::uint64_t, DeferredMenus> deferred_menus_;

  Options options_;
  std::unique_ptr<SimClock> clock_;
  Journal journal_;
  RunLoop loop_;
  std::unique_ptr<Scheduler> scheduler_;

  // The MIDI thread runs its own loop.
  RunLoop midi_loop_;
  std::mutex midi_mutex_;  // guards midi_started_, midi_exited_
  std::condition_variable midi_done_;
  bool midi_started_ = false;
  bool midi_exited_ = true;  // no MIDI thread runs (none yet, or it ended)
};

}  // namespace zimbrel::sim
