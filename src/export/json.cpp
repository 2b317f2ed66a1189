// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// json.cpp - JSON (RFC 8259), one UTF-8 document:
//
//   {
//     "households": [
//       {"surname": ..., "head": ..., "spouse": ..., "children": [...], "address_lines": [...],
//        "street": ..., "city": ..., "region": ..., "postal_code": ..., "phone": ..., "email": ...,
//        "uid": ..., "postal_lines": [...], "phones": [{"number": ..., "kind": ...}, ...],
//        "emails": [...], "notes": [...]},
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
// null, and so is the kind of a phone without a label; `phone` and `email`
// are the first of `phones` and `emails`. Of a card file, {"cards":
// [{"card": N, "index_line": ..., "lines": [...]}, ...]}. Strings escape the
// double quote, the backslash and every control character (and DEL); all
// else is written as UTF-8.
#include <cstring>
#include <string>
#include <string_view>

#include "export/format.h"
#include "export/formats.h"
#include "export/text.h"
#include "household/address.h"

namespace pewrol {

namespace {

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

// JSON strings of UTF-8 text. `Plain`: the text is known to need no escape
// (all of a household's text is looked at once, and most needs none), and is
// copied whole.
template <bool Plain>
struct json_strings {
  [[gnu::always_inline]] static char* chars(text_buffer& b, char* q, std::string_view s) {
    if constexpr (Plain)
      return put::text(b, q, s);
    else
      return put::escaped<marks::json>(b, q, s, escape);
  }
  // The string after the literal `before` (a key, a comma): the room for
  // both is asked for once.
  template <std::size_t N>
  [[gnu::always_inline]] static char* string(text_buffer& b, char* q, const char (&before)[N], std::string_view s) {
    q = b.fit(q, N - 1 + s.size() + 2);
    std::memcpy(q, before, N - 1);
    q += N - 1;
    *q++ = '"';
    if constexpr (Plain) {
      q = put::copy(q, s);
      *q++ = '"';
      return q;
    } else {
      q = chars(b, q, s);
      return put::byte(b, q, '"');
    }
  }
  [[gnu::always_inline]] static char* string(text_buffer& b, char* q, std::string_view s) { return string(b, q, "", s); }
  template <std::size_t N>
  [[gnu::always_inline]] static char* string_or_null(text_buffer& b, char* q, const char (&before)[N], bool known,
                                                     std::string_view s) {
    return known ? string(b, q, before, s) : put::text(b, put::text(b, q, before), "null");
  }
  template <class Range>
  static char* strings(text_buffer& b, char* q, const Range& list) {
    q = put::byte(b, q, '[');
    bool first = true;
    for (const std::string_view s : list) {
      q = first ? string(b, q, s) : string(b, q, ", ", s);
      first = false;
    }
    return put::byte(b, q, ']');
  }
};

char* string(text_buffer& b, char* q, std::string_view s) { return json_strings<false>::string(b, q, s); }

class json_export final : public export_format {
public:
  explicit json_export(const character_set& cs) : set(cs) {}

  void begin(std::string& out) override { out += "{\n  \"households\": ["; }

