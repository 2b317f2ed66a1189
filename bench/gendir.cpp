// gendir - writes a large, realistic membership directory text file for
// benchmarking and stress-testing pewrol.
//
// Usage:  gendir HOUSEHOLDS OUTFILE [HOUSEHOLDS_PER_PAGE [CHILDREN]]
//
//   HOUSEHOLDS           number of households to write (exactly this many)
//   OUTFILE              output file (overwritten)
//   HOUSEHOLDS_PER_PAGE  households started on each page, default 66
//                        (65535 households then make about 1,000 pages)
//   CHILDREN             when given, every household has an address and
//                        exactly this many children (1-10000): large cards.
//                        40000 households of 120 children make a card file
//                        of about 157 MB. Without it, households have 0 to 5.
//
// The output is the directory layout pewrol reads, with CR LF line ends:
//
//   * every page opens with a six-line heading: church name, "Membership
//     Directory", a date and "Page N" (centred), then the column heading
//     line "SURNAME/ADDRESS/PHONE ..." at column 0 and a row of '='.
//   * households follow back to back, sorted by surname:
//       - surname in capitals at column 0, head's first name at column 31;
//       - address lines (street, optional apartment, town, optional phone)
//         at column 2; the spouse, if any, at column 31 of the second line;
//       - children at column 33, one per line, starting on the third line
//         when there is a spouse and on the second line otherwise; some
//         children carry a nickname, e.g. "Robert (Bob)";
//       - a separator of 48 '-' in columns 2-49 closes the household.
//     A few households have only a surname and a head.
//   * every page ends with the footer "Church use only: ...".
//   * about one page break in 20 (always the one after page 2) falls inside
//     a household with children: the page ends on a child line (the address
//     has finished by then), and the next page continues with
//     "SURNAME (Continued)" plus the next child at column 33, further
//     children, then the separator.
//   * the last page ends with a row of '=' and a totals line
//     ("Total Households: N   Total Members: M" starting at column 29).
//
// The content is deterministic: the same arguments always give the same
// bytes (fixed-seed std::mt19937, no library distributions).
//
// Build:  g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic bench/gendir.cpp -o gendir

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kChurch = "First Community Church of Riverton";
constexpr std::string_view kDate = "Directory as of September 15, 2024";
constexpr std::string_view kColumns =
    "SURNAME/ADDRESS/PHONE          HEAD/SPOUSE    CHILDREN";
constexpr std::string_view kFooter = "Church use only: ____ checked ____ updated";
constexpr std::size_t kPageWidth = 72;
constexpr unsigned long kMaxExtra = 10;  // extra households tried for an in-household break

constexpr std::size_t kHeadCol = 31;    // head and spouse first names
constexpr std::size_t kChildCol = 33;   // children
constexpr std::size_t kAddrCol = 2;     // address lines
constexpr std::size_t kMaxSurname = 20; // keeps "SURNAME (Continued)" before column 33
constexpr std::size_t kMaxName = 19;    // head / spouse, columns 31-49
constexpr std::size_t kMaxChild = 17;   // child, columns 33-49
constexpr std::size_t kMaxAddr = 28;    // address, columns 2-29 (column 30 stays blank)

