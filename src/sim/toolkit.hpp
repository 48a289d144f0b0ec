#pragma once
// The toolkit port over the simulated machine: headless windows whose views a person (or a
// test) can read and act on (Person::ui_text, Person::ui_action).
#include "platform/toolkit.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimToolkit final : public platform::Toolkit {
 public:
  explicit SimToolkit(Machine& machine) : m_(machine) {}

  platform::View create(platform::ViewKind kind) override;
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

 protected:
  void set_value(platform::View view, std::string_view property, platform::UiValue value) override;
  std::optional<platform::UiValue> get_value(platform::View view, std::string_view property) override;

 private:
  // What a text field and a table do with a key their handler leaves to them.
  void field_default_locked(ViewRec& field, const platform::UiEvent& key, Machine::Deliveries& out);
  void table_default_locked(ViewRec& table, const platform::UiEvent& key, Machine::Deliveries& out);

  Machine& m_;
};

}  // namespace zimbrel::sim
