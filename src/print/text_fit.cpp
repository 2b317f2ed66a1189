// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/text_fit.h"

namespace pewrol::print {

bool fits(font f, std::string_view text, length size, length width) {
  // Widths are in thousandths of an em: text_width * size / 1000 <= width, without the division. Text too short
  // to be too wide, whatever its characters, is not measured.
  if (static_cast<std::int64_t>(text.size()) * widest_char(f) * size <= width * 1000) return true;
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

void wrap(font f, std::string_view text, length size, length first, length rest, std::vector<std::string_view>& lines) {
  lines.clear();
  // Most lines fit as they stand, their blanks at the ends left off.
  const std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return;
  const std::string_view trimmed = text.substr(from, text.find_last_not_of(' ') + 1 - from);
  if (fits(f, trimmed, size, first)) {
    lines.push_back(trimmed);
    return;
  }
  auto room = [&] { return (lines.empty() ? first : rest) * 1000; };  // width * 1000, to compare with width * size
  std::size_t begin = 0, end = 0;  // the line so far: text[begin, end)
  std::int64_t line_width = 0;     // its width in thousandths of an em, as text_width
  bool open = false;               // a line has begun
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t blanks = i;
    while (blanks < text.size() && text[blanks] == ' ') ++blanks;
    std::size_t word_end = blanks;
    while (word_end < text.size() && text[word_end] != ' ') ++word_end;
    if (word_end == blanks) break;
    std::string_view word = text.substr(blanks, word_end - blanks);
    const std::int64_t gap = static_cast<std::int64_t>(blanks - i) * char_width(f, ' ');
    const std::int64_t word_width = text_width(f, word);
    i = word_end;
    // The word on this line after its blanks, or on a line of its own, or in as many pieces as it needs.
    if (open && (line_width + gap + word_width) * size <= room()) {
      end = word_end;
      line_width += gap + word_width;
      continue;
    }
    if (open) lines.push_back(text.substr(begin, end - begin));
    std::int64_t width = word_width;
    while (width * size > room()) {
      std::size_t n = fitting_prefix(f, word, size, room() / 1000);
      if (n == 0) n = 1;  // a line narrower than one character still takes one
      lines.push_back(word.substr(0, n));
      word.remove_prefix(n);
      width = text_width(f, word);
    }
    begin = static_cast<std::size_t>(word.data() - text.data());
    end = word_end;
    line_width = width;
    open = !word.empty();
  }
  if (open) lines.push_back(text.substr(begin, end - begin));
}

}  // namespace pewrol::print
