// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// writer.cpp - the card file writer: each card's block added to the card
// data and its index entry kept; at the end the card count, the index and the
// cards written once, made durable and put in place; or, shared out, every
// part first written and made durable, then put in place one after the other.
#include "card/writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "card/parts.h"
#include "platform/files.h"

namespace pewrol {

namespace {
constexpr std::size_t cardfile_cards = 599;  // what the card program is sure to open and save
}  // namespace

cardfile_writer::cardfile_writer(platform& s, const std::string& name, note_sink& n, unmapped_count& u,
                                 std::size_t cap, uint64_t limit)
    : sys(s), notes(n), name_given(name), data(s, cap), index(s), set(&character_set::of(charset::windows1252)),
      unmapped(u), file_limit(limit) {}

cardfile_writer::~cardfile_writer() {
  if (card_file) card_file->discard();  // nothing to do once it is in place; a failure here changes no outcome
}

outcome cardfile_writer::ends(outcome o) { return ended = o; }

outcome cardfile_writer::couldnt_create(const std::string& name, const status& why) {
  notes.add({note::couldnt_create, {output_in_messages(name)}, why});
  return ends(outcome::system(why));
}

outcome cardfile_writer::open() {
  opened<output> made = open_output(sys, name_given);
  card_file = std::move(made.file);
  return card_file ? outcome() : couldnt_create(name_given, made.why);
}

outcome cardfile_writer::write_failed(const std::string& name, const status& why) {
  notes.add({note::write_failed, {output_in_messages(name)}, why});
  return ends(outcome::system(why));
}

outcome cardfile_writer::data_failed(const std::string& name) {
  notes.add(data.failure_note(output_in_messages(name)));
  return ends(outcome::system(data.failure_status()));
}

void cardfile_writer::too_wide(const household& h, const card& c) {
  notes.add({note::detail_too_long, {note_arg::quote(h.card().surname()), note_arg::quote(h.card().child(c.widest_child))}});
}

outcome cardfile_writer::too_large(const household& h) {
  if (per_file == 0)
    notes.add({note::directory_too_large});
  else
    notes.add({note::card_too_large, {note_arg::quote(h.card().surname())}});
  return ends(outcome::content());
}

outcome cardfile_writer::add(const household& h) {
  if (!ended.ok()) return ended;
  // The card is laid out where the card data will hold it, when they have
  // the room at hand, and its index line where the index keeps it: taken,
  // neither is copied again.
  static_assert(card_index::title_room >= card_layout::title_room);
  card& c = layout.lay_out(h, data.room(card_layout::room_for(h)), index.next_title());
  if (c.too_wide) too_wide(h, c);

  // What one card file can hold. Shared out, any number of cards can be
  // taken: only a card too large for any file ends the run here, and the
  // size of each part is looked at once the parts are known.
  const uint64_t n = index.size() + 1;
  const bool fits = c.text_size() <= max_body;
  if (!fits || (per_file == 0 && (n > max_cards || header_size(n) + data.size() + c.size > file_limit)))
    return too_large(h);

  // Messages quote the directory's bytes; only what goes into the card file is
  // mapped (the index lines as the file is written).
  if (set->maps_to_windows1252()) set->to_windows1252(c.text(), c.text_size(), unmapped);
  const uint64_t at = data.size();
  if (!data.take(c.size)) return data_failed(name_given);
  index.add(static_cast<uint32_t>(at), c.index_size);  // its place in the card data, for now
  if (n == room_card) [[unlikely]] more_room(n);
  return {};
}

void cardfile_writer::more_room(uint64_t n) {
  // The card file takes its room while the cards are made, as far as they
  // reach, and is written once the last is known: the writes then find all
  // but the last step's room ready, and no room is made that they do not
  // fill. Its size is looked at again after about a step more of it, at the
  // bytes a card so far.
  const uint64_t bytes = header_size(n) + data.size();
  const uint64_t to_go = bytes < room_from ? room_from - bytes : room_step;
  room_card = n + std::max<uint64_t>(1, to_go / (bytes / n + 1));
  if (bytes >= room_from && per_file == 0) card_file->make_room(bytes);
}

outcome cardfile_writer::write_cards(output& out, const std::string& name, std::size_t first, std::size_t n,
                                  uint64_t bytes) {
  // The card count and the index, then the cards in card order: the file is
  // written once, front to back.
  const uint64_t H = header_size(n);
  unsigned char top[5];
  std::memcpy(top, signature, 3);
  put16(top + 3, static_cast<uint16_t>(n));
  // The entries are made whole a run at a time, and each run's offsets are
  // moved from the card data into this card file before it is written. A
  // card file's data are less than 2 GB, so the low 32 bits of the places in
  // the card data tell how far each card is from the file's first. Titles are
  // mapped in the copies: the index lines as read serve the messages.
  const uint32_t from = n ? index.offset(first) : 0;
  const bool mapped = set->maps_to_windows1252();
  out.expect(H + bytes);
  status ok = out.write(top, sizeof top);
  index.entries(first, n, static_cast<uint32_t>(H - from), [&](index_entry* e, std::size_t m) {
    if (!ok.ok()) return;
    if (mapped)
      for (index_entry *c = e, *end = e + m; c != end; ++c) set->to_windows1252(c->title, sizeof c->title, unmapped);
    ok = out.write(e, m * sizeof(index_entry));
  });
  if (!ok.ok()) return write_failed(name, ok);
  if (!data.copy_next(out, bytes)) return data_failed(name);
  return {};
}

outcome cardfile_writer::finish() {
  if (!ended.ok()) return ended;
  if (per_file > 0 && index.size() > per_file) return finish_parts();
  // Without --max-cards add() kept to the limit; with it, all the cards may
  // still fit in one file by their count and not by their bytes.
  if (header_size(index.size()) + data.size() > file_limit) {
    notes.add({note::part_too_large, {name_given}});
    return ends(outcome::content());
  }
  if (outcome o = write_cards(*card_file, name_given, 0, index.size(), data.size()); !o.ok()) return o;
  const std::vector<std::string> strays = per_file > 0 ? strays_from(1) : std::vector<std::string>();
  if (status s = put_in_place(*card_file); !s.ok()) return write_failed(name_given, s);
  largest = index.size();
  if (!strays.empty()) notes.add({note::strays_left, {note_arg::list(strays)}});
  warn();
  return {};
}

std::string_view cardfile_writer::surname_on(std::size_t card) const {
  const std::string_view text = index.line(card);
  return text.substr(0, text.find(','));
}

outcome cardfile_writer::finish_parts() {
  const std::size_t n = index.size();
  const std::vector<std::size_t> parts = share_out(n, per_file);

  // The bytes of card data each part takes. The index keeps each card's place
  // in the card data to 32 bits; a card's block is far smaller than that, so
  // the places counted on from card to card are the whole ones.
  std::vector<uint64_t> bytes(parts.size());
  {
    uint64_t place = 0, part_start = 0;  // where the card, and the part, begin in the card data
    uint32_t low = 0;                    // the card before's place, its low 32 bits
    std::size_t i = 0, j = 0, next_part = parts[0];
    index.entries(0, n, 0, [&](const index_entry* e, std::size_t m) {
      for (const index_entry* end = e + m; e != end; ++e, ++i) {
        const uint32_t at = get32(e->data_offset);
        place += static_cast<uint32_t>(at - low);
        low = at;
        if (i == next_part) {  // card i begins part j + 1
          bytes[j] = place - part_start;
          part_start = place;
          if (++j + 1 < parts.size()) next_part += parts[j];
        }
      }
    });
    bytes[j] = data.size() - part_start;  // the last part
  }

  std::vector<std::string> names;
  for (std::size_t j = 0; j < parts.size(); ++j) names.push_back(part_name(name_given, j + 1));
  // No two of the files may be one: the directory file and the parts, told
  // apart by what each name leads to (links followed, and on Windows letter
  // case and short names).
  {
    std::vector<std::pair<std::string, std::size_t>> keys;  // what a name leads to, and which name
    if (!dirname.empty()) keys.emplace_back(sys.identity(dirname), parts.size());
    for (std::size_t j = 0; j < parts.size(); ++j) keys.emplace_back(sys.identity(names[j]), j);
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 1; k < keys.size(); ++k)
      if (!keys[k].first.empty() && keys[k].first == keys[k - 1].first) {
        const std::size_t a = std::min(keys[k - 1].second, keys[k].second), b = std::max(keys[k - 1].second, keys[k].second);
        if (b == parts.size())
          notes.add({note::part_overwrites, {names[a], dirname}});
        else
          notes.add({note::parts_same_file, {names[a], names[b]}});
        return ends(outcome::usage());
      }
  }
  for (std::size_t j = 0; j < parts.size(); ++j)
    if (header_size(parts[j]) + bytes[j] > file_limit) {
      notes.add({note::part_too_large, {names[j]}});
      return ends(outcome::content());
    }

