// print_samples - writes sample PDF files of labels and of directories into a folder, and beside them
// samples.json, which says what each file must show, for print_check.py to hold the files against, read by
// programs of other hands (qpdf, poppler's pdftotext).
//
// Usage:  print_samples FOLDER
//
// Writes FOLDER/labels-5160.pdf (two sheets and a few labels; long lines, accents, characters with no form in
// the fonts, a label of too many lines), labels-l7160.pdf (the same labels on A4), labels-5160-skip5.pdf (the
// first five labels of the sheet left empty), directory-letter.pdf and directory-a4.pdf (a few hundred entries,
// one of them taller than a column), and samples.json.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "print/directory.h"
#include "print/labels.h"

using namespace pewrol::print;
using pewrol::byte_sink;
using pewrol::string_sink;

namespace {

// Builds made-up labels and directory entries, sends them through the label and directory writers
// into memory, and saves each PDF next to a JSON account of what went in and what the writer
// reported. The name tables below are indexed modulo their lengths, so the samples are the same on
// each run. main calls finish before it saves the bytes or builds the JSON, since the page counts,
// unmapped counts and cut or split lists come from the result of finish. A failed write does not
// stop the run; it shows in the exit status.
const char* const surnames[] = {"ABERNATHY", "BECKWITH", "CALLOWAY", "DUNMORE", "ELLSWORTH", "FAIRCHILD",
                                "GALLAGHER", "HOLLOWAY", "IVERSON",  "JAMESON", "KOWALSKI",  "LINDQVIST"};
const char* const heads[] = {"Walter", "Daniel", "Marcus", "Thomas", "Harold", "Peter", "Samuel", "George"};
// The empty string stands for a household with no spouse; the code that joins names tests for it
// and leaves out the " & ". This table is as long as heads, so a head always meets the same
// spouse.
const char* const spouses[] = {"Ruth", "Sarah", "Karen", "Anne-Marie", "Helen", "", "Joan", "Mary Beth"};
const char* const streets[] = {"Larkspur Lane",     "Old Mill Road", "Harrow Street",  "Quarry Hill Road",
                               "Meadowbrook Drive", "Church Street", "Prospect Avenue"};
const char* const towns[] = {"Millbrook, OH 45011", "Ashford, OH 45013-2201", "Cedar Point, IN 46905"};
const char* const kids[] = {"Emily", "Jacob", "Noah", "Robert (Bob)", "Margaret", "Lucy", "Henry"};

// The parameter is unsigned, so a negative int would come out as a huge number. The skip values
// passed through here are 0 and 5.
std::string number(std::size_t n) { return std::to_string(n); }

std::vector<label> sample_labels() {
  std::vector<label> out;
  // Labels that try the fitting, the text and the escapes of the file.
  out.push_back({"ABERNATHY", "Walter & Ruth ABERNATHY", {"418 Larkspur Lane", "Millbrook, OH 45011"}});
  // The accented letters here all have a WinAnsi form, so they should add nothing to the unmapped
  // count.
  out.push_back({"O'NEIL",
                 "Ren\u00e9 & Zo\u00eb O'NEIL",
                 {"1200 rue Saint-Denis, app. 4", "Montr\u00e9al (Qu\u00e9bec) H2X 1Y4"}});
  // In the name, three letters have no WinAnsi form (the two Polish l's and the e with a tail),
  // while the accented o in the address does.
  out.push_back(
      {"\u0141UKASIEWICZ", "Wa\u0142\u0119sa \u0141UKASIEWICZ", {"12 Krak\u00f3w Street", "Millbrook, OH 45011"}});
  out.push_back({"FAIRWEATHER-LONGBOTTOM",
                 "Christopher & Anne-Marie FAIRWEATHER-LONGBOTTOM",
                 {"Apartment 14B, The Residences at Old Mill Creek", "Millbrook, OH 45011"}});
  out.push_back({"PEMBERTON",
                 "Harold PEMBERTON",
                 {"Post Office Box 12345, Rural Route 7, Township of Upper Millbrook North Extension Road",
                  "Millbrook, OH 45011"}});
  // Parentheses and the backslash delimit or escape strings in a PDF, so they must be escaped
  // there. The curly quotes, the dash and the euro sign lie in 0x80-0x9F of Windows-1252, where
  // the codes differ from Unicode.
  out.push_back({"ST. JOHN (JR.)",
                 "Paul \\ Mary ST. JOHN (JR.)",
                 {"(c/o) 7 \u201cThe Oaks\u201d \u2013 Unit \u20ac5", "Millbrook, OH 45011"}});
  // Five address lines and the name make six printed lines.
  out.push_back({"SIXLINE",
                 "Agnes SIXLINE",
                 {"St. Mary's Residence", "Room 214", "Building C", "1100 Harrow Street", "Millbrook, OH 45011"}});
  // Nine address lines and the name make ten lines, for the case where the writer reports a label
  // as cut.
  out.push_back({"MANYLINES",
                 "Benedict MANYLINES",
                 {"Line one", "Line two", "Line three", "Line four", "Line five", "Line six", "Line seven",
                  "Line eight", "Millbrook, OH 45011"}});
  out.push_back({"TAB", "Jo\tTAB", {"Box\t14", "Millbrook, OH 45011"}});
  // Ordinary labels, past the end of the first sheet.
  for (std::size_t i = 0; out.size() < 44; ++i) {
    label l;
    l.household = surnames[i % std::size(surnames)];
    const std::string spouse = spouses[i % std::size(spouses)];
    // For i = 5 the spouse is empty, which gives "Peter FAIRCHILD"; for i = 0 it is "Walter & Ruth
    // ABERNATHY".
    l.name = std::string(heads[i % std::size(heads)]) + (spouse.empty() ? "" : " & " + spouse) + " " + l.household;
    // The house number tells apart households whose names come round again: i = 24 has the name of
    // i = 0, but lives at 988 and not at 100.
    l.lines.push_back(number(100 + 37 * i) + " " + streets[i % std::size(streets)]);
    // Some labels get a third address line, so the line count varies: i = 2 gives "Apt 3", i = 12
    // gives "Apt 4".
    if (i % 5 == 2) l.lines.push_back("Apt " + number(i % 9 + 1));
    l.lines.push_back(towns[i % std::size(towns)]);
    out.push_back(l);
  }
  return out;
}

std::vector<directory_entry> sample_entries() {
  std::vector<directory_entry> out;
  for (std::size_t i = 0; i < 300; ++i) {
    directory_entry e;
    // The first twelve entries keep the bare surname and later ones add their index, as in
    // "ABERNATHY 12", so that no two generated surnames are equal.
    e.surname = std::string(surnames[i % std::size(surnames)]) + (i >= std::size(surnames) ? " " + number(i) : "");
    const std::string spouse = spouses[i % std::size(spouses)];
    e.names = std::string(heads[i % std::size(heads)]) + (spouse.empty() ? "" : " & " + spouse);
    // Entries 4, 15, 26 and so on have no address at all.
    if (i % 11 != 4) {
      e.postal_lines.push_back(number(100 + 37 * i) + " " + streets[i % std::size(streets)]);
      e.postal_lines.push_back(towns[i % std::size(towns)]);
    }
    // The two phone rules overlap in all ways: entry 0 has the first number, entry 3 has both,
    // entry 10 only the cell phone and entry 1 none.
    if (i % 3 != 1) e.phones.push_back("(555) 201-" + number(1000 + i));
    if (i % 7 == 3) e.phones.push_back("Cell: (555) 301-" + number(2000 + i));
    if (i % 4 == 0) e.emails.push_back("family" + number(i) + "@example.org");
    // From none to four children, starting at a place in the table that moves with i: entry 4 gets
    // Margaret, Lucy, Henry and Emily.
    for (std::size_t k = 0; k < i % 5; ++k) e.children.push_back(kids[(i + k) % std::size(kids)]);
    out.push_back(e);
  }
  // Accents, a character with no form in the fonts, a long e-mail, a long line without blanks.
  out[3].names = "Ren\u00e9 & Zo\u00eb";
  out[5].surname = "\u0141UKASIEWICZ";
  out[7].emails = {"anne-marie.harris-fairweather-longbottom@stmarks-church.example.org"};
  // Entry 9 has a generated address, so the long line goes in front of its street and town and
  // does not replace them.
  out[9].postal_lines.insert(out[9].postal_lines.begin(), "Residence-of-the-Sisters-of-Saint-Joseph-of-Carondelet");
  // A household taller than a column: a religious community of a few hundred members.
  directory_entry& big = out[150];
  big.surname = "SISTERS OF MERCY";
  big.names = "Mother Superior Agnes";
  big.children.clear();
  // The number after the name makes each of the 400 members distinct ("Sister Emily0", "Sister
  // Emily7"), so one that is lost or repeated where the entry splits can be told.
  for (std::size_t k = 0; k < 400; ++k)
    big.children.push_back("Sister " + std::string(kids[k % std::size(kids)]) + number(k));
  return out;
}

// JSON of the samples, for the checker.
std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, the bytes of a UTF-8 character are negative and would pass the test
    // for control characters below. As unsigned values they are 0x80 or more and are copied
    // unchanged.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      // The escape takes six characters and the closing NUL a seventh.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_strings(const std::vector<std::string>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + json_string(v[i]);
  return out + "]";
}

