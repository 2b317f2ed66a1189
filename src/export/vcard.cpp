// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// vcard.cpp - vCard 3.0 (RFC 2426, over the directory profile of RFC
// 2425), the version the common address books all import: one card per
// household, CR LF after each line.
//
// Text values are escaped as the RFC says (\\ for a backslash, \, \; and \n
// for a comma, a semicolon and a line break); a control character other than
// a tab, which a value may not hold, is written as U+FFFD. A line longer than
// 75 octets is folded: CR LF and a blank before the octet that would be the
// 76th, never inside a UTF-8 character or between a backslash and the
// character it escapes.
#include <cstring>
#include <string>
#include <string_view>

#include "export/format.h"
#include "export/formats.h"
#include "export/text.h"
#include "household/address.h"

namespace pewrol {

namespace {
constexpr std::size_t fold_at = 75;

// The octets of the unit that begins with byte b: an escape, or a whole UTF-8
// character.
std::size_t unit_size(unsigned char b) {
  if (b == '\\') return 2;
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

// A vCard's content lines, one at a time, folded when one ends. Each call
// takes where to write in the room into() named and returns the end of what
// it wrote.
class vcard_lines {
public:
  void into(text_buffer& b) { out = &b; }  // the room the card is written in

  // Starts a content line with its name and parameters, up to the colon.
  template <std::size_t N>
  char* name(char* q, const char (&n)[N]) {
    q = put::text(*out, q, n);
    value_at = static_cast<std::size_t>(q - out->data());
    at = value_at - (N - 1);
    return q;
  }
  char* name(char* q, std::string_view n) {
    q = put::text(*out, q, n);
    value_at = static_cast<std::size_t>(q - out->data());
    at = value_at - n.size();
    return q;
  }
  // UTF-8 text as an escaped text value.
  // Text known to need no escape, as a text value.
  char* plain(char* q, std::string_view s) { return put::text(*out, q, s); }
  char* value(char* q, std::string_view s) {
    return put::escaped<marks::vcard>(*out, q, s, [](text_buffer& b, char* to, unsigned char ch) {
      if (ch == '\\' || ch == ',' || ch == ';') return put::byte(b, put::byte(b, to, '\\'), static_cast<char>(ch));
      return put::text(b, to, "\xEF\xBF\xBD");  // U+FFFD: a control character, which a value may not hold
    });
  }
  bool no_value(const char* q) const { return q == out->data() + value_at; }
  // Ends the content line that ends at q: folds it, when it is longer than
  // 75 octets, before the unit that would pass the 75th.
  char* end(char* q) {
    const std::size_t size = static_cast<std::size_t>(q - (out->data() + at));
    if (size > fold_at) q = fold(size);
    return put::text(*out, q, "\r\n");
  }

private:
  [[gnu::noinline]] char* fold(std::size_t size) {
    scratch.assign(out->data() + at, size);
    char* q = out->data() + at;
    std::size_t start = 0, used = 0;  // the physical line's first octet, and its octets so far
    for (std::size_t i = 0; i < size;) {
      const std::size_t n = unit_size(static_cast<unsigned char>(scratch[i]));
      if (used + n > fold_at) {
        q = put::text(*out, q, std::string_view(scratch).substr(start, i - start));
        q = put::text(*out, q, "\r\n ");
        start = i;
        used = 1;  // the blank
      }
      used += n;
      i += n;
    }
    return put::text(*out, q, std::string_view(scratch).substr(start));
  }

  text_buffer* out = nullptr;
  std::size_t at = 0;        // where the line begins in the room
  std::size_t value_at = 0;  // where its value begins
  std::string scratch;       // a line being folded, kept with its storage
};

// A household: UID; N and FN from the surname, head and spouse; ADR and
// LABEL from the postal lines; a TEL for each phone, of the type its label
// gives; an EMAIL for each e-mail; NOTE with the children and the notes.
class vcard_export final : public export_format {
public:
  void begin(std::string&) override {}

  void write(text_buffer& b, const household& h, std::size_t number) override {
    const address& a = h.parts();
    v.into(b);
    char* q = b.end();
    q = put::text(b, q, "BEGIN:VCARD\r\nVERSION:3.0\r\n");
    q = v.end(put::uid(b, v.name(q, "UID:"), h));
    // The first names: "Walter & Ruth", "Walter", or the spouse's alone.
    const std::string_view surname = h.surname().text, head = h.head().text, spouse = h.spouse().text;
    // The names are looked at all at once: most need no escape.
    const bool plain_names = marks::first<marks::vcard>(h.name_text()) == h.name_text().size();
    auto name = [&](char* to, std::string_view s) { return plain_names ? v.plain(to, s) : v.value(to, s); };
    auto given = [&](char* to) {
      to = name(to, head);
      if (!head.empty() && !spouse.empty()) to = put::text(b, to, " & ");
      return name(to, spouse);
    };
    q = v.name(q, "N:");
    q = name(q, surname);
    q = put::byte(b, q, ';');
    q = given(q);
    q = v.end(put::text(b, q, ";;;"));
    q = given(v.name(q, "FN:"));
    if (!v.no_value(q) && !surname.empty()) q = put::byte(b, q, ' ');
    q = name(q, surname);
    if (v.no_value(q)) q = put::number(b, put::text(b, q, "Household "), number);  // a name is required: the number stands in
    q = v.end(q);

    // What the address reading takes for a city, a region, a postal code,
    // a phone number or an e-mail address holds none of the bytes a value
    // escapes (address.h): those are copied whole.
    if (!a.postal_lines.empty()) {
      q = v.name(q, "ADR;TYPE=HOME:;;");
      const std::size_t street_at = static_cast<std::size_t>(q - b.data());  // the room may move as the lines go in
      q = joined(b, q, a.street());
      street.assign(b.data() + street_at, q);  // escaped once: the label begins with the same lines
      q = v.plain(put::text(b, q, ";"), a.city);
      q = v.plain(put::text(b, q, ";"), a.region);
      q = v.plain(put::text(b, q, ";"), a.postal_code);
      q = v.end(put::text(b, q, ";"));
      q = put::text(b, v.name(q, "LABEL;TYPE=HOME:"), street);
      if (a.has_city()) {
        if (!a.street().empty()) q = put::text(b, q, "\\n");
        q = v.value(q, a.postal_lines.back());
      }
      q = v.end(q);
    }
    for (const phone_number& p : a.phones) {
      q = v.name(q, "TEL;TYPE=");
      for (const char c : phone_type(p.kind)) q = put::byte(b, q, static_cast<char>(c - 'a' + 'A'));
      q = v.end(v.plain(put::byte(b, q, ':'), p.number));
    }
    for (const std::string_view e : a.emails) q = v.end(v.plain(v.name(q, "EMAIL;TYPE=INTERNET:"), e));

    if (h.child_count() || !a.notes.empty()) {
      q = v.name(q, "NOTE:");
      if (h.child_count()) {
        q = put::text(b, q, "Children: ");
        for (std::size_t i = 0; i < h.child_count(); ++i) {
          if (i) q = put::text(b, q, "\\, ");
          q = name(q, h.child(i).text);
        }
        if (!a.notes.empty()) q = put::text(b, q, "\\n");
      }
      q = joined(b, q, std::span<const std::string_view>(a.notes));
      q = v.end(q);
    }
    q = put::text(b, q, "END:VCARD\r\n");
    b.take(q);
  }

  void end(std::string&, const std::vector<diagnostic>&) override {}

private:
  // The lines, one a line in the value.
  char* joined(text_buffer& b, char* q, std::span<const std::string_view> lines) {
    bool first = true;
    for (const std::string_view s : lines) {
      if (!first) q = put::text(b, q, "\\n");
      q = v.value(q, s);
      first = false;
    }
    return q;
  }

  vcard_lines v;
  std::string street;  // the street lines as ADR writes them, kept with their storage
};

// A card file's card: FN is its index line, N the index line read as
// "SURNAME, First names", NOTE the rows of its text; its UID is made from its
// index line and its text.
class vcard_card_export final : public card_export {
public:
  void begin(std::string&) override {}

  void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
            std::size_t number) override {
    v.into(b);
    char* q = b.end();
    q = put::text(b, q, "BEGIN:VCARD\r\nVERSION:3.0\r\n");
    q = v.end(put::text(b, v.name(q, "UID:"), card_uid(index_line, rows).view()));
    utf8.clear();
    card_text_utf8(utf8, index_line);
    const std::string_view index = trim_spaces(utf8);
    const std::size_t comma = index.find(',');
    const std::string_view family_name = trim_spaces(index.substr(0, comma));
    const std::string_view given = comma == std::string_view::npos ? "" : trim_spaces(index.substr(comma + 1));
    q = v.value(v.name(q, "N:"), family_name);
    q = v.value(put::text(b, q, ";"), given);
    q = v.end(put::text(b, q, ";;;"));
    q = v.value(v.name(q, "FN:"), index);
    if (index.empty()) q = put::number(b, put::text(b, q, "Card "), number);
    q = v.end(q);
    if (!rows.empty()) {
      q = v.name(q, "NOTE:");
      bool first = true;
      for (const std::string_view row : rows) {
        if (!first) q = put::text(b, q, "\\n");
        utf8.clear();
        card_text_utf8(utf8, row);
        q = v.value(q, utf8);
        first = false;
      }
      q = v.end(q);
    }
    q = put::text(b, q, "END:VCARD\r\n");
    b.take(q);
    b.move_to(out);
  }

  void end(std::string&) override {}

private:
  static std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }
  text_buffer b;
  vcard_lines v;
  std::string utf8;
};
}  // namespace

std::unique_ptr<export_format> make_vcard_export() { return std::make_unique<vcard_export>(); }
std::unique_ptr<card_export> make_vcard_card_export() { return std::make_unique<vcard_card_export>(); }

}  // namespace pewrol
