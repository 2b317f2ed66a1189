// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// web.cpp - the web page's entry points: runs of the program over files in
// memory, and the letters and cards the page shows, read as the program reads
// them.
//
// The page puts the directory file's bytes in a buffer it gets from web_input(),
// names the file and the options, and calls web_run(), which returns the exit
// status. The run sees exactly the arguments a command line would give; its
// console text and every card file it made are then read back through the
// web_* accessors. web_export() runs the program again on the same directory
// file, for an export written to standard output, which the page gets in
// pieces as it is written (web_piece). Everything stays until the
// next web_input(), but for the directory's bytes: web_run() gives their room
// back once the run has read them to the end, for the card file it writes
// after that, and the page puts them back through web_refill() before an
// export reads them again.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "card/format.h"
#include "card/lister.h"
#include "cli/console.h"
#include "cli/driver.h"
#include "cli/options.h"
#include "export/kinds.h"
#include "household/codepage.h"
#include "platform/memory.h"
#include "platform/platform.h"

// Hands the page the next n bytes at p of what a run writes to standard
// output: the page keeps its own copy (a Blob, whose bytes the browser keeps
// out of the page's memory), so the converter's memory never holds a whole
// export, nor the old and the new room of one that grew.
EM_JS(void, web_piece, (const char* p, std::size_t n), { Module.pewrolPiece(p, n); });

namespace {
using pewrol::memory_platform;
using pewrol::pewrol_run;

// Standard output in pieces: what is written gathers in a buffer of
// `piece_size`, handed to the page each time it fills and at the end.
class piece_output : public pewrol::output {
public:
  static constexpr std::size_t piece_size = std::size_t(1) << 20;

  ~piece_output() override { hand(); }
  pewrol::status write(const void* p, std::size_t n) override {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
      if (held.empty()) held.reserve(piece_size);
      const std::size_t m = std::min(n, piece_size - held.size());
      held.append(c, m);
      c += m;
      n -= m;
      if (held.size() == piece_size) hand();
    }
    return {};
  }
  // What is written reaches the page as it comes: there is nothing to make
  // durable or to put in place.
  pewrol::status sync() override {
    hand();
    return {};
  }
  pewrol::status commit() override { return sync(); }
  pewrol::status settle() override { return {}; }
  pewrol::status discard() override { return {}; }

private:
  void hand() {
    if (!held.empty()) web_piece(held.data(), held.size());
    held.clear();
  }
  std::string held;
};

// The page's files, in memory, where the directory file of a run (`directory`,
// when `spend` is set) gives its room back as soon as the run has read its
// last byte. The card data and index of a large directory then take the
// directory's place, and the card file, made only after the last byte, needs
// no room beyond what the directory had: the converter's memory, which never
// shrinks, holds the directory or the card file at a time, not both.
class page_platform : public memory_platform {
public:
  std::string directory;  // the directory file's name in files
  bool spend = false;     // the next run's reading to the end gives the directory's room back
  bool spent = false;     // it did: the directory holds no bytes until web_refill()

  pewrol::opened<pewrol::output> standard_output() override { return {std::make_unique<piece_output>(), {}}; }

  pewrol::opened<pewrol::input> open(const std::string& name) override {
    if (!spend || directory.empty() || identity(name) != identity(directory)) return memory_platform::open(name);
    return {std::make_unique<spending_input>(*this), {}};
  }

private:
  class spending_input : public pewrol::input {
  public:
    explicit spending_input(page_platform& p) : sys(p) {}
    pewrol::status read(char* p, std::size_t n, std::size_t& got) override {
      got = 0;
      if (ended) return {};  // as at the end, every read after it
      auto it = sys.files.find(sys.directory);
      if (it == sys.files.end() || sys.spent) return pewrol::status::from_errno(ENOENT);
      std::string& s = it->second;
      got = std::min(n, s.size() - std::min(pos, s.size()));
      std::memcpy(p, s.data() + pos, got);
      pos += got;
      if (got == 0 && n > 0) {  // the end: the name stays, as an empty file, for the names the run checks
        s = std::string();
        sys.spent = ended = true;
      }
      return {};
    }

  private:
    page_platform& sys;
    std::size_t pos = 0;
    bool ended = false;
  };
};

struct run_state {
  std::string pending;             // the directory bytes the page is filling in
  page_platform sys;               // the directory file and the files of the last run
  std::size_t directory_size = 0;  // the directory file's bytes, also once spent
  std::vector<std::string> cards;  // names of the card files it made, in sys.files
  std::string console;             // what the last run printed
  std::string read_as;             // the character set its quotes of the directory are in, as web_text() names it
  std::string text;                // web_text()'s and web_card()'s letters
  std::size_t index_size = 0;      // the bytes of web_card()'s index line
  std::vector<pewrol::card_deck> decks;  // the card files' cards, read by web_cards(); empty: not yet read
};
run_state& state() {
  static run_state s;
  return s;
}

