// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// web.cpp - the web page's entry points: runs of the program over files in
// memory, and the letters and cards the page shows, read as the program reads
// them.
//
// The page holds the directory file's bytes itself, in pieces, names their
// size to web_input(), and calls web_run() with the file's name and the
// options, which returns the exit status. The run reads the directory
// through web_read(), which copies the page's pieces into the converter's
// memory as the run asks for them, and the page lets each piece go once it
// is read: the converter's memory, which never shrinks, holds a read's worth
// of the directory at a time, and the card data and the card file the rest
// of its room. The run sees exactly the arguments a command line would give;
// its console text and every card file it made are then read back through
// the web_* accessors. web_export() runs the program again on the same
// directory file, whose bytes the page hands over again, for an export
// written to standard output, which the page gets in pieces as it is written
// (web_piece). Everything stays until the next web_input().
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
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

// Copies up to n of the directory file's bytes from byte `from` on into p:
// the number copied, 0 at its end, or -1 when the page cannot give them (it
// has let them go).
EM_JS(double, web_read, (char* p, std::size_t n, double from), { return Module.pewrolRead(p, n, from); });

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

// The page's files, in memory, but for the directory file (`directory`),
// whose bytes the page hands over as the run reads them. Its name is in the
// files, as an empty file, for the names the run checks against it.
class page_platform : public memory_platform {
public:
  std::string directory;             // the directory file's name in files
  std::uint64_t directory_size = 0;  // its size, as the page's file gives it

  pewrol::opened<pewrol::output> standard_output() override { return {std::make_unique<piece_output>(), {}}; }

  pewrol::opened<pewrol::input> open(const std::string& name) override {
    if (directory.empty() || identity(name) != identity(directory)) return memory_platform::open(name);
    return {std::make_unique<page_input>(directory_size), {}};
  }

private:
  class page_input : public pewrol::input {
  public:
    explicit page_input(std::uint64_t n) : bytes(n) {}
    pewrol::status read(char* p, std::size_t n, std::size_t& got) override {
      got = 0;
      const double r = web_read(p, n, static_cast<double>(pos));
      if (r < 0) return pewrol::status::from_errno(EIO);
      got = static_cast<std::size_t>(r);
      pos += got;
      return {};
    }
    std::uint64_t size() const override { return bytes; }

  private:
    std::uint64_t bytes;
    std::uint64_t pos = 0;  // where the next read begins
  };
};

struct run_state {
  page_platform sys;               // the directory file and the files of the last run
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

// Says that the next run's directory file has n bytes, which web_read()
// takes from the page. Frees what the last run left.
EMSCRIPTEN_KEEPALIVE void web_input(double n) {
  auto& s = state();
  s.sys.files.clear();
  s.sys.directory.clear();
  s.sys.directory_size = static_cast<std::uint64_t>(n);
  s.cards.clear();
  s.decks = std::vector<pewrol::card_deck>();
  s.console = s.text = std::string();
}

// Runs the program on the directory file `name` (of web_input()'s size)
// into the card file `card`, with `options` (one argument a line) before the
// two names. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int web_run(const char* name, const char* card, const char* options) {
  auto& s = state();
  s.sys.files.clear();
  s.cards.clear();
  s.decks.clear();
  s.sys.directory = name;
  s.sys.files[s.sys.directory];
  const int status = run(options, {"--", s.sys.directory, card});  // a name may begin with '-'
  for (const auto& [fn, bytes] : s.sys.files)
    if (fn != s.sys.directory) s.cards.push_back(fn);
  s.decks.resize(s.cards.size());
  return status;
}

// Runs the program again on the last run's directory file, its bytes read
// through web_read() again, with `options` (one argument a line: a --format
// among them) before the directory file's name and "-": what it writes to
// standard output goes to the page in pieces, each as web_piece() hands it,
// its messages are web_console(). Returns the exit status.
EMSCRIPTEN_KEEPALIVE int web_export(const char* options) {
  return run(options, {"--", state().sys.directory, "-"});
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
