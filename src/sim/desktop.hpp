#pragma once
// SimDesktop: an in-memory desktop that implements every platform port on Linux.
//
// The model (applications, their accessibility trees, volumes, MIDI sources, the key tap, hot
// keys, the status menu, the pasteboard, the headless windows) is guarded by one lock, and the
// simulation never calls daemon code while holding it. Key-tap events, hot keys, menu picks,
// observer callbacks, workspace notices and toolkit events are delivered on the main run loop
// (the daemon's main thread inside `run`); MIDI arrives on one thread of the simulation's own,
// in order; delayed changes to the applications' interfaces happen on the timer thread.
// Every effect on the machine is written to the journal.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "platform/platform.hpp"
#include "sim/clock.hpp"
#include "sim/journal.hpp"
#include "sim/run_loop.hpp"
#include "sim/scheduler.hpp"

namespace zimbrel::sim {

// How a popup opens when its trigger gets AXShowMenu.
enum class PopupOpen : std::uint8_t { delay, click, never };

// One item of a popup menu as the application keeps it between openings.
struct PopupItem {
  std::string title;  // shown title (may carry a leading check mark or spaces)
  std::optional<std::string> mark;
  std::optional<std::string> value;
  bool enabled = true;
  bool toggles = false;  // pressing flips the mark
  std::vector<PopupItem> items;  // a submenu
};

struct PopupSpec {
  std::string name;
  PopupOpen open = PopupOpen::delay;
  std::int64_t delay_ms = 0;
  std::vector<PopupItem> items;
};

// One accessibility element. Nodes are never removed: a node that goes away is marked dead and
// reads as an invalid element.
struct Node {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  platform::Pid pid = platform::no_pid;
  bool alive = true;
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> identifier;
  std::optional<std::string> description;
  std::optional<platform::Value> value;
  bool enabled = true;
  std::optional<std::string> mark;
  std::optional<platform::Point> position;
  std::optional<platform::Size> size;
  std::vector<std::string> actions;
  std::vector<std::uint64_t> children;
  std::map<std::string, platform::Value, std::less<>> extra;
  bool value_settable = false;
  // Behaviour on AXPress.
  bool toggles_mark = false;
  bool closes_window = false;
  std::string opens;  // name of a window template opened by a press
  // AXShowMenu opens this popup of the application.
  std::string popup;
  // A popup window: the trigger it came from; a popup menu item: its item in the fixture.
  std::uint64_t popup_trigger = 0;
  PopupItem* popup_item = nullptr;
  bool show_pending = false;  // a trigger: AXShowMenu asked, its popup not open yet
  double timeout = 0;
};

struct App {
  std::string bundle_id;
  std::string name;
  std::string location;
  bool installed = true;
  bool running = false;
  bool launched_before = false;  // the fixture's pid is the first run's
  platform::Pid pid = platform::no_pid;
  std::uint64_t app_node = 0;
  std::uint64_t menu_bar = 0;
  std::uint64_t focused_window = 0;
  std::vector<std::uint64_t> z;  // windows, front first
  int ax_refusals = 0;       // observer registrations refused after each launch
  int ax_refusals_left = 0;  // ... still to refuse in this run
  nlohmann::json spec;       // "menu_bar", "windows", "templates" as the fixture gives them
  std::map<std::string, PopupSpec, std::less<>> popups;
};

struct SimVolume {
  platform::Volume volume;
};

struct Options {
  bool virtual_clock = false;
};

class SimDesktop final : public platform::Workspace,
                         public platform::Accessibility,
                         public platform::Input,
                         public platform::Midi,
                         public platform::Shell,
                         public platform::Toolkit,
                         public platform::Secrets {
 public:
  // An empty machine; `load` fills it from a fixture.
  explicit SimDesktop(Options options = {});
  ~SimDesktop() override;
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // Loads a fixture (JSON text); the error text says what is wrong.
  std::expected<void, std::string> load(std::string_view fixture_json);
  // The set of ports to install.
  platform::Platform ports();
  Journal& journal() { return journal_; }
  SimClock& clock() { return *clock_; }
  RunLoop& loop() { return loop_; }

  // ---- the user and the machine (control socket, tests) ----
  struct KeyResult {
    bool delivered = false;  // both events went through the tap callback in time
    std::string down, up;    // "pass", "swallow", or "untapped"
  };
  // Presses a key: key down then key up through the session tap (on the main loop). Waits up
  // to `wait_ms` for the verdicts.
  KeyResult press_key(std::uint16_t code, std::uint64_t flags, std::int64_t wait_ms);
  // The system disables the tap on a time-out and sends the notice.
  std::expected<void, std::string> tap_timeout();
  std::expected<void, std::string> fire_hotkey(std::uint32_t id);
  std::expected<void, std::string> send_midi(std::string_view source, std::vector<std::uint32_t> words);
  // Picks a status-menu entry by title or tag.
  std::expected<void, std::string> pick(std::string_view title_or_tag);
  std::expected<void, std::string> make_front(std::string_view bundle_id);
  std::expected<platform::Pid, std::string> launch(std::string_view bundle_id);
  std::expected<void, std::string> quit(std::string_view bundle_id);
  // Opens one of the application's window templates by name (the dialogs are templates of Pro
  // Tools), or a plain window with that title when there is no such template.
  std::expected<void, std::string> open_window(std::string_view bundle_id, std::string_view name);
  std::expected<void, std::string> close_window(std::string_view bundle_id, std::string_view title);
  // Sets an element's AXValue (first element with that identifier).
  std::expected<void, std::string> set_value(std::string_view bundle_id, std::string_view identifier, std::string_view value);
  // A left click at a screen position (down and up), as the user makes it.
  void click(platform::Point where);
  std::expected<std::string, std::string> tree(std::string_view bundle_id);
  std::string status_menu_text();
  std::string tap_text();
  std::string apps_text();
  std::optional<std::string> pasteboard();
  // Headless windows, as a person sees them.
  std::string ui_text();
  std::expected<void, std::string> ui_action(std::string_view verb, std::string_view argument);

  // ---- Workspace ----
  std::optional<platform::RunningApp> frontmost() override;
  std::vector<platform::RunningApp> running(std::string_view bundle_id) override;
  std::vector<platform::RunningApp> running_all() override;
  bool alive(platform::Pid pid) override;
  bool activate(platform::Pid pid, bool all_windows) override;
  bool terminate(platform::Pid pid) override;
  std::optional<std::string> application_location(std::string_view bundle_id) override;
  void open_application(std::string_view location) override;
  Result<int> open(std::string_view path_or_address) override;
  std::vector<platform::Volume> mounted_volumes(bool skip_hidden) override;
  std::optional<std::string> run_applescript(std::string_view source) override;
  void system_log(std::string_view line) override;
  void on_launched(platform::NoticeHandler handler) override;
  void on_terminated(platform::NoticeHandler handler) override;
  std::string resources_path() override;

  // ---- Accessibility ----
  bool trusted() override;
  platform::Element application(platform::Pid pid) override;
  platform::Element system_wide() override;
  platform::AxResult<platform::Element> element_at(platform::Element root, platform::Point where) override;
  platform::AxResult<platform::Value> attribute(platform::Element element, std::string_view name) override;
  platform::AxResult<std::vector<platform::AxResult<platform::Value>>> attributes(
      platform::Element element, std::span<const std::string_view> names) override;
  platform::AxResult<bool> settable(platform::Element element, std::string_view name) override;
  platform::AxStatus set_attribute(platform::Element element, std::string_view name, const platform::Value& value) override;
  platform::AxResult<std::vector<std::string>> action_names(platform::Element element) override;
  platform::AxStatus perform(platform::Element element, std::string_view action) override;
  platform::AxStatus set_timeout(platform::Element element, double seconds) override;
  platform::AxResult<platform::Pid> pid(platform::Element element) override;
  platform::AxResult<platform::Observer> create_observer(platform::Pid pid, platform::ObserverCallback callback) override;
  platform::AxStatus add_notification(platform::Observer observer, platform::Element element, std::string_view notification) override;
  platform::AxStatus remove_notification(platform::Observer observer, platform::Element element, std::string_view notification) override;
  void attach(platform::Observer observer) override;
  void detach(platform::Observer observer) override;
  void release(platform::Observer observer) override;

  // ---- Input ----
  std::optional<platform::Tap> create_tap(std::uint64_t mask, platform::TapCallback callback) override;
  bool add_tap_to_run_loop(platform::Tap tap) override;
  void enable_tap(platform::Tap tap, bool enable) override;
  bool tap_enabled(platform::Tap tap) override;
  void post_key_to_pid(platform::Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags) override;
  void post_key_to_session(std::uint16_t key_code, bool down, std::uint64_t flags) override;
  void post_mouse(platform::EventType type, platform::Point where, std::uint64_t flags) override;
  std::optional<platform::Point> mouse_location() override;
  void warp_cursor(platform::Point where) override;
  void install_hotkey_handler(platform::HotkeyHandler handler) override;
  std::int32_t register_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, platform::HotkeyId id) override;