// The character sets by the names the page gives them.
struct named_charset {
  std::string_view name;
  pewrol::charset cs;
};
constexpr named_charset charsets[] = {
    {"windows-1252", pewrol::charset::windows1252}, {"437", pewrol::charset::cp437}, {"850", pewrol::charset::cp850}};

// The character set named `name`; null for another name.
const pewrol::character_set* charset_named(std::string_view name) {
  for (const named_charset& c : charsets)
    if (c.name == name) return &pewrol::character_set::of(c.cs);
  return nullptr;
}
std::string_view charset_name(pewrol::charset cs) {
  for (const named_charset& c : charsets)
    if (c.cs == cs) return c.name;
  return charsets[0].name;
}

// Runs the program on `options` (one argument a line), then `tail`.
int run(const char* options, std::initializer_list<std::string> tail) {
  auto& s = state();
  std::vector<std::string> args;
  std::istringstream opts(options);
  for (std::string a; std::getline(opts, a);)
    if (!a.empty()) args.push_back(a);
  args.insert(args.end(), tail);
  std::ostringstream con;
  const int status = pewrol_run(args, s.sys, con);
  s.console = con.str();
  s.read_as = std::string(charset_name(pewrol::console_charset_of(con)));
  return status;
}

// Appends the text `bytes` in the character set `cs` to `out` as UTF-8, each
// CR LF as a line feed.
void append_rows(std::string& out, std::string_view bytes, const pewrol::character_set& cs) {
  for (std::size_t from = 0;;) {
    const std::size_t end = bytes.find("\r\n", from);
    cs.append_utf8(out, bytes.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) return;
    out += '\n';
    from = end + 2;
  }
}
}  // namespace

