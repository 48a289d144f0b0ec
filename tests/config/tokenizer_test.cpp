/*
 * Runs the JSON tokenizer over whole documents and checks which it accepts, which error the first
 * failing step reports, what text each token carries, and how deep nesting, peeking, skipping and
 * finishing behave. Most checks go through scan_all, which pulls tokens until the end token or the
 * first error and can collect the tokens and their texts on the way; the rest drive a Tokenizer by
 * hand. Errors are compared as optional values, so an empty one means the document was taken to
 * its end.
 */
#include "config/json_tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zimbrel::config::json {
namespace {

// Takes every token of a document; the error of the first failing step, or nothing.
std::optional<Error> scan_all(std::string_view text, std::vector<Token>* tokens = nullptr,
                              std::vector<std::string>* texts = nullptr) {
  // The tokenizer works on the caller's text, which lives for the whole loop.
  Tokenizer t(text);
  for (;;) {
    auto tok = t.next();
    // The first failure ends the scan, so a document with several faults reports only the
    // earliest.
    if (!tok) return tok.error();
    if (tokens) tokens->push_back(*tok);
    // Each text is copied into its own string as it is taken, so the checks on texts do not rely
    // on the token's view after later calls.
    if (texts) texts->emplace_back(tok->text);
    // The end token is stored before returning, so collected lists count it.
    if (tok->kind == Kind::end) return std::nullopt;
  }
}

// A document and the error scan_all must give for it; no error means the whole document must be
// accepted.
struct Case {
  std::string text;
  std::optional<Error> error;
};

// Input that is only cut short, where more bytes could still make it valid, gives
// UnexpectedEndOfInput ("1." may still get a digit, "tru" a letter). Input that no continuation
// can save gives SyntaxError ("1.e3", "01", a second top-level value).
TEST(JsonTokenizer, AcceptsAndRejectsDocuments) {
  const std::vector<Case> cases = {
      {"[]", {}},
      {" \t\r\n[ 1 , -0.5e+3 , \"a\" , true , false , null , { } , [ ] ] \n", {}},
      {"{\"a\":{\"b\":[1,2,{\"c\":null}]}}", {}},
      {"0", {}},
      {"-0", {}},
      {"1E5", {}},
      {"\"\\u00e9\\ud83d\\ude00\"", {}},
      {"\"caf\xC3\xA9\"", {}},
      {"\"\\u0000\"", {}},
      {"\"\x7F\"", {}},
      {"", Error::UnexpectedEndOfInput},
      {"   ", Error::UnexpectedEndOfInput},
      {"[", Error::UnexpectedEndOfInput},
      {"[1,", Error::UnexpectedEndOfInput},
      {"{\"a\"", Error::UnexpectedEndOfInput},
      {"{\"a\":", Error::UnexpectedEndOfInput},
      {"\"abc", Error::UnexpectedEndOfInput},
      {"tru", Error::UnexpectedEndOfInput},
      {"-", Error::UnexpectedEndOfInput},
      {"\xEF\xBB\xBF[]", Error::SyntaxError},  // byte-order mark
      {"[1,]", Error::SyntaxError},
      {"{\"a\":1,}", Error::SyntaxError},
      {"[1 2]", Error::SyntaxError},
      {"{\"a\" 1}", Error::SyntaxError},
      {"{1:2}", Error::SyntaxError},
      {"// c\n[]", Error::SyntaxError},
      {"[] x", Error::SyntaxError},
      {"[][]", Error::SyntaxError},
      {"01", Error::SyntaxError},
      {"1.", Error::UnexpectedEndOfInput},
      {"1.e3", Error::SyntaxError},
      {".5", Error::SyntaxError},
      {"+1", Error::SyntaxError},
      {"NaN", Error::SyntaxError},
      {"truex", Error::SyntaxError},
      {"nul!", Error::SyntaxError},
      {"'a'", Error::SyntaxError},
      {"\"a\tb\"", Error::SyntaxError},   // raw control character
      {"\"\\x41\"", Error::SyntaxError},  // unknown escape
      {"\"\\u12G4\"", Error::SyntaxError},
      {"\"\\ud83d\"", Error::SyntaxError},  // lone high surrogate
      {"\"\\ude00\"", Error::SyntaxError},  // lone low surrogate
      {"\"\\ud83d\\u0041\"", Error::SyntaxError},
      {"\"\xC3\"", Error::SyntaxError},              // cut short
      {"\"\xC0\xAF\"", Error::SyntaxError},          // overlong
      {"\"\xED\xA0\x80\"", Error::SyntaxError},      // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", Error::SyntaxError},  // above U+10FFFF
      {"\"\xFF\"", Error::SyntaxError},
      {"\"\x80\"", Error::SyntaxError},
  };
  for (const auto& c : cases) {
    // The document is printed with any failure, since the cases share one loop.
    EXPECT_EQ(scan_all(c.text), c.error) << "document: " << c.text;
  }
}

// The tokens are begin-object, key, begin-array, three values, end-array, end-object and end: nine
// in all, with the key at 1 and the values at 3, 4 and 5.
TEST(JsonTokenizer, HandsOutKeysDecodedStringsAndRawNumbers) {
  std::vector<Token> tokens;
  std::vector<std::string> texts;
  const std::string doc = R"({"k\u0065y": ["plain", "esc\"aped", -12.50e1]})";
  ASSERT_EQ(scan_all(doc, &tokens, &texts), std::nullopt);
  ASSERT_EQ(tokens.size(), 9u);  // with the end
  EXPECT_EQ(tokens[1].kind, Kind::key);
  EXPECT_EQ(texts[1], "key");
  // The key's escape had to be resolved, so its text is decoded rather than cut from the document.
  EXPECT_TRUE(tokens[1].decoded);
  EXPECT_EQ(texts[3], "plain");
  EXPECT_FALSE(tokens[3].decoded);
  // A string without escapes is handed out as a view into the document itself, so its pointer
  // falls inside doc.
  EXPECT_EQ(tokens[3].text.data(), doc.data() + doc.find("plain"));  // a slice of the text
  EXPECT_EQ(texts[4], "esc\"aped");
  EXPECT_EQ(tokens[5].kind, Kind::number);
  // Numbers keep their source spelling, trailing zero and exponent included, and are not
  // converted.
  EXPECT_EQ(texts[5], "-12.50e1");
}

