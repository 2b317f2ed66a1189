// page.cpp - reading the directory file page by page, and cutting the households
// out of the page's columns.
#include "page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "console.h"
#include "family.h"
#include "messages.h"

namespace pewrol {

namespace {
constexpr std::size_t read_max = 108;    // characters one read takes at most
constexpr std::size_t min_line = 3;      // shorter lines belong to no page
constexpr std::ptrdiff_t head_line = 4;  // index of the column heading line
constexpr std::ptrdiff_t first_fam = 6;  // the first household line of a page
constexpr std::size_t malformed_list = 12;  // lines listed of a malformed page
constexpr std::size_t bufsize = 1 << 17;     // the read buffer's first size; it grows for a longer page
constexpr std::string_view footer = "Church use only";
// The column heading: its first 20 characters are compared, its last E is not.
constexpr std::string_view heading = std::string_view("SURNAME/ADDRESS/PHONE").substr(0, 20);
constexpr std::string_view totals = "Total H";  // at column 29 of a closing totals line
constexpr std::size_t totals_col = 29;
constexpr int ctrl_z = 26;               // ends the file, as in a DOS text file
constexpr unsigned ctrl_z_plus_1 = ctrl_z + 1;

// Columns of a household block.
constexpr std::ptrdiff_t name_col = 0, head_col = 31, addr_col = 2, kid_col = 33;

// Index of the first byte of p[i, n) below 27 (LF, CR, NUL, Ctrl-Z, tab and the
// other control characters up to Ctrl-Z), or n. On a little-endian host, eight
// bytes at a time: a byte b < 27 is the only kind for which (b - 27) borrows
// and leaves the top bit set with b's own top bit clear, and no borrow reaches
// the bytes below the first such byte, so the lowest flag found is exact.
std::size_t first_control(const char* p, std::size_t i, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (const uint64_t hit = (w - ones * ctrl_z_plus_1) & ~w & tops)
        return i + static_cast<std::size_t>(std::countr_zero(hit)) / 8;
    }
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) < ctrl_z_plus_1) return i;
  return n;
}
}  // namespace

namespace {
// A stream read as the directory file.
class stream_input : public input {
public:
  explicit stream_input(std::istream& i) : in(i) {}
  status read(char* p, std::size_t n, std::size_t& got) override {
    in.read(p, static_cast<std::streamsize>(n));
    got = in.bad() ? 0 : static_cast<std::size_t>(in.gcount());
    return in.bad() ? status::from_errno(EIO) : status();
  }

private:
  std::istream& in;
};
}  // namespace

page::page(std::unique_ptr<input> in, const std::string& fn, std::ostream& c)
    : fp(std::move(in)), con(c), name(fn) {}

page::page(std::istream& in, const std::string& fn, std::ostream& c)
    : page(std::make_unique<stream_input>(in), fn, c) {}

bool page::fill() {
  if (rc) return false;  // reported once; nothing more is read
  if (buf.empty()) buf.resize(bufsize);
  if (buf.size() - end < bufsize / 2) {
    // Make room: the page held goes to the front when it fills at most half the
    // buffer, else the buffer grows. Lines are kept as offsets from base, so
    // neither disturbs them.
    const std::size_t live = end - base;
    if (live <= buf.size() / 2) {
      std::memmove(buf.data(), buf.data() + base, live);
      pos -= base;
      special -= base;
      if (foot_hi < base) foot_match = false, foot_hi = base;
      foot_lo = std::max(foot_lo, base) - base;
      foot_hi -= base;
      end = live;
      base = 0;
    } else {
      buf.resize(buf.size() * 2);
    }
  }
  std::size_t got = 0;
  if (const status s = fp->read(buf.data() + end, buf.size() - end, got); !s.ok()) {  // not the end of the file
    say_failed(con, s, msg::read_failed, name);
    rc = 3;
    return false;
  }
  const bool none = special == end;  // no NUL or Ctrl-Z up to here: look in the new bytes
  end += got;
  if (none) special = find_special(end - got);
  return got > 0;
}

