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
// quotes. Only the Phone cell is left as it stands: a phone number is digits
// and ( ) - . + / (and an extension after x), which spell no formula that
// could call anything.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "export/format.h"
#include "export/formats.h"
#include "export/text.h"
#include "household/address.h"

namespace pewrol {

namespace {
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The columns of the address and the contacts, which both household forms
// end with.
constexpr std::string_view contact_columns =
    "Street,City,Region,Postal code,Phone,Other phones,E-mail,Other e-mails,Notes,Address\r\n";

// What the bytes of a cell ask of it: a comma, a double quote, CR or LF
// quotes, a double quote its doubling too.
enum : unsigned char { quotes = 1, doubled = 2 };

// The first bytes of a cell a spreadsheet would run as a formula.
constexpr byte_set formula_start = bytes_of("=+-@\t\r");

// A row's cells: each cell's text is written as it stands, then, when it
// needs them, put in quotes. Each call takes where to write in the room
// into() named and returns the end of what it wrote.
class cells {
public:
  void into(text_buffer& b) { out = &b; }  // the room the row is written in

  // Starts a cell, after a comma unless it is the row's first.
  char* start(char* q, bool first = false) {
    if (!first) q = put::byte(*out, q, ',');
    at = static_cast<std::size_t>(q - out->data());
    asked = 0;
    return q;
  }
  // Writes UTF-8 text into the cell, noting what its bytes ask.
  char* text(char* q, std::string_view s) {
    if (const std::size_t k = marks::first<marks::csv>(s); k < s.size()) ask(s.substr(k));
    return put::text(*out, q, s);
  }
  // Text known to hold none of the bytes that ask for quotes.
  char* known(char* q, std::string_view s) { return put::text(*out, q, s); }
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
  char* field(char* q, std::string_view s, bool first = false, bool phone = false) {
    q = start(q, first);
    q = text(q, s);
    return end(q, phone);
  }
  // A cell of one piece known to hold none of the bytes that ask for quotes
  // (it may still be taken for a formula).
  char* known_field(char* q, std::string_view s, bool phone = false) {
    q = start(q);
    q = known(q, s);
    return end(q, phone);
  }
  // A cell of one piece, known to hold none of the bytes that ask for
  // quotes when `plain`.
  char* name_field(char* q, std::string_view s, bool plain) { return plain ? known_field(q, s) : field(q, s); }
  // A cell of several pieces, one a line.
  template <class Range>
  char* lines(char* q, const Range& pieces) {
    q = start(q);
    bool first_line = true;
    for (const std::string_view s : pieces) {
      if (!first_line) q = line_break(q);
      q = text(q, s);
      first_line = false;
    }
    return end(q);
  }

private:
  // Notes what the bytes of s ask, s beginning with one that asks for
  // quotes: quotes, and the doubling of a double quote where s holds one.
  [[gnu::noinline]] void ask(std::string_view s) {
    asked |= quotes;
    if (!(asked & doubled) && s.find('"') != std::string_view::npos) asked |= doubled;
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

  text_buffer* out = nullptr;
  std::size_t at = 0;       // where the cell's text begins in the room
  unsigned char asked = 0;  // what its bytes ask
  std::string scratch;      // a cell being doubled, kept with its storage
};

// The contact cells both household forms end with, each after a comma:
// Street, City, Region, Postal code, Phone, Other phones, E-mail, Other
// e-mails, Notes, Address (the postal lines, ready for a label).
//
// What the address reading takes for a city, a region, a postal code, a
// phone number and its kind, or an e-mail address holds no comma, double
// quote or line break (address.h): those are copied without a look. The
// street lines, the notes and the postal lines may hold anything.
char* put_contacts(char* q, cells& row, const address& a) {
  q = row.lines(q, a.street());
  q = row.known_field(q, a.city);
  q = row.known_field(q, a.region);
  q = row.known_field(q, a.postal_code);
  q = row.known_field(q, a.phones.empty() ? std::string_view() : a.phones.front().number, true);
  q = row.start(q);
  for (std::size_t i = 1; i < a.phones.size(); ++i) {
    if (i > 1) q = row.line_break(q);
    if (!a.phones[i].kind.empty()) {
      q = row.known(q, a.phones[i].kind);
      q = row.known(q, ": ");
    }
    q = row.known(q, a.phones[i].number);
  }
  q = row.end(q);
  q = row.known_field(q, a.emails.empty() ? std::string_view() : a.emails.front());
  q = row.start(q);
  for (std::size_t i = 1; i < a.emails.size(); ++i) {
    if (i > 1) q = row.line_break(q);
    q = row.known(q, a.emails[i]);
  }
  q = row.end(q);
  q = row.lines(q, a.notes);
  return row.lines(q, a.postal_lines);
}

// No name of h holds a byte that asks for quotes.
bool plain_names(const household& h) { return marks::first<marks::csv>(h.name_text()) == h.name_text().size(); }

// One row per household.
class csv_export final : public export_format {
public:
  void begin(std::string& out) override {
    out += byte_order_mark;
    out += "Household,Surname,Head,Spouse,Children,";
    out += contact_columns;
  }

