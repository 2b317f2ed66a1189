// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/pdf_writer.h"

#include <algorithm>
#include <charconv>
#include <utility>  // pair

#include "print/page_content.h"
#include "print/utf8.h"

namespace pewrol::print {

namespace {

// Objects with fixed numbers; each page's content stream and page follow them, and the document information
// comes last.
constexpr int catalog_object = 1;
constexpr int pages_object = 2;
constexpr int regular_font_object = 3;
constexpr int bold_font_object = 4;
constexpr int resources_object = 5;

constexpr std::uint64_t max_offset = 9'999'999'999;  // the largest a cross-reference entry's 10 digits hold

void append_padded(std::string& out, std::uint64_t n, int digits) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  const auto len = static_cast<int>(r.ptr - buf);
  if (len < digits) out.append(static_cast<std::size_t>(digits - len), '0');
  out.append(buf, r.ptr);
}

void append_box(std::string& out, length width, length height) {
  out += "[0 0 ";
  append_points(out, width);
  out += ' ';
  append_points(out, height);
  out += ']';
}

}  // namespace

pdf_writer::pdf_writer(byte_sink& out) : out(out) {
  // The comment of four bytes above 127 on the second line tells programs that carry files that this one holds
  // binary data, as PDF files should.
  put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  begin_object(catalog_object);
  put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  const std::pair<int, font> fonts[] = {{regular_font_object, font::regular}, {bold_font_object, font::bold}};
  for (const auto& [number, f] : fonts) {
    begin_object(number);
    buf = "<< /Type /Font /Subtype /Type1 /BaseFont /";
    buf += font_name(f);
    buf += " /Encoding /WinAnsiEncoding >>\nendobj\n";
    put(buf);
  }
  begin_object(resources_object);
  put("<< /Font << /F1 3 0 R /F2 4 0 R >> >>\nendobj\n");
}

void pdf_writer::put(std::string_view s) {
  out.write(s);
  written += s.size();
}

void pdf_writer::begin_object(int number) {
  if (offsets.size() < static_cast<std::size_t>(number)) offsets.resize(static_cast<std::size_t>(number));
  offsets[static_cast<std::size_t>(number) - 1] = written;
  std::string head;
  append_integer(head, number);
  head += " 0 obj\n";
  put(head);
}

int pdf_writer::begin_object() {
  const int number = static_cast<int>(std::max<std::size_t>(offsets.size(), resources_object)) + 1;
  begin_object(number);
  return number;
}

void pdf_writer::add_page(length width, length height, std::string_view content) {
  const int stream = begin_object();
  buf = "<< /Length ";
  append_integer(buf, static_cast<std::int64_t>(content.size()));
  buf += " >>\nstream\n";
  put(buf);
  put(content);
  put("\nendstream\nendobj\n");
  page_objects.push_back(begin_object());
  buf = "<< /Type /Page /Parent 2 0 R /MediaBox ";
  append_box(buf, width, height);
  buf += " /Resources 5 0 R /Contents ";
  append_integer(buf, stream);
  buf += " 0 R >>\nendobj\n";
  put(buf);
}

bool pdf_writer::finish(const document_info& info) {
  if (page_objects.empty()) add_page(inch * 17 / 2, inch * 11, "");
  begin_object(pages_object);
  buf = "<< /Type /Pages /Count ";
  append_integer(buf, static_cast<std::int64_t>(page_objects.size()));
  buf += " /Kids [";
  for (std::size_t i = 0; i < page_objects.size(); ++i) {
    // Ten references a line keep the lines short for a person reading the file.
    buf += i == 0 ? "" : i % 10 == 0 ? "\n" : " ";
    append_integer(buf, page_objects[i]);
    buf += " 0 R";
  }
  buf += "] >>\nendobj\n";
  put(buf);

  const int info_object = begin_object();
  buf = "<< /Producer ";
  append_text_string(buf, info.producer);
  if (!info.title.empty()) {
    buf += " /Title ";
    append_text_string(buf, info.title);
  }
  if (info.created) {
    if (const std::string date = pdf_date(*info.created); !date.empty()) {
      buf += " /CreationDate ";
      append_pdf_string(buf, date);
    }
  }
  buf += " >>\nendobj\n";
  put(buf);

  // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, the type and a two-byte line end.
  const std::uint64_t xref = written;
  buf = "xref\n0 ";
  append_integer(buf, static_cast<std::int64_t>(offsets.size()) + 1);
  buf += "\n0000000000 65535 f\r\n";
  put(buf);
  bool fits = xref <= max_offset;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    buf.clear();
    append_padded(buf, offsets[i], 10);
    buf += " 00000 n\r\n";
    put(buf);
  }
  buf = "trailer\n<< /Size ";
  append_integer(buf, static_cast<std::int64_t>(offsets.size()) + 1);
  buf += " /Root 1 0 R /Info ";
  append_integer(buf, info_object);
  buf += " 0 R >>\nstartxref\n";
  append_integer(buf, static_cast<std::int64_t>(xref));
  buf += "\n%%EOF\n";
  put(buf);
  return fits;
}

std::string pdf_date(std::int64_t seconds) {
  constexpr std::int64_t day = 86'400;
  constexpr std::int64_t end_of_9999 = 253'402'300'800;  // 10000-01-01 00:00 UTC
  if (seconds < 0 || seconds >= end_of_9999) return {};
  // The civil date of a day count (H. Hinnant's days-to-civil algorithm, for days since 1970).
  const std::int64_t z = seconds / day + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  const std::int64_t s = seconds % day;
  std::string out = "D:";
  const std::pair<std::int64_t, int> fields[] = {{y, 4}, {m, 2}, {d, 2}, {s / 3600, 2}, {s / 60 % 60, 2}, {s % 60, 2}};
  for (const auto& [v, digits] : fields) append_padded(out, static_cast<std::uint64_t>(v), digits);
  out += 'Z';
  return out;
}

void append_text_string(std::string& out, std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && c >= 0x20 && c < 0x7F;
  if (ascii) {
    append_pdf_string(out, text);
    return;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  auto unit = [&](unsigned u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[u >> shift & 0xF];
  };
  out += "<FEFF";
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    if (c < 0x10000) {
      unit(static_cast<unsigned>(c));
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  out += '>';
}

}  // namespace pewrol::print
