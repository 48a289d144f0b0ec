#pragma once
// The command schema: the structure of `hotkeys::Command` as one line of compact JSON.
//
// Each type is one object, keys in this order:
//   union:  {"kind":"union","variants":[{"name":tag,"schema":payload},...]}
//   record: {"kind":"struct","fields":[{"name":field,"required":bool,"schema":type},...]}
//   enum:   {"kind":"enum","options":[member names in declaration order]}
//   list:   {"kind":"array","schema":element}
//   {"kind":"string"}, {"kind":"bool"}, {"kind":"int"}, {"kind":"float"}
// An optional type is described by its inner type; it shows only as "required":false.
#include <string>
#include <string_view>

namespace zimbrel::config {

// The schema of `hotkeys::Command`, built on first use and kept for the process (no newline).
std::string_view schema();

}  // namespace zimbrel::config
