// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// json.cpp - JSON (RFC 8259), one UTF-8 document:
//
//   {
//     "households": [
//       {"surname": ..., "head": ..., "spouse": ..., "children": [...], "address_lines": [...],
//        "street": ..., "city": ..., "region": ..., "postal_code": ..., "phone": ..., "email": ...},
//       ...
//     ],
//     "diagnostics": [
//       {"message": ..., "line": ..., "line_number": N},
//       ...
//     ]
//   }
//
// one household (or diagnostic) a line, in directory order. A name the
// printout does not give is ""; a part of the address not understood is
// null. Of a card file, {"cards": [{"card": N, "index_line": ..., "lines":
// [...]}, ...]}. Strings escape the double quote, the backslash and every
// control character (and DEL); all else is written as UTF-8.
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
constexpr byte_set string_plain = plain_ascii("\"\\", false);

// Marks the bytes that are not plain in a string.
constexpr marks::json flagged{};

// Writes the escape of ASCII byte b at q; returns the end.
char* escape(text_buffer& out, char* q, unsigned char b) {
  constexpr std::size_t most = 6;  // \u00XX
  q = out.fit(q, most);
  char e = 0;
  switch (b) {
    case '"': e = '"'; break;
    case '\\': e = '\\'; break;
    case '\b': e = 'b'; break;
    case '\f': e = 'f'; break;
    case '\n': e = 'n'; break;
    case '\r': e = 'r'; break;
    case '\t': e = 't'; break;
    default: break;
  }
  *q++ = '\\';
  if (e) {
    *q++ = e;
    return q;
  }
  constexpr char hex[] = "0123456789abcdef";
  std::memcpy(q, "u00", 3);
  q[3] = hex[b >> 4];
  q[4] = hex[b & 0xF];
  return q + 5;
}

// JSON strings. Each call takes where to write and returns the end of what
// it wrote.
class json_text {
public:
  explicit json_text(const character_set& cs) : set(cs) {}

  // The inside of a string: bytes of the character set.
  char* chars(text_buffer& b, char* q, piece p) const {
    if (char* end = put::if_plain(b, q, p, flagged)) return end;
    return put::bytes(b, q, p.text(), string_plain, [this](text_buffer& out, char* to, unsigned char ch) {
      return ch >= 0x80 ? set.write_utf8(out.fit(to, 4), ch) : escape(out, to, ch);
    });
  }
  char* string(text_buffer& b, char* q, piece p) const {
    q = put::byte(b, q, '"');
    q = chars(b, q, p);
    return put::byte(b, q, '"');
  }
  char* string_or_null(text_buffer& b, char* q, bool known, piece p) const {
    return known ? string(b, q, p) : put::text(b, q, "null");
  }

  // UTF-8 text as a string; an invalid sequence is written as U+FFFD, as
  // decode_utf8 reads it.
  static char* utf8_string(text_buffer& b, char* q, std::string_view s) {
    q = put::byte(b, q, '"');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
      char32_t c;
      const std::size_t n = decode_utf8(p + i, s.size() - i, true, c);
      if (c < 0x80)
        q = string_plain[c] ? put::text(b, q, s.substr(i, 1)) : escape(b, q, static_cast<unsigned char>(c));
      else
        q = c == 0xFFFD ? put::text(b, q, "\xEF\xBF\xBD") : put::text(b, q, s.substr(i, n));
      i += n;
    }
    return put::byte(b, q, '"');
  }

private:
  const character_set& set;  // the households' text
};

class json_export final : public export_format {
public:
  explicit json_export(const character_set& cs) : j(cs) {}

  void begin(std::string& out) override { out += "{\n  \"households\": ["; }

