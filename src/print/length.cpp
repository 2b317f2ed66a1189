// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/length.h"

#include <charconv>

namespace pewrol::print {

void append_integer(std::string& out, std::int64_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

std::int64_t thousandths(length v) {
  // v * 1000 / 12700 = v * 10 / 127, rounded half away from zero. The lengths of a page are far below the
  // 2^63 / 10 where the product would overflow.
  const std::int64_t a = v < 0 ? -v : v;
  const std::int64_t milli = (a * 10 + 63) / 127;
  return v < 0 ? -milli : milli;
}

char* put_thousandths(char* at, std::int64_t milli) {
  if (milli < 0) *at++ = '-', milli = -milli;
  const auto m = static_cast<std::uint64_t>(milli);
  const std::uint64_t frac = m % 1000;
  at = std::to_chars(at, at + 20, m / 1000).ptr;
  if (frac == 0) return at;
  *at++ = '.';
  *at++ = static_cast<char>('0' + frac / 100);
  if (frac % 100 == 0) return at;
  *at++ = static_cast<char>('0' + frac / 10 % 10);
  if (frac % 10 == 0) return at;
  *at++ = static_cast<char>('0' + frac % 10);
  return at;
}

char* put_points(char* at, length v) { return put_thousandths(at, thousandths(v)); }

void append_points(std::string& out, length v) {
  char buf[max_points_chars];
  out.append(buf, put_points(buf, v));
}

}  // namespace pewrol::print
