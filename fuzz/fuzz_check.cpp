// fuzz_check.cpp - the runs of one fuzzing input, and what their outcomes must keep.
#include "fuzz_check.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "card/data.h"
#include "cardcheck.h"
#include "household/blank.h"
#include "household/codepage.h"
#include "export_read.h"
#include "fuzz_case.h"
#include "fuzz_run.h"
#include "cli/messages.h"
#include "read/reader.h"
#include "printout_reading.h"
#include "twins_check.h"

using namespace fuzzing;
using pewrol::directory_text;
using pewrol::note;

namespace {
// What the card file, and each part of an earlier run, hold before a run:
// a card file's signature and bytes no card file ends with, so that a run
// which claims to have written one and did not fails the card file check.
const std::string old_card_file = std::string("MGC\0\0", 5) + "old card file, must survive a failed run\n";
std::string old_part(std::size_t k) {
  return std::string("MGC\0\0", 5) + "part " + std::to_string(k) + " of an earlier run\n";
}

constexpr std::string_view banner_tail = " - church directory to card file converter\n";
const std::string usage = "Usage: pewrol (wrdlist-file) (cardfile)\nTry 'pewrol --help' for more.\n";
constexpr std::size_t cardfile_cards = 599;  // above this the run warns
constexpr std::size_t read_max = 108;        // the characters one read of a line takes at most
constexpr char ctrl_z = 26;

bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string printable(std::string_view s, std::size_t max) {
  std::string r;
  for (std::size_t i = 0; i < s.size() && i < max; ++i) {
    auto ch = static_cast<unsigned char>(s[i]);
    if (ch == '\n' || (ch >= 32 && ch < 127)) {
      r += static_cast<char>(ch);
    } else {
      static const char hex[] = "0123456789abcdef";
      r += "\\x";
      r += hex[ch >> 4];
      r += hex[ch & 15];
    }
  }
  if (s.size() > max) r += "\n[... " + std::to_string(s.size() - max) + " more bytes]";
  return r;
}

// The run being checked, for the report of a broken property.
struct run {
  const char* name;  // which of the input's runs
  const run_setup& setup;
  const run_result& out;
};

[[noreturn]] void violated(const std::string& what, const run& r) {
  std::string args, files;
  for (const auto& a : r.setup.args) args += " '" + printable(a, 80) + "'";
  for (const auto& [name, bytes] : r.setup.files) files += " " + printable(name, 200) + " (" + std::to_string(bytes.size()) + ")";
  if (r.setup.stdin_given) files += " standard input (" + std::to_string(r.setup.stdin_bytes.size()) + ")";
  std::cerr << "\n==== pewrol fuzz check failed: " << what << "\n"
            << "run: " << r.name << ": pewrol" << args << "\n"
            << "files before it, and their bytes:" << files << "\n"
            << "reads: schedule " << int(r.setup.reads)
            << "; failed call: " << (r.out.failed.empty() ? "none" : r.out.failed) << "; page window "
            << r.setup.how.page_window << ", card memory " << r.setup.how.card_memory << "\n"
            << "status: " << r.out.status << "\n"
            << "console output:\n"
            << printable(r.out.console, 4000) << "\n"
            << "==== end of pewrol fuzz check report\n";
  std::cerr.flush();
  remove_disk_folder();
  std::abort();
}

// The text as the run reads it starts with a byte-order mark.
bool marked(std::string_view t) {
  return starts_with(t, "\xFF\xFE") || starts_with(t, "\xFE\xFF") || starts_with(t, "\xEF\xBB\xBF");
}

// The command line and the files of the case's run, its directory file
// holding `input`.
run_setup setup_of(const fuzz_case& c, const file_names& n, const std::string& input) {
  run_setup s;
  std::vector<std::string> opts;
  auto option = [&](const std::string& name, const std::string& value) {
    if (c.spelling == 1) {
      opts.push_back(name + "=" + value);
    } else {
      opts.push_back(name);
      opts.push_back(value);
    }
  };
  const directory_text text = c.encode == encoding::utf8 ? directory_text::utf8 : c.text;
  if (text == directory_text::cp437) option("--codepage", "437");
  if (text == directory_text::cp850) option("--codepage", "850");
  if (text == directory_text::utf8) option("--codepage", c.spelling == 1 ? "UTF-8" : "utf-8");
  if (c.max_cards) option("--max-cards", std::to_string(c.max_cards));
  const std::string dir = c.from_stdin ? "-" : n.dir;
  if (c.spelling == 2) {  // the options between the file names, and "--" before the card file
    s.args.push_back(dir);
    s.args.insert(s.args.end(), opts.begin(), opts.end());
    s.args.push_back("--");
  } else {
    s.args = opts;
    s.args.push_back(dir);
  }
  s.args.push_back(n.out);
  if (c.from_stdin) {
    s.stdin_given = true;
    s.stdin_bytes = input;
  } else {
    s.files[n.dir] = input;
  }
  s.files[n.out] = old_card_file;
  for (std::size_t k = 1; k <= c.strays; ++k) s.files.emplace(n.part(k), old_part(k));
  s.reads = c.reads;
  s.fault = c.fault;
  s.fault_kind = c.fault_kind;
  s.fault_at = c.fault_at;
  s.how.page_window = c.window ? c.window : pewrol::household_reader::default_window;
  s.how.card_memory = c.card_memory_set ? c.card_memory : pewrol::card_data::default_cap;
  return s;
}

// A read schedule other than s.
std::uint8_t other_reads(std::uint8_t s) { return s == 0 ? 0x57 : 0; }  // 1 to 512 bytes, or all

// Line `line` matches the pattern p, in which '\0' stands for a mark: any
// text. As for a file name pattern with stars: where the text and the
// pattern part, the last mark met takes one character more.
bool line_matches(std::string_view line, std::string_view p) {
  std::size_t i = 0, k = 0, star = std::string_view::npos, from = 0;
  while (i < line.size()) {
    if (k < p.size() && p[k] != '\0' && p[k] == line[i]) {
      ++i, ++k;
    } else if (k < p.size() && p[k] == '\0') {
      star = k++;
      from = i;
    } else if (star != std::string_view::npos) {
      k = star + 1;
      i = ++from;
    } else {
      return false;
    }
  }
  while (k < p.size() && p[k] == '\0') ++k;
  return k == p.size();
}

// Message m's text as a pattern: '\0' for each mark. Made once.
const std::string& pattern_of(note m) {
  static std::vector<std::string> made(pewrol::note_count);
  std::string& p = made[static_cast<std::size_t>(m)];
  if (p.empty()) {
    const std::string_view t = pewrol::text_of(m);
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '{') {
        p += '\0';
        i = t.find('}', i);
      } else {
        p += t[i];
      }
    }
  }
  return p;
}

