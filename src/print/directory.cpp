// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/directory.h"

#include <utility>

#include "print/metrics.h"
#include "print/page_content.h"
#include "print/text_fit.h"
#include "print/winansi.h"

namespace pewrol::print {

const paper letter = {"letter", inch * 17 / 2, inch * 11};
const paper a4 = {"a4", mm * 210, mm * 297};

const paper* find_paper(std::string_view name) {
  if (name == "letter" || name == "Letter") return &letter;
  if (name == "a4" || name == "A4") return &a4;
  return nullptr;
}

namespace {

constexpr length indent = points(10);           // of the lines under an entry's heading
constexpr length wrapped_indent = 2 * indent;   // of a line's continuation
constexpr length block_gap = points(7);         // between entries
constexpr length title_gap = points(12);        // between the title and the columns
constexpr length footer_baseline = points(30);  // above the paper's bottom edge

struct set_line {  // a line of a block as it is set
  font f;
  length size;
  length offset;  // from the column's left edge
  std::string text;
};

// The lines of `text` broken for a column of `width`, the first at `first` from its left edge, the others at
// `rest`.
void add_wrapped(std::vector<set_line>& out, font f, length size, std::string_view text, length width, length first,
                 length rest) {
  bool first_line = true;
  for (std::string& piece : wrap(f, text, size, width - first, width - rest)) {
    out.push_back({f, size, first_line ? first : rest, std::move(piece)});
    first_line = false;
  }
}

length height_of(const std::vector<set_line>& lines) {
  length h = 0;
  for (const set_line& l : lines) h += line_pitch(l.size);
  return h;
}

// The pages as they fill: a column at a time, a line at a time.
class page_filler {
public:
  page_filler(const paper& sheet, std::string_view title) : sheet(sheet) {
    column_width = (sheet.width - 2 * directory_margin - directory_gutter) / 2;
    new_page();
    // The title, centred, broken into lines where it is wider than the page.
    const length width = sheet.width - 2 * directory_margin;
    for (const std::string& line : wrap(font::bold, title, directory_title_size, width, width)) {
      const length x = (sheet.width - text_length(font::bold, line, directory_title_size)) / 2;
      pages.back().text(font::bold, directory_title_size, x, y - baseline_below_line_top(directory_title_size), line);
      y -= line_pitch(directory_title_size);
    }
    if (!title.empty()) y -= title_gap;
    column_top = y;
  }

  length room() const { return y - directory_margin; }
  bool at_column_top() const { return y == column_top; }
  // The height of a column on a page after the first, which the title does not shorten.
  length full_column() const { return sheet.height - 2 * directory_margin; }

  void next_column() {
    if (column == 0) {
      column = 1;
    } else {
      new_page();
      column = 0;
    }
    y = column_top;
  }

  void put(const set_line& l) {
    const length x = directory_margin + column * (column_width + directory_gutter) + l.offset;
    pages.back().text(l.f, l.size, x, y - baseline_below_line_top(l.size), l.text);
    y -= line_pitch(l.size);
  }
  void skip(length h) { y -= h; }

  length width() const { return column_width; }
  std::vector<page_content>& all() { return pages; }

private:
  void new_page() {
    pages.emplace_back();
    column_top = y = sheet.height - directory_margin;
  }

  const paper& sheet;
  std::vector<page_content> pages;
  length column_width;
  int column = 0;
  length column_top = 0;  // where a column of this page begins
  length y = 0;           // the top of the next line
};

}  // namespace

directory_writer::directory_writer(byte_sink& out, const paper& p) : out(out), sheet(p) {}

void directory_writer::add(const directory_entry& e) {
  entry stored;
  std::uint64_t& unmapped = result.unmapped;
  std::string heading = e.surname;
  if (!e.surname.empty() && !e.names.empty()) heading += ", ";
  heading += e.names;
  stored.heading = to_winansi(heading, unmapped);
  for (const auto* lines : {&e.postal_lines, &e.phones, &e.emails})
    for (const std::string& line : *lines)
      if (!line.empty()) stored.details.push_back(to_winansi(line, unmapped));
  if (!e.children.empty()) {
    std::string children = "Children: ";
    for (std::size_t i = 0; i < e.children.size(); ++i) {
      if (i > 0) children += ", ";
      append_winansi(children, e.children[i], unmapped);
    }
    stored.details.push_back(std::move(children));
  }
  entries.push_back(std::move(stored));
  ++result.entries;
}

directory_result directory_writer::finish(const document_info& info) {
  std::uint64_t title_unmapped = 0;  // counted with the entries' characters
  page_filler pages(sheet, to_winansi(info.title, title_unmapped));
  result.unmapped += title_unmapped;
  const length width = pages.width();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const entry& e = entries[i];
    std::vector<set_line> lines;
    add_wrapped(lines, font::bold, directory_heading_size, e.heading, width, 0, indent);
    for (const std::string& d : e.details)
      add_wrapped(lines, font::regular, directory_text_size, d, width, indent, wrapped_indent);
    if (lines.empty()) continue;
    const length height = height_of(lines);
    if (height <= pages.full_column()) {
      // A block that fits a column is never split: it goes to the next column with room for it (on the first
      // page that may be two columns on, where the title shortens the columns).
      while (height > pages.room()) pages.next_column();
      for (const set_line& l : lines) pages.put(l);
    } else {
      // Taller than a column: from the top of one, and on in the next ones under its heading again.
      result.split.push_back(i);
      if (!pages.at_column_top()) pages.next_column();
      std::vector<set_line> again;
      add_wrapped(again, font::bold, directory_heading_size, e.heading + " (continued)", width, 0, indent);
      for (const set_line& l : lines) {
        if (line_pitch(l.size) > pages.room()) {
          pages.next_column();
          for (const set_line& h : again) pages.put(h);
        }
        pages.put(l);
      }
    }
    pages.skip(block_gap);
  }

  // The page numbers, and the file.
  pdf_writer pdf(out);
  std::vector<page_content>& all = pages.all();
  for (std::size_t n = 0; n < all.size(); ++n) {
    std::string number = "Page ";
    append_integer(number, static_cast<std::int64_t>(n + 1));
    number += " of ";
    append_integer(number, static_cast<std::int64_t>(all.size()));
    const length x = (sheet.width - text_length(font::regular, number, directory_footer_size)) / 2;
    all[n].text(font::regular, directory_footer_size, x, footer_baseline, number);
    pdf.add_page(sheet.width, sheet.height, all[n].bytes());
    all[n] = page_content();  // what is written need not be kept
  }
  result.too_large = !pdf.finish(info);
  result.pages = pdf.pages();
  return std::move(result);
}

}  // namespace pewrol::print
