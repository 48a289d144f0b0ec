// The struct-literal notation: which texts parse, and into which tree.
#include "config/literal/document.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace zimbrel::config::literal {
namespace {

// Writes an unsigned 128-bit magnitude in decimal by taking remainders of 10 and prepending each
// digit: 305 gives 5, then 05, then 305. Zero needs its own case because the loop would not run.
std::string show_magnitude(uint128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

// Keeps printable ASCII except backslash and quote, and writes every other byte as \x with two
// lowercase hex digits, high nibble first, so 0xC3 becomes \xc3. This keeps the strings in the
// tables readable and unambiguous.
std::string show_bytes(std::string_view b) {
  std::string s;
  for (unsigned char c : b) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      s.push_back(static_cast<char>(c));
    } else {
      static const char* hex = "0123456789abcdef";
      s += "\\x";
      s.push_back(hex[c >> 4]);
      s.push_back(hex[c & 15]);
    }
  }
  return s;
}

// A compact rendering of a node: enough to compare trees in a table.
std::string show(Node n) {
  switch (n.kind()) {
    case Kind::true_: return "true";
    case Kind::false_: return "false";
    case Kind::null: return "null";
    case Kind::inf: return "inf";
    case Kind::negative_inf: return "-inf";
    case Kind::nan: return "nan";
    // An integer literal whose magnitude does not fit shows "huge" in place of digits, with its
    // sign kept.
    case Kind::integer: {
      const Integer i = n.integer();
      return std::string(i.negative ? "-" : "") + (i.huge ? "huge" : show_magnitude(i.magnitude));
    }
    case Kind::float_: {
      const Quad q = n.real();
      std::string s = q.negative ? "f-" : "f";
      if (q.cls == Quad::Class::zero) return s + "0";
      if (q.cls == Quad::Class::infinite) return s + "inf";
      // As the tables show, trailing zero bits of the significand sit in the exponent: 2000 is 125
      // times 2^4, so 2e3 shows as f125p4.
      return s + show_magnitude(q.significand) + "p" + std::to_string(q.exponent);
    }
    // The code point is shown in decimal, so é, U+00E9, shows as c233.
    case Kind::character: return "c" + std::to_string(static_cast<unsigned>(n.code_point()));
    case Kind::enum_literal: return "." + show_bytes(n.name());
    case Kind::string: return "\"" + show_bytes(n.text()) + "\"";
    case Kind::empty: return ".{}";
    case Kind::list: {
      std::string s = "[";
      for (std::size_t i = 0; i < n.size(); ++i) s += (i ? " " : "") + show(n.element(i));
      return s + "]";
    }
    // Fields are shown in stored order and names go through show_bytes, so a field written .@"a b"
    // shows as a b.
    case Kind::record: {
      std::string s = "{";
      for (std::size_t i = 0; i < n.size(); ++i)
        s += (i ? " " : "") + show_bytes(n.field_name(i)) + "=" + show(n.field_value(i));
      return s + "}";
    }
  }
  return "?";
}

// A document with the text it refers into.
struct Parsed {
  std::string text;
  Document doc;
  Status status;
  // True when parsing succeeded; error() is meaningful only otherwise.
  explicit operator bool() const { return status.has_value(); }
  const Document* operator->() const { return &doc; }
  Error error() const { return status.error(); }
};

// Parses a copy of `text` (std::string keeps a NUL after it, as the loader does).
std::unique_ptr<Parsed> parse(const std::string& text) {
  // Kept behind a unique_ptr so the Parsed is never moved after parsing. Moving a short
  // std::string can move its characters, which would leave the document pointing at the old
  // storage.
  auto p = std::make_unique<Parsed>();
  // The text is copied before parsing, so the document refers into storage owned by this Parsed.
  p->text = text;
  p->status = parse_document(p->text, p->doc);
  return p;
}

