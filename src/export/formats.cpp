// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// formats.cpp - the export formats by name and kind.
#include "export/formats.h"

namespace pewrol {

std::span<const export_name> export_names() {
  static constexpr export_name names[] = {
      {"csv", export_kind::csv, ".csv", "text/csv", "Spreadsheet (CSV)", "one row per household"},
      {"people-csv", export_kind::people_csv, "-people.csv", "text/csv", "People (CSV)", "one row per person"},
      {"vcard", export_kind::vcard, ".vcf", "text/vcard", "Contacts (vCard)", "one contact per household"},
      {"json", export_kind::json, ".json", "application/json", "Data (JSON)", "every household and the messages"},
      {"xlsx", export_kind::xlsx, ".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       "Spreadsheet (xlsx)", "one row per household, postal codes kept"},
      {"labels", export_kind::labels, "-labels.pdf", "application/pdf", "Labels (PDF)",
       "a mailing label per household"},
      {"directory", export_kind::directory, "-directory.pdf", "application/pdf", "Directory (PDF)",
       "the households as a printed directory"},
  };
  return names;
}

bool export_kind_named(std::string_view name, export_kind& kind) {
  for (const export_name& n : export_names())
    if (n.name == name) {
      kind = n.kind;
      return true;
    }
  return false;
}

std::unique_ptr<export_format> make_export(export_kind kind, const character_set& cs) {
  switch (kind) {
    case export_kind::csv: return make_csv_export(cs);
    case export_kind::people_csv: return make_people_csv_export(cs);
    case export_kind::vcard: return make_vcard_export(cs);
    case export_kind::json: return make_json_export(cs);
    case export_kind::xlsx:
    case export_kind::labels:
    case export_kind::directory: break;  // the run's own writers (run/)
  }
  return nullptr;
}

std::unique_ptr<card_export> make_card_export(export_kind kind) {
  switch (kind) {
    case export_kind::csv: return make_csv_card_export();
    case export_kind::vcard: return make_vcard_card_export();
    case export_kind::json: return make_json_card_export();
    case export_kind::people_csv:
    case export_kind::xlsx:
    case export_kind::labels:
    case export_kind::directory: break;
  }
  return nullptr;
}

}  // namespace pewrol
