// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// csv.cpp - CSV as RFC 4180 has it, in the form spreadsheet programs on
// Windows read as UTF-8: a byte-order mark first, CR LF after each row, a
// header row, and a cell in double quotes only when it holds a comma, a double
// quote or a line break (a double quote in it doubled). A line break inside a
// cell is LF, as the spreadsheet programs write one themselves.
//
// A cell a spreadsheet would run as a formula (beginning with = + - @, a tab
// or a CR) is written as text: a single quote before it, the whole in double
// quotes. Only a phone cell is left as it stands: a phone number is digits and
// ( ) - . + / (and an extension after x), which spell no formula that could
// call anything.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "household/address.h"
#include "export/format.h"
#include "export/formats.h"
#include "export/marks.h"
#include "export/text.h"

namespace pewrol {

namespace {
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// What a byte asks of the cell it is in.
enum : unsigned char { quotes = 1, doubled = 2 };
constexpr std::array<unsigned char, 256> asks = [] {
  std::array<unsigned char, 256> a{};
  a[','] = a['\r'] = a['\n'] = quotes;
  a['"'] = quotes | doubled;
  return a;
}();

// Marks the bytes that are to be mapped to UTF-8 or doubled, and notes those
// that only put the cell in quotes.
constexpr marks::csv flagged{};

// The first bytes of a cell a spreadsheet would run as a formula.
constexpr byte_set formula_start = bytes_of("=+-@\t\r");

// A row's cells: each cell's text is written as it stands, then, when it
// needs them, put in quotes. Each call takes where to write in the room
// into() named and returns the end of what it wrote.
class cells {
public:
  explicit cells(const character_set& cs) : set(cs) {}

  void into(text_buffer& b) { out = &b; }  // the room the row is written in

  // Starts a cell, after a comma unless it is the row's first.
  char* start(char* q, bool first = false) {
    if (!first) q = put::byte(*out, q, ',');
    at = static_cast<std::size_t>(q - out->data());
    asked = 0;
    return q;
  }
  // Writes bytes of the character set into the cell: as they are when none
  // is to be mapped or doubled, noting whether one puts the cell in quotes.
  char* text(char* q, piece p) {
    const std::size_t n = p.size;
    if (n == 0) return q;
    if (p.in_room) {
      const std::uint64_t marks = p.plain ? (p.noted ? word::notes : 0) : put::marks_in_room(p.data, n, flagged);
      if (!(marks & word::tops)) {
        q = out->fit(q, field::room);
        std::memcpy(q, p.data, field::room);
        if (marks) asked |= quotes;
        return q + n;
      }
    } else if (p.plain) {
      if (p.noted) asked |= quotes;
      return put::copy(*out, q, p.data, n);
    }
    return mapped(q, p.text());
  }
  char* line_break(char* q) {
    asked |= quotes;
    return put::byte(*out, q, '\n');
  }
  // Ends the cell: puts it in quotes when it needs them.
  char* end(char* q, bool phone = false) {
    const char* cell = out->data() + at;
    const bool formula = !phone && q > cell && formula_start[static_cast<unsigned char>(*cell)];
    return formula || asked ? quote(q, formula) : q;
  }
  // A cell of one piece.
  char* field(char* q, piece p, bool first = false, bool phone = false) {
    q = start(q, first);
    q = text(q, p);
    return end(q, phone);
  }

private:
  // s in UTF-8, noting what its bytes ask.
  [[gnu::noinline]] char* mapped(char* q, std::string_view s) {
    unsigned char a = 0;
    for (const char ch : s) {
      const auto u = static_cast<unsigned char>(ch);
      a |= asks[u];
      q = out->fit(q, 4);  // the most a character of the set becomes, stored whole
      if (u < 0x80)
        *q++ = ch;
      else
        q = set.write_utf8(q, u);
    }
    asked |= a;
    return q;
  }
  // Puts the cell that ends at q in double quotes, a single quote first for
  // a formula.
  [[gnu::noinline]] char* quote(char* q, bool formula) {
    const std::size_t n = static_cast<std::size_t>(q - (out->data() + at)), lead = formula ? 2 : 1;
    if (asked & doubled) {
      scratch.assign(out->data() + at, n);
      q = out->data() + at;
      q = put::byte(*out, q, '"');
      if (formula) q = put::byte(*out, q, '\'');
      for (const char ch : scratch) {
        if (ch == '"') q = put::byte(*out, q, '"');
        q = put::byte(*out, q, ch);
      }
      return put::byte(*out, q, '"');
    }
    q = out->fit(q, lead + 1);  // the cell moves up by `lead`, and gets its closing quote
    char* cell = out->data() + at;
    std::memmove(cell + lead, cell, n);
    cell[0] = '"';
    if (formula) cell[1] = '\'';
    cell[lead + n] = '"';
    return cell + lead + n + 1;
  }

  const character_set& set;  // the households' text
  text_buffer* out = nullptr;
  std::size_t at = 0;       // where the cell's text begins in the room
  unsigned char asked = 0;  // what its bytes ask
  std::string scratch;      // a cell being doubled, kept with its storage
};

// The address cells both household forms share: Street, City, Region, Postal
// code, Phone, E-mail, each after a comma; n + 5 pieces at most for n lines.
// Street is every line that is neither the city line, the phone nor the
// e-mail, one a line in the cell.
char* put_address_parts(char* q, cells& row, const address& a, const address_pieces& ap) {
  q = row.start(q);
  bool first_line = true;
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    if (a.parts[i] != line_part::street && a.parts[i] != line_part::extra) continue;
    if (!first_line) q = row.line_break(q);
    q = row.text(q, ap.text(i));
    first_line = false;
  }
  q = row.end(q);
  q = row.field(q, ap.city());
  q = row.field(q, ap.region());
  q = row.field(q, ap.postal_code());
  q = row.field(q, ap.phone(), false, true);
  return row.field(q, ap.email());
}

piece spouse_of(const household& f) { return f.has_spouse() ? piece(f.spouse()) : piece(""); }

// One row per household.
class csv_export final : public export_format {
public:
  explicit csv_export(const character_set& cs) : row(cs) {}

