// convert.cpp - the conversion loop.
#include "convert.h"

#include <ostream>

#include "family.h"
#include "messages.h"
#include "page.h"

namespace pewrol {

namespace {
constexpr std::size_t cardfile_cards = 599;  // what the card program is sure to open and save
}

int convert(page& tpage, family& wfam, std::ostream& con) {
  auto ok = [&] { return !tpage.failed() && !wfam.failed(); };

  // Each household is written one step late: the last one of a page stays held
  // until the next page shows whether it continues there.
  while (ok() && tpage.load()) {
    if (tpage.contd()) tpage.finish_fam(wfam);
    if (ok()) wfam.dump();
    if (ok()) tpage.put_fam(wfam);
    while (ok() && tpage.more_families()) {
      wfam.dump();
      if (ok()) tpage.put_fam(wfam);
    }
  }
  if (ok()) wfam.dump();  // the household still held when the file ends inside its last page
  if (!ok()) return tpage.failed() ? tpage.failed() : wfam.failed();

  if (int rc = wfam.finish()) return rc;
  if (wfam.largest() > cardfile_cards)  // of the largest file, when the cards went to several
    say(con, msg::warn_599, wfam.largest());
  if (wfam.unmapped() == 1) say(con, msg::unmapped_one);
  if (wfam.unmapped() > 1) say(con, msg::unmapped_many, wfam.unmapped());
  say(con, msg::done);
  return 0;
}

}  // namespace pewrol
