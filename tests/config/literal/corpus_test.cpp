// The corpus of "config.zon" files: every valid/NAME.zon reads as the bindings that
// valid/NAME.json holds in the JSON form; every invalid/NAME.zon is rejected as a whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"
#include "support/files.hpp"

namespace zimbrel::config::literal {
namespace {

namespace fs = std::filesystem;

const fs::path corpus = ZIMBREL_LITERAL_CORPUS;

std::vector<std::string> names_in(const char* folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(corpus / folder))
    if (entry.path().extension() == ".zon") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string name_of(const testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  std::replace_if(
      n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return n;
}

class ValidFile : public testing::TestWithParam<std::string> {};

TEST_P(ValidFile, ReadsAsItsJsonForm) {
  const std::string zon = test::read_file(corpus / "valid" / (GetParam() + ".zon"));
  const std::string json = test::read_file(corpus / "valid" / (GetParam() + ".json"));
  ASSERT_FALSE(json.empty()) << "missing " << GetParam() << ".json";
  auto expected = json::read_hotkeys(json);
  ASSERT_TRUE(expected) << "the JSON form is rejected: " << error_name(expected.error());
  auto got = read_hotkeys(zon);
  ASSERT_TRUE(got) << "rejected: " << error_name(got.error());
  ASSERT_EQ(got->size(), expected->size());
  for (std::size_t i = 0; i < got->size(); ++i)
    EXPECT_EQ(json::write_hotkeys({&(*got)[i], 1}), json::write_hotkeys({&(*expected)[i], 1})) << "binding " << i;
}

TEST_P(ValidFile, WritesAndReadsBackEqual) {
  auto got = read_hotkeys(test::read_file(corpus / "valid" / (GetParam() + ".zon")));
  ASSERT_TRUE(got);
  const std::string written = literal_writer::write_hotkeys(*got);
  auto again = read_hotkeys(written);
  ASSERT_TRUE(again) << written;
  EXPECT_EQ(json::write_hotkeys(*again), json::write_hotkeys(*got));
}

INSTANTIATE_TEST_SUITE_P(Corpus, ValidFile, testing::ValuesIn(names_in("valid")), name_of);

class InvalidFile : public testing::TestWithParam<std::string> {};

// Each file's first line says which stage rejects it: "// Rejected (notation): ..." files
// must fail to parse, "// Rejected (reading): ..." files must parse and fail by type. Files
// without that line (an empty text, only comments) belong to the notation.
TEST_P(InvalidFile, IsRejectedWholeAtItsStage) {
  const std::string text = test::read_file(corpus / "invalid" / (GetParam() + ".zon"));
  auto got = read_hotkeys(text);
  ASSERT_FALSE(got) << "accepted " << got->size() << " bindings";
  EXPECT_EQ(got.error(), Error::ParseZon);
  const bool reading = text.starts_with("// Rejected (reading): ");
  EXPECT_TRUE(reading || text.starts_with("// Rejected (notation): ") || text.find("Rejected") == std::string::npos);
  Document doc;
  EXPECT_EQ(parse_document(text, doc).has_value(), reading)
      << (reading ? "the text does not parse" : "the text parses");
}

INSTANTIATE_TEST_SUITE_P(Corpus, InvalidFile, testing::ValuesIn(names_in("invalid")), name_of);

// The struct-literal export of the built-in bindings reads back equal, row by row, to the
// built-in table and to the JSON export read back.
TEST(Export, BuiltInBindingsReadBackInBothNotations) {
  const auto builtin = builtin_bindings();
  std::vector<hotkeys::Hotkey> from_zon, from_json;
  ASSERT_TRUE(read_hotkeys(literal_writer::write_hotkeys(builtin), Options{}, from_zon));
  ASSERT_TRUE(json::read_hotkeys(json::write_hotkeys(builtin), file_policy, from_json));
  ASSERT_EQ(from_zon.size(), builtin.size());
  ASSERT_EQ(from_json.size(), builtin.size());
  for (std::size_t i = 0; i < builtin.size(); ++i) {
    EXPECT_EQ(from_zon[i], builtin[i]) << "row " << i + 1;
    EXPECT_EQ(from_zon[i], from_json[i]) << "row " << i + 1;
  }
}

}  // namespace
}  // namespace zimbrel::config::literal
