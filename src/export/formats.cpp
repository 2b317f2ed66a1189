// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// formats.cpp - the export formats by name and kind, and what they share.
#include "export/formats.h"

#include <cstring>

#include "export/text.h"
#include "household/uid.h"

namespace pewrol {

namespace {
uid_text uid_from(const uuid& u) {
  uid_text t;
  std::memcpy(t.text, "urn:uuid:", 9);
  char digits[uuid_chars];
  uuid_text(u, digits);
  std::memcpy(t.text + 9, digits, uuid_chars);
  return t;
}
}  // namespace

std::string_view phone_type(std::string_view kind) {
  struct kind_type {
    std::string_view kind, type;
  };
  static constexpr kind_type types[] = {
      {"cell", "cell"}, {"cellular", "cell"}, {"mobile", "cell"},   {"work", "work"},
      {"office", "work"}, {"business", "work"}, {"fax", "fax"},     {"pager", "pager"},
  };
  for (const kind_type& t : types) {
    if (t.kind.size() != kind.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < kind.size() && same; ++i)
      same = (kind[i] >= 'A' && kind[i] <= 'Z' ? kind[i] - 'A' + 'a' : kind[i]) == t.kind[i];
    if (same) return t.type;
  }
  return "home";
}

char* put::uid(text_buffer& b, char* q, const household& h) {
  const address& a = h.parts();
  const uuid u =
      household_uuid(h.surname().text, h.head().text, a.postal_lines.empty() ? "" : a.postal_lines.front());
  constexpr std::string_view scheme = "urn:uuid:";
  q = b.fit(q, scheme.size() + uuid_chars);
  std::memcpy(q, scheme.data(), scheme.size());
  uuid_digits(u, q + scheme.size());
  return q + scheme.size() + uuid_chars;
}

uid_text card_uid(std::string_view index_line, std::span<const std::string_view> rows) {
  return uid_from(card_uuid(index_line, rows));
}

void card_text_utf8(std::string& out, std::string_view text) { card_text().append_utf8(out, text); }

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
    case export_kind::csv: return make_csv_export();
    case export_kind::people_csv: return make_people_csv_export();
    case export_kind::vcard: return make_vcard_export();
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