  void begin(std::string& out) override {
    out += byte_order_mark;
    out += "Household,Surname,Head,Spouse,Children,Street,City,Region,Postal code,Phone,E-mail,Address\r\n";
  }

  void write(text_buffer& b, const household& f, std::size_t number) override {
    read_address(f, a);
    ap.check(f, a, flagged);
    const std::size_t lines = f.address_count(), kids = f.child_count();
    row.into(b);
    char* q = put::number(b, b.end(), number);
    q = row.field(q, f.surname());
    q = row.field(q, f.head());
    q = row.field(q, spouse_of(f));
    q = row.start(q);
    for (std::size_t i = 0; i < kids; ++i) {
      if (i) q = put::text(b, q, "; ");
      q = row.text(q, f.child(i));
    }
    q = row.end(q);
    q = put_address_parts(q, row, a, ap);
    // The lines as printed, ready for a label.
    q = row.start(q);
    for (std::size_t i = 0; i < lines; ++i) {
      if (i) q = row.line_break(q);
      q = row.text(q, ap.printed(i));
    }
    q = row.end(q);
    q = put::text(b, q, "\r\n");
    b.take(q);
  }

  void end(std::string&, const std::vector<diagnostic>&) override {}

private:
  cells row;
  address a;
  address_pieces ap;
};

// One row per person: the head always, the spouse when there is one, then
// each child; the household's address on every row.
class people_csv_export final : public export_format {
public:
  explicit people_csv_export(const character_set& cs) : row(cs) {}

  void begin(std::string& out) override {
    out += byte_order_mark;
    out += "Household,Role,First name,Last name,Street,City,Region,Postal code,Phone,E-mail\r\n";
  }

  void write(text_buffer& b, const household& f, std::size_t number) override {
    read_address(f, a);
    ap.check(f, a, flagged);
    // The cells every row ends with, from the last name on: written once,
    // and copied after each person's first name.
    row.into(tail);
    char* t = row.field(tail.end(), f.surname());
    t = put_address_parts(t, row, a, ap);
    t = put::text(tail, t, "\r\n");
    tail.take(t);
    tail.end(tail_moves);  // what the moves below read past the tail is the tail's own room
    // The household's number, worked out once: copied whole, then cut.
    char household_number[20];
    const auto number_size = static_cast<std::size_t>(
        std::to_chars(household_number, household_number + sizeof household_number, number).ptr - household_number);
    // Each row: the number, the role, the first name's cell, the tail, and
    // what the tail's moves of a fixed size may write past it.
    row.into(b);
    char* q = b.end();
    auto person = [&]<std::size_t N>(const char(&role)[N], piece first) {
      q = b.fit(q, sizeof household_number);
      std::memcpy(q, household_number, sizeof household_number);
      q = put::text(b, q + number_size, role);
      q = row.field(q, first);
      q = b.fit(q, tail.size() + tail_moves);
      for (std::size_t k = 0; k < tail.size(); k += tail_moves) std::memcpy(q + k, tail.data() + k, tail_moves);
      q += tail.size();
    };
    person(",Head", f.head());
    if (f.has_spouse()) person(",Spouse", f.spouse());
    for (std::size_t i = 0; i < f.child_count(); ++i) person(",Child", f.child(i));
    b.take(q);
    tail.clear();
  }

  void end(std::string&, const std::vector<diagnostic>&) override {}

private:
  // The tail is copied in moves of this size; its room has as much to spare
  // after it, so that they read no further than the room.
  static constexpr std::size_t tail_moves = 32;

  text_buffer tail;  // the household's cells from the last name on
  cells row;
  address a;
  address_pieces ap;
};

// A card file's cards: Card, Index line, Text (the rows of its text, one a
// line in the cell).
class csv_card_export final : public card_export {
public:
  csv_card_export() : row(card_text()) {}

  void begin(std::string& out) override {
    out += byte_order_mark;
    out += "Card,Index line,Text\r\n";
  }

  void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
            std::size_t number) override {
    row.into(b);
    char* q = put::number(b, b.end(), number);
    q = row.field(q, index_line);
    q = row.start(q);
    bool first = true;
    for (const std::string_view r : rows) {
      if (!first) q = row.line_break(q);
      q = row.text(q, r);
      first = false;
    }
    q = row.end(q);
    q = put::text(b, q, "\r\n");
    b.take(q);
    b.move_to(out);
  }

  void end(std::string&) override {}

private:
  text_buffer b;
  cells row;
};
}  // namespace

std::unique_ptr<export_format> make_csv_export(const character_set& cs) { return std::make_unique<csv_export>(cs); }
std::unique_ptr<export_format> make_people_csv_export(const character_set& cs) {
  return std::make_unique<people_csv_export>(cs);
}
std::unique_ptr<card_export> make_csv_card_export() { return std::make_unique<csv_card_export>(); }

}  // namespace pewrol
