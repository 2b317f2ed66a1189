// export_read.h - the JSON and CSV exports read back by the fuzz check, with
// readers of its own: strict ones, which say where a document goes wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fuzzing {

// A household of the JSON export, as far as the check compares it with the
// card file.
struct json_household {
  std::string surname, head, spouse;  // UTF-8
  std::vector<std::string> address_lines;  // its "address_lines", where it has them
};

// The households of a JSON export; an empty `fault` when the document is
// well formed (`{"households": [...], "diagnostics": [...]}`, every
// household an object with the three names as strings).
struct json_export {
  std::vector<json_household> households;
  std::size_t diagnostics = 0;
  std::string fault;
};
json_export read_json_export(const std::string& bytes);

// The rows of an RFC 4180 CSV document (CR LF, quoted fields with doubled
// quotes), after the byte-order mark it must begin with; nothing when it is
// not one.
std::optional<std::vector<std::vector<std::string>>> read_csv(const std::string& bytes);

}  // namespace fuzzing
