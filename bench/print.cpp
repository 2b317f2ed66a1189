// print - writes mailing labels and a printed directory of a large generated membership, for benchmarking the
// printed outputs (bench/run.sh sets them against the card file run of a directory of as many households).
//
// Usage:  print HOUSEHOLDS FOLDER [labels|directory|both|none]
//
// Writes FOLDER/labels.pdf (the 5160 sheet) and FOLDER/directory.pdf (US Letter), or one of them, through a
// sink that writes to the file in pieces of a megabyte, as a run writing to its output would; "none" only makes
// the households, for the time that takes. The households are made up (fixed seed, the same every run): a
// surname, a head and most often a spouse, a street line, sometimes an apartment, a town line, most often a
// phone, sometimes an e-mail, up to five children. They are made as the writers take them, so what is timed
// beyond their making is the writers' work alone.
//
// Build:  c++ -std=c++20 -O2 -Isrc bench/print.cpp src/print/*.cpp src/platform/utf8.cpp -o print
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "print/directory.h"
#include "print/labels.h"

using namespace pewrol::print;
using pewrol::byte_sink;
using pewrol::string_sink;

namespace {

constexpr std::string_view surnames[] = {"ABBOTT",   "BAILEY",  "CALDWELL", "DALTON",   "EASTMAN", "FARLEY",
                                         "GALLOWAY", "HADLEY",  "INGRAM",   "JARVIS",   "KELLER",  "LAMBERT",
                                         "MADDOX",   "NAVARRO", "O'BRIEN",  "PACKARD",  "QUINLAN", "RAMIREZ",
                                         "SAWYER",   "TALBOT",  "VAN DYKE", "WAKEFIELD", "YATES",  "ZIMMERMAN"};
constexpr std::string_view men[] = {"Albert", "Charles", "Daniel", "Edward", "Francis", "George", "Harold",
                                    "James",  "Michael", "Peter",  "Robert", "Thomas",  "Walter"};
constexpr std::string_view women[] = {"Alice", "Barbara", "Carol", "Dorothy", "Helen", "Joan",
                                      "Karen", "Margaret", "Mary Beth", "Ruth", "Susan", "Anne-Marie"};
constexpr std::string_view children[] = {"Emily", "Jacob", "Noah", "Robert (Bob)", "Margaret", "Lucy",
                                         "Henry", "Alexander (Alex)", "Sophia", "Zachary (Zach)"};
constexpr std::string_view streets[] = {"Maple Street", "Oak Ridge Road", "Sycamore Avenue", "Willow Bend Drive",
                                        "Quarry Hill Road", "Meadowbrook Drive", "Church Street", "Beacon Street"};
constexpr std::string_view towns[] = {"Riverton, IN 46901", "Cedar Point, IN 46905", "Harmony Falls, IN 46910",
                                      "West Aldon, IN 46914"};

// Writes to a file a megabyte at a time.
class file_sink final : public byte_sink {
public:
  explicit file_sink(std::FILE* f) : f(f) {}
  void write(std::string_view bytes) override {
    held.append(bytes);
    if (held.size() >= 1 << 20) flush();
  }
  bool flush() {
    ok = std::fwrite(held.data(), 1, held.size(), f) == held.size() && ok;
    held.clear();
    return ok;
  }

private:
  std::FILE* f;
  std::string held;
  bool ok = true;
};

struct households {
  std::vector<label> labels;
  std::vector<directory_entry> entries;
};

households make(unsigned long n) {
  std::mt19937 gen(20240915);
  auto below = [&](std::size_t k) { return static_cast<std::size_t>(gen() % k); };
  households out;
  out.labels.reserve(n);
  out.entries.reserve(n);
  for (unsigned long i = 0; i < n; ++i) {
    directory_entry h;
    h.surname = surnames[below(std::size(surnames))];
    h.names = men[below(std::size(men))];
    if (below(100) < 72) h.names += " & " + std::string(women[below(std::size(women))]);
    h.postal_lines.push_back(std::to_string(1 + below(9999)) + " " + std::string(streets[below(std::size(streets))]));
    if (below(100) < 12) h.postal_lines.push_back("Apt " + std::to_string(1 + below(48)));
    h.postal_lines.emplace_back(towns[below(std::size(towns))]);
    if (below(100) < 88)
      h.phones.push_back("(555) " + std::to_string(300 + below(400)) + "-" + std::to_string(1000 + below(9000)));
    if (below(100) < 30) h.emails.push_back("family" + std::to_string(i) + "@example.org");
    for (std::size_t k = below(6); k > 0; --k) h.children.emplace_back(children[below(std::size(children))]);
    out.labels.push_back({h.surname, h.names + " " + h.surname, h.postal_lines});
    out.entries.push_back(std::move(h));
  }
  return out;
}

bool write_labels(const std::vector<label>& all, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  file_sink sink(f);
  label_writer w(sink, sheet_5160, 0);
  for (const label& l : all) w.add(l);
  const labels_result r = w.finish({"pewrol bench", "Mailing labels", std::nullopt});
  const bool ok = sink.flush() && std::fclose(f) == 0 && !r.too_large;
  std::printf("labels: %zu labels, %zu pages\n", r.labels, r.pages);
  return ok;
}

bool write_directory(const std::vector<directory_entry>& all, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  file_sink sink(f);
  directory_writer w(sink, letter, "First Community Church of Riverton");
  for (const directory_entry& e : all) w.add(e);
  const directory_result r = w.finish({"pewrol bench", "First Community Church of Riverton", std::nullopt});
  const bool ok = sink.flush() && std::fclose(f) == 0 && !r.too_large;
  std::printf("directory: %zu entries, %zu pages\n", r.entries, r.pages);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 3 ? argv[3] : "both";
  if (argc < 3 || argc > 4 || (what != "labels" && what != "directory" && what != "both" && what != "none")) {
    std::fprintf(stderr, "usage: print HOUSEHOLDS FOLDER [labels|directory|both|none]\n");
    return 2;
  }
  const households all = make(std::stoul(argv[1]));
  const std::string folder = argv[2];
  bool ok = true;
  if (what == "labels" || what == "both") ok = write_labels(all.labels, folder + "/labels.pdf") && ok;
  if (what == "directory" || what == "both") ok = write_directory(all.entries, folder + "/directory.pdf") && ok;
  return ok ? 0 : 1;
}
