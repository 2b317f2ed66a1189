// title_case_test.cpp - names printed in capitals in title case, and the
// names that stay as they are.
#include <string>

#include <gtest/gtest.h>

#include "household/title_case.h"

using namespace pewrol;

namespace {

TEST(title_case, names_in_capitals) {
  const struct {
    const char* printed;
    const char* written;
  } cases[] = {
      // The forms offices meet.
      {"ABERNATHY", "Abernathy"},
      {"MCALLISTER", "McAllister"},
      {"MACDONALD", "Macdonald"},  // no rule for Mac: MACHADO, MACK
      {"MACHADO", "Machado"},
      {"O'CONNELL", "O'Connell"},
      {"VAN HORN", "Van Horn"},
      {"DE LA CRUZ", "De la Cruz"},
      {"NGUYEN-TRAN", "Nguyen-Tran"},
      {"\xC3\x86LFRED", "\xC3\x86lfred"},         // ÆLFRED
      {"G\xC3\x93MEZ", "G\xC3\xB3mez"},           // GÓMEZ
      {"O'NEIL, JR", "O'Neil, Jr"},
      {"LUDWIG VAN BEETHOVEN", "Ludwig van Beethoven"},
      {"MARIA DEL CARMEN DA SILVA", "Maria del Carmen da Silva"},
      {"JOHANN VON DER HEIDE", "Johann von der Heide"},
      {"ANNE DU PONT DES MOULINS", "Anne du Pont des Moulins"},
      {"LEONARDO DI CAPRIO", "Leonardo di Caprio"},
      {"HANS DEN HAAG", "Hans den Haag"},
      {"DE", "De"},                                // a particle that is the name's first word
      {"SMITH-MCBRIDE", "Smith-McBride"},         // Mc after a hyphen begins a word too
      {"MC", "Mc"},
      {"MCX", "McX"},
      {"D'ARCY", "D'Arcy"},
      {"O\xE2\x80\x99" "BRIEN", "O\xE2\x80\x99" "Brien"},  // a typographic apostrophe
      {"O\xCA\xBC" "BRIEN", "O\xCA\xBC" "Brien"},          // the modifier letter apostrophe
      {"SMITH III", "Smith III"},
      {"SMITH IV", "Smith IV"},
      {"III", "Iii"},                             // a numeral only after the name's first word
      {"J.R. EWING", "J.R. Ewing"},
      {"ROBERT (BOB)", "Robert (Bob)"},
      {"ANN \"NAN\"", "Ann \"Nan\""},
      {"3RD", "3rd"},
      {"R", "R"},                                 // a lone capital is in capitals, and stays one
      {"  TWO  BLANKS ", "  Two  Blanks "},       // blanks kept as printed
      {"VAN\xC2\xA0HORN", "Van\xC2\xA0Horn"},     // a no-break space between words
      // Letters beyond ASCII.
      {"BÉLANGER", "Bélanger"},
      {"ÇELIK", "Çelik"},
      {"ØSTERGÅRD", "Østergård"},
      {"ÞÓRSDÓTTIR", "Þórsdóttir"},
      {"STRAUß", "Strauß"},                       // ß has no capital of its own here, and stays
      {"ŁUKASIEWICZ", "Łukasiewicz"},
      {"WAŁĘSA", "Wałęsa"},
      {"ERDŐS", "Erdős"},
      {"ŠIMEK", "Šimek"},
      {"ŽUPANČIČ", "Župančič"},
      {"ŸVES", "Ÿves"},
      {"ȘTEFĂNESCU", "Ștefănescu"},
      {"NGUYỄN", "Nguyễn"},
      {"İSTANBUL", "İstanbul"},
      {"ΠΑΠΑΔΟΠΟΥΛΟΣ", "Παπαδοπουλος"},            // the sigma that ends a word
      {"ΣΩΚΡΑΤΗΣ ΣΑΣ", "Σωκρατης Σας"},
      {"ΆΝΝΑ", "Άννα"},
      {"ИВАНОВ", "Иванов"},
      {"ЁЛКИН-ҐРАБ", "Ёлкин-Ґраб"},
      {"李 SMITH", "李 Smith"},                     // a letter with no case is neither
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.printed);
    EXPECT_TRUE(in_capitals(t.printed));
    EXPECT_EQ(t.written, title_case(t.printed));
  }
}

TEST(title_case, names_not_in_capitals_stay_as_printed) {
  const struct {
    std::string printed;
    const char* why;
  } cases[] = {
      {"Walter", "mixed case"},
      {"McALLISTER", "mixed already: a capital after Mc, as some print it"},
      {"DeVRIES", "mixed"},
      {"de la Cruz", "mixed"},
      {"smith", "lower case"},
      {"", "empty"},
      {"123", "digits, no letter"},
      {"& - '", "signs, no letter"},
      {"李小龙", "letters with no case"},
      {"ß", "a letter with no capital"},
      {"ABERNATHy", "one lower-case letter"},
      {"GÓMEz", "one lower-case letter beyond ASCII"},
      {"ΣΩΚΡΑΤΗς", "the final sigma is lower case"},
      {"ÿVES", "ÿ is lower case: mixed"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(t.printed, title_case(t.printed));
  }
  EXPECT_FALSE(in_capitals("Walter"));
  EXPECT_FALSE(in_capitals(""));
  EXPECT_FALSE(in_capitals("123"));
  EXPECT_TRUE(in_capitals("PHASE 2"));
}

TEST(title_case, bytes_of_no_character_come_out_as_they_came_in) {
  EXPECT_EQ("Ren\xC9" "e", title_case("REN\xC9" "E"));        // Windows-1252 É in a UTF-8 name
  EXPECT_EQ("Ab\xFF" "c", title_case("AB\xFF" "C"));
  EXPECT_EQ("A\xC3", title_case("A\xC3"));                    // a sequence cut short at the end
  EXPECT_EQ("Hale\x81", title_case("HALE\x81"));
}

}  // namespace
