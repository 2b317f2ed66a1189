// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/text_fit.h"

namespace pewrol::print {

bool fits(font f, std::string_view text, length size, length width) {
  // Widths are in thousandths of an em: text_width * size / 1000 <= width, without the division.
  return text_width(f, text) * size <= width * 1000;
}

length fitting_size(font f, std::string_view text, length size, length width) {
  if (fits(f, text, size, width)) return size;
  constexpr length step = point / 10;
  const std::int64_t w = text_width(f, text);  // not 0: the text does not fit
  return width * 1000 / w / step * step;
}

std::size_t fitting_prefix(font f, std::string_view text, length size, length width) {
  std::int64_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    used += char_width(f, static_cast<unsigned char>(text[i]));
    if (used * size > width * 1000) return i;
  }
  return text.size();
}

std::vector<std::string> wrap(font f, std::string_view text, length size, length first, length rest) {
  std::vector<std::string> lines;
  std::string line;
  std::int64_t line_width = 0;  // in thousandths of an em, as text_width
  const std::int64_t blank_width = char_width(f, ' ');
  auto room = [&] { return (lines.empty() ? first : rest) * 1000; };  // width * 1000, to compare with width * size
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end == i) break;
    std::string_view word = text.substr(i, end - i);
    i = end;
    // The word on this line after a blank, or on a line of its own, or in as many pieces as it needs.
    const std::int64_t word_width = text_width(f, word);
    if (!line.empty() && (line_width + blank_width + word_width) * size <= room()) {
      line += ' ';
      line += word;
      line_width += blank_width + word_width;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    while (!fits(f, word, size, lines.empty() ? first : rest)) {
      std::size_t n = fitting_prefix(f, word, size, lines.empty() ? first : rest);
      if (n == 0) n = 1;  // a line narrower than one character still takes one
      lines.emplace_back(word.substr(0, n));
      word.remove_prefix(n);
    }
    line = word;
    line_width = text_width(f, word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace pewrol::print
