// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// kinds.h - the export formats by kind and by the name the command line
// gives them.
#pragma once

#include <span>
#include <string_view>

namespace pewrol {

enum class export_kind {
  csv,         // one row per household
  people_csv,  // one row per person, grouped by household
  vcard,       // vCard 3.0, one card per household
  json,        // one document of every household and the run's diagnostics
  xlsx,        // a workbook of the csv's columns and rows, every cell text
  labels,      // a PDF file of mailing labels, one a household with a postal address
  directory,   // a PDF file of the households as a printed directory
};

// Whether the format is written as text a row or a record at a time
// (csv, people-csv, vcard, json), as the export formats are; the others
// (the workbook and the PDF files) are files of their own writers.
constexpr bool is_text_export(export_kind k) {
  return k == export_kind::csv || k == export_kind::people_csv || k == export_kind::vcard || k == export_kind::json;
}

// A format as the command line names it, and as the page offers it.
struct export_name {
  std::string_view name;  // as --format takes it
  export_kind kind;
  std::string_view file_ending;  // what the page puts after a file's name for it ("-people.csv")
  std::string_view media_type;   // its MIME type
  std::string_view title;        // what a person knows it by: "Spreadsheet (CSV)"
  std::string_view holds;        // what it holds: "one row per household"
};

// Every format, in the order the help lists them.
std::span<const export_name> export_names();

// The format named `name` ("csv", "people-csv", "vcard", "json", "xlsx",
// "labels", "directory"); false when there is none of that name.
bool export_kind_named(std::string_view name, export_kind& kind);

}  // namespace pewrol
