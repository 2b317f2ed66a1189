// export_writer.cpp - an export's text held until the run has succeeded, then
// put in place.
#include "run/export_writer.h"

#include "card/lister.h"
#include "household/codepage.h"
#include "export/formats.h"
#include "platform/output_steps.h"

namespace pewrol {

namespace {
constexpr std::size_t piece = std::size_t(1) << 18;  // text moved to the held data at a time
}  // namespace

export_writer::export_writer(platform& s, const std::string& n, std::ostream& c, export_kind k,
                             const std::vector<reader_note>* r, std::size_t cap)
    : sys(s), con(c), name(n), kind(k), notes(r), held(s, cap) {}

int export_writer::open() {
  out = prepare_output(sys, name, con);
  if (!out) return rc = 3;
  direct = out->replaces_at_commit();
  return rc;
}

void export_writer::text_in(const character_set& cs) {
  format = make_export(kind, cs);
  std::string begun;
  format->begin(begun);
  text.append(begun);
}

int export_writer::keep() {
  if (direct) {
    // After a failed write the rest goes nowhere; the run goes on to its end,
    // so that it says what it says when the export is held.
    if (unwritten.ok()) unwritten = out->write(text.data(), text.size());
  } else if (!held.append(text.data(), text.size())) {
    return rc = data_failed(con, held, name);
  }
  text.clear();
  return 0;
}

int export_writer::add(const family& h) {
  if (rc) return rc;
  format->household(text, h, ++households);
  return text.size() >= piece ? keep() : 0;
}

int export_writer::finish() {
  if (rc) return rc;
  std::vector<diagnostic> said;
  if (notes)
    for (const reader_note& n : *notes) said.push_back({name_of(n.id), n.line, n.line_number});
  std::string ended;
  format->end(ended, said);
  text.append(ended);
  if (keep()) return rc;
  if (!unwritten.ok()) return rc = write_failed(con, name, unwritten);
  if (!direct && !held.copy_next(*out, held.size())) return rc = data_failed(con, held, name);
  return rc = put_in_place(con, *out, name);
}

int export_cards(platform& sys, const std::string& cardfile, export_kind kind, std::ostream& con) {
  std::string bytes;
  if (int rc = load_card_file(sys, cardfile, bytes, con)) return rc;
  const card_deck deck = read_card_file(bytes);
  if (deck.fault != card_fault::none) return report_refusal(deck, cardfile, con);
  std::unique_ptr<output> out = prepare_output(sys, "-", con);
  if (!out) return 3;
  std::unique_ptr<card_export> format = make_card_export(kind);
  std::string text;
  format->begin(text);
  std::size_t number = 0;
  for (const stored_card& c : deck.cards) format->card(text, c.index, c.text, ++number);
  format->end(text);
  if (status s = out->write(text.data(), text.size()); !s.ok()) return write_failed(con, "-", s);
  return put_in_place(con, *out, "-");
}

}  // namespace pewrol
