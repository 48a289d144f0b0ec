#pragma once
// The accessibility interface: element handles, attribute reads and writes, actions,
// messaging time-outs and observers, with the framework's error kinds.
//
// An `Element` is a plain value that stays a valid handle forever: copying it needs no
// retain and dropping it no release. An element that has gone away (its window closed, its
// application quit) still compares equal to itself and reads as `AxError::invalid_element`.
// Calls are safe from any thread. Observer callbacks are delivered on the main run loop, and
// only while the observer is attached to it.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/workspace.hpp"

namespace zimbrel::platform {

// The framework's error kinds, with its numeric codes (dumps print the number).
enum class AxError : std::int32_t {
  failure = -25200,
  illegal_argument = -25201,
  invalid_element = -25202,
  invalid_observer = -25203,
  cannot_complete = -25204,
  attribute_unsupported = -25205,
  action_unsupported = -25206,
  notification_unsupported = -25207,
  not_implemented = -25208,
  notification_already_registered = -25209,
  notification_not_registered = -25210,
  api_disabled = -25211,
  no_value = -25212,
  parameterized_attribute_unsupported = -25213,
  not_enough_precision = -25214,
};

inline constexpr std::int32_t ax_code(AxError e) { return static_cast<std::int32_t>(e); }

template <class T>
using AxResult = std::expected<T, AxError>;
using AxStatus = std::expected<void, AxError>;
inline std::unexpected<AxError> ax_fail(AxError e) { return std::unexpected<AxError>(e); }

struct Element {
  std::uint64_t id = 0;  // 0: no element
  explicit operator bool() const { return id != 0; }
  bool operator==(const Element&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// An attribute value: text, boolean, integer, floating number, point, size, one element or an
// array of elements. Numbers read as integers or floats as the application reports them.
struct Value {
  std::variant<std::string, bool, std::int64_t, double, Point, Size, Element, std::vector<Element>> v;

  Value() : v(std::string()) {}
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Value> && std::is_constructible_v<decltype(v), T>)
  Value(T&& x) : v(std::forward<T>(x)) {}
  Value(const char* s) : v(std::string(s)) {}

  const std::string* string() const { return std::get_if<std::string>(&v); }
  const bool* boolean() const { return std::get_if<bool>(&v); }
  // An integer or a float, as a double.
  std::optional<double> number() const;
  // An integer, or a float cut to an integer; a boolean reads as 0 or 1.
  std::optional<std::int64_t> integer() const;
  const Point* point() const { return std::get_if<Point>(&v); }
  const Size* size() const { return std::get_if<Size>(&v); }
  const Element* element() const { return std::get_if<Element>(&v); }
  const std::vector<Element>* elements() const { return std::get_if<std::vector<Element>>(&v); }
  bool operator==(const Value&) const = default;
};

// Observer handle (the framework's AXObserver).
struct Observer {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const Observer&) const = default;
};

// Called on the main run loop with the observer, the element the notification is about and
// the notification's name.
using ObserverCallback = std::function<void(Observer, Element, std::string_view notification)>;

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether this process may use the interface (the user granted the permission).
  virtual bool trusted() = 0;

  // The application element of a process. Always a handle; for a process that does not run,
  // reads fail.
  virtual Element application(Pid pid) = 0;
  // The system-wide element.
  virtual Element system_wide() = 0;
  // The element at a screen position (top-left origin), asked of an application element or
  // the system-wide element.
  virtual AxResult<Element> element_at(Element root, Point where) = 0;

  // One attribute. A missing attribute is `no_value` (or `attribute_unsupported`).
  virtual AxResult<Value> attribute(Element element, std::string_view name) = 0;
  // Several attributes in one request; each entry carries its own result. The whole request
  // fails for an invalid element.
  virtual AxResult<std::vector<AxResult<Value>>> attributes(Element element,
                                                            std::span<const std::string_view> names) = 0;
  // Whether the attribute can be set.
  virtual AxResult<bool> settable(Element element, std::string_view name) = 0;
  virtual AxStatus set_attribute(Element element, std::string_view name, const Value& value) = 0;

  // The element's action names, in order.
  virtual AxResult<std::vector<std::string>> action_names(Element element) = 0;
  virtual AxStatus perform(Element element, std::string_view action) = 0;

  // Messaging time-out for calls on this element, in seconds (0: the system default);
  // on the system-wide element it sets the default for every element.
  virtual AxStatus set_timeout(Element element, double seconds) = 0;
  // Process id of the application an element belongs to.
  virtual AxResult<Pid> pid(Element element) = 0;

  // Observers for one process.
  virtual AxResult<Observer> create_observer(Pid pid, ObserverCallback callback) = 0;
  virtual AxStatus add_notification(Observer observer, Element element, std::string_view notification) = 0;
  virtual AxStatus remove_notification(Observer observer, Element element, std::string_view notification) = 0;
  // Hooks the observer's source into the main run loop (default mode), or unhooks it.
  virtual void attach(Observer observer) = 0;
  virtual void detach(Observer observer) = 0;
  // Drops the observer; it delivers nothing afterwards.
  virtual void release(Observer observer) = 0;
};

}  // namespace zimbrel::platform

template <>
struct std::hash<zimbrel::platform::Element> {
  std::size_t operator()(const zimbrel::platform::Element& e) const noexcept {
    return std::hash<std::uint64_t>{}(e.id);
  }
};
