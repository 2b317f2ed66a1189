// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/page_content.h"

#include <array>
#include <algorithm>
#include <array>
#include <cstring>

namespace pewrol::print {

namespace {

// The bytes a literal string holds as they stand: printable ASCII but the parentheses and the backslash.
constexpr std::array<bool, 256> stands = [] {
  std::array<bool, 256> s{};
  for (int b = 0x20; b < 0x7F; ++b) s[static_cast<std::size_t>(b)] = b != '(' && b != ')' && b != '\\';
  return s;
}();

// The most the operators around a string take: "BT /F2 " size " Tf " x " " y " Td " and " Tj ET\n".
constexpr std::size_t most_around = 32 + 3 * max_points_chars;

}  // namespace

void page_content::text(font f, length size, length x, length y, std::string_view text) {
  // Room for the most this call writes, then the writing through a pointer, bounded by that room.
  const std::size_t most = most_around + 2 + 4 * text.size();
  if (ops.size() - used < most) ops.resize(std::max(2 * ops.size(), used + most));
  char* const begin = ops.data() + used;
  char* at = begin;
  auto put = [&at](std::string_view s) {
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  };
  put("BT");
  if (f != current_font || size != current_size) {
    put(f == font::bold ? " /F2 " : " /F1 ");
    at = put_points(at, size);
    put(" Tf");
    current_font = f;
    current_size = size;
  }
  *at++ = ' ';
  at = put_points(at, x);
  *at++ = ' ';
  at = put_points(at, y);
  put(" Td ");
  at = put_pdf_string(at, text);
  put(" Tj ET\n");
  used += static_cast<std::size_t>(at - begin);
}

void page_content::clear() {
  used = 0;
  current_size = 0;
}

char* put_pdf_string(char* at, std::string_view text) {
  *at++ = '(';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (stands[b]) {
      *at++ = c;
    } else if (b == '(' || b == ')' || b == '\\') {
      *at++ = '\\';
      *at++ = c;
    } else {
      *at++ = '\\';
      *at++ = static_cast<char>('0' + (b >> 6));
      *at++ = static_cast<char>('0' + (b >> 3 & 7));
      *at++ = static_cast<char>('0' + (b & 7));
    }
  }
  *at++ = ')';
  return at;
}

void append_pdf_string(std::string& out, std::string_view text) {
  const std::size_t before = out.size();
  out.resize(before + 2 + 4 * text.size());
  out.resize(static_cast<std::size_t>(put_pdf_string(out.data() + before, text) - out.data()));
}

}  // namespace pewrol::print