extern "C" {

// A buffer of n bytes for the next run's directory file. Frees what the last
// run left.
EMSCRIPTEN_KEEPALIVE char* web_input(std::size_t n) {
  auto& s = state();
  s.sys.files.clear();
  s.cards.clear();
  s.decks = std::vector<pewrol::card_deck>();
  s.console = s.text = std::string();
  s.sys.spent = false;
  s.directory_size = 0;
  try {
    s.pending.assign(n, '\0');
    return s.pending.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Runs the program on the directory file `name` (the bytes of web_input())
// into the card file `card`, with `options` (one argument a line) before the
// two names. Returns the exit status. A run that read the directory to its
// end leaves it spent (web_spent()).
EMSCRIPTEN_KEEPALIVE int web_run(const char* name, const char* card, const char* options) {
  auto& s = state();
  s.sys.files.clear();
  s.cards.clear();
  s.decks.clear();
  s.sys.directory = name;
  s.directory_size = s.pending.size();
  s.sys.files[s.sys.directory] = std::move(s.pending);
  s.pending = std::string();

  s.sys.spend = true;
  s.sys.spent = false;
  const int status = run(options, {"--", s.sys.directory, card});  // a name may begin with '-'
  s.sys.spend = false;
  for (const auto& [fn, bytes] : s.sys.files)
    if (fn != s.sys.directory) s.cards.push_back(fn);
  s.decks.resize(s.cards.size());
  return status;
}

// True when the last run gave the directory's room back: an export then
// needs its bytes again, through web_refill().
EMSCRIPTEN_KEEPALIVE int web_spent() { return state().sys.spent ? 1 : 0; }

// A buffer for the last run's directory file's bytes again, as many as it
// had (web_directory_size()); null when there is no room for them, or no
// spent directory to fill.
EMSCRIPTEN_KEEPALIVE char* web_refill() {
  auto& s = state();
  auto dir = s.sys.files.find(s.sys.directory);
  if (!s.sys.spent || dir == s.sys.files.end()) return nullptr;
  try {
    dir->second.assign(s.directory_size, '\0');
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  s.sys.spent = false;
  return dir->second.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t web_directory_size() { return state().directory_size; }

// Runs the program again on the last run's directory file, with `options`
// (one argument a line: a --format among them) before the directory file's
// name and "-": what it writes to standard output goes to the page in
// pieces, each as web_piece() hands it, its messages are web_console().
// Returns the exit status; -1, running nothing, while the directory is spent.
EMSCRIPTEN_KEEPALIVE int web_export(const char* options) {
  auto& s = state();
  if (s.sys.spent) return -1;
  return run(options, {"--", s.sys.directory, "-"});
}

EMSCRIPTEN_KEEPALIVE const char* web_console() { return state().console.c_str(); }
// The character set, as web_text() takes its name, that the last run's
// messages quote the directory in: the one the run read the directory's
// text in (a file with a byte-order mark, or read as UTF-8, is Windows-1252
// by then).
EMSCRIPTEN_KEEPALIVE const char* web_read_as() { return state().read_as.c_str(); }
EMSCRIPTEN_KEEPALIVE std::size_t web_console_size() { return state().console.size(); }
EMSCRIPTEN_KEEPALIVE int web_files() { return static_cast<int>(state().cards.size()); }
EMSCRIPTEN_KEEPALIVE const char* web_file_name(int i) {
  return state().cards.at(static_cast<std::size_t>(i)).c_str();
}
EMSCRIPTEN_KEEPALIVE const char* web_file_data(int i) {
  auto& s = state();
  return s.sys.files.at(s.cards.at(static_cast<std::size_t>(i))).data();
}
EMSCRIPTEN_KEEPALIVE std::size_t web_file_size(int i) {
  auto& s = state();
  return s.sys.files.at(s.cards.at(static_cast<std::size_t>(i))).size();
}

// The n bytes at p (the console's, a card file's) as UTF-8, read in the
// character set `charset` ("windows-1252", "437" or "850"): the bytes below
// 0x80 as they are, the five bytes Windows-1252 leaves undefined as U+FFFD.
// Its length is web_text_size(). Null for another character set.
EMSCRIPTEN_KEEPALIVE const char* web_text(const char* charset, const char* p, std::size_t n) {
  auto& s = state();
  const pewrol::character_set* cs = charset_named(charset);
  if (!cs) return nullptr;
  s.text.clear();
  cs->append_utf8(s.text, std::string_view(p, n));
  return s.text.c_str();
}
EMSCRIPTEN_KEEPALIVE std::size_t web_text_size() { return state().text.size(); }

// The export formats the page offers beside the card files, one a line, in
// the order of the help: the name --format takes, the end of the file's name,
// its MIME type, what a person knows it by and what it holds, each after a
// tab.
EMSCRIPTEN_KEEPALIVE const char* web_formats() {
  static const std::string table = [] {
    std::string t;
    for (const pewrol::export_name& f : pewrol::export_names()) {
      for (const std::string_view part : {f.name, f.file_ending, f.media_type, f.title, f.holds})
        t.append(part).append(1, '\t');
      t.back() = '\n';
    }
    return t;
  }();
  return table.c_str();
}

// The ways the page offers to read the printout's letters from 128 up, one a
// line, the default first: the value --codepage takes (empty for the
// default), the name a person knows it by and when to choose it, each after a
// tab.
EMSCRIPTEN_KEEPALIVE const char* web_codepages() {
  static const std::string table = [] {
    std::string t;
    for (const pewrol::codepage_choice& c : pewrol::codepage_choices())
      t.append(c.value).append(1, '\t').append(c.name).append(1, '\t').append(c.when).append(1, '\n');
    return t;
  }();
  return table.c_str();
}

// Reads the cards of card file i as the card program shows them, for
// web_card(). Returns the number of cards, or -1 when the file is no card
// file pewrol reads. The cards point into the card file's bytes: they stay
// until the next run, and reading them again costs nothing.
EMSCRIPTEN_KEEPALIVE int web_cards(int i) {
  auto& s = state();
  pewrol::card_deck& deck = s.decks.at(static_cast<std::size_t>(i));
  if (deck.cards.empty() && deck.fault == pewrol::card_fault::none)
    deck = pewrol::read_card_file(s.sys.files.at(s.cards.at(static_cast<std::size_t>(i))));
  return deck.fault == pewrol::card_fault::none ? static_cast<int>(deck.cards.size()) : -1;
}

// The number of cards of card file i, as its header gives it, without
// reading the cards: the run wrote the file, signature "MGC" then the count.
// -1 when the file is too short to hold a count or has another signature.
EMSCRIPTEN_KEEPALIVE int web_card_count(int i) {
  auto& s = state();
  const std::string& bytes = s.sys.files.at(s.cards.at(static_cast<std::size_t>(i)));
  if (bytes.size() < 5 || bytes.compare(0, 3, pewrol::signature) != 0) return -1;
  return pewrol::get16(reinterpret_cast<const unsigned char*>(bytes.data()) + 3);
}

// Card k of card file i (read by web_cards(i)) as the card program shows it:
// its index line, then its text, where every CR LF is a line feed, read as
// Windows-1252 into UTF-8: web_text_size() bytes, the index line's the first
// web_card_index_size() of them.
EMSCRIPTEN_KEEPALIVE const char* web_card(int i, int k) {
  auto& s = state();
  const auto& w1252 = pewrol::character_set::of(pewrol::charset::windows1252);
  const pewrol::stored_card& c = s.decks.at(static_cast<std::size_t>(i)).cards.at(static_cast<std::size_t>(k));
  s.text.clear();
  w1252.append_utf8(s.text, c.index);
  s.index_size = s.text.size();
  append_rows(s.text, c.text, w1252);
  return s.text.c_str();
}
EMSCRIPTEN_KEEPALIVE std::size_t web_card_index_size() { return state().index_size; }
}
