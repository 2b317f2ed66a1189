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
  for (const paper* p : {&letter, &a4}) {
    bool same = name.size() == p->name.size();
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = (name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]) == p->name[i];
    if (same) return p;
  }
  return nullptr;
}

namespace {

constexpr length indent = points(10);           // of the lines under an entry's heading
constexpr length wrapped_indent = 2 * indent;   // of a line's continuation
constexpr length block_gap = points(7);         // between entries
constexpr length title_gap = points(12);        // between the title and the columns
constexpr length footer_baseline = points(30);  // above the paper's bottom edge

// The height of a column on a page after the first, which the title does not shorten.
length full_column(const paper& p) { return p.height - 2 * directory_margin; }

}  // namespace

directory_writer::directory_writer(byte_sink& out, const paper& p, std::string_view title)
    : sheet(p), pdf(out), column_width((p.width - 2 * directory_margin - directory_gutter) / 2) {
  new_page();
  // The title, centred, broken into lines where it is wider than the page.
  const std::string shown = to_winansi(title, result.unmapped);
  const length width = sheet.width - 2 * directory_margin;
  wrap(font::bold, shown, directory_title_size, width, width, pieces);
  for (std::string_view line : pieces) {
    const length x = (sheet.width - text_length(font::bold, line, directory_title_size)) / 2;
    page.text(font::bold, directory_title_size, x, y - baseline_below_line_top(directory_title_size), line);
    y -= line_pitch(directory_title_size);
  }
  if (!pieces.empty()) y -= title_gap;
  column_top = y;
}

void directory_writer::new_page() {
  if (page_number > 0) end_page();
  ++page_number;
  column_top = y = sheet.height - directory_margin;
}

void directory_writer::end_page() {
  std::string number = "Page ";
  append_integer(number, static_cast<std::int64_t>(page_number));
  const length x = (sheet.width - text_length(font::regular, number, directory_footer_size)) / 2;
  page.text(font::regular, directory_footer_size, x, footer_baseline, number);
  pdf.add_page(sheet.width, sheet.height, page.stream());
  page.clear();
}

length directory_writer::room() const { return y - directory_margin; }

void directory_writer::next_column() {
  if (column == 0) {
    column = 1;
  } else {
    new_page();
    column = 0;
  }
  y = column_top;
}

void directory_writer::put(const set_line& l) {
  const length x = directory_margin + column * (column_width + directory_gutter) + l.offset;
  page.text(l.f, l.size, x, y - baseline_below_line_top(l.size), l.text);
  y -= line_pitch(l.size);
}

// The lines of `s` broken for the column, the first at `first` from its left edge, the others at `rest`.
void directory_writer::add_wrapped(std::vector<set_line>& to, font f, length size, std::string_view s, length first,
                                   length rest) {
  wrap(f, s, size, column_width - first, column_width - rest, pieces);
  for (std::size_t i = 0; i < pieces.size(); ++i) to.push_back({f, size, i == 0 ? first : rest, pieces[i]});
}

void directory_writer::add(const directory_entry& e) {
  const std::size_t index = result.entries++;
  // The entry's text, part after part: the heading, the lines under it, the children on one line.
  text.clear();
  ends.clear();
  append_winansi(text, e.surname, result.unmapped);
  if (!e.surname.empty() && !e.names.empty()) text += ", ";
  append_winansi(text, e.names, result.unmapped);
  ends.push_back(text.size());
  for (const auto* part : {&e.postal_lines, &e.phones, &e.emails})
    for (const std::string& line : *part) {
      append_winansi(text, line, result.unmapped);
      ends.push_back(text.size());
    }
  if (!e.children.empty()) {
    text += "Children: ";
    for (std::size_t i = 0; i < e.children.size(); ++i) {
      if (i > 0) text += ", ";
      append_winansi(text, e.children[i], result.unmapped);
    }
    ends.push_back(text.size());
  }
  lines.clear();
  const std::string_view all = text;
  for (std::size_t k = 0, begin = 0; k < ends.size(); begin = ends[k++]) {
    const std::string_view part = all.substr(begin, ends[k] - begin);
    if (k == 0)
      add_wrapped(lines, font::bold, directory_heading_size, part, 0, indent);
    else
      add_wrapped(lines, font::regular, directory_text_size, part, indent, wrapped_indent);
  }
  if (lines.empty()) return;

  length height = 0;
  for (const set_line& l : lines) height += line_pitch(l.size);
  if (height <= full_column(sheet)) {
    // A block that fits a column is never split: it goes to the next column with room for it (on the first page
    // that may be two columns on, where the title shortens the columns).
    while (height > room()) next_column();
    for (const set_line& l : lines) put(l);
  } else {
    // Taller than a column: from the top of one, and on in the next ones under its heading again.
    result.split.push_back(index);
    if (y != column_top) next_column();
    again.assign(all.substr(0, ends[0]));
    again += again.empty() ? "(continued)" : " (continued)";
    again_lines.clear();
    add_wrapped(again_lines, font::bold, directory_heading_size, again, 0, indent);
    for (const set_line& l : lines) {
      if (line_pitch(l.size) > room()) {
        next_column();
        for (const set_line& h : again_lines) put(h);
      }
      put(l);
    }
  }
  y -= block_gap;
}

directory_result directory_writer::finish(const document_info& info) {
  end_page();
  result.too_large = !pdf.finish(info);
  result.pages = pdf.pages();
  return std::move(result);
}

}  // namespace pewrol::print
