// xlsx_sample - writes a sample workbook of households, and the same rows as
// JSON, for xlsx_check.py to read back with openpyxl and compare cell for
// cell.
//
// Usage:  xlsx_sample FOLDER
//
// Writes FOLDER/sample.xlsx and FOLDER/sample.json ({"sheet": NAME, "rows":
// [[cell, ...], ...]}, the header row first, each cell as the writer was
// given it).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "export/xlsx.h"

using namespace pewrol;

namespace {

const std::vector<std::string> header = {"Household", "Surname",  "Head",   "Spouse",        "Children",
                                         "Street",    "City",     "Region", "Postal code",   "Phone",
                                         "Other phones", "E-mail", "Other e-mails", "Notes", "Address"};

std::vector<std::vector<std::string>> rows() {
  std::vector<std::vector<std::string>> r = {
      // A postal code with a leading zero; a label-ready address of two lines.
      {"1", "ABERNATHY", "Walter", "Ruth", "", "418 Larkspur Lane", "Boston", "MA", "02118", "(555) 201-4471", "", "",
       "", "", "418 Larkspur Lane\nBoston, MA 02118"},
      // Accents, quotes, a cell that would be a formula, one of three lines.
      {"2", "O'NEIL, JR", "Ren\u00e9", "Zo\u00eb", "Ann \"Nan\" Lee; \u00c9lise-Marie", "12 Rue Saint-\u00c9mile",
       "Montr\u00e9al", "QC", "H3A 0G4", "+1 514 555 0199", "514-555-0100", "zoe@example.ca", "", "=HYPERLINK(\"http://x.io\")",
       "12 Rue Saint-\u00c9mile\nApt 3C\nMontr\u00e9al (Qu\u00e9bec) H3A 0G4"},
      // Chinese and Greek letters, a character outside the BMP.
      {"3", "\u674e", "\u5c0f\u9f99", "\u0395\u03bb\u03ad\u03bd\u03b7", "\U0001F600", "1 Main St", "Hoboken", "NJ",
       "07030", "", "", "", "", "", "1 Main St\nHoboken, NJ 07030"},
      // A control character, a carriage return, what reads as an escape, blanks at the ends.
      {"4", "DUNMORE", "", "R", "", "Rural Route 2", "Millbrook", "OH", "45011-0001", "", "", "", "",
       "Box\x1b" "14 _x0041_ my_xylophone\rend", "  two blanks before, one after "},
      // Each sign a spreadsheet takes for a formula, and numbers that are text.
      {"5", "+SUM(A1)", "-2+3", "@SUM(A1)", "1E5", "00501", "=1+1", "", "0.50", "", "", "", "", "TRUE", ""},
  };
  // A cell longer than a spreadsheet cell holds.
  std::string notes;
  while (notes.size() < 40000) notes += "A note that goes on and on. ";
  r.push_back({"6", "LONG", "", "", "", "", "", "", "", "", "", "", "", notes, ""});
  return r;
}

void put_json_string(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04x", c);
      out += e;
    } else {
      out += ch;
    }
  }
  out += '"';
}

bool write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "xlsx_sample: cannot write %s\n", name.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xlsx_sample FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string sheet = "Households";
  const auto all = rows();

  xlsx_writer book(header, sheet);
  std::string json = "{\"sheet\": ";
  put_json_string(json, sheet);
  json += ", \"rows\": [\n";
  for (std::size_t i = 0; i <= all.size(); ++i) {
    const auto& row = i == 0 ? header : all[i - 1];
    if (i > 0 && !book.add_row(row)) {
      std::fprintf(stderr, "xlsx_sample: row %zu refused\n", i + 1);
      return 1;
    }
    json += i ? ",\n[" : "[";
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k) json += ", ";
      put_json_string(json, row[k]);
    }
    json += "]";
  }
  json += "\n]}\n";

  std::string xlsx;
  string_sink sink(xlsx);
  if (!book.finish(sink)) {
    std::fprintf(stderr, "xlsx_sample: the workbook failed\n");
    return 1;
  }
  if (book.cut_cells() != 1) {
    std::fprintf(stderr, "xlsx_sample: %llu cells cut, not 1\n", static_cast<unsigned long long>(book.cut_cells()));
    return 1;
  }
  return write(folder + "/sample.xlsx", xlsx) && write(folder + "/sample.json", json) ? 0 : 1;
}
