// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// xlsx.cpp - the workbook's parts: the package's content types and
// relationships, the workbook, its styles, and the sheet, whose rows are
// written as they come.
#include "export/xlsx.h"

#include <algorithm>
#include <array>

#include "platform/utf8.h"

namespace pewrol {

namespace {

constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationships_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

constexpr std::string_view content_types =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

constexpr std::string_view package_relationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

constexpr std::string_view workbook_relationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// The cell formats, by their place in cellXfs: all text (number format 49,
// "@"), at the top of their cell; the header's bold; each also wrapping its
// lines.
enum style : unsigned { header_style = 1, header_wrapped = 2, text_style = 3, text_wrapped = 4 };
constexpr std::string_view styles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"5\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyFont=\"1\" applyAlignment=\"1\"><alignment vertical=\"top\"/></xf>"
    "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyFont=\"1\" applyAlignment=\"1\"><alignment vertical=\"top\" wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyAlignment=\"1\"><alignment vertical=\"top\"/></xf>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyAlignment=\"1\"><alignment vertical=\"top\" wrapText=\"1\"/></xf>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

constexpr unsigned line_height = 15;     // points: a line of Calibri 11, the sheet's default row
constexpr std::uint64_t most_height = 409;  // points: the tallest row a spreadsheet takes
constexpr std::size_t sheet_room = std::size_t{4} << 20;  // the sheet's parts around its rows, at the most
constexpr std::size_t block_size = std::size_t{1} << 20;  // the rows' XML is kept in blocks of this size
constexpr std::uint64_t most_archive = 0xFFFFFFFF;

// The bytes a cell's text writes as they are: printable ASCII but what XML
// or the _xHHHH_ escapes give a meaning.
constexpr auto plain = [] {
  std::array<bool, 256> a{};
  for (int b = 0x20; b < 0x7F; ++b) a[b] = true;
  a['&'] = a['<'] = a['>'] = a['"'] = a['_'] = false;
  return a;
}();

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether the underscore at s[0] begins _xHHHH_, which a spreadsheet reads
// as the character HHHH.
bool begins_escape(std::string_view s) {
  return s.size() >= 7 && (s[1] == 'x' || s[1] == 'X') && hex_digit(s[2]) && hex_digit(s[3]) && hex_digit(s[4]) &&
         hex_digit(s[5]) && s[6] == '_';
}

void put_escape(std::string& out, char32_t c) {
  constexpr char digits[] = "0123456789ABCDEF";
  const char e[] = {'_', 'x', digits[(c >> 12) & 15], digits[(c >> 8) & 15], digits[(c >> 4) & 15], digits[c & 15], '_'};
  out.append(e, sizeof e);
}

// How many columns of a sheet a character takes: none for a combining mark,
// two for the wide characters of East Asian scripts, one for the rest.
unsigned columns_of(char32_t c) {
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F))
    return 0;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}

// The columns of the widest line a column shows without wrapping it, in its
// widest form: a line wider than that wraps.
constexpr unsigned line_room = xlsx_writer::widest_column - 2;

// What writing a cell's text found.
struct written {
  unsigned widest = 0;      // its widest line, in columns
  unsigned lines = 1;       // its lines
  std::uint64_t shown = 0;  // the lines it takes once a line wider than line_room wraps
  bool cut = false;         // it was longer than a cell holds
};

std::uint64_t shown_lines(unsigned line) { return line <= line_room ? 1 : (line + line_room - 1) / line_room; }