  void write(text_buffer& b, const household& h, std::size_t) override {
    const bool plain = marks::first<marks::json>(h.name_text()) == h.name_text().size() &&
                       marks::first<marks::json>(h.line_text()) == h.line_text().size();
    char* q = b.end();
    q = put::text(b, q, households ? ",\n    {\"surname\": " : "\n    {\"surname\": ");
    ++households;
    b.take(plain ? household_text<true>(b, q, h) : household_text<false>(b, q, h));
  }

private:
  // The household's text after its first key, written at q; returns the end.
  template <bool Plain>
  static char* household_text(text_buffer& b, char* q, const household& h) {
    using j = json_strings<Plain>;
    const address& a = h.parts();
    q = j::string(b, q, h.surname().text);
    q = j::string(b, q, ", \"head\": ", h.head().text);
    q = j::string(b, q, ", \"spouse\": ", h.spouse().text);
    q = put::text(b, q, ", \"children\": [");
    for (std::size_t i = 0; i < h.child_count(); ++i) {
      q = i ? j::string(b, q, ", ", h.child(i).text) : j::string(b, q, h.child(i).text);
    }
    q = put::text(b, q, "], \"address_lines\": [");
    for (std::size_t i = 0; i < h.address_line_count(); ++i) {
      q = i ? j::string(b, q, ", ", h.address_line(i).text) : j::string(b, q, h.address_line(i).text);
    }
    // The street: its lines joined with a line feed.
    q = put::text(b, q, "], \"street\": ");
    if (a.street().empty()) {
      q = put::text(b, q, "null");
    } else {
      q = put::byte(b, q, '"');
      bool first = true;
      for (const std::string_view s : a.street()) {
        if (!first) q = put::text(b, q, "\\n");
        q = j::chars(b, q, s);
        first = false;
      }
      q = put::byte(b, q, '"');
    }
    const bool city = a.has_city();
    q = j::string_or_null(b, q, ", \"city\": ", city, a.city);
    q = j::string_or_null(b, q, ", \"region\": ", city, a.region);
    q = j::string_or_null(b, q, ", \"postal_code\": ", city, a.postal_code);
    q = j::string_or_null(b, q, ", \"phone\": ", !a.phones.empty(),
                          a.phones.empty() ? std::string_view() : a.phones.front().number);
    q = j::string_or_null(b, q, ", \"email\": ", !a.emails.empty(),
                          a.emails.empty() ? std::string_view() : a.emails.front());
    // A UID is letters, digits, hyphens and colons.
    q = put::byte(b, put::uid(b, put::text(b, q, ", \"uid\": \""), h), '"');
    q = j::strings(b, put::text(b, q, ", \"postal_lines\": "), a.postal_lines);
    q = put::text(b, q, ", \"phones\": [");
    for (std::size_t i = 0; i < a.phones.size(); ++i) {
      if (i) q = put::text(b, q, ", ");
      q = j::string(b, q, "{\"number\": ", a.phones[i].number);
      q = j::string_or_null(b, q, ", \"kind\": ", !a.phones[i].kind.empty(), a.phones[i].kind);
      q = put::byte(b, q, '}');
    }
    q = j::strings(b, put::text(b, q, "], \"emails\": "), a.emails);
    q = j::strings(b, put::text(b, q, ", \"notes\": "), a.notes);
    return put::byte(b, q, '}');
  }

public:
  void end(std::string& out, const std::vector<diagnostic>& diagnostics) override {
    out += households ? "\n  ],\n  \"diagnostics\": [" : "],\n  \"diagnostics\": [";
    bool first = true;
    for (const diagnostic& d : diagnostics) {
      char* q = b.end();
      q = put::text(b, q, first ? "\n    {\"message\": " : ",\n    {\"message\": ");
      first = false;
      q = utf8_string(b, q, d.message);
      // The line as the directory holds it, in its character set.
      utf8.clear();
      set.append_utf8(utf8, d.line);
      q = string(b, put::text(b, q, ", \"line\": "), utf8);
      q = put::number(b, put::text(b, q, ", \"line_number\": "), d.line_number);
      q = put::byte(b, q, '}');
      b.take(q);
    }
    b.move_to(out);
    out += diagnostics.empty() ? "]\n}\n" : "\n  ]\n}\n";
  }

private:
  // The program's own UTF-8 text as a string; an invalid sequence is written
  // as U+FFFD, as decode_utf8 reads it.
  static char* utf8_string(text_buffer& b, char* q, std::string_view s) {
    q = put::byte(b, q, '"');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
      char32_t c;
      const std::size_t n = decode_utf8(p + i, s.size() - i, true, c);
      if (c < 0x80)
        q = marks::json::byte(static_cast<unsigned char>(c)) ? escape(b, q, static_cast<unsigned char>(c)) : put::text(b, q, s.substr(i, 1));
      else
        q = c == 0xFFFD ? put::text(b, q, "\xEF\xBF\xBD") : put::text(b, q, s.substr(i, n));
      i += n;
    }
    return put::byte(b, q, '"');
  }

  const character_set& set;  // the directory's, which diagnostics quote
  text_buffer b;             // the diagnostics
  std::string utf8;
  std::size_t households = 0;
};

class json_card_export final : public card_export {
public:
  void begin(std::string& out) override { out += "{\n  \"cards\": ["; }

  void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
            std::size_t number) override {
    char* q = b.end();
    q = put::text(b, q, cards ? ",\n    {\"card\": " : "\n    {\"card\": ");
    ++cards;
    q = put::number(b, q, number);
    utf8.clear();
    card_text_utf8(utf8, index_line);
    q = string(b, put::text(b, q, ", \"index_line\": "), utf8);
    q = put::text(b, q, ", \"lines\": [");
    bool first = true;
    for (const std::string_view row : rows) {
      if (!first) q = put::text(b, q, ", ");
      utf8.clear();
      card_text_utf8(utf8, row);
      q = string(b, q, utf8);
      first = false;
    }
    q = put::text(b, q, "]}");
    b.take(q);
    b.move_to(out);
  }

  void end(std::string& out) override { out += cards ? "\n  ]\n}\n" : "]\n}\n"; }

private:
  text_buffer b;
  std::string utf8;
  std::size_t cards = 0;
};
}  // namespace

std::unique_ptr<export_format> make_json_export(const character_set& cs) { return std::make_unique<json_export>(cs); }
std::unique_ptr<card_export> make_json_card_export() { return std::make_unique<json_card_export>(); }

}  // namespace pewrol