// The last message of `rest` is m: its text with any text (of one line) for
// each of its marks, beginning a line.
bool ends_with_message(std::string_view rest, note m) {
  std::string_view pattern = pattern_of(m);
  if (!ends_with(rest, "\n") || !ends_with(pattern, "\n")) return false;
  // Line by line from the last; no mark spans a line end.
  pattern.remove_suffix(1);
  rest.remove_suffix(1);
  for (;;) {
    const std::size_t pl = pattern.rfind('\n'), rl = rest.rfind('\n');
    const std::string_view pline = pl == std::string_view::npos ? pattern : pattern.substr(pl + 1);
    const std::string_view rline = rl == std::string_view::npos ? rest : rest.substr(rl + 1);
    if (!line_matches(rline, pline)) return false;
    if (pl == std::string_view::npos) return true;
    if (rl == std::string_view::npos) return false;
    pattern = pattern.substr(0, pl);
    rest = rest.substr(0, rl);
  }
}

// The card file's name, or one of its parts'.
bool card_name(const file_names& n, std::string_view name) {
  if (name == n.out) return true;
  if (!starts_with(name, n.part_head) || !ends_with(name, n.part_tail)) return false;
  const std::string_view k = name.substr(n.part_head.size(), name.size() - n.part_head.size() - n.part_tail.size());
  return all_digits(k) && k[0] != '0';
}

std::string surname_of(const card_read& card) { return card.index.substr(0, card.index.find(',')); }

// What the check reads out of a run's outcome.
struct reading {
  std::vector<card_read> cards;   // every card the run wrote, part after part
  std::vector<std::size_t> parts;  // the cards of each part; empty for one card file
  std::string rest;                // what it printed after the banner
  std::string prefix;              // rest before its closing lines, or before the message that ended the run
  std::uint64_t unmapped = 0;      // the characters the run says it wrote as '?'
  // When the check has no count of its own, a directory line the run
  // quoted may read as that warning: the prefix if it is one, else empty.
  std::string prefix_if_quoted;
  bool may_be_quoted = false;
  bool faulted = false;            // a failed call ended the run
  std::vector<std::string> changed;  // the files it changed or made
};

// Splits off the end of `rest` when it is `tail`.
bool take(std::string_view& rest, std::string_view tail) {
  if (!ends_with(rest, tail)) return false;
  rest.remove_suffix(tail.size());
  return true;
}

// The same, for a tail that quotes the cards of a run that mapped its text:
// the messages quote the bytes as read, so where the cards hold a letter
// from 0x80 up or a '?' the message may hold any byte from 0x80 up.
bool take_quoting(std::string_view& rest, std::string_view tail, bool mapped) {
  if (!mapped) return take(rest, tail);
  if (rest.size() < tail.size()) return false;
  const std::string_view end = rest.substr(rest.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto t = static_cast<unsigned char>(tail[i]), e = static_cast<unsigned char>(end[i]);
    if (t != e && !((t >= 0x80 || t == '?') && e >= 0x80)) return false;
  }
  rest.remove_suffix(tail.size());
  return true;
}

// How a run reads its text.
enum class reads_as {
  bytes,    // as they stand: it writes no '?'
  mapped,   // through a DOS code page
  decoded,  // as UTF-8 or UTF-16
};

reads_as reading_of(const fuzz_case& c, std::string_view input) {
  if (marked(input) || c.encode != encoding::as_is || c.text == directory_text::utf8) return reads_as::decoded;
  return c.text == directory_text::bytes ? reads_as::bytes : reads_as::mapped;
}

// The warning of `n` characters written as '?'; nothing for none.
std::string unmapped_warning(std::uint64_t n) {
  if (n == 0) return {};
  if (n == 1) return std::string(pewrol::text_of(note::unmapped_one));
  return "Warning: " + std::to_string(n) + " characters have no Windows-1252 form; written as '?'.\n";
}

constexpr std::uint64_t uncounted = ~std::uint64_t(0);  // the check has no count of its own

// The check's own reading of UTF-8 in `bytes` read as they are, up to the
// first Ctrl-Z: whether the longest start of it that is whole characters
// holds one from 0x80 up (`some`), and whether that start is all of it with
// one such character at least (`all`). A character is a code point that
// UTF-8 writes in exactly that many bytes, no surrogate, none past U+10FFFF.
struct utf8_reading {
  bool some = false, all = false;
};
utf8_reading read_utf8(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  utf8_reading u;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // 0xF8 and up begin no character (a five-byte form, which UTF-8 no
    // longer has, would pass the range test below with its top bits lost).
    const std::size_t len = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > bytes.size()) break;
    char32_t cp = b & (0xFFu >> (len + 1));
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto x = static_cast<unsigned char>(bytes[i + k]);
      ok = ok && (x & 0xC0) == 0x80;
      cp = cp << 6 | (x & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) break;
    u.some = true;
    i += len;
  }
  u.all = u.some && i == bytes.size();
  return u;
}

// The run's line that the directory file looks like UTF-8, held to the
// check's reading, and taken out of `rest` (what the run printed after the
// banner), so that the rest of the check sees the run without it. It is the
// last line, before "Done!" on success. A run that read its whole text (one
// that succeeded, or one refused at its end) says it exactly when the text
// read as bytes is UTF-8; one that ended early may have read too little to
// tell, but says it only when a start of the text is.
std::string without_utf8_line(const fuzz_case& c, const file_names& n, const run& r, reads_as how,
                              std::string rest) {
  const run_result& o = r.out;
  const run_setup& s = r.setup;
  const std::string line =
      (c.from_stdin ? std::string("-") : n.dir) + " looks like UTF-8: run again with --codepage utf-8 if its letters are wrong.\n";
  const std::string done = o.status == 0 ? "Done!\n" : "";
  const bool said = ends_with(rest, line + done);
  utf8_reading u;
  if (how != reads_as::decoded) u = read_utf8(s.stdin_given ? s.stdin_bytes : s.files.at(n.dir));
  const bool whole = o.status == 0 || o.status == 1;
  if (said && !u.some) violated("the run says the directory looks like UTF-8, and no start of it read as bytes is", r);
  if (whole && said != u.all)
    violated(u.all ? "the directory read as bytes is UTF-8, and the run does not say so last"
                   : "the run says the directory looks like UTF-8, and read as bytes it is not",
             r);
  if (said) rest.erase(rest.size() - line.size() - done.size(), line.size());
  return rest;
}