// Renders a parse as one string, with "rejected" on failure, so each table row compares a single
// value.
std::string parsed(const std::string& text) {
  auto doc = parse(text);
  if (!*doc) return "rejected";
  return show((*doc)->root());
}

struct Accepted {
  std::string text;
  std::string tree;
};

class AcceptedText : public testing::TestWithParam<Accepted> {};

// Each accepted row pairs a text with its rendered tree. A tree of "rejected" marks a text that
// must fail even though it sits among the accepted forms, such as a block comment after a minus.
TEST_P(AcceptedText, ParsesToTree) {
  const auto& c = GetParam();
  EXPECT_EQ(parsed(c.text), c.tree) << "text: " << c.text;
}

// Binary128 values are shown as significand "p" exponent; 1.5 is 3p-1, 12 is 3p2.
INSTANTIATE_TEST_SUITE_P(
    Notation, AcceptedText,
    testing::Values(
        // the document and empty value
        Accepted{".{}", ".{}"}, Accepted{"\xEF\xBB\xBF.{}", ".{}"}, Accepted{" \t\r\n.{}\r", ".{}"},
        Accepted{"\t.{\n\t1,\r2\r}", "[1 2]"},
        // comments
        Accepted{"// a comment\n.{}", ".{}"}, Accepted{".{} // at the end without a line feed", ".{}"},
        Accepted{"//// four slashes\n.{}", ".{}"}, Accepted{"////\n.{}", ".{}"},
        Accepted{"// \xC3\xA9 bytes above 0x7F\r\n.{}", ".{}"}, Accepted{"//\n//\n.{}//", ".{}"},
        // containers
        Accepted{".{ 1, 2, }", "[1 2]"}, Accepted{".{ .a = 1, }", "{a=1}"},
        Accepted{".{ .a = 1, .b = 2 }", "{a=1 b=2}"}, Accepted{".{.a}", "[.a]"}, Accepted{".{ .a, .b }", "[.a .b]"},
        Accepted{".{ .{}, .{ .x = .{ 1 } } }", "[.{} {x=[1]}]"}, Accepted{". { . a = . b }", "{a=.b}"},
        Accepted{".{ .@\"1\" = 2, .@\"a b\" = 3 }", "{1=2 a b=3}"},
        Accepted{".{ .@\"\\x41\" = 1, .B = 2 }", "{A=1 B=2}"},
        // words and minus
        Accepted{".{ true, false, null, inf, nan, -inf, - inf }", "[true false null inf nan -inf -inf]"},
        Accepted{"- 5", "-5"}, Accepted{"-/* not a comment */5", "rejected"}, Accepted{"-// comment\n5", "-5"},
        Accepted{"-0.0", "f-0"}, Accepted{"-0e0", "f-0"}, Accepted{"-2147483648", "-2147483648"},
        // enum literals
        Accepted{".Reload", ".Reload"}, Accepted{".@\"1\"", ".1"}, Accepted{".true", ".true"}, Accepted{"._", "._"},
        // integers
        Accepted{"0", "0"}, Accepted{"0x1F", "31"}, Accepted{"0o17", "15"}, Accepted{"0b101", "5"},
        Accepted{"1_000", "1000"}, Accepted{"0xdead_BEEF", "3735928559"}, Accepted{"0x0001", "1"},
        Accepted{"4294967295", "4294967295"},
        Accepted{"340282366920938463463374607431768211455", "340282366920938463463374607431768211455"},
        Accepted{"340282366920938463463374607431768211456", "huge"},
        Accepted{"-99999999999999999999999999999999999999999", "-huge"},
        // floats
        Accepted{"0x1.8p3", "f3p2"}, Accepted{"1.5", "f3p-1"}, Accepted{"2e3", "f125p4"}, Accepted{"2000.0", "f125p4"},
        Accepted{"0.5", "f1p-1"}, Accepted{"0e3", "f0"}, Accepted{"1E2", "f25p2"}, Accepted{"1e+2", "f25p2"},
        Accepted{"1_0.2_5e0_1", "f205p-1"}, Accepted{"0x1p-1", "f1p-1"}, Accepted{"0x1e", "30"},
        Accepted{"0xA.8", "f21p-1"}, Accepted{"0x1P+4", "f1p4"}, Accepted{"0x1.8e", "f199p-7"},
        Accepted{"1e5000", "finf"}, Accepted{"1e-5000", "f0"}, Accepted{"1e39", "f1818989403545856475830078125p39"},
        // strings
        Accepted{"\"\\x41\\u{41}\"", "\"AA\""}, Accepted{"\"\\u{1F600}\"", "\"\\xf0\\x9f\\x98\\x80\""},
        Accepted{"\"\\xFF\\xff\"", "\"\\xff\\xff\""},
        Accepted{"\"\\n\\r\\t\\\\\\'\\\"\"", "\"\\x0a\\x0d\\x09\\x5c'\\x22\""}, Accepted{"\"\\u{000000041}\"", "\"A\""},
        Accepted{"\"\\u{10FFFF}\"", "\"\\xf4\\x8f\\xbf\\xbf\""}, Accepted{"\"\\x00\"", "\"\\x00\""},
        Accepted{"\"caf\xC3\xA9 \xFF\"", "\"caf\\xc3\\xa9 \\xff\""}, Accepted{"\"\"", "\"\""},
        Accepted{"\"a // b\"", "\"a // b\""},
        // multiline strings
        Accepted{"\\\\ab\n\\\\cd", "\"ab\\x0acd\""}, Accepted{"\\\\ab\n// between\n\\\\cd\n", "\"ab\\x0acd\""},
        Accepted{"\\\\ab\r\n\n   \\\\cd", "\"ab\\x0acd\""}, Accepted{"\\\\a\"\\n\\", "\"a\\x22\\x5cn\\x5c\""},
        Accepted{"\\\\", "\"\""}, Accepted{"\\\\\n\\\\", "\"\\x0a\""}, Accepted{".{ \\\\x\n, 1 }", "[\"x\" 1]"},
        // characters
        Accepted{"'a'", "c97"}, Accepted{"'\\n'", "c10"}, Accepted{"'\xC3\xA9'", "c233"}, Accepted{"'<'", "c60"},
        Accepted{"'\\xFF'", "c255"}, Accepted{"'\\u{1F600}'", "c128512"}, Accepted{"'\\u{D800}'", "c55296"},
        Accepted{"'\xF0\x9F\x98\x80'", "c128512"}, Accepted{"'\"'", "c34"}, Accepted{"'\\''", "c39"}));

