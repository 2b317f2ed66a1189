// fuzz_check.h - whole runs of the program on one fuzzing input, in this
// process, and the properties their outcomes must keep.
//
// The input's first bytes choose the run (fuzz_case.h). A failed property
// aborts with a report on stderr.
//
// Every run:
//   - prints the banner, and ends with "Done!", on a line of its own,
//     exactly when its status is 0;
//     a status 3 only when a call of the platform was failed, and then its
//     last lines are that failure's message and reason; status 1 or 2 end
//     with a message of that status;
//   - leaves every file that was there, and makes no file but card files:
//     a failed run changes none, but for those its message says already hold
//     the new cards; a run that succeeded changes the card file, or each part
//     of it, and nothing else;
//   - writes card files that read back as card files, split into parts of the
//     sizes --max-cards asks for, each named in a line of its own with its
//     first and last surname, and warns of more than 599 cards in a file.
// A refused command line, or one that asks for the help or the version,
// gets its messages and touches no file.
//
// Between runs (check_conversion, which takes a text once even when the head
// asks for it repeated), the run against one of the same text with no
// option, read in other sizes, with the program's own memory settings, and
// no call failed:
//   - the same messages and cards, whatever the read sizes, the page window
//     and the memory held before a spool file;
//   - the same cards as a run of the text written as UTF-8 or UTF-16 with a
//     byte-order mark (or as UTF-8 read with --codepage utf-8), but for the
//     five bytes Windows-1252 leaves undefined, which that run writes as '?';
//   - the same cards as --codepage 437 or 850 when its bytes are mapped before
//     the run, and the same messages as the text unmapped;
//   - put together, the same cards as the parts of --max-cards;
//   - cards whose index lines begin with a surname some line of the text
//     holds at its column 0;
//   - for a text read as bytes, by the check's own reading of its pages
//     (printout_reading.h): every household on a card of its own, in order,
//     across the parts of --max-cards too, and as many in each export; and
//     a text where no page carries the heading refused with the message
//     that says so, last;
// and the count of characters written as '?' is what the check counts
// itself. A run with a failed call says no more than the run without it had
// said by then, and a card file it put in place is that run's.
#pragma once

#include <cstddef>
#include <cstdint>

// The run on files in memory and the properties between runs, and the fast
// routines against their plain twins on the input's bytes (twins_check.h): fast.
void check_conversion(const uint8_t* data, std::size_t size);

// How many command lines that convert nothing the checks know: the head's
// `refused` picks one, modulo this.
std::size_t refused_command_lines();

// The same run on files in a scratch folder on the disk, through the
// system's own file calls, its text repeated when the head asks: the outcome
// must be the one in memory, and no file the run made may be left behind but
// the card files.
void check_on_disk(const uint8_t* data, std::size_t size);