// The properties every run keeps; what the check read out of it. `unmapped`:
// the characters the run must say it wrote as '?', when the check knows.
reading check_rules(const fuzz_case& c, const file_names& n, const run& r, reads_as how,
                    std::uint64_t unmapped = uncounted) {
  const bool mapped = how == reads_as::mapped;
  if (how == reads_as::bytes) unmapped = 0;
  const run_result& o = r.out;
  const run_setup& s = r.setup;
  reading got;
  auto fail = [&](const std::string& what) { violated(what, r); };
  if (o.status < 0 || o.status > 3) fail("exit status " + std::to_string(o.status));
  const std::size_t eol = o.console.find('\n');
  if (!starts_with(o.console, "PEWROL ") || eol == std::string::npos ||
      !ends_with(std::string_view(o.console).substr(0, eol + 1), banner_tail))
    fail("the run did not begin with the banner line");
  got.rest = without_utf8_line(c, n, r, how, o.console.substr(eol + 1));

  // Files: none goes, none but card files comes, the directory file stays.
  for (const auto& [name, bytes] : s.files) {
    const auto it = o.files.find(name);
    if (it == o.files.end()) fail(name + " is gone");
    if (it->second == bytes) continue;
    if (!card_name(n, name) || (!c.from_stdin && name == n.dir)) fail(name + " was changed");
    got.changed.push_back(name);
  }
  for (const auto& [name, bytes] : o.files)
    if (!s.files.count(name)) {
      if (!card_name(n, name)) fail("the run left " + name + " behind");
      got.changed.push_back(name);
    }
  // The parts changed, in order, or the card file itself.
  std::vector<std::string> written;
  bool out_written = false;
  for (std::size_t k = 1; k <= got.changed.size(); ++k) {
    if (std::find(got.changed.begin(), got.changed.end(), n.part(k)) == got.changed.end()) break;
    written.push_back(n.part(k));
  }
  if (got.changed.size() == 1 && got.changed[0] == n.out) {
    out_written = true;
    written = got.changed;
  } else if (written.size() != got.changed.size()) {
    fail("the files changed are not the card file, nor its parts from the first on");
  }
  for (const auto& name : written) {
    std::vector<card_read> cards;
    const std::string fault = check_cardfile(o.files.at(name), &cards);
    if (!fault.empty()) fail(name + " is not a card file: " + fault);
    if (!out_written) got.parts.push_back(cards.size());
    got.cards.insert(got.cards.end(), cards.begin(), cards.end());
  }

  const bool hit = !o.failed.empty() && !starts_with(o.failed, "remove");  // a failed removal changes nothing
  if (hit != (o.status == 3))
    fail(hit ? "a call failed (" + o.failed + ") and the status is not 3" : "status 3, and no call failed");
  std::string_view rest = got.rest;

  if (o.status == 0) {
    if (written.empty()) fail("a run that succeeded wrote no card file");
    if (!take(rest, "Done!\n")) fail("a run that succeeded did not end with \"Done!\"");
    if (!rest.empty() && !ends_with(rest, "\n")) fail("\"Done!\" does not stand on a line of its own");
    // The warning of characters written as '?', with the check's own count;
    // without one, read from the run (it may end the line of a malformed
    // page's listing).
    std::string_view quoted = rest;
    if (unmapped != uncounted) {
      if (!take(rest, unmapped_warning(unmapped)))
        fail("the run should end with:\n" + unmapped_warning(unmapped) + "Done!");
      got.unmapped = unmapped;
    } else if (take(rest, pewrol::text_of(note::unmapped_one))) {
      got.unmapped = 1;
      got.may_be_quoted = true;
    } else if (ends_with(rest, " characters have no Windows-1252 form; written as '?'.\n")) {
      const std::size_t at = rest.rfind("Warning: ");
      const std::string_view line = rest.substr(at == std::string_view::npos ? 0 : at);
      const std::string_view number = line.substr(9, line.find(' ', 9) - 9);
      if (at == std::string_view::npos || !all_digits(number)) fail("a warning of characters written as '?' garbled");
      got.unmapped = std::stoull(std::string(number));
      if (got.unmapped < 2) fail("\"" + std::string(number) + " characters\" written as '?'");
      rest.remove_suffix(line.size());
      got.may_be_quoted = true;
    }

    // What comes before the warnings: a line a part, then the parts of an earlier run left alone.
    std::string closing;
    std::size_t largest = got.cards.size(), first = 0;
    if (out_written) {
      if (c.max_cards && got.cards.size() > c.max_cards)
        fail(std::to_string(got.cards.size()) + " cards in one file, more than --max-cards " +
             std::to_string(c.max_cards));
      if (got.cards.size() > 65535) fail("more cards in one file than the format counts");
    } else {
      const std::size_t total = got.cards.size(), k = got.parts.size(), N = c.max_cards;
      if (N == 0 || total <= N || k != (total + N - 1) / N)
        fail(std::to_string(total) + " cards shared out over " + std::to_string(k) + " files (--max-cards " +
             std::to_string(N) + ")");
      for (std::size_t j = 0; j < k; ++j) {
        if (got.parts[j] != total / k + (j < total % k ? 1 : 0))
          fail("part " + std::to_string(j + 1) + " holds " + std::to_string(got.parts[j]) +
               " cards: the parts differ by more than one card, or the first do not take the extra cards");
        closing += n.part(j + 1) + ": " + std::to_string(got.parts[j]) + " cards, " + surname_of(got.cards[first]) +
                   " to " + surname_of(got.cards[first + got.parts[j] - 1]) + "\n";
        first += got.parts[j];
      }
      largest = got.parts.front();
    }
    if (c.max_cards) {
      std::string strays;
      for (std::size_t k = got.parts.size() + 1; s.files.count(n.part(k)); ++k)
        strays += (strays.empty() ? "" : ", ") + n.part(k);
      if (!strays.empty()) closing += "Left as they were, from an earlier run: " + strays + "\n";
    }
    if (largest > cardfile_cards)
      closing += "Warning: " + std::to_string(largest) + " cards; Cardfile may not open or save more than 599.\n";
    if (got.may_be_quoted) got.may_be_quoted = take_quoting(quoted, closing, mapped);
    if (!take_quoting(rest, closing, mapped)) {
      if (!got.may_be_quoted) fail("the closing lines should be:\n" + closing);
      rest = quoted;  // what read as the warning was a directory line
      got.may_be_quoted = false;
      got.unmapped = 0;
    } else if (got.may_be_quoted) {
      got.prefix_if_quoted = std::string(quoted);
    }
  } else if (o.status == 1 || o.status == 2) {
    if (!got.changed.empty()) fail("a run that failed changed " + got.changed.front());
    if (o.status == 1) {
      // Only a part that would be the directory file refuses a run's files here.
      const std::string m = n.part(2) + " would overwrite the directory file " + n.dir + "; nothing was written.\n";
      if (c.names != 2 || c.from_stdin || !c.max_cards || !take(rest, m))
        fail("status 1, and the run did not end with: " + m);
    } else {
      bool known = false;
      for (note m : {note::household_without_separator, note::continuation_without_separator,
                     note::household_too_large, note::no_household, note::no_household_nothing_written, note::not_a_printout, note::directory_too_large,
                     note::card_too_large, note::part_too_large})
        known = known || ends_with_message(rest, m);
      if (!known) fail("status 2, and the run did not end with a message of the directory's content");
      // The relations compare all of it.
    }
  } else {
    // The failure's message and its reason, and which files hold the new cards already.
    got.faulted = true;
    std::vector<std::string> held;
    const std::string holding = "Already holding the new cards: ";
    if (ends_with(rest, "\n") && (o.failed == "commit on output" || o.failed == "settle on output")) {
      const std::size_t at = rest.rfind('\n', rest.size() - 2) + 1;  // it follows the reason's line
      if (starts_with(rest.substr(at), holding)) {
        std::string_view list = rest.substr(at + holding.size());
        list.remove_suffix(1);
        for (std::size_t j = 1; !list.empty(); ++j) {
          const std::string name = n.part(j);
          if (!starts_with(list, name) || !(list.size() == name.size() || starts_with(list.substr(name.size()), ", ")))
            fail("the files already holding the new cards should be the parts from the first on");
          held.push_back(name);
          list.remove_prefix(std::min(list.size(), name.size() + 2));
        }
        rest.remove_suffix(rest.size() - at);
      }
    }
    if (!take(rest, "  " + failing_platform::injected().reason() + "\n"))
      fail("the run did not end with the reason of the failed call");
    // The message begins a line of its own.
    std::string_view line;
    auto says = [&](std::string_view head, bool card_file, std::string_view name = {}) {
      const std::size_t at = rest.rfind(head);
      if (at == std::string_view::npos || (at > 0 && rest[at - 1] != '\n') || !ends_with(rest, "\n")) return false;
      line = rest.substr(at);
      const std::string_view named = line.substr(head.size(), line.size() - head.size() - 1);
      return card_file ? card_name(n, named) : named == name;
    };
    bool said;
    if (o.failed == "create on output") said = says("Couldn't create ", true);
    else if (o.failed == "create on spool") said = says("Couldn't create a temporary file.", false);
    else if (o.failed == "read on input") said = says("Read failed on ", false, c.from_stdin ? "-" : n.dir);
    else said = says("Write failed on ", true);
    if (!said) fail("the message of the failed call (" + o.failed + ") is not the last");
    rest.remove_suffix(line.size());
    const bool settled_out = o.failed == "settle on output" && held.empty() && out_written;
    std::vector<std::string> changed = got.changed;
    std::sort(changed.begin(), changed.end());
    std::sort(held.begin(), held.end());
    if (!settled_out && changed != held) {
      std::string c1;
      for (const auto& f : got.changed) c1 += " " + f;
      fail("the files changed by the failed run (" + (c1.empty() ? std::string(" none") : c1) +
           ") are not those it says hold the new cards");
    }
  }
  got.prefix = std::string(rest);
  return got;
}