// Kept in alphabetical order: households are sorted by surname index.
constexpr auto kSurnames = std::to_array<std::string_view>({
    "ABBOTT",    "ACKERMAN",  "ALDEN",      "ALLARD",     "ANDERSEN",   "ARCHER",
    "ASHBY",     "ATWOOD",    "BAILEY",     "BANNISTER",  "BARLOW",     "BEASLEY",
    "BELLAMY",   "BENNETT",   "BERGSTROM",  "BIRCH",      "BLACKWELL",  "BOYLE",
    "BRADSHAW",  "BRENNAN",   "BROOKS",     "BURGESS",    "CALDWELL",   "CAMPBELL",
    "CARRIGAN",  "CHANDLER",  "CHAPMAN",    "CLAYBORNE",  "COLLIER",    "CONWAY",
    "CORCORAN",  "CRANDALL",  "CROSBY",     "DALTON",     "DAVENPORT",  "DE LA CRUZ",
    "DEKKER",    "DONAHUE",   "DOUGHERTY",  "DRISCOLL",   "DUFFY",      "EASTMAN",
    "EBERHARDT", "EDMONDS",   "ELLIOTT",    "EMERSON",    "ENGLUND",    "FARLEY",
    "FENWICK",   "FINNEGAN",  "FLETCHER",   "FORSYTHE",   "FOSTER",     "FULTON",
    "GALLOWAY",  "GARRISON",  "GILBERT",    "GOODWIN",    "GRAVES",     "GUSTAFSON",
    "HADLEY",    "HAMMOND",   "HARTLEY",    "HASTINGS",   "HAYWARD",    "HENDRICKS",
    "HOLBROOK",  "HOLLOWAY",  "HUTCHINSON", "INGRAM",     "IRWIN",      "JACOBSEN",
    "JARVIS",    "JENNINGS",  "KAVANAGH",   "KEARNEY",    "KELLER",     "KIMBALL",
    "KIRKLAND",  "KOWALSKI",  "LACHANCE",   "LAMBERT",    "LANCASTER",  "LARSEN",
    "LEONARD",   "LINDQVIST", "LOCKHART",   "LOWELL",     "LUNDGREN",   "MADDOX",
    "MALLORY",   "MARSH",     "MAXWELL",    "MCCARTHY",   "MCGOWAN",    "MCKINNEY",
    "MEADOWS",   "MERCER",    "MONROE",     "MORRISON",   "MULLIGAN",   "NAVARRO",
    "NEWCOMB",   "NORDSTROM", "NORRIS",     "O'BRIEN",    "O'DONNELL",  "OAKLEY",
    "OSBORNE",   "PACKARD",   "PARRISH",    "PEABODY",    "PETERSEN",   "PRESCOTT",
    "PULASKI",   "QUINLAN",   "RAMIREZ",    "RANDALL",    "REYNOLDS",   "RIDGEWAY",
    "ROCKWELL",  "ROWLAND",   "RUTLEDGE",   "SALAZAR",    "SAWYER",     "SCHAEFER",
    "SHEPHERD",  "SINCLAIR",  "SLATER",     "SOMMERS",    "STANLEY",    "STRICKLAND",
    "SULLIVAN",  "SUTHERLAND", "TALBOT",    "THATCHER",   "TOWNSEND",   "TREMBLAY",
    "TUCKER",    "UNDERWOOD", "VALENTINE",  "VAN DYKE",   "VAUGHN",     "VOSS",
    "WAKEFIELD", "WALLACE",   "WARWICK",    "WEBSTER",    "WESTBROOK",  "WHITAKER",
    "WILCOX",    "WINSLOW",   "WOODWARD",   "YATES",      "YOUNGBLOOD", "ZANDER",
    "ZIMMERMAN", "ZUBER",     "ZWICK",      "ZYLSTRA",
});

constexpr auto kMen = std::to_array<std::string_view>({
    "Albert",  "Andrew",  "Anthony",  "Arthur",   "Benjamin", "Bernard", "Bradley",
    "Carl",    "Charles", "Clifford", "Curtis",   "Daniel",   "David",   "Dennis",
    "Donald",  "Douglas", "Edward",   "Eugene",   "Francis",  "Frank",   "Gary",
    "George",  "Gerald",  "Gregory",  "Harold",   "Henry",    "Howard",  "Jack",
    "James",   "Jeffrey", "John",     "Joseph",   "Keith",    "Kenneth", "Lawrence",
    "Leonard", "Louis",   "Mark",     "Martin",   "Matthew",  "Michael", "Nathan",
    "Norman",  "Patrick", "Paul",     "Peter",    "Philip",   "Ralph",   "Raymond",
    "Richard", "Robert",  "Roger",    "Ronald",   "Russell",  "Samuel",  "Stephen",
    "Thomas",  "Timothy", "Walter",   "William",
});

