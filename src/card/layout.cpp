// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// layout.cpp - a household's card: the two columns of its body, and its
// index line.
#include "card/layout.h"

#include <algorithm>
#include <cstring>

namespace pewrol {

namespace {
constexpr std::ptrdiff_t fit_width = 39;  // widest address and child columns laid out untrimmed

// Width of a child's entry for fitting: the part before its first "(".
std::ptrdiff_t width_before_notes(std::string_view s) {
  return static_cast<std::ptrdiff_t>(std::min(s.find('('), s.size()));
}
}  // namespace

card& card_layout::lay_out(const household& h) {
  body.clear();
  card& laid = lay_out(h, body.end(room_for(h)), line);
  body.take(laid.block + laid.size);
  std::memset(line + laid.index_size, 0, sizeof(index_entry::title));
  return laid;
}

card& card_layout::lay_out(const household& of, char* const room, char* const title) {
  const card_fields& h = of.card();
  const std::size_t addresses = h.address_count(), children = h.child_count();
  // The address column's width: the widest address line, until the columns
  // share out the room. Without children nothing is laid out beside the
  // addresses, and it counts for nothing (an address line is narrower than
  // a row).
  static_assert(address_width < card_width);
  std::ptrdiff_t address_room = 0;
  if (children > 0)
    for (std::size_t k = 0; k < addresses; ++k)
      address_room = std::max(address_room, static_cast<std::ptrdiff_t>(h.address(k).size()));
  // The widest child as `width` measures it: its width, and the first child that wide.
  std::ptrdiff_t child_width = 0;
  std::ptrdiff_t widest_at = -1;
  auto widest = [&](auto width) {
    child_width = 0;
    widest_at = -1;
    for (std::size_t k = 0; k < children; ++k) {
      const std::ptrdiff_t w = width(h.child(k));
      if (w > child_width) child_width = w, widest_at = static_cast<std::ptrdiff_t>(k);
    }
  };
  widest([](std::string_view s) { return static_cast<std::ptrdiff_t>(s.size()); });
  // Measured again without the parenthesised notes when the two do not fit.
  if (child_width + address_room > fit_width) widest(width_before_notes);
  c.too_wide = child_width + address_room > fit_width;
  c.widest_child = widest_at < 0 ? 0 : static_cast<std::size_t>(widest_at);
  // Too wide: the children start one blank after the longest address line,
  // and rows are cut at 40. Else the two columns share out the free room.
  if (!c.too_wide) address_room = (address_room - child_width + fit_width) / 2;

  // The block: its head, then each row cut at 40 characters and ended by CR LF.
  const std::size_t both = std::min(addresses, children), rows = std::max(addresses, children);
  const auto child_column = static_cast<std::size_t>(address_room + 1);
  // Each piece is copied as a whole field slot or a whole row of blanks, moves
  // of fixed size; what lands past a piece's end is written over by the next
  // piece or the row's CR LF, or lies past the block. Row i begins at most
  // 42 * i bytes into the rows and stores at most row_most bytes from there:
  // room_for() holds them all. The rows with an address and a child come
  // first, then those with only one of them.
  static constexpr char blanks[card_width + 1] = "                                        ";
  const std::size_t col = std::min(child_column, card_width);
  // The fields in locals: the rows' stores, of bytes, could be taken to change
  // where the lists lie.
  const field* const address_of = addresses ? &h.address(0) : nullptr;
  const field* const child_of = children ? &h.child(0) : nullptr;
  char* q = room + block_head;
  auto row_end = [&q](std::size_t w) {
    q += std::min(w, card_width);  // rows are cut at 40
    std::memcpy(q, "\r\n", 2);
    q += 2;
  };
  std::size_t i = 0;
  for (; i < both; ++i) {
    std::memcpy(q, address_of[i].data(), field::room);
    const std::size_t w = address_of[i].size();
    std::memcpy(q + w, blanks, card_width);  // the gap up to the children's column
    const std::size_t at = std::max(w, col);
    std::memcpy(q + at, child_of[i].data(), field::room);
    row_end(at + child_of[i].size());
  }
  for (; i < addresses; ++i) {
    std::memcpy(q, address_of[i].data(), field::room);
    row_end(address_of[i].size());
  }
  // A row without an address starts with two blanks.
  const std::size_t alone_at = std::max<std::size_t>(2, col);
  for (; i < rows; ++i) {
    std::memcpy(q, blanks, card_width);
    std::memcpy(q + alone_at, child_of[i].data(), field::room);
    row_end(alone_at + child_of[i].size());
  }
  char* const b = room;
  c.block = b;
  c.size = static_cast<std::size_t>(q - b);
  std::memset(b, 0, 2);  // no bitmap
  // A text length past 16 bits is the writer's to refuse: the card then never goes into a file.
  put16(reinterpret_cast<unsigned char*>(b) + 2, static_cast<uint16_t>(c.text_size()));

  // The index line, built with fixed-size moves as the rows are, then cut at
  // 40 characters. The stores stay within the title's room by the fields'
  // widths alone.
  std::size_t k = 0;
  auto put = [&](const char* p, std::size_t n) {
    std::memcpy(title + k, p, field::room);
    k += n;
  };
  static constexpr char comma[field::room] = ", ", amp[field::room] = " & ";
  put(h.surname().data(), h.surname().size());
  put(comma, 2);
  put(h.head().data(), h.head().size());
  if (h.has_spouse()) {
    put(amp, 3);
    put(h.spouse().data(), h.spouse().size());
  }
  if (k > card_width) k = card_width;
  c.index = title;
  c.index_size = k;
  return c;
}

}  // namespace pewrol