// Every card's index line begins with a surname that a line of `text` (a
// text read as bytes) holds at its column 0, the page's left margin taken
// off: a wrong field, or a column miscounted, does not.
void check_surnames(const std::string& text, const reading& got, const run& r) {
  if (got.cards.empty()) return;
  // Lines as the reader takes them: at most 108 characters a read, up to the
  // first NUL, trailing blanks gone, the file ending at a Ctrl-Z. A margin of
  // m spaces (up to the line's `lead`) leaves the surname field
  // (lead - m) spaces and the 30 - (lead - m) characters from `lead` on, with
  // their trailing blanks gone but for the first. Kept: the 30 from `lead`.
  struct line {
    std::string_view from_lead;
    std::size_t lead;
    bool operator<(const line& o) const { return from_lead < o.from_lead; }
  };
  std::vector<line> lines;
  std::size_t most_lead = 0;
  const std::size_t end = std::min(text.find(ctrl_z), text.size());
  for (std::size_t b = 0; b < end;) {
    const std::size_t e = std::min(text.find('\n', b), end);
    for (std::size_t p = b; p < e; p += read_max) {
      std::string_view piece(text.data() + p, std::min(read_max, e - p));
      piece = piece.substr(0, piece.find('\0'));
      while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= ' ') piece.remove_suffix(1);
      if (piece.size() < 3) continue;
      std::size_t lead = 0;
      while (piece[lead] == ' ') ++lead;
      lines.push_back({piece.substr(lead, 30), lead});
      most_lead = std::max(most_lead, lead);
    }
    b = e + 1;
  }
  std::sort(lines.begin(), lines.end());
  auto blank = [](std::string_view v) {
    return std::all_of(v.begin(), v.end(), [](char ch) { return static_cast<unsigned char>(ch) <= ' '; });
  };
  // The surname field f, with b spaces before its body.
  auto held = [&](std::string_view f) {
    std::size_t b = 0;
    while (b < f.size() && f[b] == ' ') ++b;
    const std::string_view body = f.substr(b);
    if (body.empty()) {  // blanks alone: the first of them kept, a space
      if (f != " ") return false;
      return std::any_of(lines.begin(), lines.end(), [&](const line& l) {
        return l.lead >= 1 && blank(l.from_lead.substr(0, 30 - std::min<std::size_t>(l.lead, 30)));
      });
    }
    // Trailing blanks are gone, but for a field's first character.
    if (b + body.size() > 30 || (static_cast<unsigned char>(body.back()) <= ' ' && (b > 0 || body.size() > 1)))
      return false;
    for (auto it = std::lower_bound(lines.begin(), lines.end(), line{body, 0});
         it != lines.end() && starts_with(it->from_lead, body); ++it)
      if (it->lead >= b && blank(it->from_lead.substr(body.size(), 30 - b - body.size()))) return true;
    return false;
  };
  for (const card_read& card : got.cards) {
    bool found = false;
    for (std::size_t l = 1; l <= 30 && l + 2 <= card.index.size() && !found; ++l)
      found = card.index.compare(l, 2, ", ") == 0 && held(std::string_view(card.index).substr(0, l));
    if (!found) violated("the index line \"" + printable(card.index, 60) + "\" begins with no surname of the text", r);
  }
}

