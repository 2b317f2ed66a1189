// household_writer.h - where the households of a run go: the card file, or an
// export of the same households for another program.
//
// The run calls open() once, before the directory's first bytes are read,
// then text_in() once they have shown what the text is, then add() for every
// household in directory order, then finish() once. Each returns 0, or the
// exit status of a failure it has already reported; after a failure nothing
// more is called. A writer that is destroyed before finish() has succeeded
// leaves its output as it was.
#pragma once

#include "household/codepage.h"
#include "household/household.h"

namespace pewrol {

class household_writer {
public:
  virtual ~household_writer() = default;
  // Prepares the output: a refused one is reported ("Couldn't create NAME").
  virtual int open() = 0;
  // The character set of the households' text.
  virtual void text_in(const character_set& cs) = 0;
  virtual int add(const family& h) = 0;
  // Completes the output and puts it in place.
  virtual int finish() = 0;
};

}  // namespace pewrol