class RejectedText : public testing::TestWithParam<std::string> {};

// Every rejection must carry Error::ParseZon, whichever rule of the notation fails.
TEST_P(RejectedText, IsRejected) {
  auto doc = parse(GetParam());
  ASSERT_FALSE(*doc) << "text: " << GetParam();
  EXPECT_EQ(doc->error(), Error::ParseZon);
}

// Rejected texts include a lone byte-order mark, a NUL inside the text, and doc comments or
// controls in comments. They also include repeated field names even when spelled with @"", fields
// mixed with elements, and a minus before integer zero (while -0.0 is accepted). Leading zeros,
// misplaced underscores and uppercase radix prefixes are rejected too, as are surrogate or
// out-of-range escapes and overlong or surrogate UTF-8 in characters.
INSTANTIATE_TEST_SUITE_P(Notation, RejectedText,
                         testing::Values(
                             // the document
                             "", " \n", "// only a comment\n", ".{} .{}", "1 2", "\xEF\xBB", "\xEF\xBB\xBF",
                             std::string(".{}\0", 4), std::string("\"a\0b\"", 5), "\f.{}", ".{}\v", "\xC2\xA0.{}",
                             // comments
                             "// a\ttab\n.{}", "/// doc\n.{}", "///\n.{}", "///", "//! top\n.{}", "// a\rb\n.{}",
                             "// del \x7F\n.{}", "// \x01\n.{}", "/ .{}", ".{} /",
                             // containers
                             ".{ , }", ".{ 1 2 }", ".{ 1,, 2 }", ".{ .a = 1, .a = 2 }", ".{ .a = 1, .@\"a\" = 2 }",
                             ".{ .@\"a\" = 1, .a = 2 }", ".{ .a = 1, 2 }", ".{ 1, .a = 2 }", ".{ .a = 1 .b = 2 }", ".{",
                             ".{ 1", ".{ .a = }", ".{ .a }=", "{}", ".{}}", ".{ .a = 1, .{} }", "T{}",
                             ".{ .a = 1, .b }", ".{ .a == 1 }", ".{ .a: 1 }", "(1)", "[1]", ".{ 1 }[0]", ".{ .a.b }",
                             ".a.b", ".{ .a = 1 }.a", "?1", "&.{}", "error.X", "@\"x\"", ".@x", "@import(\"x\")",
                             ".{ .\"a\" = 1 }", ".{ .@\"\" = 1 }", ".{ .@\"a\\x00\" = 1 }", ".@\"\"", ".@\"\\x00\"",
                             "if", ".{ 1; 2 }",
                             // words and minus
                             "Reload", "@\"true\"", "True", "infinity", "-nan", "--1", "-'a'", "-.a", "-.{}", "- ", "-",
                             "-true", "-\"1\"", "-0", "-0x0", "-0b0", "-0o0", "-0x00", "- 0", "+1",
                             // numbers
                             "0X1F", "0O17", "0B1", "007", "0_1", "00", "1__0", "1_", "0x_1", "0x", "0b", "1e", "1e+",
                             "1E-", "0b1.0", "0o1.0", "0b2", "0o8", "12a", "1f", "0x1g", "1.e5", "1._5", "1_.5", "1_e5",
                             "1e_5", "1e+_5", "1e5_", "1.5.3", "1e5e5", "1e5.0", "0x1p", "0x1p+", "0x1.p3", "0xp3",
                             "0x1e+2", "1p3", "0x1pA", "0a", "1.", "1..2", ".5", "1e1.5", "0z1",
                             // strings
                             "\"\\u{D800}\"", "\"\\u{DFFF}\"", "\"\\u{110000}\"", "\"\\u{}\"", "\"\\q\"", "\"\\x4\"",
                             "\"\\x\"", "\"\\xG0\"", "\"\\u41\"", "\"\\u{41\"", "\"\\u{4G}\"", "\"\\u{1000000000}\"",
                             "\"a\tb\"", "\"a\nb\"", "\"a\rb\"", "\"\x7F\"", "\"\x1F\"", "\"abc", "\"abc\\\"", "\"\\",
                             "\"\\U{41}\"", "\"\\0\"",
                             // multiline strings
                             "\\\\a\tb", "\\\\a\rb", "\\\\a\x7F", "\\\\a\x01", "\\a", "\\\\a\n\\b",
                             // characters
                             "''", "'ab'", "'a", "'\t'", "'\n'", "'\x7F'", "'\xC3'", "'\xC3\xA9\xC3\xA9'", "'\xC0\x80'",
                             "'\xED\xA0\x80'", "'\xF4\x90\x80\x80'", "'\xE0\x80\x80'", "'\x80'", "'\xFF'", "'\\q'",
                             "'\\u{110000}'", "'\\u{}'", "'''", "'\\x4'"));

