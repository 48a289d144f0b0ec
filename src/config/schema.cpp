/*
 * Builds the command schema text by driving the type walk with SchemaWriter, which appends one
 * JSON object per type straight into a string. Each open_* call starts an object and its entry
 * array. variant, field and option add entries, and close ends both the array and the object.
 * Payload and field types are written by calling back into the walk at that point.
 */
#include "config/schema.hpp"

#include <string>
#include <string_view>

#include "base/never_destroyed.hpp"
#include "config/json_text.hpp"
#include "config/type_walk.hpp"
#include "vocab/hotkeys/command.hpp"

namespace zimbrel::config {
namespace {

// The schema's sink of the type walk (config/type_walk.hpp).
class SchemaWriter {
 public:
  explicit SchemaWriter(std::string& out) : out_(out) {}

  struct Entries {
    bool any = false;  // a variant, field or option has been written
  };

  // Returns fresh Entries, whose flag places a comma before every entry except the first.
  Entries open_union() {
    out_ += R"({"kind":"union","variants":[)";
    return {};
  }
  Entries open_record() {
    out_ += R"({"kind":"struct","fields":[)";
    return {};
  }
  Entries open_enum() {
    out_ += R"({"kind":"enum","options":[)";
    return {};
  }

  template <class D>
  void variant(Entries& e, std::string_view tag, D&& payload) {
    next(e);
    out_ += R"({"name":)";
    json::append_quoted(out_, tag);
    out_ += R"(,"schema":)";
    payload();
    out_ += '}';
  }

  template <class D>
  void field(Entries& e, std::string_view name, bool required, D&& type) {
    next(e);
    out_ += R"({"name":)";
    json::append_quoted(out_, name);
    out_ += R"(,"required":)";
    out_ += required ? "true" : "false";
    out_ += R"(,"schema":)";
    // The callback writes the nested type in place: a required int field "x" gives
    // {"name":"x","required":true,"schema":{"kind":"int"}}.
    type();
    out_ += '}';
  }

  void option(Entries& e, std::string_view member) {
    next(e);
    json::append_quoted(out_, member);
  }

  void close(Entries&) { out_ += "]}"; }

  template <class D>
  void array(D&& element) {
    out_ += R"({"kind":"array","schema":)";
    element();
    out_ += '}';
  }

  void leaf(walk::Kind kind) {
    switch (kind) {
      case walk::Kind::text: out_ += R"({"kind":"string"})"; break;
      case walk::Kind::boolean: out_ += R"({"kind":"bool"})"; break;
      case walk::Kind::integer: out_ += R"({"kind":"int"})"; break;
      case walk::Kind::real: out_ += R"({"kind":"float"})"; break;
      default: break;
    }
  }

 private:
  void next(Entries& e) {
    if (e.any) out_ += ',';
    e.any = true;
  }

  std::string& out_;
};

}  // namespace

std::string_view schema() {
  // Never destroyed: a thread may still read it while the process exits.
  static base::NeverDestroyed<std::string> text([] {
    std::string out;
    out.reserve(32 * 1024);
    SchemaWriter writer(out);
    walk::describe_type<hotkeys::Command>(writer);
    return out;
  }());
  return *text;
}

}  // namespace zimbrel::config