  // ---- Midi ----
  std::optional<platform::MidiClient> create_client(std::string_view name) override;
  std::optional<platform::MidiPort> create_input_port(platform::MidiClient client, std::string_view name,
                                                      platform::MidiReceive receive) override;
  std::size_t source_count() override;
  platform::MidiSource source(std::size_t index) override;
  bool connect(platform::MidiPort port, platform::MidiSource source, std::uint64_t ref) override;
  std::optional<std::string> name(platform::MidiSource source) override;

  // ---- Shell ----
  void run() override;
  void terminate() override;
  bool on_main_thread() override;
  void post_main(std::function<void()> task) override;
  void post_main_after(std::int64_t delay_ms, std::function<void()> task) override;
  void post_background(std::function<void()> task) override;
  bool set_status_image(std::string_view symbol, std::string_view description) override;
  void set_status_title(std::string_view title) override;
  void set_status_menu(std::vector<platform::MenuEntry> entries, platform::MenuPickHandler on_pick) override;
  std::optional<platform::MenuEntry> status_entry(std::size_t index) override;
  void set_status_entry_state(std::size_t index, platform::CheckState state) override;
  void clear_pasteboard() override;
  void set_pasteboard_string(std::string_view text) override;
  std::optional<std::string> pasteboard_string() override;
  platform::ActivationPolicy activation_policy() override;
  void set_activation_policy(platform::ActivationPolicy policy) override;
  void activate_ignoring_other_apps() override;
  void hide() override;