// 512 levels of .{ parse and 513 do not. 100000 levels must be rejected with the same error rather
// than exhausting the stack.
TEST(Document, NestingIsBoundedAt512Levels) {
  auto nested = [](std::size_t levels) {
    std::string s;
    for (std::size_t i = 0; i < levels; ++i) s += ".{";
    for (std::size_t i = 0; i < levels; ++i) s += "}";
    return s;
  };
  EXPECT_TRUE(*parse(nested(512)));
  EXPECT_FALSE(*parse(nested(513)));
  auto deep = parse(nested(100000));  // must not run out of stack
  ASSERT_FALSE(*deep);
  EXPECT_EQ(deep->error(), Error::ParseZon);
}

// Builds a record of 100 fields, f0 to f99. A repeat of f7, spelled @"f7" at the far end, must
// still be caught.
TEST(Document, RecordsKeepFieldOrderAndLargeRecordsRejectRepeats) {
  std::string many = ".{";
  for (int i = 0; i < 100; ++i) many += " .f" + std::to_string(i) + " = " + std::to_string(i) + ",";
  auto doc = parse(many + " }");
  ASSERT_TRUE(*doc);
  ASSERT_EQ((*doc)->root().size(), 100u);
  EXPECT_EQ((*doc)->root().field_name(42), "f42");
  EXPECT_EQ(show((*doc)->root().field_value(99)), "99");
  EXPECT_FALSE(*parse(many + " .@\"f7\" = 1 }"));
}