constexpr auto kWomen = std::to_array<std::string_view>({
    "Alice",    "Amy",      "Angela",   "Ann",      "Barbara",  "Beverly", "Brenda",
    "Carol",    "Catherine", "Cheryl",  "Christine", "Cynthia", "Deborah", "Denise",
    "Diane",    "Donna",    "Dorothy",  "Elaine",   "Elizabeth", "Ellen",  "Evelyn",
    "Frances",  "Gloria",   "Helen",    "Irene",    "Janet",    "Jean",    "Joan",
    "Joyce",    "Judith",   "Julia",    "Karen",    "Kathleen", "Laura",   "Linda",
    "Lois",     "Margaret", "Maria",    "Marilyn",  "Martha",   "Mary",    "Nancy",
    "Pamela",   "Patricia", "Phyllis",  "Rebecca",  "Rose",     "Ruth",    "Sandra",
    "Sharon",   "Shirley",  "Susan",    "Teresa",   "Theresa",  "Virginia", "Wanda",
    "Anne-Marie", "Mary Beth", "Jo Ellen", "Rosemary",
});

constexpr auto kChildren = std::to_array<std::string_view>({
    "Aaron",        "Abigail",     "Adam",         "Alexander (Alex)", "Alyssa",
    "Amanda",       "Andrew (Drew)", "Ashley",     "Austin",       "Benjamin (Ben)",
    "Brandon",      "Brittany",    "Caleb",        "Chloe",        "Christopher",
    "Daniel (Danny)", "Dylan",     "Elizabeth (Liz)", "Emily",     "Emma",
    "Ethan",        "Grace",       "Hannah",       "Isaac",        "Isabella (Bella)",
    "Jacob",        "Jasmine",     "Jessica (Jess)", "Jonathan",   "Joshua",
    "Justin",       "Kaitlyn",     "Kyle",         "Lauren",       "Logan",
    "Lucas",        "Madison",     "Matthew (Matt)", "Megan",      "Michael (Mike)",
    "Natalie",      "Nicholas (Nick)", "Noah",     "Olivia",       "Owen",
    "Rachel",       "Rebecca (Becky)", "Robert (Bob)", "Ryan",     "Samantha (Sam)",
    "Samuel",       "Sarah",       "Sophia",       "Stephanie",    "Taylor",
    "Thomas (Tom)", "Tyler",       "Victoria (Tori)", "William (Will)", "Zachary (Zach)",
    "Lily",         "Mia",         "Jo",           "Al",
});

constexpr auto kStreets = std::to_array<std::string_view>({
    "Maple Street",      "Oak Ridge Road",     "Sycamore Avenue",   "Willow Bend Drive",
    "Elm Street",        "Chestnut Court",     "Birchwood Lane",    "Cedar Hollow Drive",
    "Pine Valley Road",  "Hickory Street",     "Walnut Grove Lane", "Aspen Circle",
    "Linden Avenue",     "Magnolia Way",       "Dogwood Trail",     "Juniper Street",
    "Mill Creek Road",   "Quarry Hill Road",   "Old Orchard Lane",  "Meadowbrook Drive",
    "Fairview Avenue",   "Highland Terrace",   "Lakeshore Drive",   "River Road",
    "Church Street",     "Market Street",      "School Street",     "Depot Street",
    "Pleasant Street",   "Prospect Avenue",    "Summit Avenue",     "Spring Street",
    "Harvest Lane",      "Cardinal Drive",     "Bluebird Lane",     "Sparrow Hill Road",
    "Foxglove Court",    "Heather Glen Road",  "Stonegate Drive",   "Brookside Avenue",
    "Canal Street",      "Station Road",       "Kingsley Avenue",   "Beacon Street",
    "North Ridge Road",  "Tamarack Trail",     "Larkspur Lane",     "Bramblewood Drive",
});

struct Town {
    std::string_view line;      // "Town, ST 12345"
    std::string_view exchange;  // phone prefix after "(555) "
};

constexpr std::array<Town, 6> kTowns = {{
    {"Riverton, IN 46901", "310"},
    {"Riverton, IN 46901", "312"},
    {"Riverton, IN 46902", "318"},
    {"Cedar Point, IN 46905", "427"},
    {"Harmony Falls, IN 46910", "563"},
    {"West Aldon, IN 46914", "682"},
}};

constexpr std::array<std::string_view, 4> kAptWords = {"Apt", "Unit", "Apt", "Suite"};

