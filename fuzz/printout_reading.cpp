// printout_reading.cpp - pages and households of a directory text, as the fuzz
// check reads them.
#include "printout_reading.h"

#include <algorithm>
#include <cstddef>

namespace fuzzing {

namespace {
using page_lines = std::vector<std::string>;

constexpr std::size_t read_max = 108;  // characters one read takes at most
constexpr std::size_t shortest = 3;    // shorter lines are on no page
constexpr std::size_t searched = 8;    // lines of a page without the heading that say where its households begin
constexpr std::string_view footer = "Church use only";
constexpr std::string_view heading = "SURNAME/ADDRESS/PHON";  // the 21st letter is not compared
constexpr std::string_view totals = "Total H";                 // at column 29
constexpr std::size_t totals_at = 29;
constexpr std::size_t surname_at = 0, head_at = 31, address_at = 2, child_at = 33;
constexpr std::size_t surname_width = 30, head_width = 19, index_width = 40;

bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The pages of the text, each its lines as they are kept: margin off, totals
// block gone. A page with no line is kept too.
std::vector<page_lines> pages_of(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<page_lines> pages(1);
  std::size_t margin = std::string_view::npos;
  auto close_page = [&] {
    page_lines& p = pages.back();
    if (!p.empty() && p.back().size() >= totals_at + totals.size() &&
        std::string_view(p.back()).substr(totals_at, totals.size()) == totals) {
      p.pop_back();
      if (!p.empty()) p.pop_back();
    }
  };
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    for (std::size_t at = from; at < end; at += read_max) {
      std::string_view line = text.substr(at, std::min(read_max, end - at));
      line = line.substr(0, line.find('\0'));
      while (line.size() > 1 && blank(line.back())) line.remove_suffix(1);
      if (line.size() < shortest) continue;
      if (line.find(footer) != std::string_view::npos) {
        close_page();
        pages.emplace_back();
        margin = std::string_view::npos;
        continue;
      }
      std::size_t spaces = 0;
      while (line[spaces] == ' ') ++spaces;  // the last character is no blank
      margin = std::min(margin, spaces);
      pages.back().emplace_back(line.substr(margin));
    }
    from = end + 1;
  }
  close_page();
  return pages;
}

// A field: at most `width` characters from column `col`, trailing blanks gone
// but for the first character.
std::string field(const std::string& line, std::size_t col, std::size_t width) {
  if (col >= line.size()) return {};
  std::string f = line.substr(col, width);
  while (f.size() > 1 && blank(f.back())) f.pop_back();
  return f;
}

bool carries_heading(const page_lines& p) { return p.size() >= 5 && p[4].starts_with(heading); }

// Where the households of a page without the heading begin: past its end for none.
std::size_t first_household(const page_lines& p) {
  const std::size_t n = std::min(p.size(), searched);
  for (std::size_t i = 0; i < n; ++i) {
    const auto text = std::find_if(p[i].begin(), p[i].end(), [](char c) { return !blank(c); });
    if (text != p[i].end() && *text == '=') return i + 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const bool names = p[i].size() > head_at && !blank(p[i][surname_at]) && !blank(p[i][head_at]);
    if (names || p[i].find("(Cont") != std::string::npos) return i;
  }
  return p.size();
}
}  // namespace

printout_reading read_printout(std::string_view text) {
  printout_reading r;
  const std::vector<page_lines> pages = pages_of(text);
  for (const page_lines& p : pages) {
    r.lines = r.lines || !p.empty();
    r.heading = r.heading || carries_heading(p);
  }
  for (const page_lines& p : pages) {
    const std::size_t n = p.size();
    if (n == 0) continue;
    // Column col of line i, blank past the line and past the page.
    auto at = [&](std::size_t i, std::size_t col) { return i < n && col < p[i].size() ? p[i][col] : ' '; };
    // The line of '-' in column col at or below line i that ends a scan of
    // the column, or n when the column's text stops first at `stop`.
    auto dashes = [&](std::size_t i, std::size_t col, std::size_t& stop) {
      for (; !blank(at(i, col)); ++i)
        if (at(i, col) == '-') return stop = i;
      stop = i;
      return n;
    };
    std::size_t line = carries_heading(p) ? 6 : first_household(p);
    std::size_t stop;
    if (line < n && p[line].find("(Cont") != std::string::npos) {  // the rest of the household before
      const std::size_t end = dashes(line, child_at, stop);
      if (end == n) {
        r.ends_run = true;
        return r;
      }
      line = end + 1;
    }
    while (line < n) {
      const std::size_t first = line;
      std::string index = field(p[first], surname_at, surname_width) + ", " + field(p[first], head_at, head_width);
      if (at(first + 1, address_at) == '-') {  // surname and head alone
        line = first + 2;
      } else {
        const bool spouse = !blank(at(first + 1, head_at));
        if (spouse) {
          const std::string name = field(p[first + 1], head_at, head_width);
          if (name.size() > 1) index += " & " + name;  // a one-letter spouse is none
        }
        std::size_t end = dashes(first + 1, address_at, stop);
        const std::size_t children_end = dashes(spouse ? first + 2 : first + 1, child_at, stop);
        if (children_end < n) end = children_end;  // the children's separator ends the block
        if (end == n && stop < n) {  // no separator, and the children stop on a line of the page
          r.ends_run = true;
          return r;
        }
        line = end + 1;  // past the page when the household goes on on the next
      }
      r.index_lines.push_back(index.substr(0, index_width));
    }
  }
  return r;
}

}  // namespace fuzzing