  // ---- Toolkit ----
  platform::View create(platform::ViewKind kind) override;
  void set(platform::View view, std::string_view property, platform::UiValue value) override;
  std::optional<platform::UiValue> get(platform::View view, std::string_view property) override;
  void add_child(platform::View parent, platform::View child) override;
  void set_handler(platform::View view, platform::UiHandler handler) override;
  void center(platform::View window) override;
  void order_front(platform::View window, bool make_key) override;
  void order_out(platform::View window) override;
  void set_frame(platform::View window, platform::Rect frame) override;
  platform::Rect frame(platform::View view) override;
  platform::Rect content_bounds(platform::View view) override;
  platform::Rect frame_for_content(platform::View window, platform::Rect content) override;
  void make_first_responder(platform::View window, platform::View view) override;
  platform::View first_responder(platform::View window) override;
  void set_table_source(platform::View table, platform::TableSource source) override;
  void reload(platform::View table) override;
  std::vector<platform::SortDescriptor> sort_descriptors(platform::View table) override;
  std::int64_t selected_row(platform::View table) override;
  void select_row(platform::View table, std::int64_t row) override;
  void scroll_row_visible(platform::View table, std::int64_t row) override;
  void forward_key(platform::View view, const platform::UiEvent& key) override;
  void pop_up(platform::View menu, platform::View at) override;

  // ---- Secrets ----
  std::optional<std::string> secret(int which) override;

 private:
  struct ObserverRec {
    platform::Pid pid = platform::no_pid;
    platform::ObserverCallback callback;
    bool attached = false;
    bool released = false;
    std::vector<std::pair<std::uint64_t, std::string>> registrations;
  };
  struct TapRec {
    std::uint64_t mask = 0;
    platform::TapCallback callback;
    bool enabled = true;
    bool in_run_loop = false;
  };
  struct HotkeyRec {
    std::uint32_t key_code = 0;
    std::uint32_t modifiers = 0;
    platform::HotkeyId id;
  };
  struct MidiSourceRec {
    std::uint64_t id = 0;
    std::optional<std::string> name;
  };
  struct MidiPortRec {
    std::uint64_t id = 0;
    platform::MidiReceive receive;
  };
  struct MidiConnection {
    std::uint64_t port = 0;
    std::uint64_t source = 0;
    std::uint64_t ref = 0;
  };
  struct ViewRec {
    std::uint64_t id = 0;
    platform::ViewKind kind = platform::ViewKind::view;
    std::map<std::string, platform::UiValue, std::less<>> props;
    std::vector<std::uint64_t> children;
    std::uint64_t parent = 0;
    platform::UiHandler handler;
    // windows
    bool visible = false;
    bool key = false;
    std::uint64_t first_responder = 0;
    // tables
    std::shared_ptr<platform::TableSource> source;
    std::vector<std::vector<std::string>> cells;  // snapshot taken at reload
    std::int64_t selected = -1;
    std::vector<platform::SortDescriptor> sort;
  };
  using Deliveries = std::vector<std::function<void()>>;