constexpr std::uint16_t kNone = 0xFFFF;

struct Household {
    std::uint16_t surname = 0;
    std::uint16_t head = 0;    // index into kMen or kWomen
    std::uint16_t spouse = kNone;
    std::uint16_t street = 0;
    std::uint16_t house_no = 0;
    std::uint16_t phone = 0;   // last four digits
    std::uint8_t town = 0;
    std::uint8_t apt = 0;      // 0: no apartment line
    std::uint8_t apt_word = 0;
    bool head_is_man = true;
    bool has_address = true;
    bool has_phone = true;
    std::size_t nchildren = 0;
    std::vector<std::uint8_t> child;
};

class Rng {
public:
    explicit Rng(std::uint32_t seed) : gen_(seed) {}
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(gen_() % n); }
    bool percent(std::uint32_t p) { return below(100) < p; }

private:
    std::mt19937 gen_;
};

Household make_household(Rng& rng, unsigned long children) {
    Household h;
    h.surname = static_cast<std::uint16_t>(rng.below(kSurnames.size()));
    const std::uint32_t kind = rng.below(100);
    if (kind < 3 && children == 0) {  // surname and head only
        h.head_is_man = rng.percent(55);
        h.head = static_cast<std::uint16_t>(rng.below(h.head_is_man ? kMen.size() : kWomen.size()));
        h.has_address = false;
        h.has_phone = false;
        return h;
    }
    const bool couple = kind < 72;
    h.head_is_man = couple ? rng.percent(95) : rng.percent(40);
    h.head = static_cast<std::uint16_t>(rng.below(h.head_is_man ? kMen.size() : kWomen.size()));
    if (couple)
        h.spouse = static_cast<std::uint16_t>(rng.below(h.head_is_man ? kWomen.size() : kMen.size()));
    h.street = static_cast<std::uint16_t>(rng.below(kStreets.size()));
    h.house_no = static_cast<std::uint16_t>(1 + rng.below(rng.percent(70) ? 999 : 9899));
    h.town = static_cast<std::uint8_t>(rng.below(kTowns.size()));
    if (rng.percent(12)) {
        h.apt = static_cast<std::uint8_t>(1 + rng.below(48));
        h.apt_word = static_cast<std::uint8_t>(rng.below(kAptWords.size()));
    }
    h.has_phone = rng.percent(88);
    h.phone = static_cast<std::uint16_t>(rng.below(10000));

    const std::uint32_t c = rng.below(100);
    h.nchildren = children != 0 ? children : c < 35 ? 0 : c < 50 ? 1 : c < 72 ? 2 : c < 87 ? 3 : c < 96 ? 4 : 5;
    for (std::size_t i = 0; i < h.nchildren; ++i)
        h.child.push_back(static_cast<std::uint8_t>(rng.below(kChildren.size())));
    return h;
}

std::string_view head_name(const Household& h) {
    return h.head_is_man ? kMen[h.head] : kWomen[h.head];
}

std::string_view spouse_name(const Household& h) {
    if (h.spouse == kNone) return {};
    return h.head_is_man ? kWomen[h.spouse] : kMen[h.spouse];
}

std::size_t members(const Household& h) {
    return 1 + (h.spouse != kNone ? 1 : 0) + h.nchildren;
}

void append_number(std::string& s, unsigned long long v, int width = 0) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    for (int n = static_cast<int>(end - buf); n < width; ++n) s.push_back('0');
    s.append(buf, end);
}

// Buffered output through a large string; one fwrite per few megabytes.
class Writer {
public:
    explicit Writer(std::FILE* f) : f_(f) { buf_.reserve(kChunk + 256); }

    // Start a new line; put() places text at a column.
    void begin() { line_.clear(); }
    void put(std::size_t col, std::string_view text) {
        if (line_.size() < col) line_.append(col - line_.size(), ' ');
        line_.append(text);
    }
    std::string& raw() { return line_; }
    void end() {
        while (!line_.empty() && line_.back() == ' ') line_.pop_back();
        buf_.append(line_);
        buf_.append("\r\n");
        if (buf_.size() >= kChunk) flush();
    }
    void line(std::string_view text) { begin(); put(0, text); end(); }

