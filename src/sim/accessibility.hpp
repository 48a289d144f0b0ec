/*
 * Adapts the simulated Machine to the platform accessibility interface. An Element carries only a
 * node id, so a call first resolves it to a Node in the machine's table, then reads or changes
 * machine state through the Machine's *_locked helpers while the machine's mutex is held. Because
 * ids are only numbers, an Element can outlive its node, and the helpers report that as an error
 * rather than a crash. Calls that move focus gather deliveries while locked and hand them to the
 * machine only after unlocking.
 */
#pragma once
// The accessibility port over the simulated machine's element trees.
#include <utility>

#include "platform/accessibility.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimAccessibility final : public platform::Accessibility {
 public:
  explicit SimAccessibility(Machine& machine) : m_(machine) {}

  bool trusted() override;
  platform::Element application(platform::Pid pid) override;
  platform::Element system_wide() override;
  platform::AxResult<platform::Element> element_at(platform::Element root, platform::Point where) override;
  platform::AxResult<platform::Value> attribute(platform::Element element, std::string_view name) override;
  platform::AxResult<std::vector<platform::AxResult<platform::Value>>> attributes(
      platform::Element element, std::span<const std::string_view> names) override;
  platform::AxResult<bool> settable(platform::Element element, std::string_view name) override;
  platform::AxStatus set_attribute(platform::Element element, std::string_view name,
                                   const platform::Value& value) override;
  platform::AxResult<std::vector<std::string>> action_names(platform::Element element) override;
  platform::AxStatus perform(platform::Element element, std::string_view action) override;
  platform::AxStatus set_timeout(platform::Element element, double seconds) override;
  platform::AxResult<platform::Pid> pid(platform::Element element) override;

  // Observers (observers.cpp).
  platform::AxResult<platform::Observer> create_observer(platform::Pid pid,
                                                         platform::ObserverCallback callback) override;
  platform::AxStatus add_notification(platform::Observer observer, platform::Element element,
                                      std::string_view notification) override;
  platform::AxStatus remove_notification(platform::Observer observer, platform::Element element,
                                         std::string_view notification) override;
  void attach(platform::Observer observer) override;
  void detach(platform::Observer observer) override;
  void release(platform::Observer observer) override;

 private:
  // The live node of an element: api_disabled without the permission, invalid_element when
  // it is gone; with the running application it belongs to.
  platform::AxResult<Node*> live_locked(platform::Element element);
  // Like live_locked, but also fails with invalid_element when no application owns the node;
  // errors from live_locked pass through unchanged.
  platform::AxResult<std::pair<Node*, App*>> live_in_app_locked(platform::Element element);
  // One attribute of a live element, by name.
  platform::AxResult<platform::Value> read_locked(Node& n, std::string_view name);

  // Held by reference, so the Machine must outlive this object; the private *_locked helpers
  // expect its mutex to be held by the caller.
  Machine& m_;
};

}  // namespace zimbrel::sim