// A run that succeeded put every household of the check's own reading of
// its text (read as bytes) on a card, in order, the parts of --max-cards one
// after another. A text in which no page carries the heading is refused as
// no printout, with that message last, whatever else ended the run.
void check_households(std::string_view text, const reading& got, const run& r) {
  const printout_reading want = read_printout(text);
  if (want.lines && !want.heading && (r.out.status == 0 || r.out.status == 2) &&
      !(r.out.status == 2 && ends_with_message(got.rest, note::not_a_printout)))
    violated("no page of the text carries the heading, and the run did not end saying it is no printout", r);
  if (r.out.status != 0) return;
  if (want.ends_run) violated("the run succeeded, but a household of its text has no separator line", r);
  if (got.cards.size() != want.index_lines.size())
    violated(std::to_string(want.index_lines.size()) + " households in the text, " + std::to_string(got.cards.size()) +
                 " cards",
             r);
  for (std::size_t k = 0; k < got.cards.size(); ++k)
    if (got.cards[k].index != want.index_lines[k])
      violated("card " + std::to_string(k + 1) + " is \"" + printable(got.cards[k].index, 60) + "\"; household " +
                   std::to_string(k + 1) + " of the text is \"" + printable(want.index_lines[k], 60) + "\"",
               r);
}

bool undefined_in_1252(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// Text as a run of the same text written as Unicode shows it: the bytes
// Windows-1252 leaves undefined are '?'.
std::string as_decoded(std::string t) {
  for (char& ch : t)
    if (undefined_in_1252(static_cast<unsigned char>(ch))) ch = '?';
  return t;
}

// The characters a run of `text` written as Unicode writes as '?': the
// bytes Windows-1252 leaves undefined, up to the Ctrl-Z that ends the text.
std::uint64_t undefined_count(const std::string& text) {
  const std::size_t upto = std::min(text.find(ctrl_z), text.size());
  return static_cast<std::uint64_t>(std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upto),
                                                  [](char ch) { return undefined_in_1252(static_cast<unsigned char>(ch)); }));
}

bool same_cards(const std::vector<card_read>& a, const std::vector<card_read>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].index != b[i].index || a[i].rows != b[i].rows) return false;
  return true;
}

// The characters a mapped run wrote as '?': where its cards hold a '?' and
// the cards of the text unmapped hold another byte, which must be one from
// 0x80 up (the bytes below never change).
std::uint64_t written_as_question_marks(const std::vector<card_read>& mapped, const std::vector<card_read>& raw,
                                        const run& r) {
  std::uint64_t n = 0;
  auto compare = [&](const std::string& m, const std::string& w) {
    if (m.size() != w.size()) violated("a mapped card's text is not as long as the unmapped one's", r);
    for (std::size_t i = 0; i < m.size(); ++i) {
      const auto b = static_cast<unsigned char>(w[i]);
      if (b < 0x80 && m[i] != w[i]) violated("a byte below 0x80 was mapped", r);
      n += m[i] == '?' && b != '?';
    }
  };
  if (mapped.size() != raw.size()) violated("the mapped run wrote another number of cards", r);
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    compare(mapped[i].index, raw[i].index);
    if (mapped[i].rows.size() != raw[i].rows.size()) violated("a mapped card has another number of rows", r);
    for (std::size_t k = 0; k < mapped[i].rows.size(); ++k) compare(mapped[i].rows[k], raw[i].rows[k]);
  }
  return n;
}

// A run with a failed call against the same run without it.
void relate_failed(const fuzz_case& c, const file_names& n, const run& m, const reading& got, reads_as how,
                   std::uint64_t unmapped) {
  run_setup s = m.setup;
  s.fault = false;
  s.reads = other_reads(s.reads);
  const run_result f = run_in_memory(s);
  const run whole{"the same run with no call failed", s, f};
  const reading all = check_rules(c, n, whole, how, unmapped);
  if (!starts_with(all.prefix, got.prefix) && !(all.may_be_quoted && starts_with(all.prefix_if_quoted, got.prefix)))
    violated("the run with a failed call said what the run without it did not:\n" + printable(all.prefix, 2000), m);
  for (const auto& name : got.changed)
    if (f.files.count(name) == 0 || f.files.at(name) != m.out.files.at(name))
      violated(name + " holds other cards than the run without the failed call wrote", m);
}