// `depth` containers, one inside the other, every third an object (so that the kinds change
// within and across the words of the tokenizer's stack), each closed by its own bracket.
std::string nested(std::size_t depth) {
  // For depth 3: open is {"k":[[ and close is }]], and the result is {"k":[[0]]}.
  std::string open, close;
  for (std::size_t level = 0; level < depth; ++level) {
    const bool object = level % 3 == 0;
    open += object ? "{\"k\":" : "[";
    close += object ? '}' : ']';
  }
  // The closing brackets are reversed because the innermost container, opened last, must close
  // first.
  return open + "0" + std::string(close.rbegin(), close.rend());
}

// A depth of 100,000 is meant to exceed any fixed nesting bound and any stack that recursion would
// need.
TEST(JsonTokenizer, NestsWithoutLimitOrRecursion) {
  const std::size_t depth = 100'000;
  const std::string doc = nested(depth);
  std::string swapped = doc;  // the innermost container closed by the other kind's bracket
  // The first closing bracket in the text belongs to the innermost container.
  const std::size_t inner = doc.find_first_of("]}");
  swapped[inner] = doc[inner] == ']' ? '}' : ']';
  const Case cases[] = {
      {doc, {}},
      {swapped, Error::SyntaxError},
      {doc.substr(0, doc.size() - 1), Error::UnexpectedEndOfInput},
      {doc + "]", Error::SyntaxError},
  };
  // Only the size is printed, because the documents are hundreds of kilobytes.
  for (const Case& c : cases) EXPECT_EQ(scan_all(c.text), c.error) << c.text.size() << " bytes";
  // Skipped whole, with the members around it read.
  const std::string member = "{\"a\":" + doc + ",\"b\":1}";
  // Begin-object, then key "a"; skip_value then has to pass over the whole nested value, so the
  // next token read is key "b", followed by its 1, the end of the object, and a finish with
  // nothing after it.
  Tokenizer t(member);
  ASSERT_TRUE(t.next());
  ASSERT_TRUE(t.next());
  EXPECT_TRUE(t.skip_value());
  auto k = t.next();
  ASSERT_TRUE(k);
  EXPECT_EQ(k->text, "b");
  EXPECT_TRUE(t.next());
  EXPECT_TRUE(t.next());
  EXPECT_TRUE(t.finish());
}

// peek reports the next kind without taking it, so two peeks agree and the following next() still
// returns the string. finish fails on the trailing 2, and that error stays: the next call to
// next() returns it again.
TEST(JsonTokenizer, PeekDoesNotTakeAndErrorsStick) {
  Tokenizer t("[\"x\", 1] 2");
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.peek(), Kind::string);
  EXPECT_EQ(t.peek(), Kind::string);
  auto s = t.next();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "x");
  EXPECT_EQ(t.next()->kind, Kind::number);
  EXPECT_EQ(t.next()->kind, Kind::end_array);
  EXPECT_EQ(t.finish(), fail(Error::SyntaxError));
  EXPECT_EQ(t.next(), fail(Error::SyntaxError));
}

}  // namespace
}  // namespace zimbrel::config::json