// Appends `text` to `out` as the content of an XML element, escaped as the
// header says, cut after most_cell UTF-16 units.
written put_text(std::string& out, std::string_view text) {
  written w;
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = begin + text.size();
  const auto* p = begin;
  std::size_t units = 0;
  unsigned line = 0;
  while (p < end) {
    // A run of bytes written as they are, each one unit and one column.
    const auto* run = p;
    const std::size_t room = xlsx_writer::most_cell - units;
    const auto* stop = end - p > static_cast<std::ptrdiff_t>(room) ? p + room : end;
    while (p < stop && plain[*p]) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    units += static_cast<std::size_t>(p - run);
    line += static_cast<unsigned>(p - run);
    if (p == end) break;

    std::size_t length = 1;
    const char32_t c = utf8::decode(p, end, length);
    const std::size_t u = c >= 0x10000 ? 2 : 1;
    if (units + u > xlsx_writer::most_cell) {
      w.cut = true;
      break;
    }
    units += u;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '_':
        if (begins_escape(text.substr(static_cast<std::size_t>(p - begin)))) put_escape(out, '_');
        else out += '_';
        break;
      case '\n':
        out += '\n';
        w.widest = std::max(w.widest, line);
        w.shown += shown_lines(line);
        line = 0;
        ++w.lines;
        p += length;
        continue;
      case '\t': out += '\t'; break;
      case 0xFFFD: out += "\xEF\xBF\xBD"; break;  // also for a byte that was no UTF-8
      case 0xFFFE:
      case 0xFFFF: put_escape(out, c); break;    // no XML character
      default:
        if (c < 0x20) put_escape(out, c);        // nor is any other control character but DEL
        else out.append(reinterpret_cast<const char*>(p), length);
    }
    line += columns_of(c);
    p += length;
  }
  w.widest = std::max(w.widest, line);
  w.shown += shown_lines(line);
  return w;
}

// Appends s as the value of an XML attribute.
void put_attribute(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// Whether a spreadsheet takes `name` for a sheet.
bool sheet_name_ok(std::string_view name) {
  if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
  constexpr std::string_view forbidden = ":\\/?*[]";
  std::size_t units = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const auto* const end = p + name.size();
  while (p < end) {
    std::size_t length = 1;
    const char32_t c = utf8::decode(p, end, length);
    const bool no_utf8 = c == 0xFFFD && length == 1;
    if (c < 0x20 || no_utf8 || (c < 0x80 && forbidden.find(static_cast<char>(c)) != forbidden.npos)) return false;
    units += c >= 0x10000 ? 2 : 1;
    p += length;
  }
  return units <= 31;
}

// The letters of the column at `index` (from 0): A to Z, AA to ZZ, AAA...
std::string column_letters(std::size_t index) {
  std::string s;
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

}  // namespace

xlsx_writer::xlsx_writer(std::span<const std::string> header, std::string_view sheet) {
  name_sheet(sheet);
  row(header, true);
}
xlsx_writer::xlsx_writer(std::span<const std::string_view> header, std::string_view sheet) {
  name_sheet(sheet);
  row(header, true);
}

void xlsx_writer::name_sheet(std::string_view sheet) {
  if (sheet_name_ok(sheet)) put_attribute(sheet_name, sheet);
  else sheet_name = "Sheet1";
}

bool xlsx_writer::add_row(std::span<const std::string> cells) { return row(cells, false); }
bool xlsx_writer::add_row(std::span<const std::string_view> cells) { return row(cells, false); }

template <class Text>
bool xlsx_writer::row(std::span<const Text> cells, bool header) {
  if (failed != failure::none) return false;
  if (done) return fail(failure::finished);
  if (row_count == most_rows) return fail(failure::too_many_rows);
  if (cells.size() > most_columns) return fail(failure::too_many_columns);
  ++row_count;
  const std::string number = std::to_string(row_count);
  while (letters.size() < cells.size()) {
    letters.push_back(column_letters(letters.size()));
    widths.push_back(0);
  }

  // The cells first, for the row's height; the row then put around them.
  std::string& cells_xml = scratch;
  cells_xml.clear();
  std::uint64_t lines = 1;
  unsigned cut = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string_view text = cells[i];
    if (text.empty()) continue;
    cells_xml.append("<c r=\"").append(letters[i]).append(number).append("\" s=\"");
    // The style's one digit, made the wrapping style's once the text is known.
    const std::size_t style_at = cells_xml.size();
    cells_xml.append(1, static_cast<char>('0' + (header ? header_style : text_style)));
    cells_xml.append("\" t=\"inlineStr\"><is><t");
    // Blanks at either end of a cell are its own: a spreadsheet may take
    // them off otherwise. A cell past most_cell bytes may end in one once cut.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (blank(text.front()) || blank(text.back()) || text.size() > most_cell) cells_xml += " xml:space=\"preserve\"";
    cells_xml += '>';
    const written w = put_text(cells_xml, text);
    cells_xml += "</t></is></c>";
    if (w.shown > 1)
      cells_xml[style_at] = static_cast<char>('0' + (header ? header_wrapped : text_wrapped));
    widths[i] = std::max(widths[i], w.widest);
    lines = std::max(lines, w.shown);
    cut += w.cut;
  }
  std::string& start = row_start;
  start.assign("<row r=\"").append(number);
  if (lines > 1) start.append("\" ht=\"").append(std::to_string(std::min(lines * line_height, most_height)));
  start.append("\">");
  constexpr std::string_view end = "</row>\n";
  const std::size_t size = start.size() + cells_xml.size() + end.size();
  if (rows_size + size > most_archive - sheet_room) {
    --row_count;
    return fail(failure::too_large);
  }
  // A row goes whole into a block of its own size at least: the rows are
  // never moved once written.
  if (rows_xml.empty() || rows_xml.back().capacity() - rows_xml.back().size() < size) {
    rows_xml.emplace_back().reserve(std::max(size, block_size));
  }
  rows_xml.back().append(start).append(cells_xml).append(end);
  rows_size += size;
  cut_count += cut;
  return true;
}