// Reads up to read_max characters, stopping after a line feed. CR LF reads as
// one LF; a CR followed by anything else stays a character; Ctrl-Z ends the
// file. The file is read further only when the line needs its next byte. On
// true, the line's bytes are at off from base: len of them before the line end,
// or before a NUL, which ends the line's text. False when the read found the
// end of the file before any character.
bool page::read_line(std::size_t& off, std::size_t& len) {
  if (eof) return false;
  off = pos - base;
  std::size_t j = 0;            // bytes of the line looked at
  std::size_t used = 0;         // characters the read takes (a CR LF is one)
  std::size_t taken = 0;        // bytes it takes from the file
  std::size_t text = read_max;  // where a NUL ended the text
  for (;;) {
    if (base + off + j == end && !fill()) {  // the file ends inside the line
      eof = true;
      used = taken = len = j;
      break;
    }
    const char* p = buf.data() + base + off;
    const std::size_t lim = std::min(end - base - off, read_max);
    if (base + off + lim <= special) {  // no NUL or Ctrl-Z ahead: only a LF ends the line
      const void* lf = std::memchr(p + j, '\n', lim - j);
      j = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : lim;
    } else {
      j = first_control(p, j, lim);
    }
    if (j == lim) {
      if (lim < read_max) continue;  // the buffer ended first: read on
      // A full read. When its last character is the CR of a CR LF, the LF is
      // left to the next read, which it ends alone: that line has no text and
      // is dropped, as the CR LF read whole would leave nothing behind.
      used = taken = len = read_max;
      break;
    }
    const char c = p[j];
    if (c == '\n') {
      len = j;
      used = taken = j + 1;
      break;
    }
    if (c == ctrl_z) {  // no character of the line
      eof = true;
      used = len = j;
      taken = j + 1;
      break;
    }
    if (c == '\0') text = std::min(text, j);
    ++j;  // a CR, a tab or another control character: part of the line
  }
  pos = base + off + taken;
  if (pos > special) special = find_special(pos);
  len = std::min(len, text);
  return used > 0;
}

void page::find_footer(std::size_t t, std::size_t last) {
  // What is known covers [foot_lo, foot_hi): no footer there, and one at
  // foot_hi when foot_match. A line past it starts a search of its own, so
  // that words before the line (after a NUL, or the part of a long line the
  // read before took) are never taken for its footer.
  if (t < foot_lo || foot_hi < t) {  // nothing known from t on
    foot_lo = foot_hi = t;
    foot_match = false;
  }
  if (!foot_match && foot_hi <= last) {
    // One search runs on through everything read so far: one for many lines.
    const std::size_t k = std::string_view(buf.data() + foot_hi, end - foot_hi).find(footer);
    if (k != std::string_view::npos) {
      foot_hi += k;
      foot_match = true;
    } else {
      foot_hi = end - footer.size() + 1;  // the line lies in what was read, so end - foot_hi >= footer.size()
    }
  }
}

std::size_t page::find_special(std::size_t from) const {
  const char* p = buf.data();
  const void* z = std::memchr(p + from, '\0', end - from);
  const std::size_t to = z ? static_cast<std::size_t>(static_cast<const char*>(z) - p) : end;
  const void* e = std::memchr(p + from, ctrl_z, to - from);
  return e ? static_cast<std::size_t>(static_cast<const char*>(e) - p) : to;
}

int16_t page::load() {
  line_cnt = 0;
  lines.clear();
  if (fp == nullptr || rc != 0 || eof) return 0;
  base = pos;  // the page before is done with

  std::size_t indent = 110;  // fewest leading spaces seen on this page so far
  // The common case is done here, on local copies of the reader's state that
  // only read_line() changes: a whole read's bytes are at hand and hold no NUL
  // or Ctrl-Z, so the line is what comes before a LF.
  const char* data = buf.data() + base;  // the page held
  std::size_t at = pos - base;           // the next read, from data
  std::size_t fast_end = eof ? 0 : std::min(end, special) - base;
  for (;;) {
    std::size_t off = at, len = 0;
    if (at + read_max <= fast_end) {
      const void* lf = std::memchr(data + at, '\n', read_max);
      len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - (data + at)) : read_max;
      at += lf ? len + 1 : read_max;
    } else {
      pos = base + at;
      const bool got = read_line(off, len);
      if (rc) return 0;
      data = buf.data() + base;  // the buffer may have moved or grown
      at = pos - base;
      fast_end = eof ? 0 : std::min(end, special) - base;
      if (!got) break;
    }
    const char* t = data + off;
    len = trim_len(t, len);
    if (len < min_line) continue;
    if (len >= footer.size()) {
      const std::size_t from = base + off, last = from + len - footer.size();  // where the footer could start
      if (!(foot_match && foot_hi >= from && from >= foot_lo)) find_footer(from, last);
      if (foot_match && foot_hi <= last) break;
    }
    // The line's last character is not blank, so this stops inside the line.
    std::size_t lead = 0;
    while (lead < indent && t[lead] == ' ') ++lead;
    indent = lead;
    lines.push_back({off + indent, len - indent});
  }
  pos = base + at;
  if (rc) return 0;

  // A closing totals line and the line before it are no part of the page.
  std::size_t n = lines.size();
  if (n > 0) {
    const std::string_view last = line(static_cast<std::ptrdiff_t>(n - 1));
    if (last.size() >= totals_col + totals.size() && last.substr(totals_col, totals.size()) == totals) {
      --n;
      if (n > 0) --n;
    }
  }
  lines.resize(n);
  line_cnt = static_cast<std::ptrdiff_t>(n);

  if (line_cnt == 0) return 1;  // an empty page: no test, no message
  if (line_cnt > head_line && line(head_line).substr(0, heading.size()) == heading) {
    lines_used = first_fam;
  } else {
    say(con, msg::malformed_page);
    for (std::size_t i = 0; i < n && i < malformed_list; ++i)
      say(con, msg::malformed_line, quoted{line(static_cast<std::ptrdiff_t>(i))});
  }
  return 1;
}

