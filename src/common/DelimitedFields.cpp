/*
 * Splits lines into comma-delimited fields and writes single fields so that the reader gives them
 * back. The fields of all lines land in one flat list, so a caller has to know how many belong
 * together.
 */
#include "common/DelimitedFields.h"

namespace orvanta {

namespace {

void readLine(std::string_view line, std::vector<std::string>& fields) {
  std::size_t pos = 0;
  // Equality is let in so that an empty line, or the end after a trailing comma, still yields its
  // empty field.
  while (pos <= line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos == line.size()) {
      // Nothing on the line at all gives one empty field; a trailing comma too.
      fields.emplace_back();
      return;
    }
    if (line[pos] == '"') {
      std::string field;
      std::size_t end = pos + 1;
      for (; end < line.size(); ++end) {
        if (line[end] != '"') {
          field += line[end];
        } else if (end + 1 < line.size() && line[end + 1] == '"') {
          // The pair is consumed together: "a""b" reads as a"b, and the second quote is not taken
          // for the closing one.
          field += '"';
          ++end;
        } else {
          break;
        }
      }
      fields.push_back(std::move(field));
      // The search starts at the closing quote, past any commas inside. An unclosed quote leaves
      // `end` at the line's end, which finishes the line.
      const std::size_t comma = line.find(',', end);
      if (comma == std::string_view::npos) return;
      pos = comma + 1;
    } else {
      const std::size_t comma = line.find(',', pos);
      fields.emplace_back(line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
      if (comma == std::string_view::npos) return;
      pos = comma + 1;
    }
  }
}

}  // namespace

std::vector<std::string> readDelimitedFields(const std::vector<std::string>& lines) {
  std::vector<std::string> fields;
  for (const auto& line : lines) readLine(line, fields);
  return fields;
}

std::string writeDelimitedField(std::string_view field) {
  // Trailing blanks need no quotes, since the reader keeps them.
  const bool plain = field.find(',') == std::string_view::npos &&
                     (field.empty() || (field.front() != ' ' && field.front() != '\t' && field.front() != '"'));
  return plain ? std::string(field) : quotedField(field);
}

std::string quotedField(std::string_view field) {
  std::string quoted = "\"";
  for (char c : field) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

}  // namespace orvanta