  card_file->discard();  // the name as given gets no card file
  card_file.reset();
  std::vector<std::unique_ptr<output>> outs;
  std::size_t first = 0;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    opened<output> made = open_output(sys, names[j]);
    outs.push_back(std::move(made.file));
    if (!outs[j]) return couldnt_create(names[j], made.why);
    if (outcome o = write_cards(*outs[j], names[j], first, parts[j], bytes[j]); !o.ok()) return o;
    if (status s = outs[j]->sync(); !s.ok()) return write_failed(names[j], s);
    first += parts[j];
  }

  // The files an earlier run left, named at the end: looked for now, as
  // nothing more is allocated once files are in place.
  const std::vector<std::string> strays = strays_from(parts.size() + 1);

  // Every file is complete and on the disk: now they take their names, in order.
  // A failure leaves the files before it with the new cards and the others as
  // they were; the message says which are which. Nothing is allocated from
  // here on: a run whose files are in place does not fail for want of memory.
  for (std::size_t j = 0; j < outs.size(); ++j) {
    status s = outs[j]->commit();
    const bool in_place = s.ok();
    if (in_place) s = outs[j]->settle();
    if (s.ok()) continue;
    const outcome failed = write_failed(names[j], s);
    const std::size_t done = in_place ? j + 1 : j;
    if (done > 0) notes.add({note::already_holding, {note_arg::list({names.data(), done})}});
    return failed;
  }

  first = 0;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    notes.add({note::part_written,
               {names[j], parts[j], note_arg::quote(surname_on(first)),
                note_arg::quote(surname_on(first + parts[j] - 1))}});
    first += parts[j];
  }
  largest = parts.front();
  if (!strays.empty()) notes.add({note::strays_left, {note_arg::list(strays)}});
  warn();
  return {};
}

std::vector<std::string> cardfile_writer::strays_from(std::size_t from) {
  // An earlier run that made more parts left files this one does not write:
  // loaded with the new ones, they would give households twice. They are
  // named, never removed.
  std::vector<std::string> strays;
  for (std::size_t k = from;; ++k) {
    std::string name = part_name(name_given, k);
    if (!sys.exists(name)) break;
    strays.push_back(std::move(name));
  }
  return strays;
}

void cardfile_writer::warn() const {
  // Of the largest file, when the cards went to several.
  if (largest > cardfile_cards) notes.add({note::more_than_cardfile_opens, {largest}});
  if (unmapped.n == 1) notes.add({note::unmapped_one});
  if (unmapped.n > 1) notes.add({note::unmapped_many, {unmapped.n}});
}

}  // namespace pewrol