bool xlsx_writer::finish(byte_sink& out) {
  if (failed != failure::none) return false;
  if (done) return fail(failure::finished);
  done = true;

  // The used range: from A1 to the last column's cell of the last row.
  std::string range = "A1";
  if (!letters.empty() && (letters.size() > 1 || row_count > 1))
    range.append(":").append(letters.back()).append(std::to_string(row_count));

  std::string head;
  head.append(declaration).append("<worksheet xmlns=\"").append(main_ns);
  head.append("\" xmlns:r=\"").append(relationships_ns).append("\">");
  head.append("<dimension ref=\"").append(range).append("\"/>");
  // The header row frozen: the rows scroll beneath it, from A2.
  head.append(
      "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
      "</sheetView></sheetViews>");
  head.append("<sheetFormatPr defaultRowHeight=\"").append(std::to_string(line_height)).append("\"/>");
  if (!widths.empty()) {
    head.append("<cols>");
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // Two more for the margins of the cell and the bold of the header.
      const unsigned width = std::clamp(widths[i] + 2, 4u, widest_column);
      const std::string n = std::to_string(i + 1);
      head.append("<col min=\"").append(n).append("\" max=\"").append(n);
      head.append("\" width=\"").append(std::to_string(width)).append("\" customWidth=\"1\"/>");
    }
    head.append("</cols>");
  }
  head.append("<sheetData>\n");
  // No green mark on every postal code for a number written as text: the
  // cells are text on purpose.
  std::string tail = "</sheetData><ignoredErrors><ignoredError sqref=\"";
  tail.append(range).append("\" numberStoredAsText=\"1\"/></ignoredErrors></worksheet>");

  std::string workbook;
  workbook.append(declaration).append("<workbook xmlns=\"").append(main_ns);
  workbook.append("\" xmlns:r=\"").append(relationships_ns).append("\">");
  workbook.append("<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets><sheet name=\"");
  workbook.append(sheet_name).append("\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");

  zip_writer zip(out);
  const std::string_view types[] = {declaration, content_types};
  const std::string_view package[] = {declaration, package_relationships};
  const std::string_view book[] = {declaration, workbook_relationships};
  const std::string_view style_sheet[] = {declaration, styles};
  std::vector<std::string_view> sheet = {head};
  sheet.insert(sheet.end(), rows_xml.begin(), rows_xml.end());
  sheet.push_back(tail);
  const bool whole = zip.add("[Content_Types].xml", types) && zip.add("_rels/.rels", package) &&
                     zip.add("xl/workbook.xml", workbook) && zip.add("xl/_rels/workbook.xml.rels", book) &&
                     zip.add("xl/styles.xml", style_sheet) && zip.add("xl/worksheets/sheet1.xml", sheet) &&
                     zip.finish();
  rows_xml.clear();
  return whole ? true : fail(failure::too_large);
}

}  // namespace pewrol