char page::at(std::ptrdiff_t i, std::ptrdiff_t col) const {
  if (i >= line_cnt) return ' ';
  const std::string_view l = line(i);
  return col < static_cast<std::ptrdiff_t>(l.size()) ? l[static_cast<std::size_t>(col)] : ' ';
}

std::string_view page::fld(std::ptrdiff_t i, std::ptrdiff_t col) const {
  std::string_view l = line(i);
  return col < static_cast<std::ptrdiff_t>(l.size()) ? l.substr(static_cast<std::size_t>(col))
                                                     : std::string_view();
}

void page::put_fam(family& wfam) {
  const std::ptrdiff_t L = lines_used;
  if (L >= line_cnt) return;
  wfam.famname(fld(L, name_col));
  wfam.dadname(fld(L, head_col));

  if (at(L + 1, addr_col) == '-') {  // a one-line block: surname and head alone
    lines_used = L + 2;
    return;
  }

  std::ptrdiff_t kidline = L + 2;  // on the second line, column 33 is the spouse's
  std::ptrdiff_t sepline = 0;      // 0: none found; line 0 is heading, never a separator
  if (!isblk(at(L + 1, head_col)))
    wfam.momname(fld(L + 1, head_col));
  else
    kidline = L + 1;

  for (std::ptrdiff_t i = L + 1; i < line_cnt && !isblk(at(i, addr_col)); ++i) {
    if (at(i, addr_col) == '-') {
      sepline = i;
      break;
    }
    wfam.addrline(fld(i, addr_col));
  }

  std::ptrdiff_t i = kidline;
  for (; i < line_cnt && !isblk(at(i, kid_col)); ++i) {
    if (at(i, kid_col) == '-') {
      if (sepline != 0 && sepline != i)
        say(con, msg::error_93, quoted{line(L)});
      sepline = i;  // the children's separator ends the block
      break;
    }
    wfam.childline(fld(i, kid_col));
  }

  if (sepline == 0) {
    if (i < line_cnt) {  // the children stopped on a line of the page: no separator anywhere
      say(con, msg::sepline_block, L, line_cnt, i, quoted{line(line_cnt - 1)});
      rc = 2;
      return;
    }
    sepline = line_cnt;  // the household runs on into the next page
  }
  lines_used = sepline + 1;
}

int16_t page::more_families() const { return lines_used < line_cnt ? 1 : 0; }

int16_t page::contd() const {
  if (lines_used >= line_cnt) return 0;
  return line(lines_used).find("(Cont") != std::string_view::npos ? 1 : 0;
}

void page::finish_fam(family& wfam) {
  // A continuation with no household held belongs to nobody: its children are
  // skipped rather than given to the next household.
  const bool orphan = !wfam.held();
  if (orphan) say(con, msg::continued_no_start, quoted{line(lines_used)});

  std::ptrdiff_t sepline = 0;
  for (std::ptrdiff_t i = lines_used; i < line_cnt && !isblk(at(i, kid_col)); ++i) {
    if (at(i, kid_col) == '-') {
      sepline = i;
      break;
    }
    if (!orphan) wfam.childline(fld(i, kid_col));
  }
  if (sepline == 0) {
    say(con, msg::sepline_continued);
    rc = 2;
    return;
  }
  lines_used = sepline + 1;
}

}  // namespace pewrol
