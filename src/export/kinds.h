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
};

struct export_name {
  std::string_view name;  // as --format takes it
  export_kind kind;
};

// Every format, in the order the help lists them.
std::span<const export_name> export_names();

// The format named `name` ("csv", "people-csv", "vcard", "json"); false when
// there is none of that name.
bool export_kind_named(std::string_view name, export_kind& kind);

}  // namespace pewrol
