// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// writer.h - where the households of a run go: the card file, or an export
// of the same households for another program.
//
// The run calls open() once, before the directory's first bytes are read,
// then text_in() once they have shown what the text is, then add() for every
// household in directory order, then finish() once. Each tells what it
// notices to the note sink it was given, as it happens, and returns what
// happened; after a failure nothing more is called. A writer that is
// destroyed before finish() has succeeded leaves its output as it was.
#pragma once

#include "household/codepage.h"
#include "household/household.h"
#include "platform/outcome.h"

namespace pewrol {

class household_writer {
public:
  virtual ~household_writer() = default;
  // Prepares the output: a refused one is noted ("Couldn't create NAME").
  virtual outcome open() = 0;
  // The character set of the households' text.
  virtual void text_in(const character_set& cs) = 0;
  virtual outcome add(const household& h) = 0;
  // Completes the output and puts it in place.
  virtual outcome finish() = 0;
};

}  // namespace pewrol
