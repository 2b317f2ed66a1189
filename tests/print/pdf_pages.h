// pdf_pages.h - the pages of a PDF file the print writers made, read back for the unit tests: each page's size
// and the text it shows, where and how. It reads only what the writers write (uncompressed content streams of
// Tf, Td and Tj in BT ... ET); the files are checked by qpdf and poppler in print_check.py.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

namespace print_test {

struct shown {
  bool bold;
  double size;
  double x, y;       // of the baseline's start, from the page's lower left corner
  std::string text;  // WinAnsi bytes
};

struct page {
  double width, height;
  std::vector<shown> texts;
};

// The text of a PDF literal string's body, escapes undone.
inline std::string unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
    } else if (i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[++i];
    }
  }
  return out;
}

// A PDF number of at most three decimals, in thousandths, exactly.
inline long long thousandths(const std::string& s) {
  const bool negative = !s.empty() && s[0] == '-';
  const std::size_t dot = s.find('.');
  long long v = std::stoll(s.substr(negative, dot == std::string::npos ? std::string::npos : dot - negative)) * 1000;
  if (dot != std::string::npos) {
    const std::string decimals = (s.substr(dot + 1) + "000").substr(0, 3);
    v += std::stoll(decimals);
  }
  return negative ? -v : v;
}

// The pages in their order in the file (the writers write them in the order of the page tree). A text object's
// lines are placed by steps from one line's start to the next (Td), which are summed here.
inline std::vector<page> pages_of(const std::string& pdf) {
  std::vector<page> pages;
  const std::regex stream(R"(<< /Length (\d+) >>\nstream\n)");
  const std::regex box(R"(/Type /Page /Parent 2 0 R /MediaBox \[0 0 ([\d.]+) ([\d.]+)\])");
  const std::regex op(
      R"((BT\n)|(ET\n)|(?:/F([12]) ([\d.]+) Tf )?([-\d.]+) ([-\d.]+) Td \(((?:[^\\)]|\\.)*)\) Tj\n)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), stream); it != std::sregex_iterator(); ++it) {
    const std::size_t begin = static_cast<std::size_t>(it->position() + it->length());
    const std::string content = pdf.substr(begin, std::stoul((*it)[1]));
    page p{};
    std::smatch m;
    const std::string rest = pdf.substr(begin + content.size());
    if (std::regex_search(rest, m, box)) p.width = std::stod(m[1]), p.height = std::stod(m[2]);
    bool bold = false, in_text = false;
    double size = 0;
    long long x = 0, y = 0;
    std::size_t consumed = 0;
    for (auto t = std::sregex_iterator(content.begin(), content.end(), op); t != std::sregex_iterator(); ++t) {
      const std::smatch& s = *t;
      EXPECT_EQ(consumed, static_cast<std::size_t>(s.position())) << "an operator the tests do not read";
      consumed = static_cast<std::size_t>(s.position() + s.length());
      if (s[1].matched) {
        EXPECT_FALSE(in_text) << "a text object in a text object";
        in_text = true, x = y = 0;
        continue;
      }
      if (s[2].matched) {
        EXPECT_TRUE(in_text) << "ET without BT";
        in_text = false;
        continue;
      }
      EXPECT_TRUE(in_text) << "text outside a text object";
      if (s[3].matched) bold = s[3] == "2", size = std::stod(s[4]);
      x += thousandths(s[5]), y += thousandths(s[6]);
      p.texts.push_back({bold, size, static_cast<double>(x) / 1000, static_cast<double>(y) / 1000, unescaped(s[7])});
    }
    EXPECT_EQ(consumed, content.size()) << "an operator the tests do not read";
    EXPECT_FALSE(in_text) << "a text object left open";
    pages.push_back(p);
  }
  return pages;
}

}  // namespace print_test