TEST(Document, LongTextsAndNumbers) {
  // A long string, a long name and integer and float literals with thousands of digits.
  const std::string long_text(100000, 'x');
  // The name is 100000 bytes and the string is 100000 bytes plus the escaped line feed, hence
  // 100001.
  auto doc = parse(".{ .@\"" + long_text + "\" = \"" + long_text + "\\n\" }");
  ASSERT_TRUE(*doc);
  EXPECT_EQ((*doc)->root().field_name(0).size(), 100000u);
  EXPECT_EQ((*doc)->root().field_value(0).text().size(), 100001u);

  // A 1 followed by 5000 zeros needs far more than 128 bits, so it is huge.
  EXPECT_EQ(parsed("1" + std::string(5000, '0')), "huge");
  // Digits and exponent must combine exactly: 20000 zeros and then 1 after the point is 10^-20001,
  // and times 10^20000 that gives 0.1.
  EXPECT_EQ(parsed("0." + std::string(20000, '0') + "1e20000"), parsed("0.1"));
  // 30000 nines and .5, scaled by 10^-30000, is 1 minus half of 10^-30000. That is far closer to 1
  // than binary128 can resolve, so it rounds to 1.0.
  EXPECT_EQ(parsed(std::string(30000, '9') + ".5e-30000"), parsed("1.0"));
  // Exponents too large for any machine integer must still give a value: infinity here and zero
  // below.
  EXPECT_EQ(parsed("1e999999999999999999999999"), "finf");
  EXPECT_EQ(parsed("1e-999999999999999999999999"), "f0");
  // Sixty hex f's are 240 one bits, and with .8 the value is 2^240 minus one half. p-240 makes it
  // 1 minus 2^-241, which rounds up to 1 within 113 bits.
  EXPECT_EQ(parsed("0x" + std::string(60, 'f') + ".8p-240"), parsed("0x1p0"));
}

TEST(Document, FloatsRoundToNearestBinary128) {
  // 0.1 = 0x1.999...9ap-4 in binary128 (113-bit significand rounded up), shown with an odd
  // significand: ...99cd * 2^-115.
  auto doc = parse("0.1");
  ASSERT_TRUE(*doc);
  const Quad q = (*doc)->root().real();
  EXPECT_EQ(q.exponent, -115);
  EXPECT_EQ(static_cast<std::uint64_t>(q.significand & 0xFF), 0xCDu);
  // Largest finite binary128 and the halfway point above it, which rounds to infinity.
  EXPECT_EQ(parsed("1.18973149535723176508575932662800702e4932"), "f10384593717069655257060992658440191p16271");
  EXPECT_EQ(parsed("1.1897314953572317650857593266280071308e4932"), "finf");
  // Least subnormal (2^-16494) and a value just above half of it.
  EXPECT_EQ(parsed("6.4751751194380251109244389582276466e-4966"), "f1p-16494");
  // Half the least subnormal is about 3.2375e-4966, so 3.3e-4966 rounds up to it and 3.2e-4966
  // rounds down to zero.
  EXPECT_EQ(parsed("3.3e-4966"), "f1p-16494");
  EXPECT_EQ(parsed("3.2e-4966"), "f0");
}

