// export_fixture.h - households made through the record's setters, for the
// tests of the export formats and of the address reading they share.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "household.h"

using namespace pewrol;

// A household as the reader would fill the record.
struct printed {
  std::string surname, head, spouse;
  std::vector<std::string> address, children;
};

inline family household_of(const printed& p) {
  family f;
  f.famname(p.surname);
  f.dadname(p.head);
  f.momname(p.spouse);
  for (const std::string& a : p.address) f.addrline(a);
  for (const std::string& c : p.children) f.childline(c);
  return f;
}

// The sample household: a street, a city line and a phone.
inline const printed abernathy = {
    "ABERNATHY", "Walter", "Ruth", {"418 Larkspur Lane", "Millbrook, OH 45011", "(555) 201-4471"}, {}};
