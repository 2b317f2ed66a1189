// cardfile.cpp - writing the finished card file: the card count, the index and
// the cards, made durable and put in place; or, shared out, every part first
// written and made durable, then put in place one after the other.
#include <cstring>
#include <ostream>

#include "console.h"
#include "family.h"
#include "messages.h"
#include "split.h"

namespace pewrol {

namespace {
// The first n names, separated by commas, for a message.
struct joined {
  const std::string* names;
  std::size_t n;
};
std::ostream& operator<<(std::ostream& con, joined j) {
  for (std::size_t k = 0; k < j.n; ++k) con << (k ? ", " : "") << j.names[k];
  return con;
}
}  // namespace

int family::write_failed(const std::string& name, const status& why) {
  say_failed(con, why, msg::write_failed, name);
  rc = 3;
  return rc;
}

int family::data_failed(const std::string& name) {
  if (data.failure() == carddata::fault::create) {
    say_failed(con, data.failure_status(), msg::couldnt_create_temp);
    rc = 3;
    return rc;
  }
  return write_failed(name, data.failure_status());
}

bool family::write_cards(output& out, const std::string& name, std::size_t first, std::size_t n) {
  // The card count and the index, then the cards in card order: the file is
  // written once, front to back.
  const uint64_t H = header_size(n);
  unsigned char top[5];
  std::memcpy(top, signature, 3);
  put16(top + 3, static_cast<uint16_t>(n));
  // Where this file's cards begin and end in the card data.
  const uint64_t from = n ? get32(crdstk[first].loffset) : data.size();
  const uint64_t to = first + n < crdstk.size() ? get32(crdstk[first + n].loffset) : data.size();
  // Each entry is written once, so its offset is moved from the card data
  // into this card file in place.
  for (std::size_t i = first; i < first + n; ++i)
    put32(crdstk[i].loffset, static_cast<uint32_t>(get32(crdstk[i].loffset) - from + H));
  status ok = out.write(top, sizeof top);
  if (!table) {
    // The entries are the file's bytes already (52 each, no padding): they go
    // out as they stand, with no copy.
    if (ok.ok() && n > 0) ok = out.write(crdstk.data() + first, n * sizeof(chdr));
  } else {
    // Mapped entries are copies: the index lines as read serve the messages.
    // Every byte of the copy is written below: no zero fill first.
    const bulk_block index(sys, static_cast<std::size_t>(H - sizeof top));
    auto* p = reinterpret_cast<unsigned char*>(index.get());
    for (std::size_t i = first; i < first + n; ++i) {
      chdr e = crdstk[i];
      table->to_windows1252(e.text, sizeof e.text, *count);
      std::memcpy(p, &e, sizeof e);
      p += sizeof e;
    }
    if (ok.ok()) ok = out.write(index.get(), static_cast<std::size_t>(H - sizeof top));
  }
  if (!ok.ok()) {
    write_failed(name, ok);
    return false;
  }
  if (!data.copy_next(out, to - from)) {
    data_failed(name);
    return false;
  }
  return true;
}

int family::finish() {
  if (rc) return rc;
  parts = share_out(crdstk.size(), per_file ? per_file : max_cards);
  if (parts.size() > 1) return finish_parts();
  if (!write_cards(*fp, crdname, 0, crdstk.size())) return rc;
  if (status s = fp->sync(); !s.ok()) return write_failed(crdname, s);
  if (status s = fp->commit(); !s.ok()) return write_failed(crdname, s);
  // The new card file is in place from here on, even if making that durable fails.
  if (status s = fp->settle(); !s.ok()) return write_failed(crdname, s);
  return 0;
}

std::string_view family::surname_on(std::size_t card) const {
  const std::string_view text(crdstk[card].text);
  return text.substr(0, text.find(','));
}

int family::finish_parts() {
  fp->discard();  // the name as given gets no card file
  fp.reset();
  std::vector<std::string> names;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    names.push_back(part_name(crdname, j + 1));
    if (!dirname.empty() && sys.same_file(dirname, names[j])) {  // as for the card file's own name
      say(con, msg::overwrite);
      rc = 1;
      return rc;
    }
  }
  std::vector<std::unique_ptr<output>> outs;
  std::size_t first = 0;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    opened<output> made = sys.create(names[j]);
    if (!made.file) {
      say_failed(con, made.why, msg::couldnt_create, names[j]);
      rc = 3;
      return rc;
    }
    outs.push_back(std::move(made.file));
    if (!write_cards(*outs[j], names[j], first, parts[j])) return rc;
    if (status s = outs[j]->sync(); !s.ok()) return write_failed(names[j], s);
    first += parts[j];
  }

  // Every file is complete and on the disk: now they take their names, in order.
  // A failure leaves the files before it with the new cards and the others as
  // they were; the message says which are which. Nothing is allocated from
  // here on: a run whose files are in place does not fail for want of memory.
  for (std::size_t j = 0; j < outs.size(); ++j) {
    status s = outs[j]->commit();
    const bool in_place = s.ok();
    if (in_place) s = outs[j]->settle();
    if (s.ok()) continue;
    write_failed(names[j], s);
    const std::size_t done = in_place ? j + 1 : j;
    if (done > 0) say(con, msg::already_holding, joined{names.data(), done});
    return rc;
  }

  first = 0;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    say(con, msg::part_line, names[j], parts[j], quoted{surname_on(first)}, quoted{surname_on(first + parts[j] - 1)});
    first += parts[j];
  }
  return 0;
}

}  // namespace pewrol