  void write(text_buffer& b, const household& h, std::size_t number) override {
    row.into(b);
    char* q = put::text(b, b.end(), numbers.text(number));
    // The names are looked at all at once: most need no quotes.
    const bool plain = plain_names(h);
    q = row.name_field(q, h.surname().text, plain);
    q = row.name_field(q, h.head().text, plain);
    q = row.name_field(q, h.spouse().text, plain);
    q = row.start(q);
    for (std::size_t i = 0; i < h.child_count(); ++i) {
      if (i) q = row.known(q, "; ");
      q = plain ? row.known(q, h.child(i).text) : row.text(q, h.child(i).text);
    }
    q = row.end(q);
    q = put_contacts(q, row, h.parts());
    q = put::text(b, q, "\r\n");
    b.take(q);
  }

  void end(std::string&, const std::vector<diagnostic>&) override {}

private:
  cells row;
  counted_numbers numbers;
};

// One row per person: the head always, the spouse when there is one, then
// each child; the household's address and contacts on every row.
class people_csv_export final : public export_format {
public:
  void begin(std::string& out) override {
    out += byte_order_mark;
    out += "Household,Role,First name,Last name,";
    out += contact_columns;
  }

  void write(text_buffer& b, const household& h, std::size_t number) override {
    // The cells every row ends with, from the last name on: written once,
    // and copied after each person's first name.
    tail.clear();
    row.into(tail);
    const bool plain = plain_names(h);  // the names looked at all at once: most need no quotes
    char* t = row.name_field(tail.end(), h.surname().text, plain);
    t = put_contacts(t, row, h.parts());
    t = put::text(tail, t, "\r\n");
    tail.take(t);
    const std::string_view household_number = numbers.text(number);
    row.into(b);
    char* q = b.end();
    auto person = [&](std::string_view role, std::string_view first) {
      q = put::text(b, q, household_number);
      q = put::text(b, q, role);
      q = row.name_field(q, first, plain);
      q = put::text(b, q, tail.text());
    };
    person(",Head", h.head().text);
    if (h.has_spouse()) person(",Spouse", h.spouse().text);
    for (std::size_t i = 0; i < h.child_count(); ++i) person(",Child", h.child(i).text);
    b.take(q);
  }

  void end(std::string&, const std::vector<diagnostic>&) override {}

private:
  text_buffer tail;  // the household's cells from the last name on
  cells row;
  counted_numbers numbers;
};

// A card file's cards: Card, Index line, Text (the rows of its text, one a
// line in the cell).
class csv_card_export final : public card_export {
public:
  void begin(std::string& out) override {
    out += byte_order_mark;
    out += "Card,Index line,Text\r\n";
  }

  void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
            std::size_t number) override {
    row.into(b);
    char* q = put::number(b, b.end(), number);
    utf8.clear();
    card_text_utf8(utf8, index_line);
    q = row.field(q, utf8);
    q = row.start(q);
    bool first = true;
    for (const std::string_view r : rows) {
      if (!first) q = row.line_break(q);
      utf8.clear();
      card_text_utf8(utf8, r);
      q = row.text(q, utf8);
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
  std::string utf8;
};
}  // namespace

std::unique_ptr<export_format> make_csv_export() { return std::make_unique<csv_export>(); }
std::unique_ptr<export_format> make_people_csv_export() { return std::make_unique<people_csv_export>(); }
std::unique_ptr<card_export> make_csv_card_export() { return std::make_unique<csv_card_export>(); }

}  // namespace pewrol
