// page.cpp - reading the directory file page by page, and cutting the households
// out of the page's columns.
#include "page.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "family.h"

namespace {
constexpr std::size_t read_max = 108;    // characters one read takes at most
constexpr std::size_t min_line = 3;      // shorter lines belong to no page
constexpr std::ptrdiff_t head_line = 4;  // index of the column heading line
constexpr std::ptrdiff_t first_fam = 6;  // the first household line of a page
constexpr std::size_t malformed_list = 12;  // lines listed of a malformed page
constexpr std::size_t bufsize = 1 << 16;     // bytes read from the file at a time
constexpr char footer[] = "Church use only";
// The column heading: its first 20 characters are compared, its last E is not.
constexpr std::string_view heading = std::string_view("SURNAME/ADDRESS/PHONE").substr(0, 20);
constexpr std::string_view totals = "Total H";  // at column 29 of a closing totals line
constexpr std::size_t totals_col = 29;
constexpr int ctrl_z = 26;               // ends the file, as in a DOS text file

// Columns of a household block.
constexpr std::ptrdiff_t name_col = 0, head_col = 31, addr_col = 2, kid_col = 33;
}  // namespace

namespace {
// A stream read as the directory file.
class stream_input : public input {
public:
  explicit stream_input(std::istream& i) : in(i) {}
  std::ptrdiff_t read(char* p, std::size_t n) override {
    in.read(p, static_cast<std::streamsize>(n));
    if (in.bad()) return -1;
    return static_cast<std::ptrdiff_t>(in.gcount());
  }

private:
  std::istream& in;
};
}  // namespace

page::page(std::unique_ptr<input> in, const std::string& fn, std::ostream& c)
    : fp(std::move(in)), con(c), name(fn) {
  if (!fp) {
    con << " File open on " << fn << " failed.\n";
    rc = 3;
  }
}

page::page(std::istream& in, const std::string& fn, std::ostream& c)
    : page(std::make_unique<stream_input>(in), fn, c) {}

bool page::fill() {
  if (rc) return false;  // reported once; nothing more is read
  if (buf.empty()) buf.resize(bufsize);
  const std::ptrdiff_t got = fp->read(buf.data(), buf.size());
  pos = 0;
  end = got > 0 ? static_cast<std::size_t>(got) : 0;
  if (got < 0) {  // a read error, not the end of the file
    con << "Read failed on " << name << "\n";
    rc = 3;
    end = 0;
    return false;
  }
  return end > 0;
}

// Reads up to read_max characters, stopping after a line feed. CR LF reads as LF;
// a CR followed by anything else stays a character. Returns false when the read
// found the end of the file before any character.
bool page::read_line() {
  raw.clear();
  if (eof) return false;
  while (raw.size() < read_max) {
    if (pos == end && !fill()) {
      eof = true;
      break;
    }
    // Take the plain characters of the buffer in one piece, up to the first
    // byte that needs a look: LF, CR or Ctrl-Z.
    const char* p = buf.data() + pos;
    const std::size_t n = std::min(end - pos, read_max - raw.size());
    std::size_t k = 0;
    for (; k < n; ++k) {
      const auto b = static_cast<unsigned char>(p[k]);
      if (b <= ctrl_z && (b == '\n' || b == '\r' || b == ctrl_z)) break;
    }
    raw.append(p, k);
    pos += k;
    if (k == n) continue;
    const char c = p[k];
    ++pos;
    if (c == ctrl_z) {
      eof = true;
      break;
    }
    if (c == '\r') {
      if (pos == end) fill();
      if (pos < end && buf[pos] == '\n') {
        ++pos;
        raw.push_back('\n');
        break;
      }
      raw.push_back('\r');
      continue;
    }
    raw.push_back('\n');
    break;
  }
  return !raw.empty();
}

int16_t page::load() {
  line_cnt = 0;  // lines keeps its strings, and their storage, for this page's lines
  if (fp == nullptr || rc != 0 || eof) return 0;

  std::size_t indent = 110;  // fewest leading spaces seen on this page so far
  std::size_t n = 0;
  while (read_line()) {
    if (rc) return 0;
    // A NUL ends the line's text; what follows it still counted toward the read.
    std::size_t len = std::min(raw.find('\0'), raw.size());
    while (len > 1 && isblk(raw[len - 1])) --len;  // the first character always stays
    if (len < min_line) continue;
    std::string_view text(raw.data(), len);
    if (text.find(footer) != std::string_view::npos) break;
    std::size_t lead = text.find_first_not_of(' ');
    indent = std::min(indent, lead);
    std::string_view kept = text.substr(indent);
    if (n == lines.size()) lines.emplace_back(kept);
    else lines[n].assign(kept);
    ++n;
  }
  if (rc) return 0;

  // A closing totals line and the line before it are no part of the page.
  if (n > 0) {
    const std::string& last = lines[n - 1];
    if (last.size() >= totals_col + totals.size() &&
        std::string_view(last).substr(totals_col, totals.size()) == totals) {
      --n;
      if (n > 0) --n;
    }
  }
  line_cnt = static_cast<std::ptrdiff_t>(n);

  if (line_cnt == 0) return 1;  // an empty page: no test, no message
  if (line_cnt > head_line && std::string_view(lines[head_line]).substr(0, heading.size()) == heading) {
    lines_used = first_fam;
  } else {
    con << "Malformed page.\n";
    for (std::size_t i = 0; i < n && i < malformed_list; ++i) con << ':' << lines[i];
  }
  return 1;
}

char page::at(std::ptrdiff_t i, std::ptrdiff_t col) const {
  if (i >= line_cnt) return ' ';
  const std::string& l = line(i);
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
        con << "Error 93 - seperator line found at different places.\n" << line(L) << "\n";
      sepline = i;  // the children's separator ends the block
      break;
    }
    wfam.childline(fld(i, kid_col));
  }

  if (sepline == 0) {
    if (i < line_cnt) {  // the children stopped on a line of the page: no separator anywhere
      con << " sepline never set.\n" << L << ' ' << line_cnt << ' ' << i << "\n" << line(line_cnt - 1) << "\n";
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
  return line(lines_used).find("(Cont") != std::string::npos ? 1 : 0;
}

void page::finish_fam(family& wfam) {
  // A continuation with no household held belongs to nobody: its children are
  // skipped rather than given to the next household.
  const bool orphan = !wfam.held();
  if (orphan) con << "Continued household has no start.\n" << line(lines_used) << "\n";

  std::ptrdiff_t sepline = 0;
  for (std::ptrdiff_t i = lines_used; i < line_cnt && !isblk(at(i, kid_col)); ++i) {
    if (at(i, kid_col) == '-') {
      sepline = i;
      break;
    }
    if (!orphan) wfam.childline(fld(i, kid_col));
  }
  if (sepline == 0) {
    con << " sepline never set.\n";
    rc = 2;
    return;
  }
  lines_used = sepline + 1;
}