// A card's index line as UTF-8, and the index line the card file would hold
// for a household of the JSON export: cut at 40 characters.
std::string utf8_of_1252(const std::string& t) {
  std::string out;
  pewrol::character_set::of(pewrol::charset::windows1252).append_utf8(out, t);
  return out;
}
std::string first_chars(const std::string& utf8, std::size_t n) {
  std::size_t chars = 0, i = 0;
  for (; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && ++chars > n) break;
  return utf8.substr(0, i);
}
std::string first_40(const std::string& utf8) { return first_chars(utf8, 40); }
std::string without_blanks(std::string s) {
  std::erase_if(s, [](char c) { return pewrol::isblk(c); });  // what the reader takes for blanks
  return s;
}
// Whether the card's index line, blanks aside, is the JSON's names as the card
// cuts them: a beginning of the surname, ",", a beginning of the head, then "&"
// and a beginning of the spouse, the whole cut anywhere at the card's 40
// characters. A card field keeps the blanks before a name that the JSON drops,
// so it may cut a name at another place. Between the "&" and the spouse may
// stand the tail of an e-mail address that runs on into the spouse's column,
// which the card takes for a spouse: text of one of the household's address
// lines that hold '@'.
bool names_cut_apart(const std::string& index, const std::string& surname, const std::string& head,
                     const std::string& spouse, const std::vector<std::string>& address_lines) {
  const std::string i = without_blanks(index), s = without_blanks(surname), h = without_blanks(head),
                    p = without_blanks(spouse);
  auto email_tail_then_spouse = [&](const std::string& after) {
    for (std::size_t k = 1; k <= after.size(); ++k) {
      const std::string tail = after.substr(0, k);
      if (p.starts_with(after.substr(k)) &&
          std::any_of(address_lines.begin(), address_lines.end(), [&](const std::string& a) {
            return a.find('@') != std::string::npos && without_blanks(a).find(tail) != std::string::npos;
          }))
        return true;
    }
    return false;
  };
  for (std::size_t a = 0; a <= s.size(); ++a) {
    if (!i.starts_with(s.substr(0, a) + ",")) continue;
    const std::string after_surname = i.substr(a + 1);
    for (std::size_t b = 0; b <= h.size(); ++b) {
      if (!after_surname.starts_with(h.substr(0, b))) continue;
      const std::string rest = after_surname.substr(b);
      if (rest.empty()) return true;
      if (rest.starts_with("&") && (p.starts_with(rest.substr(1)) || email_tail_then_spouse(rest.substr(1))))
        return true;
    }
  }
  return false;
}
// A name of the JSON as its card field holds it: its first `width`
// characters, without the blanks they end in (its first character kept).
std::string card_field(const std::string& utf8, std::size_t width) {
  std::string s = first_chars(utf8, width);
  while (s.size() > 1 && s.back() == ' ') s.pop_back();
  return s;
}

// The run of the text without options, its households written as JSON, as
// CSV, as vCard or people-CSV (one of the two a text, by the parity of its
// length, for the time they take) and as the workbook, the labels or the
// directory (one of the three, by its length): the card file's households,
// in its order. The reader's failures are every format's; a card file's limits are
// its own, so only a card file that was made says what the export must
// hold. An export changes its output file alone. `names`: the card's index
// lines came from the households' names as they stand (the text was read as
// bytes).
void check_exports(const run_setup& bs, const file_names& n, const run& base, const reading& bg, bool names) {
  const auto dir = bs.files.find(n.dir);
  const std::size_t length = dir != bs.files.end() ? dir->second.size() : bs.stdin_bytes.size();
  const char* const files[] = {"xlsx", "labels", "directory"};
  for (const std::string format : {"json", "csv", length % 2 ? "vcard" : "people-csv", files[length % 3]}) {
    run_setup es = bs;
    es.args.insert(es.args.begin(), {"--format", format});
    const run_result eo = run_in_memory(es);
    const std::string name = "the run as " + format;
    const run e{name.c_str(), es, eo};
    if (eo.status != 0 && eo.status != base.out.status)
      violated("status " + std::to_string(eo.status) + ", and " + std::to_string(base.out.status) +
                   " for the card file",
               e);
    for (const auto& [name, bytes] : es.files) {
      const auto it = eo.files.find(name);
      if (it == eo.files.end()) violated(name + " is gone", e);
      if (it->second != bytes && (name != n.out || eo.status != 0)) violated(name + " was changed", e);
    }
    if (eo.files.size() != es.files.size()) violated("the run made a file", e);
    if (base.out.status != 0) continue;
    const std::string& bytes = eo.files.at(n.out);
    const std::size_t cards = bg.cards.size();
    if (format == "json") {
      const json_export j = read_json_export(bytes);
      if (!j.fault.empty()) violated("the JSON does not read: " + j.fault, e);
      if (j.households.size() != cards)
        violated(std::to_string(j.households.size()) + " households in the JSON, " + std::to_string(cards) +
                     " cards in the card file",
                 e);
      if (!names) continue;
      std::size_t named = 0, differ = 0;
      for (std::size_t at = eo.console.find("\nCheck "); at != std::string::npos; at = eo.console.find("\nCheck ", at + 1))
        ++named;
      for (std::size_t k = 0; k < cards; ++k) {
        const json_household& h = j.households[k];
        // The names are whole in the JSON and cut to their fields' widths on the card.
        const std::string index = utf8_of_1252(bg.cards[k].index),
                          line = card_field(h.surname, 30) + ", " + card_field(h.head, 19),
                          spouse = card_field(h.spouse, 19);
        // A spouse of no name: the card's index line may end in " & ". The
        // JSON's names have no blanks before them, which a card field keeps:
        // without its blanks, the index line begins the JSON's.
        const std::string whole = line + (spouse.empty() ? "" : " & " + spouse);
        const bool same = spouse.empty() ? index == first_40(line) || index == first_40(line + " & ")
                                         : index == first_40(whole);
        // Text holding '@' that runs on from the address column into the
        // spouse's is whole in the JSON's address line and no spouse; the card
        // takes its tail for one, before the spouse the JSON reads after it,
        // if any (names_cut_apart).
        const bool loose = !same && (without_blanks(whole).starts_with(without_blanks(index)) ||
                                     names_cut_apart(index, h.surname, h.head, h.spouse, h.address_lines));
        // Where a line's text runs across a column, or an e-mail address into
        // the names' columns, the card keeps its own reading, and the run
        // names the household: a line of its own for each.
        if (!same && !loose && ++differ <= named) continue;
        if (!same && !loose)
          violated("household " + std::to_string(k + 1) + " of the JSON is '" + printable(line, 200) + "' & '" +
                       printable(h.spouse, 100) + "'; its card's index line is '" + printable(index, 200) + "'",
                   e);
      }
    } else if (format == "xlsx") {
      // A row a household under the header, in a ZIP archive.
      std::size_t rows = 0;
      for (std::size_t at = bytes.find("<row r=\""); at != std::string::npos; at = bytes.find("<row r=\"", at + 1)) ++rows;
      if (!bytes.starts_with("PK\x03\x04") || rows != cards + 1)
        violated(std::to_string(rows) + " rows in the workbook with its header, " + std::to_string(cards) +
                     " cards in the card file",
                 e);
    } else if (format == "labels" || format == "directory") {
      if (!bytes.starts_with("%PDF-1.4\n") || !bytes.ends_with("\n%%EOF\n") || bytes.find("/Type /Page ") == bytes.npos)
        violated("the " + format + " are no whole PDF file", e);
    } else if (format == "vcard") {
      // A card begins each line "BEGIN:VCARD": a value's line break is escaped, a folded line begins with a blank.
      const std::string begin = "\r\nBEGIN:VCARD\r\n";
      std::size_t begun = bytes.starts_with(begin.substr(2));
      for (std::size_t at = bytes.find(begin); at != std::string::npos; at = bytes.find(begin, at + 2)) ++begun;
      if (begun != cards)
        violated(std::to_string(begun) + " vCards, " + std::to_string(cards) + " cards in the card file", e);
    } else if (format == "people-csv") {
      // A row a person; every household has its head's row, numbered from 1 in order.
      const auto rows = read_csv(bytes);
      if (!rows) violated("the people CSV does not read", e);
      std::size_t households = 0;
      for (std::size_t k = 1; k < rows->size(); ++k) {
        const std::string number = (*rows)[k].empty() ? std::string() : (*rows)[k][0];
        if (number == std::to_string(households + 1))
          ++households;
        else if (number != std::to_string(households))
          violated("row " + std::to_string(k) + " of the people CSV is of no household in order", e);
      }
      if (households != cards)
        violated(std::to_string(households) + " households in the people CSV, " + std::to_string(cards) +
                     " cards in the card file",
                 e);
    } else {
      const auto rows = read_csv(bytes);
      if (!rows) violated("the CSV does not read", e);
      if (rows->size() != cards + 1)
        violated(std::to_string(rows->size()) + " rows in the CSV with its header, " + std::to_string(cards) +
                     " cards in the card file",
                 e);
      for (std::size_t k = 0; k < rows->size(); ++k) {
        if ((*rows)[k].size() != 15) violated("row " + std::to_string(k) + " of the CSV has other than 15 cells", e);
        if (k && (*rows)[k][0] != std::to_string(k)) violated("row " + std::to_string(k) + " is another household", e);
      }
    }
  }
}