    bool flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) ok_ = false;
        buf_.clear();
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t kChunk = std::size_t{4} << 20;
    std::FILE* f_;
    std::string buf_;
    std::string line_;
    bool ok_ = true;
};

void write_heading(Writer& w, unsigned long page) {
    auto centred = [&](std::string_view text) {
        w.begin();
        w.put((kPageWidth - text.size()) / 2, text);
        w.end();
    };
    centred(kChurch);
    centred("Membership Directory");
    centred(kDate);
    std::string p = "Page ";
    append_number(p, page);
    centred(p);
    w.line(kColumns);
    w.line(std::string(kPageWidth, '='));
}

void write_separator(Writer& w) {
    w.begin();
    w.put(2, std::string_view("------------------------------------------------"));
    w.end();
}

// Address lines of a household, in print order.
std::vector<std::string> address_lines(const Household& h) {
    std::vector<std::string> a;
    if (!h.has_address) return a;
    std::string street;
    append_number(street, h.house_no);
    street.push_back(' ');
    street.append(kStreets[h.street]);
    a.push_back(std::move(street));
    if (h.apt != 0) {
        std::string apt(kAptWords[h.apt_word]);
        apt.push_back(' ');
        append_number(apt, h.apt);
        if (h.apt % 3 == 0) apt.push_back(static_cast<char>('A' + h.apt % 4));
        a.push_back(std::move(apt));
    }
    const Town& t = kTowns[h.town];
    a.emplace_back(t.line);
    if (h.has_phone) {
        std::string ph = "(555) ";
        ph.append(t.exchange);
        ph.push_back('-');
        append_number(ph, h.phone, 4);
        a.push_back(std::move(ph));
    }
    return a;
}

std::size_t child_start(const Household& h) { return h.spouse != kNone ? 2 : 1; }

// Fewest children that must precede a page break inside this household so that
// its address column has ended by the last line on the page; 0 if the household
// cannot be broken (needs at least one child on each side of the break).
std::size_t min_children_before_break(const Household& h, std::size_t naddr) {
    if (std::string_view(kSurnames[h.surname]).size() > kMaxSurname) return 0;
    const std::size_t cs = child_start(h);
    const std::size_t need = naddr + 1 > cs ? std::max<std::size_t>(1, naddr + 1 - cs) : 1;
    return need < h.nchildren ? need : 0;
}

// Writes the household. If split_after > 0, only the lines up to and including
// the child number split_after are written (no separator).
void write_household(Writer& w, const Household& h, const std::vector<std::string>& addr,
                     std::size_t split_after) {
    const std::size_t cs = child_start(h);
    std::size_t nlines = std::max<std::size_t>(1 + addr.size(), cs + h.nchildren);
    if (h.spouse != kNone) nlines = std::max<std::size_t>(nlines, 2);
    if (split_after > 0) nlines = cs + split_after;
    for (std::size_t i = 0; i < nlines; ++i) {
        w.begin();
        if (i == 0) {
            w.put(0, kSurnames[h.surname]);
            w.put(kHeadCol, head_name(h));
        } else {
            if (i - 1 < addr.size()) w.put(kAddrCol, addr[i - 1]);
            if (i == 1 && h.spouse != kNone) w.put(kHeadCol, spouse_name(h));
            if (i >= cs && i - cs < h.nchildren) w.put(kChildCol, kChildren[h.child[i - cs]]);
        }
        w.end();
    }
    if (split_after == 0) write_separator(w);
}

// Rest of a household broken across pages: the continuation line and the
// remaining children, then the separator.
void write_continuation(Writer& w, const Household& h, std::size_t from) {
    std::string first(kSurnames[h.surname]);
    first.append(" (Continued)");
    for (std::size_t i = from; i < h.nchildren; ++i) {
        w.begin();
        if (i == from) w.put(0, first);
        w.put(kChildCol, kChildren[h.child[i]]);
        w.end();
    }
    write_separator(w);
}

bool parse_count(const char* s, unsigned long& out) {
    const std::string_view v(s);
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size();
}

