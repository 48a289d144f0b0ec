#include "ucs/list/parse.hpp"

#include <algorithm>

namespace zimbrel::ucs::ucs {

namespace {

// Drops line ends at both ends, then one pair of enclosing double quotes.
std::string_view clean(std::string_view field) {
  auto line_end = [](char c) { return c == '\r' || c == '\n'; };
  while (!field.empty() && line_end(field.front())) field.remove_prefix(1);
  while (!field.empty() && line_end(field.back())) field.remove_suffix(1);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  return field;
}

// The fields of one line: commas outside double quotes separate them; each quote toggles.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ',' && !quoted) {
      fields.push_back(clean(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  fields.push_back(clean(line.substr(start)));
}

}  // namespace

ParsedList parse_list(std::string_view text) {
  ParsedList out;
  std::size_t pos = text.find('\n');
  if (pos == std::string_view::npos) return out;
  std::string_view rest = text.substr(pos + 1);
  // A row needs 62 commas: no more rows than that allows, however many lines there are.
  const auto lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
  out.rows.reserve(std::min(lines, rest.size() / (list_columns - 1) + 1));
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    split_fields(line, fields);
    if (fields.size() >= list_columns) {
      ParsedRow& row = out.rows.emplace_back();
      row[0] = fields[2];  // CatID
      row[1] = fields[4];  // Explanations
      row[2] = fields[0];  // English: Category, SubCategory, Synonyms
      row[3] = fields[1];
      row[4] = fields[5];
      for (std::size_t k = 0; k < 3 * (language_count - 1); ++k) row[5 + k] = fields[6 + k];
    } else {
      ++out.malformed;
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return out;
}

std::array<std::string_view, 5> row_texts(const ParsedRow& row, std::size_t language) {
  const std::size_t base = language_cell(language);
  return {row[0], row[base], row[base + 1], row[base + 2], row[1]};
}

}  // namespace zimbrel::ucs::ucs
