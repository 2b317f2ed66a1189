// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// formats.h - the export formats by name and kind: each made by its
// own file (csv.cpp, vcard.cpp, json.cpp), and chosen
// here.
#pragma once

#include <memory>
#include <string_view>

#include "household/codepage.h"
#include "export/format.h"
#include "export/kinds.h"

namespace pewrol {

// The format `kind` for households read from a directory whose 8-bit text is
// in the character set `cs` (which must outlive it): the diagnostics quote it.
// Null for the workbook and the PDF files, which the run writes with writers
// of their own (is_text_export).
std::unique_ptr<export_format> make_export(export_kind kind, const character_set& cs);

// The format `kind` for cards: csv, vcard or json; null for people_csv, which
// has no card form, and for the workbook and the PDF files.
std::unique_ptr<card_export> make_card_export(export_kind kind);

// Each format, made by its own file.
std::unique_ptr<export_format> make_csv_export();
std::unique_ptr<export_format> make_people_csv_export();
std::unique_ptr<export_format> make_vcard_export();
std::unique_ptr<export_format> make_json_export(const character_set& cs);
std::unique_ptr<card_export> make_csv_card_export();
std::unique_ptr<card_export> make_vcard_card_export();
std::unique_ptr<card_export> make_json_card_export();

}  // namespace pewrol
