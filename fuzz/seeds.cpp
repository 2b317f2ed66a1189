// seeds.cpp - directory texts and the heads put before them.
#include "seeds.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

#include "cardcheck.h"
#include "fuzz_case.h"
#include "fuzz_check.h"

using namespace fuzzing;

namespace {
namespace fs = std::filesystem;

constexpr std::size_t most_seed = 8000;  // bytes of a golden text taken as a seed at most (fuzzing reads 8 KiB)

// A line with each text at its column.
std::string at(std::initializer_list<std::pair<std::size_t, std::string>> texts) {
  std::string l;
  for (const auto& [col, text] : texts) {
    if (l.size() < col) l.append(col - l.size(), ' ');
    l.replace(col, text.size(), text);
  }
  return l;
}

const std::string sep = "  " + std::string(48, '-');

// Pages of a directory: the heading, the lines, the footer; `eol` ends each line.
std::string pages(const std::vector<std::vector<std::string>>& bodies, const std::string& eol,
                  const std::string& margin = "") {
  std::string t;
  int k = 0;
  for (const auto& body : bodies) {
    std::vector<std::string> lines = {"        GRACE FELLOWSHIP CHURCH", "          Membership Directory",
                                      "            December 2026", "               Page " + std::to_string(++k),
                                      "SURNAME/ADDRESS/PHONE          HEAD/SPOUSE    CHILDREN",
                                      "====================================================="};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("Church use only: ____ checked ____ updated");
    for (const auto& l : lines) t += margin + l + eol;
  }
  return t;
}

// A few directories of every kind of line: continued households, notes,
// letters from 0x80 up (of the DOS pages and of Windows-1252, one it leaves
// undefined), a totals block, a card too wide, a page without households.
std::vector<std::pair<std::string, std::string>> made_directories() {
  const std::vector<std::string> green = {at({{0, "GREEN"}, {31, "Mark"}}), at({{2, "12 Hill Street"}, {31, "Ruth"}}),
                                          at({{2, "Northtown"}, {33, "Amy"}}), at({{33, "Robert (Bob)"}}), sep};
  const std::vector<std::string> alone = {at({{0, "HALE"}, {31, "Otto"}}), sep};
  std::vector<std::pair<std::string, std::string>> d;
  {
    std::vector<std::string> p = green;
    p.insert(p.end(), alone.begin(), alone.end());
    d.emplace_back("small", pages({p}, "\n"));
  }
  {
    const std::vector<std::string> p1 = {
        at({{0, "ABBOTT"}, {31, "Carl"}}),
        at({{2, "1 Elm St"}, {31, "Dora"}}),
        at({{2, "Springfield"}, {33, "Ann"}}),
        sep,
        at({{0, "G\x82RARD"}, {31, "Fran\x87ois"}}),  // é, ç in code pages 437 and 850
        at({{2, "3 Rue de la Paix \xB3"}, {33, "Ren\xE9" "e"}}),  // a box line of 437; é of Windows-1252
        at({{33, "Zo\x89"}}),
        at({{0, "NASH"}, {31, "Ida"}}),
        at({{2, "4 Pine Rd"}, {31, "Jo\x81l"}}),  // 0x81: undefined in Windows-1252
        at({{2, "Lakeside"}, {33, "Kit"}}),
    };
    const std::vector<std::string> p2 = {
        at({{0, "NASH (Continued)"}, {33, "Lou"}}),
        sep,
        at({{0, "O'BRIEN"}, {31, "Pat"}}),
        at({{2, "5 Oak Ave"}, {33, "Quinn"}}),
        sep,
        "",
        "=====================================================",
        at({{29, "Total Households: 4"}}),
    };
    d.emplace_back("pages", pages({p1, p2}, "\r\n"));
    d.emplace_back("margin", pages({p1, p2}, "\n", "   "));
  }
  {
    const std::vector<std::string> p = {
        at({{0, "WIDE"}, {31, "Al"}}),
        at({{2, "4471 Old Country Road Apt 12B"}, {33, "Christopher James"}}),
        at({{2, "Some Town"}, {33, "Bartholomew (Bart)"}}),
        sep,
        at({{0, "CUT" + std::string(40, 'X')}, {31, "Bo"}}),
        at({{2, "A very long address line here"}, {31, "Spousename Longer"}}),
        sep,
    };
    d.emplace_back("wide", pages({p, {}}, "\n"));
  }
  return d;
}

// A head: a name, and what it asks for.
struct head {
  std::string name;
  std::function<void(fuzz_case&)> set;
};

const std::vector<head>& every_head() {
  static const std::vector<head> h = {
      {"plain", [](fuzz_case&) {}},
      {"cp437", [](fuzz_case& c) { c.text = pewrol::directory_text::cp437; }},
      {"cp850", [](fuzz_case& c) { c.text = pewrol::directory_text::cp850; }},
      {"utf8-option", [](fuzz_case& c) { c.text = pewrol::directory_text::utf8; }},
      {"utf8-mark", [](fuzz_case& c) { c.encode = encoding::utf8_mark; }},
      {"utf16le", [](fuzz_case& c) { c.encode = encoding::utf16le; }},
      {"utf16be", [](fuzz_case& c) { c.encode = encoding::utf16be; }},
      {"utf8", [](fuzz_case& c) { c.encode = encoding::utf8; }},
      {"stdin", [](fuzz_case& c) { c.from_stdin = true; }},
      {"max-cards-1", [](fuzz_case& c) { c.max_cards = 1; }},
      {"max-cards-2-equals", [](fuzz_case& c) { c.max_cards = 2, c.spelling = 1; }},
      {"max-cards-599", [](fuzz_case& c) { c.max_cards = 599; }},
      {"double-dash", [](fuzz_case& c) { c.spelling = 2; }},
      {"names-dot-first", [](fuzz_case& c) { c.names = 1, c.max_cards = 1; }},
      {"names-part-is-directory", [](fuzz_case& c) { c.names = 2, c.max_cards = 1; }},
      {"names-dot-in-folder", [](fuzz_case& c) { c.names = 3, c.max_cards = 2; }},
      {"strays", [](fuzz_case& c) { c.strays = 3, c.max_cards = 2; }},
      {"reads-1", [](fuzz_case& c) { c.reads = 0x10; }},
      {"reads-1-8", [](fuzz_case& c) { c.reads = 0x13; }},
      {"reads-1-4096", [](fuzz_case& c) { c.reads = 0x0C; }},
      {"reads-3", [](fuzz_case& c) { c.reads = 0x2D; }},
      {"reads-1-then-all", [](fuzz_case& c) { c.reads = 0x0E; }},
      {"reads-5-first", [](fuzz_case& c) { c.reads = 0x4F; }},
      {"window-16", [](fuzz_case& c) { c.window = 16; }},
      {"spool", [](fuzz_case& c) { c.card_memory_set = true; }},
      {"spool-64", [](fuzz_case& c) { c.card_memory_set = true, c.card_memory = 64; }},
      {"repeat-16-max-cards-599", [](fuzz_case& c) { c.repeats = 16, c.max_cards = 599; }},
  };
  return h;
}

// A failure of each kind of call, in runs that make every kind.
std::vector<head> fault_heads() {
  std::vector<head> h;
  const std::pair<const char*, call> kinds[] = {{"create", call::create}, {"write", call::write},
                                                {"sync", call::sync},     {"commit", call::commit},
                                                {"settle", call::settle}, {"read", call::read},
                                                {"remove", call::remove}};
  for (const auto& [name, kind] : kinds)
    for (int k : {1, 2, 5}) {
      const call which = kind;
      h.push_back({std::string("fail-") + name + "-" + std::to_string(k), [which, k](fuzz_case& c) {
                     c.fault = true, c.fault_kind = which, c.fault_at = k;
                     c.max_cards = 1, c.card_memory_set = true, c.reads = 0x13;  // parts, a spool, many reads
                   }});
    }
  return h;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> conversion_seeds(const std::string& golden) {
  std::vector<std::pair<std::string, std::string>> seeds;
  auto add = [&](const std::string& name, const std::string& text, const head& h) {
    fuzz_case c;
    h.set(c);
    c.body = text;
    seeds.emplace_back(name + "." + h.name, write_case(c));
  };
  const std::vector<head> faults = fault_heads();
  for (const auto& [name, text] : made_directories()) {
    for (const head& h : every_head()) add(name, text, h);
    if (name == "pages")
      for (const head& h : faults) add(name, text, h);
  }
  // One household of more rows than a card holds: a text repeated sixteen
  // times whose every line has an address and a child (no heading, so the
  // page reads from its first line, and no separator: the household runs on
  // to the end of the file).
  {
    std::string big = at({{0, "BIG"}, {31, "Alexander"}}) + "\n";
    for (int i = 0; i < 140; ++i)
      big += at({{2, "Apartment " + std::to_string(1000 + i) + " Long Street Rd"}, {33, "Kit"}}) + "\n";
    for (std::size_t cards : {0, 2}) {
      fuzz_case c;
      c.repeats = 16;
      c.max_cards = cards;
      c.body = big;
      seeds.emplace_back("big-card.repeat-16" + std::string(cards ? ".max-cards-2" : ""), write_case(c));
    }
  }
  // The command lines that convert nothing, each once.
  const std::string body = made_directories().front().second;
  for (std::size_t i = 0; i < refused_command_lines(); ++i) {
    fuzz_case c;
    c.spelling = 3;
    c.refused = static_cast<int>(i);
    c.body = body;
    seeds.emplace_back("answer-" + std::to_string(i), write_case(c));
  }

  // The golden cases' directory texts, each text once, under the heads of the text's reading.
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(golden, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string ext = p.extension().string();
    if (it->is_regular_file() && (p.parent_path().filename() == "in" || p.filename() == "stdin") && ext != ".crd" &&
        ext != ".png")
      files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  std::set<std::string> seen;
  for (const fs::path& p : files) {
    const std::string text = read_file(p);
    if (text.size() > most_seed || !seen.insert(text).second) continue;  // a larger text is the repeat's to make
    const std::string name = "golden-" + p.parent_path().parent_path().filename().string() + "-" +
                             p.filename().string();
    for (const head& h : every_head())
      if (h.name == "plain" || h.name.starts_with("cp") || h.name.starts_with("utf") || h.name == "max-cards-1")
        add(name, text, h);
  }
  return seeds;
}
