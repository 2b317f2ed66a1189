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

#include "household/address.h"
#include "export/format.h"
#include "export/formats.h"
#include "export/marks.h"
#include "export/text.h"

namespace pewrol {

namespace {
constexpr std::size_t fold_at = 75;

constexpr byte_set value_plain = [] {
  byte_set p = plain_ascii("\\,;", false);
  p['\t'] = true;
  return p;
}();

// Marks the bytes that are not plain in a value.
constexpr marks::vcard flagged{};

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
  explicit vcard_lines(const character_set& cs) : set(cs) {}

  void into(text_buffer& b) { out = &b; }  // the room the card is written in

  // Starts a content line with its name and parameters, up to the colon.
  template <std::size_t N>
  char* name(char* q, const char (&n)[N]) {
    q = put::text(*out, q, n);
    value_at = static_cast<std::size_t>(q - out->data());
    at = value_at - (N - 1);
    return q;
  }
  // Bytes of the character set as an escaped text value.
  char* value(char* q, piece p) {
    if (char* end = put::if_plain(*out, q, p, flagged)) return end;
    return put::bytes(*out, q, p.text(), value_plain, [this](text_buffer& b, char* to, unsigned char ch) {
      if (ch >= 0x80) return set.write_utf8(b.fit(to, 4), ch);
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

  const character_set& set;  // the households' text
  text_buffer* out = nullptr;
  std::size_t at = 0;        // where the line begins in the room
  std::size_t value_at = 0;  // where its value begins
  std::string scratch;       // a line being folded, kept with its storage
};

// A household: N and FN from the surname, head and spouse; ADR and LABEL from
// the address; TEL, EMAIL; NOTE with the children and the lines that say
// something the card has no place for (a further phone or e-mail).
class vcard_export final : public export_format {
public:
  explicit vcard_export(const character_set& cs) : v(cs) {}

  void begin(std::string&) override {}

  void write(text_buffer& b, const household& f, std::size_t number) override {
    read_address(f, a);
    ap.check(f, a, flagged);
    const std::size_t kids = f.child_count();
    v.into(b);
    char* q = b.end();
    q = put::text(b, q, "BEGIN:VCARD\r\nVERSION:3.0\r\n");
    // The names, each tested once for N and FN. The first names: "Walter &
    // Ruth", "Walter", or the spouse's alone.
    const piece surname = checked(f.surname()), head = checked(f.head()),
                spouse = f.has_spouse() ? checked(f.spouse()) : piece("");
    auto given = [&](char* to) {
      to = v.value(to, head);
      if (head.size && spouse.size) to = put::text(b, to, " & ");
      return v.value(to, spouse);
    };
    q = v.name(q, "N:");
    q = v.value(q, surname);
    q = put::byte(b, q, ';');
    q = given(q);
    q = v.end(put::text(b, q, ";;;"));
    q = given(v.name(q, "FN:"));
    if (!v.no_value(q) && surname.size) q = put::byte(b, q, ' ');
    q = v.value(q, surname);
    if (v.no_value(q)) q = put::number(b, put::text(b, q, "Household "), number);  // a name is required: the number stands in
    q = v.end(q);

    if (a.streets || a.city_line != address::none) {
      q = street_lines(b, v.name(q, "ADR;TYPE=HOME:;;"), false);
      q = v.value(put::text(b, q, ";"), ap.city());
      q = v.value(put::text(b, q, ";"), ap.region());
      q = v.value(put::text(b, q, ";"), ap.postal_code());
      q = v.end(put::text(b, q, ";"));
      q = v.end(street_lines(b, v.name(q, "LABEL;TYPE=HOME:"), true));
    }
    if (a.phone != address::none) q = v.end(v.value(v.name(q, "TEL;TYPE=HOME:"), ap.phone()));
    if (a.email != address::none) q = v.end(v.value(v.name(q, "EMAIL;TYPE=INTERNET:"), ap.email()));

    if (kids || a.extras) {
      q = v.name(q, "NOTE:");
      bool first = true;
      if (kids) {
        q = put::text(b, q, "Children: ");
        for (std::size_t i = 0; i < kids; ++i) {
          if (i) q = put::text(b, q, "\\, ");
          q = v.value(q, f.child(i));
        }
        first = false;
      }
      for (std::size_t i = 0; i < a.parts.size(); ++i) {
        if (a.parts[i] != line_part::extra) continue;
        if (!first) q = put::text(b, q, "\\n");
        q = v.value(q, ap.text(i));
        first = false;
      }
      q = v.end(q);
    }
    q = put::text(b, q, "END:VCARD\r\n");
    b.take(q);
  }

  void end(std::string&, const std::vector<diagnostic>&) override {}

private:
  // The street lines, or with `label` the street and city lines as printed,
  // one a line in the value.
  char* street_lines(text_buffer& b, char* q, bool label) {
    bool first = true;
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
      if (a.parts[i] != line_part::street && !(label && a.parts[i] == line_part::city)) continue;
      if (!first) q = put::text(b, q, "\\n");
      q = v.value(q, ap.text(i));
      first = false;
    }
    return q;
  }

  // A field, with whether it is plain in a value found once.
  static piece checked(const field& x) {
    piece p = x;
    p.plain = x.size() == 0 || put::unmarked_in_room(x.data(), x.size(), flagged);
    return p;
  }

  vcard_lines v;
  address a;
  address_pieces ap;
};

// A card file's card: FN is its index line, N the index line read as
// "SURNAME, First names", NOTE the rows of its text.
class vcard_card_export final : public card_export {
public:
  vcard_card_export() : v(card_text()) {}

  void begin(std::string&) override {}

  void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
            std::size_t number) override {
    v.into(b);
    char* q = b.end();
    q = put::text(b, q, "BEGIN:VCARD\r\nVERSION:3.0\r\n");
    const std::string_view index = trim_spaces(index_line);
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
        q = v.value(q, row);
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
};
}  // namespace

std::unique_ptr<export_format> make_vcard_export(const character_set& cs) { return std::make_unique<vcard_export>(cs); }
std::unique_ptr<card_export> make_vcard_card_export() { return std::make_unique<vcard_card_export>(); }

}  // namespace pewrol
