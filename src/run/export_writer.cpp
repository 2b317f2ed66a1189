// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// export_writer.cpp - an export's text held until the run has succeeded, then
// put in place.
#include "run/export_writer.h"

#include "card/lister.h"
#include "export/formats.h"
#include "household/codepage.h"
#include "platform/files.h"
#include "run/household_parts.h"

namespace pewrol {

namespace {
// 262,144 bytes. add() compares only after a whole household is in the text, so a piece can run
// past this by part of one household.
constexpr std::size_t piece = std::size_t(1) << 18;  // text moved to the held data at a time
}  // namespace

export_writer::export_writer(platform& s, const std::string& n, note_sink& ns, export_kind k,
                             const std::vector<diagnostic>* d, std::size_t cap)
    : sys(s), notes(ns), name(n), kind(k), diagnostics(d), held(s, cap) {}

outcome export_writer::open() {
  opened<output> made = open_output(sys, name);
  out = std::move(made.file);
  if (!out) {
    notes.add({note::couldnt_create, {output_in_messages(name)}, made.why});
    return ends(outcome::system(made.why));
  }
  direct = out->replaces_at_commit();
  // The second thread writes through this reference to `*out`, so `out` must stay the same object
  // until finish() has waited for the thread.
  if (direct) writes = std::make_unique<background_writes>(*out);
  return {};
}

outcome export_writer::write_failed(const status& why) {
  notes.add({note::write_failed, {output_in_messages(name)}, why});
  return ends(outcome::system(why));
}

outcome export_writer::data_failed() {
  notes.add(held.failure_note(output_in_messages(name)));
  return ends(outcome::system(held.failure_status()));
}

// Needs printing() to have been called first where it is wanted: its choices, heading and count
// are handed to the format here, once. No add() may come before this, since `format` is null until
// then.
void export_writer::text_in(const character_set& cs) {
  if (is_text_export(kind)) {
    format = make_export(kind, cs);
  } else {
    format = make_file_export(kind, cs, *choices, *heading_lines, *unmapped_chars);
  }
  std::string begun;
  format->begin(begun);
  text.append(begun);
}

// Either way `text` comes back empty for the next households. A failed write on the direct path is
// not returned here; finish() picks it up through `unwritten`.
outcome export_writer::keep() {
  if (direct) {
    // After a failed write the rest goes nowhere; the run goes on to its end,
    // so that it says what it says when the export is held.
    writes->write(text);
    return {};
  }
  if (!held.append(text.data(), text.size())) return data_failed();
  text.clear();
  return {};
}

const household& export_writer::title_cased_copy(const household& h) {
  // Qualified, because the member function of the same name would hide the free one.
  pewrol::names_in_title_case(h, title_cased);
  return title_cased;
}

outcome export_writer::add(const household& h) {
  if (!ended.ok()) return ended;
  // Numbered from 1 in the order added. The title-cased copy is overwritten by the next household,
  // so the format sees it only for this call.
  format->write(text, titled ? title_cased_copy(h) : h, ++households);
  if (h.unread_count() > 0) {
    // Named by its first line not understood.
    unread_line first = h.unread(0);
    for (std::size_t i = 1; i < h.unread_count(); ++i)
      if (h.unread(i).line < first.line) first = h.unread(i);
    // Copied into strings, since the notes are made only in finish(), when later households have
    // gone through.
    unread.push_back({std::string(h.card().surname()), std::string(first.text), first.line, first.why});
  }
  return text.size() >= piece ? keep() : outcome();
}

void export_writer::say_unread() {
  for (const unread_household& u : unread) {
    const note what = u.why == why_unread::crosses ? note::unread_crosses
                      : u.why == why_unread::note  ? note::unread_note
                                                   : note::unread_no_city;
    run_note n{what, {note_arg::quote(u.surname), u.number, note_arg::quote(u.line)}};
    // `about` is what makes keeping_notes keep this note as a diagnostic as well as pass it on.
    n.about = directory_line{u.line, u.number};
    notes.add(n);
  }
}

outcome export_writer::finish() {
  if (!ended.ok()) return ended;
  // Before format->end(): where `notes` is a keeping_notes, these notes join the diagnostics that
  // end() is given.
  say_unread();
  static const std::vector<diagnostic> none;
  std::string ended_text;
  format->end(ended_text, diagnostics ? *diagnostics : none);
  text.append(ended_text);
  // A format that could not make its file, such as a workbook too large, stops here, before
  // anything is put in place.
  if (outcome o = format->ended(notes); !o.ok()) return ends(o);
  if (outcome o = keep(); !o.ok()) return o;
  // Waits for the second thread, so no write is still under way when the file is put in place.
  // When the text is held, `unwritten` stays ok.
  if (direct) unwritten = writes->finish();
  if (!unwritten.ok()) return write_failed(unwritten);
  // The first bytes a held export sends to its output; every earlier failure has returned by now.
  if (!direct && !held.copy_next(*out, held.size())) return data_failed();
  if (status s = put_in_place(*out); !s.ok()) return write_failed(s);
  return {};
}

void keeping_notes::add(const run_note& n) {
  if (n.about) kept.push_back({to.title(n.what), std::string(n.about->text), n.about->number});
  to.add(n);
}

outcome export_cards(platform& sys, const std::string& cardfile, export_kind kind, note_sink& notes) {
  std::string bytes;
  if (outcome o = load_card_file(sys, cardfile, bytes, notes); !o.ok()) return o;
  const card_deck deck = read_card_file(bytes);
  if (outcome o = refuse(deck, cardfile, notes); !o.ok()) return o;
  // Opened only once the deck is accepted, so a refused card file writes nothing to standard
  // output.
  opened<output> made = open_output(sys, "-");
  if (!made.file) {
    notes.add({note::couldnt_create, {output_in_messages("-")}, made.why});
    return outcome::system(made.why);
  }
  std::unique_ptr<card_export> format = make_card_export(kind);
  std::string text;
  format->begin(text);
  std::size_t number = 0;
  std::vector<std::string_view> rows;
  for (const stored_card& c : deck.cards) {
    rows.clear();
    for_each_row(c.text, [&](std::string_view row) { rows.push_back(row); });
    format->card(text, c.index, rows, ++number);
  }
  format->end(text);
  status s = made.file->write(text.data(), text.size());
  // Tried only after a good write; a failure of either step ends in the same note.
  if (s.ok()) s = put_in_place(*made.file);
  if (!s.ok()) {
    notes.add({note::write_failed, {output_in_messages("-")}, s});
    return outcome::system(s);
  }
  return {};
}

}  // namespace pewrol