// The run against the runs of the same text without options.
void relate(const fuzz_case& c, const file_names& n, const std::string& text, const run& m, const reading& got,
            reads_as how) {
  // An encoded run reads its text decoded; a text that is decoded as it
  // stands is decoded below too.
  const bool encoded_run = c.encode != encoding::as_is;
  const bool decoded = !encoded_run && how == reads_as::decoded;
  const bool mapped = how == reads_as::mapped;
  if (encoded_run && marked(text)) return;  // the text read as bytes would be decoded

  // The text with no option (for a mapped run, its bytes mapped first;
  // decoded, with its option), read in other sizes, the memory settings the
  // program's own.
  fuzz_case b;
  b.text = decoded ? c.text : directory_text::bytes;
  b.from_stdin = c.from_stdin;
  b.strays = c.strays;
  b.names = c.names;
  b.reads = other_reads(c.reads);
  std::string btext = text;
  if (mapped) {
    pewrol::unmapped_count none;
    pewrol::character_set::of(c.text == directory_text::cp437 ? pewrol::charset::cp437 : pewrol::charset::cp850)
        .to_windows1252(btext.data(), btext.size(), none);
  }
  const run_setup bs = setup_of(b, n, btext);
  const run_result bo = run_in_memory(bs);
  const run base{mapped ? "the run of the text mapped before" : "the run without options", bs, bo};
  const bool usable = !mapped || !marked(btext);  // mapped bytes that read as a byte-order mark
  const reading bg = usable ? check_rules(b, n, base, reading_of(b, btext)) : reading();
  if (usable && !decoded) {
    check_surnames(btext, bg, base);
    check_households(btext, bg, base);
  }
  if (usable) check_exports(bs, n, base, bg, !decoded);
  if (usable && ends_with(bg.rest, pewrol::text_of(note::directory_too_large))) return;  // parts may hold what one file cannot

  // The messages come from the text as it stands.
  run_result ro;
  run_setup rs;
  reading rg;
  if (mapped) {
    fuzz_case raw = b;
    raw.reads = c.reads;
    rs = setup_of(raw, n, text);
    ro = run_in_memory(rs);
    rg = check_rules(raw, n, run{"the run of the text unmapped", rs, ro}, reads_as::bytes);
    if (ends_with(rg.rest, pewrol::text_of(note::directory_too_large))) return;
  }
  const reading& said = mapped ? rg : bg;

  const bool overwrites = m.out.status == 1;  // a part would be the directory file: the run without parts goes on
  auto same_status = [&](const run_result& other, const char* what) {
    if (m.out.status != other.status && !(overwrites && other.status == 0))
      violated("status " + std::to_string(m.out.status) + ", and " + std::to_string(other.status) + " for " + what, m);
  };
  if (mapped) same_status(ro, "the text unmapped");
  if (usable) same_status(bo, mapped ? "the text mapped before" : "the text without options");
  // The characters written as '?': the mapped run's where its cards hold a
  // '?' and the unmapped text's do not (the others' the check knew at once).
  std::string_view prefix = got.prefix;
  if (mapped && m.out.status == 0) {
    const std::uint64_t question_marks = written_as_question_marks(got.cards, rg.cards, m);
    if (got.may_be_quoted && question_marks == 0) prefix = got.prefix_if_quoted;
    else if (got.unmapped != question_marks)
      violated("the run says " + std::to_string(got.unmapped) + " characters were written as '?'; the check counts " +
                   std::to_string(question_marks),
               m);
  }
  if (decoded && m.out.status == 0 && got.unmapped != bg.unmapped)
    violated("the run says " + std::to_string(got.unmapped) + " characters were written as '?', and " +
                 std::to_string(bg.unmapped) + " when its text is read in other sizes",
             m);

  const std::string want = encoded_run ? as_decoded(said.prefix) : said.prefix;
  if (prefix != want)
    violated("the messages differ from those of the same text without options, which are:\n" + printable(want, 3000),
             m);
  if (m.out.status != 0) return;

  // The cards.
  if (encoded_run) {
    std::vector<card_read> want_cards = bg.cards;
    for (card_read& card : want_cards) {
      card.index = as_decoded(card.index);
      for (auto& row : card.rows) row = as_decoded(row);
    }
    if (!same_cards(got.cards, want_cards)) violated("other cards than from the text read as bytes", m);
  } else if (mapped) {
    if (usable && !same_cards(got.cards, bg.cards)) violated("other cards than from the text mapped before the run", m);
  } else if (!same_cards(got.cards, bg.cards)) {
    violated("other cards than from the text without options", m);
  }
}