TEST(Document, ConversionsForTheTypedReader) {
  // Holds one conversion of the parsed root. Only the member matching the root's kind is filled;
  // the other stays default.
  struct Value {
    Quad q;
    Integer i;
    Quad real() const { return q; }
    Integer integer() const { return i; }
  };
  auto value = [](const std::string& text) {
    auto doc = parse(text);
    EXPECT_TRUE(*doc) << text;
    Value v;
    if (*doc && (*doc)->root().kind() == Kind::float_) v.q = (*doc)->root().real();
    if (*doc && (*doc)->root().kind() == Kind::integer) v.i = (*doc)->root().integer();
    return v;
  };
  // to_float rounds a binary128 value to float: 1e39 is above the float maximum, so it becomes
  // infinity with its sign.
  EXPECT_EQ(to_float(value("1e39").real()), HUGE_VALF);
  EXPECT_EQ(to_float(value("-1e39").real()), -HUGE_VALF);
  EXPECT_EQ(to_float(value("1.5").real()), 1.5f);
  EXPECT_EQ(to_float(value("0.1").real()), 0.1f);
  EXPECT_EQ(to_float(value("3.4028235e38").real()), 3.4028235e38f);
  EXPECT_EQ(to_float(value("1e-45").real()), 1e-45f);  // least subnormal
  // 1e-46 is below half of the least float subnormal, about 7e-46, so it becomes zero.
  EXPECT_EQ(to_float(value("1e-46").real()), 0.0f);
  EXPECT_TRUE(std::signbit(to_float(value("-0.0").real())));
  // Rounded once to binary128, then to single precision: binary128 keeps 2^-108 but drops
  // 2^-120, so 1 + 2^-24 + 2^-108 rounds up while 1 + 2^-24 + 2^-120 becomes a tie (to even).
  EXPECT_EQ(to_float(value("0x1.000001000000000000000000001p0").real()), 1.0f + 0x1p-23f);
  EXPECT_EQ(to_float(value("0x1.000001000000000000000000000001p0").real()), 1.0f);
  EXPECT_EQ(to_float(value("0x1.000001p0").real()), 1.0f);  // tie to even
  // 16777217 is 2^24 plus 1, halfway between two floats, and it ties to the even 16777216.
  EXPECT_EQ(to_float(value("16777217").integer()), 16777216.0f);
  // 2^128 is above the float maximum, so it converts to infinity.
  EXPECT_EQ(to_float(value("340282366920938463463374607431768211456").integer()), HUGE_VALF);

  Integer i;
  // whole succeeds only for an integral value: 2e3 gives 2000 and -0.0 gives magnitude 0, while
  // 60.5 and 1e-300 fail. 1e300 exceeds 128 bits, so it succeeds with huge set.
  EXPECT_TRUE(whole(value("2e3").real(), i));
  EXPECT_EQ(static_cast<std::uint64_t>(i.magnitude), 2000u);
  EXPECT_TRUE(whole(value("-0.0").real(), i));
  EXPECT_EQ(static_cast<std::uint64_t>(i.magnitude), 0u);
  EXPECT_FALSE(whole(value("60.5").real(), i));
  EXPECT_FALSE(whole(value("1e-300").real(), i));
  EXPECT_TRUE(whole(value("1e300").real(), i));
  EXPECT_TRUE(i.huge);
}

}  // namespace
}  // namespace zimbrel::config::literal
