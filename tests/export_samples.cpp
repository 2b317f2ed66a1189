// export_samples - writes every export format of a few sample households, and
// of a few cards, into a folder, for exports_check.py to read with readers of
// its own. tests/exports/*.json hold what each file must say.
//
// Usage:  export_samples FOLDER
//
// Writes FOLDER/parish.{csv,people.csv,vcf,json} (Windows-1252 households),
// FOLDER/dos.{csv,people.csv,vcf,json} (code page 437) and
// FOLDER/cards.{csv,vcf,json}. Each is written in pieces, as a run flushes
// its output.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "export/formats.h"
#include "export_households.h"
#include "household/household.h"

using namespace pewrol;
using namespace export_test;

namespace {

// Keep in step with tests/exports/parish.json.
const std::vector<printed> parish = {
    {"ABERNATHY", "Walter", "Ruth", {"418 Larkspur Lane", "Millbrook, OH 45011", "(555) 201-4471"}, {}},
    {"ALDRIDGE", "Thomas", "Karen", {"2207 Quarry Hill Road", "Millbrook, OH 45011", "(555) 201-8836"},
     {"Emily", "Jacob", "Noah"}},
    {"CALLOWAY",
     "Marcus",
     "",
     {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011", "cal@example.org", "(555) 201-6652"},
     {"Tyler", "Brooke"}},
    {"CARMICHAEL", "Harold", "", {}, {}},
    {"O'NEIL, JR", "Ren\xE9", "Zo\xEB",
     {"=HYPERLINK(\"http://x.io\")", "Montr\xE9" "al, QC H3A 0G4", "+1 514 555 0199 x12", "514-555-0100",
      "zoe@example.ca"},
     {"Ann \"Nan\" Lee", "-Bo; Al", "A\\B \x80uro"}},
    {"BECKWITH", "Daniel", "Sarah", {"1190 Old Mill Road", "Ashford, OH 45013-2201"},
     {"Robert (Bob)", "Margaret", "Lucy", "Henry", "\xC9lise-Marie", "Fran\xE7ois", "Zo\xEB", "Chlo\xE9", "J\xF3zsef"}},
    {"DUNMORE", "", "R", {"Rural Route 2", "Box\t14"}, {}},
    {"HALE\x81", "Jo", "", {"Ottawa ON K1A0B1"}, {}},
    {"LEFEBVRE", "Anne-Marie", "",
     {"12 Rue Principale", "Montr\xE9" "al (Qu\xE9" "bec) H2X 1Y4", "Home: (514) 555-0111", "Cell (514) 555-0112",
      "anne-marie.lefebvre@paroisse-example.org", "E-mail: am@example.ca", "Gate code 1234"},
     {"Christopher (Chris)"}},
};

// Keep in step with tests/exports/dos.json.
const std::vector<printed> dos = {
    {"G\xA2MEZ", "Jos\x82", "Mar\xA1" "a", {"12 Calle Ma\xA4" "ana", "Apt \xC4\xC4 3", "M\x81nster, OH 45011"},
     {"Ni\xA4o"}},
};

const std::vector<diagnostic> diagnostics = {
    {"Continued household has no start.", "NASH (Continued)                 Dot", 71},
    {"Detail line too long", "  Jos\x82 \"P\"\x01", 140},
};

// Keep in step with tests/exports/cards.json.
const std::vector<card_bytes> cards = {
    {"ABERNATHY, Walter & Ruth", "418 Larkspur Lane\r\nMillbrook, OH 45011\r\n(555) 201-4471\r\n"},
    {"=CMD|' /C calc'!A0", "x"},
    {"Ren\xE9, \"Q\"; x", "2207 Quarry Hill Road        Emily \x80, \xE9t\xE9; \\ and a long line to fold\r\n\r\nend"},
    {"", ""},
    {"BELL", "a\x1B" "b\r\n\r\n"},
};

bool write(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "export_samples: cannot write %s\n", name.c_str());
  return static_cast<bool>(out);
}

// The households in the format `kind`, each call's text appended to what the
// calls before wrote, as a run writes them.
std::string households(export_kind kind, const std::vector<printed>& hs, charset cs) {
  const auto format = make_export(kind, character_set::of(cs));
  std::string text;
  format->begin(text);
  std::size_t number = 0;
  // The reader gives a household's text in UTF-8, from the printout's character set.
  const character_set& set = character_set::of(cs);
  auto utf8 = [&](const std::string& bytes) {
    std::string u;
    set.append_utf8(u, bytes);
    return u;
  };
  for (const printed& p : hs) {
    printed u{utf8(p.surname), utf8(p.head), utf8(p.spouse), {}, {}};
    for (const std::string& a : p.address) u.address.push_back(utf8(a));
    for (const std::string& c : p.children) u.children.push_back(utf8(c));
    format->write(text, household_of(u), ++number);
  }
  format->end(text, diagnostics);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: export_samples FOLDER\n");
    return 1;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const struct {
    const char* suffix;
    export_kind kind;
  } forms[] = {{".csv", export_kind::csv},
               {".people.csv", export_kind::people_csv},
               {".vcf", export_kind::vcard},
               {".json", export_kind::json}};
  bool ok = true;
  for (const auto& form : forms) {
    ok = write(dir + "parish" + form.suffix, households(form.kind, parish, charset::windows1252)) && ok;
    ok = write(dir + "dos" + form.suffix, households(form.kind, dos, charset::cp437)) && ok;
    if (form.kind != export_kind::people_csv)
      ok = write(dir + "cards" + form.suffix, exported_cards(form.kind, cards)) && ok;
  }
  return ok ? 0 : 1;
}
