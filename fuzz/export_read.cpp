// export_read.cpp - the JSON and CSV exports read back by the fuzz check.
#include "export_read.h"

#include <cstdint>

#include "household/codepage.h"

namespace fuzzing {
namespace {

// A JSON reader for the values the export writes; `fault` is set at the
// first thing that is not JSON.
class json_reader {
public:
  explicit json_reader(const std::string& b) : s(b) {}

  std::string fault;

  bool done() {
    blanks();
    return i == s.size();
  }
  void fail(const std::string& what) {
    if (fault.empty()) fault = what + " at byte " + std::to_string(i);
  }
  bool eat(char c) {
    blanks();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail(std::string("no '") + c + "'");
  }
  bool at_string() {
    blanks();
    return i < s.size() && s[i] == '"';
  }

  std::string string() {
    std::string out;
    if (!eat('"')) {
      fail("no string");
      return out;
    }
    while (fault.empty()) {
      if (i >= s.size()) return fail("an unended string"), out;
      const unsigned char c = static_cast<unsigned char>(s[i++]);
      if (c == '"') return out;
      if (c < 0x20) return fail("a control character in a string"), out;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (i >= s.size()) return fail("an unended escape"), out;
      const char e = s[i++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t u = hex4();
          if (u >= 0xD800 && u < 0xDC00) {
            if (s.compare(i, 2, "\\u") != 0) return fail("a lone surrogate"), out;
            i += 2;
            const char32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) return fail("a lone surrogate"), out;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return fail("a lone surrogate"), out;
          }
          pewrol::put_utf8(out, u);
          break;
        }
        default: return fail("an unknown escape"), out;
      }
    }
    return out;
  }

  // Any value, stepped over.
  void skip(int depth = 0) {
    if (depth > 64) return fail("values nested too deep");
    blanks();
    if (at_string()) {
      string();
    } else if (eat('[')) {
      if (eat(']')) return;
      do skip(depth + 1);
      while (fault.empty() && eat(','));
      expect(']');
    } else if (eat('{')) {
      if (eat('}')) return;
      do {
        string();
        expect(':');
        skip(depth + 1);
      } while (fault.empty() && eat(','));
      expect('}');
    } else if (!word("null") && !word("true") && !word("false") && !number()) {
      fail("no value");
    }
  }

private:
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  }
  bool word(const char* w) {
    const std::string t(w);
    if (s.compare(i, t.size(), t) != 0) return false;
    i += t.size();
    return true;
  }
  // A number as JSON spells it: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number() {
    const std::size_t from = i;
    auto digit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    auto digits = [&] {
      const std::size_t at = i;
      while (digit()) ++i;
      return i > at;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') ++i;
    else if (!digits()) return (i = from), false;
    if (i < s.size() && s[i] == '.' && (++i, !digits())) return (i = from), false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      if (!digits()) return (i = from), false;
    }
    return true;
  }
  char32_t hex4() {
    char32_t u = 0;
    for (int k = 0; k < 4; ++k, ++i) {
      const char c = i < s.size() ? s[i] : 0;
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) {
        fail("a bad \\u escape");
        return 0;
      }
      u = u * 16 + static_cast<char32_t>(d);
    }
    return u;
  }
  const std::string& s;
  std::size_t i = 0;
};

json_household household_at(json_reader& j) {
  json_household h;
  bool names[3] = {false, false, false};
  j.expect('{');
  if (j.eat('}')) return j.fail("a household without names"), h;
  do {
    const std::string key = j.string();
    j.expect(':');
    std::string* name = key == "surname" ? &h.surname : key == "head" ? &h.head : key == "spouse" ? &h.spouse : nullptr;
    if (key == "address_lines" && j.eat('[')) {
      if (j.eat(']')) continue;
      do {
        if (!j.at_string()) return j.fail("an address line that is no string"), h;
        h.address_lines.push_back(j.string());
      } while (j.fault.empty() && j.eat(','));
      j.expect(']');
      continue;
    }
    if (!name) {
      j.skip();
      continue;
    }
    if (!j.at_string()) return j.fail("a household's " + key + " that is no string"), h;
    *name = j.string();
    names[name == &h.surname ? 0 : name == &h.head ? 1 : 2] = true;
  } while (j.fault.empty() && j.eat(','));
  j.expect('}');
  if (!names[0] || !names[1] || !names[2]) j.fail("a household without its three names");
  return h;
}

}  // namespace

json_export read_json_export(const std::string& bytes) {
  json_export e;
  json_reader j(bytes);
  bool households = false, diagnostics = false;
  j.expect('{');
  do {
    const std::string key = j.string();
    j.expect(':');
    if (key == "households" || key == "diagnostics") {
      (key == "households" ? households : diagnostics) = true;
      j.expect('[');
      if (j.eat(']')) continue;
      do {
        if (key == "households") e.households.push_back(household_at(j));
        else j.skip(), ++e.diagnostics;
      } while (j.fault.empty() && j.eat(','));
      j.expect(']');
    } else {
      j.fail("an unknown key \"" + key + "\"");
    }
  } while (j.fault.empty() && j.eat(','));
  j.expect('}');
  if (!j.done()) j.fail("bytes after the document");
  if (!households || !diagnostics) j.fail("no households or no diagnostics");
  e.fault = j.fault;
  return e;
}

std::optional<std::vector<std::vector<std::string>>> read_csv(const std::string& bytes) {
  static const std::string mark = "\xEF\xBB\xBF";
  if (bytes.compare(0, mark.size(), mark) != 0) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  std::size_t i = mark.size();
  while (i < bytes.size()) {
    if (bytes[i] == '"') {
      // A quoted cell: up to the quote that is not doubled.
      for (++i;; ++i) {
        if (i >= bytes.size()) return std::nullopt;
        if (bytes[i] == '"') {
          if (i + 1 < bytes.size() && bytes[i + 1] == '"') ++i;
          else break;
        }
        cell += bytes[i];
      }
      ++i;
    } else {
      while (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n') {
        if (bytes[i] == '"') return std::nullopt;  // a quote in a cell that is not quoted
        cell += bytes[i++];
      }
    }
    row.push_back(std::move(cell));
    cell.clear();
    if (i < bytes.size() && bytes[i] == ',') {
      ++i;
      continue;
    }
    if (bytes.compare(i, 2, "\r\n") != 0) return std::nullopt;  // every row ends in CR LF
    i += 2;
    rows.push_back(std::move(row));
    row.clear();
  }
  if (!row.empty()) return std::nullopt;  // a last row without its CR LF
  return rows;
}

}  // namespace fuzzing