bool tables_ok() {
    if (!std::is_sorted(kSurnames.begin(), kSurnames.end())) return false;
    for (auto s : kSurnames) if (s.empty() || s.size() > kMaxSurname) return false;
    for (auto s : kMen) if (s.size() > kMaxName) return false;
    for (auto s : kWomen) if (s.size() > kMaxName) return false;
    for (auto s : kChildren) if (s.empty() || s.size() > kMaxChild) return false;
    for (auto s : kStreets) if (s.size() + 5 > kMaxAddr) return false;
    for (auto& t : kTowns) if (t.line.size() > kMaxAddr) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr unsigned long kMaxHouseholds = 50'000'000;
    unsigned long count = 0;
    unsigned long per_page = 66;
    unsigned long children = 0;
    if (argc < 3 || argc > 5 || !parse_count(argv[1], count) || count > kMaxHouseholds ||
        (argc >= 4 && (!parse_count(argv[3], per_page) || per_page == 0)) ||
        (argc == 5 && (!parse_count(argv[4], children) || children == 0 || children > 10000))) {
        std::fprintf(stderr,
                     "usage: gendir HOUSEHOLDS OUTFILE [HOUSEHOLDS_PER_PAGE [CHILDREN]]\n"
                     "  writes HOUSEHOLDS (0-%lu) households of a synthetic membership\n"
                     "  directory to OUTFILE; HOUSEHOLDS_PER_PAGE defaults to 66; with\n"
                     "  CHILDREN (1-10000), every household has that many children\n",
                     kMaxHouseholds);
        return 2;
    }
    if (!tables_ok()) {
        std::fprintf(stderr, "gendir: internal name table too wide\n");
        return 1;
    }

    // Generate, then sort by surname (the tables are alphabetical), then head.
    Rng rng(20240915u);
    std::vector<Household> hs;
    hs.reserve(count);
    for (unsigned long i = 0; i < count; ++i) hs.push_back(make_household(rng, children));
    std::stable_sort(hs.begin(), hs.end(), [](const Household& a, const Household& b) {
        if (a.surname != b.surname) return a.surname < b.surname;
        return head_name(a) < head_name(b);
    });

    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    Writer w(f);
    Rng layout(7919u);

    unsigned long page = 0;
    unsigned long long total_members = 0;
    std::size_t next = 0;
    const Household* carried = nullptr;  // household continued on the next page
    std::size_t carried_from = 0;        // index of its first child on that page
    unsigned long splits = 0;

    do {
        write_heading(w, ++page);
        if (carried != nullptr) {
            write_continuation(w, *carried, carried_from);
            carried = nullptr;
        }
        // About one page in 20 (and always page 2, so that small files have
        // one too) ends inside a household.
        const bool split_wanted = layout.below(20) == 0 || page == 2;
        unsigned long on_page = 0;
        while (next < hs.size()) {
            const Household& h = hs[next++];
            total_members += members(h);
            ++on_page;
            const std::vector<std::string> addr = address_lines(h);
            std::size_t split_after = 0;
            if (split_wanted && on_page >= per_page) {
                // Break the page inside the first suitable household from here on.
                if (const std::size_t lo = min_children_before_break(h, addr.size()); lo != 0)
                    split_after = lo + layout.below(static_cast<std::uint32_t>(h.nchildren - lo));
            }
            write_household(w, h, addr, split_after);
            if (split_after != 0) {
                carried = &h;
                carried_from = split_after;
                ++splits;
                break;
            }
            // Without a suitable household soon, end the page normally.
            if (on_page >= per_page + (split_wanted ? kMaxExtra : 0)) break;
        }
        if (next == hs.size() && carried == nullptr) {
            w.begin();
            w.put(2, std::string(48, '='));
            w.end();
            std::string totals(29, ' ');
            totals.append("Total Households: ");
            append_number(totals, hs.size());
            totals.append("   Total Members: ");
            append_number(totals, total_members);
            w.line(totals);
        }
        w.line(kFooter);
    } while (next < hs.size() || carried != nullptr);

    const bool ok = w.flush();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "gendir: error writing %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "gendir: %lu households, %llu members, %lu pages (%lu continued) -> %s\n",
                 count, total_members, page, splits, argv[2]);
    return 0;
}
