// page.cpp - reading the directory file page by page, and cutting the households
// out of the pages' columns.
#include "read/page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <istream>

namespace pewrol {

namespace {
constexpr std::size_t read_max = 108;    // characters one read takes at most
constexpr std::size_t min_line = 3;      // shorter lines belong to no page
constexpr std::ptrdiff_t head_line = 4;  // index of the column heading line
constexpr std::ptrdiff_t first_fam = 6;  // the first household line of a page
constexpr std::size_t malformed_list = 12;  // lines listed of a malformed page
constexpr std::ptrdiff_t block_lines = 8;  // lines of a malformed page searched for where its households begin
constexpr std::size_t first_bufsize = 1 << 12;  // the read buffer's first size: a small file takes little
constexpr std::size_t bufsize = 1 << 17;        // the size it grows to while reads fill it; past it, for a longer page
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

page::page(std::unique_ptr<input> in, const std::string& fn, note_sink& n, std::size_t w)
    : fp(std::move(in)), notes(n), name(fn), window(std::max<std::size_t>(w, 16)) {}

page::page(std::istream& in, const std::string& fn, note_sink& n, std::size_t w)
    : page(std::make_unique<stream_input>(in), fn, n, w) {}

bool page::fill() {
  if (!ended.ok()) return false;  // noted once; nothing more is read
  if (buf.empty()) buf.resize(first_bufsize);
  if (buf.size() - end < std::min(buf.size(), bufsize) / 2) {
    // Make room: what is still needed (from the first line kept, or the next
    // read) goes to the front when it fills at most half the buffer, and the
    // lines kept move with it; else the buffer grows. It grows as well while
    // it is small and the reads fill it: the file is long, and takes longer
    // reads.
    const std::size_t base = lines.empty() ? pos : lines.front().at;
    const std::size_t live = end - base;
    if (live <= buf.size() / 2 && !(filled && buf.size() < bufsize)) {
      std::memmove(buf.data(), buf.data() + base, live);
      for (span& l : lines) l.at -= base;
      pos -= base;
      special -= base;
      if (foot_hi < base) foot_match = false, foot_hi = base;
      foot_lo = std::max(foot_lo, base) - base;
      foot_hi -= base;
      end = live;
    } else {
      buf.resize(buf.size() * 2);
    }
  }
  std::size_t got = 0;
  if (const status s = fp->read(buf.data() + end, buf.size() - end, got); !s.ok()) {  // not the end of the file
    notes.add({note::read_failed, {name}, s});
    ends(outcome::system(s));
    return false;
  }
  filled = got == buf.size() - end;
  const bool none = special == end;  // no NUL or Ctrl-Z up to here: look in the new bytes
  end += got;
  if (none) special = find_special(end - got);
  return got > 0;
}

// Reads up to read_max characters, stopping after a line feed. CR LF reads as
// one LF; a CR followed by anything else stays a character; Ctrl-Z ends the
// file. The file is read further only when the line needs its next byte. On
// true, the line's bytes are at buf[off]: len of them before the line end, or
// before a NUL, which ends the line's text, and took_lf says whether the read
// ended the file's line. False when the read found the end of the file before
// any character.
bool page::read_line(std::size_t& off, std::size_t& len, bool& took_lf) {
  took_lf = false;
  if (eof) return false;
  std::size_t from = pos;       // where the line starts, from the front of buf (which fill() may move)
  std::size_t j = 0;            // bytes of the line looked at
  std::size_t used = 0;         // characters the read takes (a CR LF is one)
  std::size_t taken = 0;        // bytes it takes from the file
  std::size_t text = read_max;  // where a NUL ended the text
  for (;;) {
    if (from + j == end) {
      const bool more_read = fill();
      from = pos;  // where fill() moved the line to
      if (!more_read) {  // the file ends inside the line
        eof = true;
        used = taken = len = j;
        break;
      }
    }
    const char* p = buf.data() + from;
    const std::size_t lim = std::min(end - from, read_max);
    if (from + lim <= special) {  // no NUL or Ctrl-Z ahead: only a LF ends the line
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
      took_lf = true;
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
  off = from;
  pos = from + taken;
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

void page::let_go() {
  // The last three lines read stay: a totals line and the one before it go
  // only when the page has ended, and a message may quote the page's last
  // line, the one before those two.
  const std::ptrdiff_t upto = std::min(keep_from, line_cnt - 3);
  if (upto - first < static_cast<std::ptrdiff_t>(window / 2)) return;  // in batches, not line by line
  lines.erase(lines.begin(), lines.begin() + (upto - first));
  first = upto;
}

void page::read_lines(std::ptrdiff_t until) {
  if (page_done || !ended.ok()) return;
  let_go();
  // The common case is done here, on local copies of the reader's state that
  // only read_line() changes: a whole read's bytes are at hand and hold no NUL
  // or Ctrl-Z, so the line is what comes before a LF.
  const char* data = buf.data();
  std::size_t at = pos;  // the next read
  std::size_t fast_end = eof ? 0 : std::min(end, special);
  bool footer_met = false, file_ended = false;
  std::uint64_t number = line_no;  // the file's line the next read begins in
  std::size_t margin = indent;     // fewest leading spaces seen on this page so far
  // Lines are read on through the bytes at hand; `until` is looked at when
  // they are used up, so what is held stays within a buffer's worth of lines
  // past it.
  auto read = [&] { return first + static_cast<std::ptrdiff_t>(lines.size()); };
  for (;;) {
    std::size_t off = at, len = 0;
    bool took_lf;
    if (at + read_max <= fast_end) {
      const void* lf = std::memchr(data + at, '\n', read_max);
      len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - (data + at)) : read_max;
      took_lf = lf != nullptr;
      at += lf ? len + 1 : read_max;
    } else {
      if (read() >= until) break;
      pos = at;
      const bool got = read_line(off, len, took_lf);
      if (!ended.ok()) {
        line_cnt = read();
        indent = margin;
        return;
      }
      data = buf.data();  // the buffer may have moved or grown
      at = pos;
      fast_end = eof ? 0 : std::min(end, special);
      if (!got) {
        file_ended = true;
        break;
      }
    }
    const std::uint64_t this_line = number;
    number += took_lf;
    const char* t = data + off;
    len = trim_len(t, len);
    if (len < min_line) continue;
    if (len >= footer.size()) {
      const std::size_t last = off + len - footer.size();  // where the footer could start
      if (!(foot_match && foot_hi >= off && off >= foot_lo)) find_footer(off, last);
      if (foot_match && foot_hi <= last) {
        footer_met = true;
        break;
      }
    }
    // The line's last character is not blank, so this stops inside the line.
    std::size_t lead = 0;
    while (lead < margin && t[lead] == ' ') ++lead;
    margin = lead;
    lines.push_back({off + margin, len - margin, this_line});
  }
  pos = at;
  line_cnt = read();
  line_no = number;
  indent = margin;
  if (footer_met || file_ended)
    page_end();
  else
    known = line_cnt - 2;  // the last two may yet be a totals block
}

void page::page_end() {
  page_done = true;
  // A closing totals line and the line before it are no part of the page.
  std::ptrdiff_t n = line_cnt;
  if (n > 0) {
    const std::string_view last = line(n - 1);
    if (last.size() >= totals_col + totals.size() && last.substr(totals_col, totals.size()) == totals) {
      --n;
      if (n > 0) --n;
    }
  }
  lines.resize(static_cast<std::size_t>(std::max<std::ptrdiff_t>(n - first, 0)));
  line_cnt = known = n;
  if (n > 0) lines_seen = true;
}

bool page::more(std::ptrdiff_t i) {
  while (!page_done && ended.ok() && i >= known) read_lines(line_cnt + static_cast<std::ptrdiff_t>(window));
  return i < known;
}

std::ptrdiff_t page::count() {
  while (!page_done && ended.ok()) read_lines(line_cnt + static_cast<std::ptrdiff_t>(window));
  return line_cnt;
}

void page::note_about(run_note n, std::ptrdiff_t quoted_line) {
  n.about.emplace();
  if (quoted_line >= first && quoted_line < first + static_cast<std::ptrdiff_t>(lines.size())) {
    n.about->text = line(quoted_line);
    n.about->number = lines[static_cast<std::size_t>(quoted_line - first)].number;
  }
  notes.add(n);
}

bool page::load() {
  // A page is left only once it has been read to its end; should one not be,
  // the rest of it goes now, unread.
  while (!page_done && ended.ok()) {
    keep_from = line_cnt;
    read_lines(line_cnt + static_cast<std::ptrdiff_t>(window));
  }
  lines.clear();
  first = line_cnt = known = keep_from = 0;
  if (!ended.ok() || eof) return false;

  page_done = false;
  indent = 110;
  read_lines(static_cast<std::ptrdiff_t>(window));
  if (!ended.ok()) return false;

  if (page_done && line_cnt == 0) return true;  // an empty page: no test, no message
  lines_seen = true;
  if (has(head_line) && line(head_line).substr(0, heading.size()) == heading) {
    lines_used = first_fam;
    heading_seen = true;
  } else {
    note_about({note::malformed_page}, 0);
    // The listing's items share one line, which the note that follows ends.
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(malformed_list) && has(i); ++i)
      notes.add({note::malformed_line, {note_arg::quote(line(i))}});
    const note from = households_start();
    // The note quotes the line the households are read from, or the page's
    // first when there is none; the lines before it go only after that.
    note_about({from}, from != note::malformed_no_households && has(lines_used) ? lines_used : 0);
    keep_from = lines_used;
  }
  return true;
}

note page::households_start() {
  // The rule under the heading block, wherever a damaged or shifted block
  // put it: the households follow it, as on a page with the heading.
  for (std::ptrdiff_t i = 0; i < block_lines && has(i); ++i) {
    const std::string_view l = line(i);
    const auto text = std::find_if(l.begin(), l.end(), [](char c) { return !isblk(c); });
    if (text != l.end() && *text == '=') {
      lines_used = i + 1;
      return note::malformed_after_rule;
    }
  }
  // No heading block: the first line that begins a household, or a household
  // continued from the page before, which contd() then finds at the cursor.
  for (std::ptrdiff_t i = 0; i < block_lines && has(i); ++i) {
    const view v = current();
    if ((!isblk(v.at(i, name_col)) && !isblk(v.at(i, head_col))) || line(i).find("(Cont") != std::string_view::npos) {
      lines_used = i;
      return note::malformed_from_household;
    }
  }
  // A cover, a calendar, a page of notices: none of it is a household.
  lines_used = std::numeric_limits<std::ptrdiff_t>::max();
  return note::malformed_no_households;
}

void page::separators_apart(std::ptrdiff_t start) {
  note_about({note::separators_apart, {note_arg::quote(line(start))}}, start);
}

void page::no_separator(std::ptrdiff_t start, std::ptrdiff_t stop) {
  // The message needs the page's size and its last line, which reading on to
  // the page's end keeps; no line before is needed.
  keep_from = std::numeric_limits<std::ptrdiff_t>::max();
  const std::ptrdiff_t n = count();
  if (!ended.ok()) return;  // a read failed on the way, and that failure ends the run
  note_about({note::household_without_separator, {start, n, stop, note_arg::quote(line(n - 1))}}, n - 1);
  ends(outcome::content());
}

bool page::too_many(const family& h, std::ptrdiff_t start) {
  static_assert(most_rows == 65535, "the message says so");
  note_about({note::household_too_large, {note_arg::quote(h.surname())}}, start);
  ends(outcome::content());
  return true;
}

void page::put_fam(family& wfam) {
  const std::ptrdiff_t L = lines_used;
  if (!has(L)) return;
  keep_from = L;
  view v = current();
  // Column col of line i: a blank beyond the line or the page.
  auto at = [&](std::ptrdiff_t i, std::ptrdiff_t col) {
    if (i >= v.known && (v = reach(i), i >= v.known)) return ' ';
    return v.at(i, col);
  };
  wfam.famname(v.fld(L, name_col));
  wfam.dadname(v.fld(L, head_col));

  if (at(L + 1, addr_col) == '-') {  // a one-line block: surname and head alone
    lines_used = keep_from = L + 2;
    return;
  }

  std::ptrdiff_t kidline = L + 2;  // on the second line, column 33 is the spouse's
  std::ptrdiff_t sepline = 0;      // 0: none found; line 0 is heading, never a separator
  if (!isblk(at(L + 1, head_col)))
    wfam.momname(v.fld(L + 1, head_col));
  else
    kidline = L + 1;

  for (std::ptrdiff_t i = L + 1;; ++i) {
    const char c = at(i, addr_col);
    if (isblk(c)) break;
    if (c == '-') {
      sepline = i;
      break;
    }
    if (wfam.address_count() == most_rows && too_many(wfam, L)) return;
    wfam.addrline(v.fld(i, addr_col));
  }

  std::ptrdiff_t i = kidline;
  for (;; ++i) {
    const char c = at(i, kid_col);
    if (isblk(c)) break;
    if (c == '-') {
      if (sepline != 0 && sepline != i) separators_apart(L);
      sepline = i;  // the children's separator ends the block
      break;
    }
    if (wfam.child_count() == most_rows && too_many(wfam, L)) return;
    wfam.childline(v.fld(i, kid_col));
  }

  if (sepline == 0) {
    if (has(i)) {  // the children stopped on a line of the page: no separator anywhere
      no_separator(L, i);
      return;
    }
    sepline = line_cnt;  // the household runs on into the next page
  }
  lines_used = keep_from = sepline + 1;
}

bool page::contd() {
  if (!has(lines_used)) return false;
  return line(lines_used).find("(Cont") != std::string_view::npos;
}

void page::finish_fam(family& wfam) {
  // A continuation with no household held belongs to nobody: its children are
  // skipped rather than given to the next household.
  const std::ptrdiff_t start = lines_used;
  const bool orphan = !wfam.held();
  keep_from = start;
  if (orphan) note_about({note::continued_no_start, {note_arg::quote(line(start))}}, start);

  view v = current();
  std::ptrdiff_t sepline = 0;
  for (std::ptrdiff_t i = start;; ++i) {
    if (i >= v.known && (v = reach(i), i >= v.known)) break;
    const char c = v.at(i, kid_col);
    if (isblk(c)) break;
    if (c == '-') {
      sepline = i;
      break;
    }
    if (orphan) {
      keep_from = i;  // nothing of the lines behind is needed
      continue;
    }
    if (wfam.child_count() == most_rows && too_many(wfam, start)) return;
    wfam.childline(v.fld(i, kid_col));
  }
  if (!ended.ok()) return;  // the children ran on to a read that failed
  if (sepline == 0) {
    note_about({note::continuation_without_separator}, start);
    ends(outcome::content());
    return;
  }
  lines_used = keep_from = sepline + 1;
}

const family* page::next() {
  // Two records in turn: the household handed out stays whole while the
  // next one is cut out of the page into the other.
  auto hand = [&] {
    std::swap(cutting, handed);
    cutting->clear();
    return handed;
  };
  for (;;) {
    if (!ended.ok()) return nullptr;
    switch (where) {
      case stage::load:
        if (!load()) {
          where = stage::done;
          if (!ended.ok() || !cutting->held()) return nullptr;
          return hand();  // the household held when the file ends inside its last page
        }
        // The household held from the page before is whole once this page
        // has shown whether it goes on here.
        if (contd()) finish_fam(*cutting);
        if (!ended.ok()) return nullptr;
        where = stage::extract;
        if (cutting->held()) return hand();
        break;
      case stage::extract:
        put_fam(*cutting);
        if (!ended.ok()) return nullptr;
        // The last household of a page stays held across the next load().
        if (!more_families()) {
          where = stage::load;
          break;
        }
        return hand();
      case stage::done:
        return nullptr;
    }
  }
}

}  // namespace pewrol