  // All of these expect the lock to be held.
  Node* node_locked(std::uint64_t id);
  Node& new_node_locked(platform::Pid pid, std::uint64_t parent, std::string role);
  App* app_by_pid_locked(platform::Pid pid);
  App* app_by_bundle_locked(std::string_view bundle_id, bool running_only);
  App* app_of_node_locked(const Node& n);
  platform::RunningApp running_app_locked(const App& app) const;
  std::uint64_t build_element_locked(App& app, std::uint64_t parent, const nlohmann::json& spec);
  void build_app_tree_locked(App& app);
  platform::Pid launch_locked(App& app, Deliveries& out);
  void quit_locked(App& app, Deliveries& out);
  void kill_subtree_locked(std::uint64_t id);
  std::vector<std::uint64_t> windows_locked(const App& app);
  std::uint64_t open_window_locked(App& app, const nlohmann::json& spec, Deliveries& out);
  void close_window_locked(App& app, std::uint64_t window, Deliveries& out);
  void focus_window_locked(App& app, std::uint64_t window, Deliveries& out);
  void notify_locked(App& app, std::string_view notification, std::uint64_t element, Deliveries& out);
  std::uint64_t owning_window_locked(std::uint64_t id);
  std::string menu_path_locked(const Node& item);
  std::string popup_path_locked(const Node& item);
  void open_popup_locked(App& app, std::uint64_t trigger, Deliveries& out);
  void close_popup_locked(App& app, std::uint64_t popup_window);
  std::uint64_t build_popup_menu_locked(App& app, std::uint64_t parent, std::uint64_t trigger, std::vector<PopupItem>& items);
  platform::AxStatus press_locked(App& app, Node& n, Deliveries& out);
  platform::AxResult<platform::Value> read_locked(Node& n, std::string_view name);
  std::uint64_t hit_test_locked(std::uint64_t id, platform::Point where);
  void dump_locked(std::string& out, std::uint64_t id, int depth);
  std::uint64_t dead_app_node_locked(platform::Pid pid);
  void set_front_locked(platform::Pid pid, Deliveries& out);
  void post_key_locked(platform::Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags, Deliveries& out);
  void journal(std::string_view text) { journal_.add(text); }
  void deliver(Deliveries&& out);
  // Hands a batch of daemon callbacks to the main loop.
  void to_main(std::function<void()> task) { loop_.post(std::move(task)); }
  ViewRec* view_locked(std::uint64_t id);
  void field_default_locked(ViewRec& field, const platform::UiEvent& key, Deliveries& out);
  void table_default_locked(ViewRec& table, const platform::UiEvent& key, Deliveries& out);
  void ui_dump_locked(std::string& out, std::uint64_t id, int depth);
  std::uint64_t key_window_locked();
  void midi_thread();

  Options options_;
  std::unique_ptr<SimClock> clock_;
  Journal journal_;
  RunLoop loop_;
  std::unique_ptr<Scheduler> scheduler_;

  std::mutex mutex_;  // guards everything below
  std::unordered_map<std::uint64_t, Node> nodes_;
  std::uint64_t next_id_ = 1;
  std::uint64_t system_node_ = 0;
  std::map<platform::Pid, std::uint64_t> dead_app_nodes_;
  std::deque<App> apps_;
  platform::Pid next_pid_ = 600;
  platform::Pid front_ = platform::no_pid;
  bool trusted_ = true;
  std::optional<std::string> secrets_[2];
  std::string resources_;
  std::vector<SimVolume> volumes_;
  std::map<std::string, std::string, std::less<>> applescript_errors_;
  platform::Point mouse_{0, 0};
  std::vector<platform::NoticeHandler> launched_handlers_, terminated_handlers_;
  std::map<std::uint64_t, ObserverRec> observers_;
  std::map<std::uint64_t, TapRec> taps_;
  platform::HotkeyHandler hotkey_handler_;
  std::vector<HotkeyRec> hotkeys_;
  std::vector<MidiSourceRec> midi_sources_;
  std::map<std::uint64_t, MidiPortRec> midi_ports_;
  std::vector<MidiConnection> midi_connections_;
  std::uint64_t next_midi_id_ = 1;
  bool symbol_images_ = true;
  bool tap_source_fails_ = false;
  std::string status_image_, status_title_;
  std::vector<platform::MenuEntry> status_menu_;
  std::shared_ptr<platform::MenuPickHandler> status_pick_;
  std::optional<std::string> pasteboard_;
  platform::ActivationPolicy policy_ = platform::ActivationPolicy::prohibited;
  bool hidden_ = false;
  std::map<std::uint64_t, ViewRec> views_;
  std::uint64_t next_view_ = 1;
  std::uint64_t popped_menu_ = 0;

  // The MIDI thread's queue.
  std::mutex midi_mutex_;  // guards midi_queue_, midi_stop_, midi_exited_
  std::condition_variable midi_wake_;
  std::deque<std::function<void()>> midi_queue_;
  bool midi_stop_ = false;
  bool midi_exited_ = false;
};

}  // namespace zimbrel::sim
