// twins_check.cpp - the fast routines and their plain twins on the bytes of one input.
#include "twins_check.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/marks.h"
#include "export/zip.h"
#include "household/blank.h"
#include "print/pdf_marks.h"
#include "read/decoder.h"
#include "read/lines.h"
#include "read/pages.h"

namespace {
[[noreturn]] void disagree(const char* what, std::size_t at, std::size_t n) {
  std::cerr << "twins_check: " << what << " differs from its plain twin on the input's bytes at " << at << ", " << n
            << " of them\n";
  std::abort();
}

template <class Marks>
void check_marks(const char* what, const char* p, std::size_t n, std::size_t at) {
  const std::string_view s(p, n);
  if (pewrol::marks::fast_first<Marks>(s) != pewrol::marks::plain_first<Marks>(s)) disagree(what, at, n);
}
}  // namespace

void check_twins(const uint8_t* data, std::size_t size) {
  // The input in a copy with room after it, as a field's room or a copy as wide gives the scans that read
  // whole vectors; every start in its first bytes, and pieces of the lengths the routines take.
  constexpr std::size_t spare = 128;
  std::vector<char> room(size + spare, ' ');
  std::copy(data, data + size, room.begin());
  const char* bytes = room.data();
  const std::size_t starts = std::min<std::size_t>(size, 40);
  // The line reader's marks: from every start above, of a few lengths about its 64-byte steps and of the
  // whole input, a pass's most bytes at a time.
  using pewrol::page_framer;
  static_assert(64 + page_framer::footer.size() - 1 <= spare);
  const auto marks = std::make_unique<pewrol::line_marks[]>(2);
  auto check_marks_of = [&](std::size_t at, std::size_t n) {
    pewrol::line_marks& fast = marks[0];
    pewrol::line_marks& plain = marks[1];
    pewrol::plain_mark_lines<page_framer::footer>(bytes + at, n, plain);
    auto same = [&] {
      return fast.lfs == plain.lfs && fast.watched_n == plain.watched_n &&
             std::equal(fast.lf.begin(), fast.lf.begin() + fast.lfs, plain.lf.begin()) &&
             std::equal(fast.watched.begin(), fast.watched.begin() + fast.watched_n, plain.watched.begin());
    };
    pewrol::vec16_mark_lines<page_framer::footer>(bytes + at, n, fast);
    if (!same()) disagree("mark_lines, sixteen bytes to a test,", at, n);
#if defined(PEWROL_AVX2)
    if (pewrol::host_has_avx2()) {
      pewrol::avx2_mark_lines<page_framer::footer>(bytes + at, n, fast);
      if (!same()) disagree("mark_lines, 32 bytes to a test,", at, n);
    }
#endif
  };
  for (std::size_t at = 0; at < std::max<std::size_t>(starts, 1); ++at)
    for (std::size_t n : {size - std::min(at, size), std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}})
      check_marks_of(at, std::min({n, size - std::min(at, size), pewrol::marks_most}));
  for (std::size_t at = 0; at < size; at += pewrol::marks_most - 5)
    check_marks_of(at, std::min(size - at, pewrol::marks_most));
  for (std::size_t at = 0; at < std::max<std::size_t>(starts, 1); ++at) {
    const char* p = bytes + at;
    const std::size_t left = size - std::min(at, size);
    for (std::size_t n : {left, std::min<std::size_t>(left, 7), std::min<std::size_t>(left, 16),
                          std::min<std::size_t>(left, 31), std::min<std::size_t>(left, 32),
                          std::min<std::size_t>(left, 108)}) {
      if (pewrol::first_control(p, 0, n) != pewrol::plain_first_control(p, 0, n)) disagree("first_control", at, n);
      if (pewrol::trim_len(p, n) != pewrol::plain_trim_len(p, n)) disagree("trim_len", at, n);
      if (n <= 32 && pewrol::trim_len32(p, n) != pewrol::plain_trim_len(p, n)) disagree("trim_len32", at, n);
      const auto* u = reinterpret_cast<const unsigned char*>(p);
      if (pewrol::ascii_run(u, n) != pewrol::plain_ascii_run(u, n)) disagree("ascii_run", at, n);
#if defined(PEWROL_AVX2)
      if (pewrol::host_has_avx2() && pewrol::avx2_text_run(u, n) != pewrol::plain_text_run(u, n))
        disagree("text_run, 32 bytes to a test,", at, n);
#endif
      if (pewrol::crc32_fast(0, {p, n}) != pewrol::crc32_plain(0, {p, n})) disagree("crc32", at, n);
      check_marks<pewrol::marks::csv>("the csv marks", p, n, at);
      check_marks<pewrol::marks::json>("the json marks", p, n, at);
      check_marks<pewrol::marks::vcard>("the vcard marks", p, n, at);
      check_marks<pewrol::print::marks::not_printable>("the WinAnsi mapping's marks", p, n, at);
      check_marks<pewrol::print::marks::escaped>("the PDF string's marks", p, n, at);
    }
  }
}
