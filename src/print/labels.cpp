// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/labels.h"

#include <stdexcept>
#include <utility>

#include "print/metrics.h"
#include "print/text_fit.h"
#include "print/winansi.h"

namespace pewrol::print {

const label_sheet sheet_5160 = {.name = "5160",
                                .page_width = inch * 17 / 2,
                                .page_height = inch * 11,
                                .across = 3,
                                .down = 10,
                                .label_width = inch * 21 / 8,
                                .label_height = inch,
                                .top = inch / 2,
                                .left = inch * 3 / 16,
                                .pitch_across = inch * 11 / 4,
                                .pitch_down = inch};

const label_sheet sheet_l7160 = {.name = "L7160",
                                 .page_width = mm * 210,
                                 .page_height = mm * 297,
                                 .across = 3,
                                 .down = 7,
                                 .label_width = hundredths_of_mm(6350),
                                 .label_height = hundredths_of_mm(3810),
                                 .top = hundredths_of_mm(1515),
                                 .left = hundredths_of_mm(725),
                                 .pitch_across = hundredths_of_mm(6604),
                                 .pitch_down = hundredths_of_mm(3810)};

const label_sheet* find_label_sheet(std::string_view name) {
  for (std::string_view same : {"5160", "8160", "5260", "18160"})
    if (name == same) return &sheet_5160;
  if (name == "L7160" || name == "l7160") return &sheet_l7160;
  return nullptr;
}

bool skip_fits(const label_sheet& sheet, std::int64_t skip) { return skip >= 0 && skip < sheet.labels(); }

namespace {

int checked_skip(const label_sheet& sheet, int skip) {
  if (!skip_fits(sheet, skip)) throw std::invalid_argument("labels to skip: not 0 to one less than a sheet's");
  return skip;
}

}  // namespace

label_writer::label_writer(byte_sink& out, const label_sheet& sheet, int skip)
    : sheet(sheet), position(checked_skip(sheet, skip)), pdf(out) {}

void label_writer::end_sheet() {
  pdf.add_page(sheet.page_width, sheet.page_height, page.stream());
  page.clear();
  position = 0;
}

void label_writer::add(const label& l) {
  if (position == sheet.labels()) end_sheet();
  const length left = sheet.left + position % sheet.across * sheet.pitch_across + label_margin_across;
  const length top = sheet.page_height - sheet.top - position / sheet.across * sheet.pitch_down - label_margin_down;
  const length width = sheet.label_width - 2 * label_margin_across;
  const length height = sheet.label_height - 2 * label_margin_down;
  const std::size_t index = result.labels++;
  ++position;

  // The lines in WinAnsiEncoding, one after another in `text`.
  text.clear();
  lines.clear();
  auto take = [&](font f, const std::string& s) {
    if (s.empty()) return;
    const std::size_t begin = text.size();
    append_winansi(text, s, result.unmapped);
    lines.push_back({f, begin, text.size() - begin});
  };
  take(font::bold, l.name);
  for (const std::string& line : l.lines) take(font::regular, line);
  if (lines.empty()) return;

  // The size at which all lines fit the height, in tenths of a point; the lines that do not fit at the smallest
  // are left off.
  bool too_wide = false, too_many_lines = false;
  length size = label_size;
  const auto n = static_cast<length>(lines.size());
  if (n * line_pitch(size) > height) {
    constexpr length step = point / 10;
    size = height * 5 / (6 * n) / step * step;
    if (size < label_smallest_size) {
      // The last line stays, as it is the line a letter is sorted by (the town and postal code, or the
      // country): the lines before it are left off.
      size = label_smallest_size;
      const auto keep = static_cast<std::size_t>(height / line_pitch(size));
      if (keep >= 2) lines[keep - 1] = lines.back();
      lines.resize(keep);
      too_many_lines = true;
    }
  }
  const length block = static_cast<length>(lines.size()) * line_pitch(size);
  const length first_line_top = top - (height - block) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const font f = lines[i].f;
    std::string_view shown(text.data() + lines[i].begin, lines[i].size);
    // A line too wide is set smaller, down to the smallest size, and cut at its end where even that is too wide.
    length line_size = fitting_size(f, shown, size, width);
    if (line_size < label_smallest_size) {
      line_size = label_smallest_size;
      shown = shown.substr(0, fitting_prefix(f, shown, line_size, width));
      while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
      too_wide = true;
    }
    const length baseline = first_line_top - static_cast<length>(i) * line_pitch(size) - baseline_below_line_top(size);
    page.text(f, line_size, left, baseline, shown);
  }
  if (too_wide || too_many_lines) result.cut.push_back({index, l.household, too_wide, too_many_lines});
}

labels_result label_writer::finish(const document_info& info) {
  if (position > 0 || pdf.pages() == 0) end_sheet();
  result.too_large = !pdf.finish(info);
  result.pages = pdf.pages();
  return std::move(result);
}

}  // namespace pewrol::print
