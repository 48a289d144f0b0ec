#pragma once
// A control-socket reply: its bytes, and what keeps them alive while connections send them. Text
// that lasts for the process (the fixed replies, the schema) is held by no one; text made for a
// binding table (its "LIST") has one shared owner, so every connection sending it holds the same
// copy, and the copy goes with the last of them. Copying a reply never copies its text.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zimbrel::event_tap::socket {

class Reply {
 public:
  Reply() = default;  // nothing to send
  Reply(const Reply&) = default;
  Reply& operator=(const Reply&) = default;
  // A reply moved from is empty, never a view of text it no longer keeps.
  Reply(Reply&& other) noexcept : text_(std::exchange(other.text_, {})), owner_(std::move(other.owner_)) {}
  Reply& operator=(Reply&& other) noexcept {
    text_ = std::exchange(other.text_, {});
    owner_ = std::move(other.owner_);
    return *this;
  }

  // Text that lives for the process: nothing is copied or counted.
  static Reply lasting(std::string_view text) noexcept {
    Reply r;
    r.text_ = text;
    return r;
  }
  // Text made for this reply, kept alive by every copy of it. Throws std::bad_alloc.
  static Reply shared(std::string text) {
    Reply r;
    r.owner_ = std::make_shared<const std::string>(std::move(text));
    r.text_ = *r.owner_;
    return r;
  }

  std::string_view text() const noexcept { return text_; }

 private:
  std::string_view text_;
  std::shared_ptr<const std::string> owner_;
};

}  // namespace zimbrel::event_tap::socket