// Returns false when the file can't be opened as well as when a write fails, since a failed open
// leaves the stream in a failed state.
bool write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line ends from being translated on Windows, which would shift the byte
  // offsets a PDF holds.
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers, so an error may appear only when the bytes are pushed out; without the
  // flush it would come in the destructor, after the result was returned.
  return static_cast<bool>(f.flush());
}

std::string labels_json(const std::string& file, const label_sheet& sheet, int skip, const std::vector<label>& labels,
                        const labels_result& r) {
  std::string out = "{\"file\": " + json_string(file) + ", \"kind\": \"labels\", \"skip\": " + number(skip);
  out += ", \"sheet\": {\"name\": " + json_string(std::string(sheet.name));
  // Written as the plain numbers of the length type, without conversion, so a reader of the JSON
  // must know the unit.
  const std::pair<const char*, length> measures[] = {{"page_width", sheet.page_width},
                                                     {"page_height", sheet.page_height},
                                                     {"label_width", sheet.label_width},
                                                     {"label_height", sheet.label_height},
                                                     {"top", sheet.top},
                                                     {"left", sheet.left},
                                                     {"pitch_across", sheet.pitch_across},
                                                     {"pitch_down", sheet.pitch_down},
                                                     {"margin_across", label_margin_across},
                                                     {"margin_down", label_margin_down}};
  for (const auto& [name, v] : measures) out += ", \"" + std::string(name) + "\": " + std::to_string(v);
  out += ", \"across\": " + number(sheet.across) + ", \"down\": " + number(sheet.down) + "}";
  out += ", \"pages\": " + number(r.pages) + ", \"unmapped\": " + std::to_string(r.unmapped) + ", \"labels\": [";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    bool cut = false;
    // The index in the result is matched with the position in labels, which holds only while main
    // adds the labels to the writer in the order of this vector.
    for (const cut_label& c : r.cut) cut = cut || c.index == i;
    // The name counts as the first line. The lines are listed in full even for a label marked as
    // cut.
    std::vector<std::string> lines = {labels[i].name};
    lines.insert(lines.end(), labels[i].lines.begin(), labels[i].lines.end());
    out += std::string(i ? ",\n  " : "\n  ") + "{\"household\": " + json_string(labels[i].household) +
           ", \"lines\": " + json_strings(lines) + ", \"cut\": " + (cut ? "true" : "false") + "}";
  }
  return out + "]}";
}