// The command lines that convert nothing: the arguments (D and O stand for
// the two file names), the status, and what follows the banner.
struct answer {
  std::vector<std::string> args;
  int status;
  std::string said;  // all of it; for the help, its first lines
};
const std::vector<answer>& answers() {
  static const std::string cps = "The code pages pewrol reads are 437, 850 and utf-8.\n";
  static const std::string cards = "The number of cards must be 1 to 65535: ";
  static const std::string list = "Usage: pewrol --list (cardfile)\nTry 'pewrol --help' for more.\n";
  static const std::string help = "Usage: pewrol (wrdlist-file) (cardfile)\nUsage: pewrol --list (cardfile)\nOptions:\n";
  static const std::vector<answer> a = {
      {{"--bogus", "D", "O"}, 1, "Unknown option: --bogus\n" + usage},
      {{"-q", "D", "O"}, 1, "Unknown option: -q\n" + usage},
      {{"--version=2", "D", "O"}, 1, "Unknown option: --version=2\n" + usage},
      {{"--codepage", "1252", "D", "O"}, 1, "Unknown code page: 1252\n" + cps + usage},
      {{"--codepage=utf8", "D", "O"}, 1, "Unknown code page: utf8\n" + cps + usage},
      {{"--max-cards", "0", "D", "O"}, 1, cards + "0\n" + usage},
      {{"--max-cards=65536", "D", "O"}, 1, cards + "65536\n" + usage},
      {{"--max-cards", "1x", "D", "O"}, 1, cards + "1x\n" + usage},
      {{"--max-cards=", "D", "O"}, 1, cards + "\n" + usage},
      {{"--max-cards", "18446744073709551617", "D", "O"}, 1, cards + "18446744073709551617\n" + usage},
      {{"--codepage"}, 1, "Missing value for option: --codepage\n" + usage},
      {{"D"}, 1, usage},
      {{}, 1, usage},
      {{"--list"}, 1, list},
      {{"D", "O", "more.crd"}, 1, "Extra operand: more.crd\n" + usage},
      {{"D", "--", "O", "--codepage=437"}, 1, "Extra operand: --codepage=437\n" + usage},
      {{"--list", "O", "more.crd"}, 1, "Extra operand: more.crd\n" + list},
      {{"D", "-", "--max-cards", "5"}, 1,
       "--max-cards shares the cards out over files of their own names; it does not go with - (standard output) as "
       "the card file.\n" + usage},
      {{"--max-cards", "5", "--list", "O"}, 1, list},
      {{"D", "D"}, 1, "The card file would overwrite the directory file.\n"},
      {{"--help", "D", "O"}, 0, help},
      {{"-h"}, 0, help},
      {{"--version", "D", "O"}, 0, ""},
  };
  return a;
}

// A command line that converts nothing: its answer, and no file touched.
void check_answer(const fuzz_case& c, const file_names& n, bool on_disk) {
  const auto& table = answers();
  const answer& a = table[static_cast<std::size_t>(c.refused) % table.size()];
  run_setup s;
  for (const auto& arg : a.args) s.args.push_back(arg == "D" ? n.dir : arg == "O" ? n.out : arg);
  s.files[n.dir] = c.text_bytes();
  s.files[n.out] = old_card_file;
  s.reads = c.reads;
  const run_result o = on_disk ? run_on_disk(s) : run_in_memory(s);
  const run r{"the command line that converts nothing", s, o};
  if (o.status != a.status) violated("status " + std::to_string(o.status) + ", not " + std::to_string(a.status), r);
  const std::size_t eol = o.console.find('\n');
  if (!starts_with(o.console, "PEWROL ") || eol == std::string::npos) violated("no banner", r);
  const std::string said = o.console.substr(eol + 1);
  if (a.status == 0 && !a.said.empty() ? !starts_with(said, a.said) : said != a.said)
    violated("the run should have said:\n" + a.said, r);
  if (o.files != s.files) violated("a command line that converts nothing changed a file", r);
  for (call k : {call::read, call::create})
    if (o.calls.count(k)) violated(std::string("a command line that converts nothing made a ") + call_name(k), r);
}
}  // namespace

std::size_t refused_command_lines() { return answers().size(); }

void check_conversion(const uint8_t* data, std::size_t size) {
  check_twins(data, size);
  fuzz_case c = read_case(data, size);
  c.repeats = 1;  // long texts are the disk's: here they would take most of the time for a few lines of the program
  const file_names n = names_of(c, "");
  if (c.spelling == 3) return check_answer(c, n, false);
  const std::string text = c.text_bytes(), input = encoded(text, c.encode);
  const run_setup s = setup_of(c, n, input);
  const run_result o = run_in_memory(s);
  const run m{"the run", s, o};
  const reads_as how = reading_of(c, input);
  const std::uint64_t unmapped = c.encode != encoding::as_is ? undefined_count(text) : uncounted;
  const reading got = check_rules(c, n, m, how, unmapped);
  if (how == reads_as::bytes) check_households(input, got, m);
  if (got.faulted) relate_failed(c, n, m, got, how, unmapped);
  else relate(c, n, text, m, got, how);
}

void check_on_disk(const uint8_t* data, std::size_t size) {
  const fuzz_case c = read_case(data, size);
  const file_names n = names_of(c, disk_folder());
  if (c.spelling == 3) return check_answer(c, n, true);
  const std::string text = c.text_bytes(), input = encoded(text, c.encode);
  const run_setup s = setup_of(c, n, input);
  const run_result d = run_on_disk(s);
  const run r{"the run on the disk", s, d};
  const reads_as how = reading_of(c, input);
  const reading got = check_rules(c, n, r, how, c.encode != encoding::as_is ? undefined_count(text) : uncounted);
  if (how == reads_as::bytes) check_households(input, got, r);
  const run_result m = run_in_memory(s);
  if (d.status != m.status || d.console != m.console || d.failed != m.failed)
    violated("the run in memory ended otherwise: status " + std::to_string(m.status) + ", failed call '" + m.failed +
                 "', console:\n" + printable(m.console, 3000),
             r);
  if (d.files != m.files) {
    std::string which;
    for (const auto& [name, bytes] : d.files)
      if (!m.files.count(name) || m.files.at(name) != bytes) which += " " + name;
    for (const auto& [name, bytes] : m.files)
      if (!d.files.count(name)) which += " " + name + " (only in memory)";
    violated("the files on the disk are not those of the run in memory:" + which, r);
  }
}