  void write(text_buffer& b, const household& f, std::size_t) override {
    read_address(f, a);
    ap.check(f, a, flagged);
    const std::size_t lines = f.address_count(), kids = f.child_count();
    char* q = b.end();
    q = put::text(b, q, households ? ",\n    {\"surname\": " : "\n    {\"surname\": ");
    ++households;
    q = j.string(b, q, f.surname());
    q = j.string(b, put::text(b, q, ", \"head\": "), f.head());
    q = j.string(b, put::text(b, q, ", \"spouse\": "), f.has_spouse() ? piece(f.spouse()) : piece(""));
    q = put::text(b, q, ", \"children\": [");
    for (std::size_t i = 0; i < kids; ++i) {
      if (i) q = put::text(b, q, ", ");
      q = j.string(b, q, f.child(i));
    }
    q = put::text(b, q, "], \"address_lines\": [");
    for (std::size_t i = 0; i < lines; ++i) {
      if (i) q = put::text(b, q, ", ");
      q = j.string(b, q, ap.printed(i));
    }
    // The street: every line that is neither the city line, the phone nor the
    // e-mail, one a line in the string.
    q = put::text(b, q, "], \"street\": ");
    if (a.streets + a.extras == 0) {
      q = put::text(b, q, "null");
    } else {
      q = put::byte(b, q, '"');
      bool first = true;
      for (std::size_t i = 0; i < a.parts.size(); ++i) {
        if (a.parts[i] != line_part::street && a.parts[i] != line_part::extra) continue;
        if (!first) q = put::text(b, q, "\\n");
        q = j.chars(b, q, ap.text(i));
        first = false;
      }
      q = put::byte(b, q, '"');
    }
    const bool city = a.city_line != address::none;
    q = j.string_or_null(b, put::text(b, q, ", \"city\": "), city, ap.city());
    q = j.string_or_null(b, put::text(b, q, ", \"region\": "), city, ap.region());
    q = j.string_or_null(b, put::text(b, q, ", \"postal_code\": "), city, ap.postal_code());
    q = j.string_or_null(b, put::text(b, q, ", \"phone\": "), a.phone != address::none, ap.phone());
    q = j.string_or_null(b, put::text(b, q, ", \"email\": "), a.email != address::none, ap.email());
    q = put::byte(b, q, '}');
    b.take(q);
  }

  void end(std::string& out, const std::vector<diagnostic>& diagnostics) override {
    out += households ? "\n  ],\n  \"diagnostics\": [" : "],\n  \"diagnostics\": [";
    bool first = true;
    for (const diagnostic& d : diagnostics) {
      char* q = b.end();
      q = put::text(b, q, first ? "\n    {\"message\": " : ",\n    {\"message\": ");
      first = false;
      q = json_text::utf8_string(b, q, d.message);
      q = j.string(b, put::text(b, q, ", \"line\": "), std::string_view(d.line));
      q = put::number(b, put::text(b, q, ", \"line_number\": "), d.line_number);
      q = put::byte(b, q, '}');
      b.take(q);
    }
    b.move_to(out);
    out += diagnostics.empty() ? "]\n}\n" : "\n  ]\n}\n";
  }

private:
  text_buffer b;  // the diagnostics
  json_text j;
  address a;
  address_pieces ap;
  std::size_t households = 0;
};

class json_card_export final : public card_export {
public:
  json_card_export() : j(card_text()) {}

  void begin(std::string& out) override { out += "{\n  \"cards\": ["; }

  void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
            std::size_t number) override {
    char* q = b.end();
    q = put::text(b, q, cards ? ",\n    {\"card\": " : "\n    {\"card\": ");
    ++cards;
    q = put::number(b, q, number);
    q = j.string(b, put::text(b, q, ", \"index_line\": "), index_line);
    q = put::text(b, q, ", \"lines\": [");
    bool first = true;
    for (const std::string_view row : rows) {
      if (!first) q = put::text(b, q, ", ");
      q = j.string(b, q, row);
      first = false;
    }
    q = put::text(b, q, "]}");
    b.take(q);
    b.move_to(out);
  }

  void end(std::string& out) override { out += cards ? "\n  ]\n}\n" : "]\n}\n"; }

private:
  text_buffer b;
  json_text j;
  std::size_t cards = 0;
};
}  // namespace

std::unique_ptr<export_format> make_json_export(const character_set& cs) { return std::make_unique<json_export>(cs); }
std::unique_ptr<card_export> make_json_card_export() { return std::make_unique<json_card_export>(); }

}  // namespace pewrol
