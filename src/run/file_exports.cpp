// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// file_exports.cpp - the workbook, the labels and the directory as exports.
#include "run/file_exports.h"

#include "export/xlsx.h"
#include "export/zip.h"
#include "household/blank.h"
#include "run/household_parts.h"

namespace pewrol {

namespace {

// What the program puts in a PDF file of its own: its name, and no trace of the run.
constexpr std::string_view producer = "pewrol";

// The bytes a PDF writer makes, kept until the run hands them on.
class pending_bytes final : public byte_sink {
public:
  void write(std::string_view bytes) override { held.append(bytes); }
  void move_to(text_buffer& out) {
    if (held.empty()) return;
    out.append(held);
    held.clear();
  }
  void move_to(std::string& out) {
    out.append(held);
    held.clear();
  }

private:
  std::string held;
};

// A PDF file's own warning: the characters it printed as '?', with those the
// reading of the directory found.
void say_unmapped(note_sink& notes, std::uint64_t n) {
  if (n == 1) notes.add({note::unmapped_one});
  if (n > 1) notes.add({note::unmapped_many, {n}});
}

print::document_info info_of(const print_choices& how, std::string title) {
  return {std::string(producer), std::move(title), how.created};
}

class workbook_export final : public export_format {
public:
  workbook_export() : book(workbook_header()) {}

  void begin(std::string&) override {}
  void write(text_buffer&, const household& h, std::size_t number) override {
    row_of(h, number, cells);
    book.add_row(cells);  // a failure is final: said at the end
  }
  void end(std::string& out, const std::vector<diagnostic>&) override {
    string_sink sink(out);
    made = book.finish(sink);
  }
  outcome ended(note_sink& notes) override {
    if (!made) {
      notes.add({note::workbook_too_large});
      return outcome::content();
    }
    if (book.cut_cells() > 0) notes.add({note::cells_cut, {book.cut_cells()}});
    return {};
  }

private:
  xlsx_writer book;
  std::vector<std::string> cells;
  bool made = false;
};

class labels_export final : public export_format {
public:
  labels_export(const print_choices& how, unmapped_count& unmapped)
      : how(how), unmapped(unmapped), labels(pdf, *how.sheet, how.skip) {}

  void begin(std::string&) override {}
  void write(text_buffer& out, const household& h, std::size_t) override {
    if (label_of(h, l))
      labels.add(l);
    else
      no_label.append(no_label.empty() ? "" : ", ").append(l.household);
    pdf.move_to(out);
  }
  void end(std::string& out, const std::vector<diagnostic>&) override {
    result = labels.finish(info_of(how, {}));
    pdf.move_to(out);
  }
  outcome ended(note_sink& notes) override {
    if (result.too_large) {
      notes.add({note::pdf_too_large});
      return outcome::content();
    }
    for (const print::cut_label& c : result.cut) notes.add({note::label_cut, {note_arg::quote(c.household)}});
    if (!no_label.empty()) notes.add({note::no_postal_address, {note_arg::quote(no_label)}});
    say_unmapped(notes, unmapped.n + result.unmapped);
    return {};
  }

private:
  const print_choices& how;
  unmapped_count& unmapped;
  pending_bytes pdf;
  print::label_writer labels;
  print::label l;
  std::string no_label;  // the surnames of the households without a postal line, as the message quotes them
  print::labels_result result;
};

class directory_export final : public export_format {
public:
  directory_export(const character_set& cs, const print_choices& how, const std::vector<std::string>& heading,
                   unmapped_count& unmapped)
      : set(cs), how(how), heading(heading), unmapped(unmapped) {}

  void begin(std::string&) override {}
  void write(text_buffer& out, const household& h, std::size_t) override {
    if (!pages) start();
    entry_of(h, entry);
    pages->add(entry);
    pdf.move_to(out);
  }
  void end(std::string& out, const std::vector<diagnostic>&) override {
    if (!pages) start();
    result = pages->finish(info_of(how, title));
    pdf.move_to(out);
  }
  outcome ended(note_sink& notes) override {
    if (result.too_large) {
      notes.add({note::pdf_too_large});
      return outcome::content();
    }
    say_unmapped(notes, unmapped.n + result.unmapped);
    return {};
  }

private:
  // The directory begun, under the printout's title: by now the reader has
  // read the first page.
  void start() {
    for (const std::string& line : heading) {
      const std::string_view t = trimmed(line);
      const std::size_t lead = t.find_first_not_of(" \t");
      if (lead == std::string_view::npos) continue;
      set.append_utf8(title, t.substr(lead));
      break;
    }
    pages.emplace(pdf, *how.paper, title);
  }

  const character_set& set;
  const print_choices& how;
  const std::vector<std::string>& heading;
  unmapped_count& unmapped;
  pending_bytes pdf;
  std::string title;
  std::optional<print::directory_writer> pages;
  print::directory_entry entry;
  print::directory_result result;
};

}  // namespace

std::unique_ptr<export_format> make_file_export(export_kind kind, const character_set& cs, const print_choices& how,
                                                const std::vector<std::string>& heading, unmapped_count& unmapped) {
  switch (kind) {
    case export_kind::xlsx: return std::make_unique<workbook_export>();
    case export_kind::labels: return std::make_unique<labels_export>(how, unmapped);
    case export_kind::directory: return std::make_unique<directory_export>(cs, how, heading, unmapped);
    case export_kind::csv:
    case export_kind::people_csv:
    case export_kind::vcard:
    case export_kind::json: break;
  }
  return nullptr;
}

}  // namespace pewrol