std::string directory_json(const std::string& file, const paper& p, const std::string& title,
                           const std::vector<directory_entry>& entries, const directory_result& r) {
  std::string out = "{\"file\": " + json_string(file) + ", \"kind\": \"directory\", \"title\": " + json_string(title);
  out += ", \"paper\": {\"name\": " + json_string(std::string(p.name)) + ", \"width\": " + std::to_string(p.width) +
         ", \"height\": " + std::to_string(p.height) + ", \"margin\": " + std::to_string(directory_margin) +
         ", \"gutter\": " + std::to_string(directory_gutter) + "}";
  out += ", \"pages\": " + number(r.pages) + ", \"unmapped\": " + std::to_string(r.unmapped) + ", \"split\": [";
  for (std::size_t i = 0; i < r.split.size(); ++i) out += (i ? ", " : "") + number(r.split[i]);
  out += "], \"entries\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const directory_entry& e = entries[i];
    out += std::string(i ? ",\n  " : "\n  ") + "{\"surname\": " + json_string(e.surname) +
           ", \"names\": " + json_string(e.names) + ", \"postal_lines\": " + json_strings(e.postal_lines) +
           ", \"phones\": " + json_strings(e.phones) + ", \"emails\": " + json_strings(e.emails) +
           ", \"children\": " + json_strings(e.children) + "}";
  }
  return out + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: print_samples FOLDER\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> manifest;
  bool ok = true;

  const std::vector<label> labels = sample_labels();
  // The rows hold references to the sheets, not copies.
  const struct {
    const char* file;
    const label_sheet& sheet;
    int skip;
  } label_files[] = {{"labels-5160.pdf", sheet_5160, 0},
                     {"labels-l7160.pdf", sheet_l7160, 0},
                     {"labels-5160-skip5.pdf", sheet_5160, 5}};
  for (const auto& f : label_files) {
    // Fresh bytes, sink and writer for each file, declared in this order so that the writer is
    // destroyed first and the string it writes to last.
    std::string bytes;
    string_sink sink(bytes);
    label_writer w(sink, f.sheet, f.skip);
    for (const label& l : labels) w.add(l);
    const labels_result r = w.finish({"pewrol test", "Mailing labels", 1'700'000'000});
    // write_file stands to the left of && so that it runs even after an earlier file failed; the
    // other way round, one failure would skip the remaining files.
    ok = write_file(dir + "/" + f.file, bytes) && ok;
    manifest.push_back(labels_json(f.file, f.sheet, f.skip, labels, r));
  }

  const std::vector<directory_entry> entries = sample_entries();
  const std::string title = "St. Mark\u2019s Parish \u2013 Membership Directory";
  const struct {
    const char* file;
    const paper& p;
  } directory_files[] = {{"directory-letter.pdf", letter}, {"directory-a4.pdf", a4}};
  for (const auto& f : directory_files) {
    std::string bytes;
    string_sink sink(bytes);
    directory_writer w(sink, f.p, title);
    for (const directory_entry& e : entries) w.add(e);
    // The arguments are the same on each run, with no clock read here, so differences between two
    // runs do not come from them.
    const directory_result r = w.finish({"pewrol test", title, 1'700'000'000});
    ok = write_file(dir + "/" + f.file, bytes) && ok;
    manifest.push_back(directory_json(f.file, f.p, title, entries, r));
  }

  std::string json = "[\n";
  for (std::size_t i = 0; i < manifest.size(); ++i) json += manifest[i] + (i + 1 < manifest.size() ? ",\n" : "\n");
  json += "]\n";
  ok = write_file(dir + "/samples.json", json) && ok;
  if (!ok) std::cerr << "print_samples: could not write into " << dir << "\n";
  // 1 means a file could not be written, 2 above means wrong arguments.
  return ok ? 0 : 1;
}
