/*
 * Checks what is made of the Global section: its strings, the delimiters it declares, the unit
 * factor, and the codes for the sending system and its version. Some tests open a whole file
 * through the fixture and read the results from igglobal() and igfile(). Others call one
 * conversion directly with a table of inputs. The values build on one another: the product and
 * system strings give the sending code, and that code decides how the version string is read.
 * Entities are read after the Global section because they use its delimiters.
 */
#include "iges/igglobal.hpp"

#include <gtest/gtest.h>

#include "igfixture.hpp"

using namespace igtest;
using mvx::igfile;
using mvx::igglobal;
using mvx::testing::run_in_child;

namespace {

class IgGlobalSection : public IgesFixture {};

TEST_F(IgGlobalSection, GlobalSectionOfTheSample) {
    ASSERT_TRUE(open(test_data("sample.igs")));
    const auto& st = igfile();
    const auto& gv = igglobal();
    EXPECT_EQ(st.param_delim, ',');
    EXPECT_EQ(st.record_delim, ';');
    EXPECT_EQ(gv.global[mvx::kGProduct].str(), "VISI_PRODUCT");
    EXPECT_EQ(gv.global[mvx::kGFileName].str(), "part.igs");
    EXPECT_EQ(gv.global[mvx::kGSystem].str(), "ALIAS");
    EXPECT_EQ(gv.global[mvx::kGVersion].str(), "13.0");
    EXPECT_EQ(gv.global[mvx::kGReceiver].str(), "RECEIVE");
    EXPECT_EQ(gv.global[mvx::kGAuthor].str(), "AUTHOR");
    EXPECT_EQ(gv.global[mvx::kGOrganisation].str(), "ORGANISATION");
    // VISI_PRODUCT together with ALIAS gives 5, where ALIAS under another product gives 14. Code 5
    // reads no version number, so ppver stays 0 although the version string is "13.0".
    EXPECT_EQ(gv.sending_code, 5);
    EXPECT_EQ(gv.ppver, 0);
    EXPECT_EQ(gv.unit_flag, 1);
    EXPECT_EQ(gv.unit_factor, 25.4f);
    EXPECT_EQ(gv.scale, 1.0f);
}

TEST_F(IgGlobalSection, EmptyGlobalStringsShowText116AndAnUnknownFlagIsMillimetres) {
    auto r = run_in_child([&] {
        // Each failure has its own exit code: 3 for the open, 4 for a string that is not text 116,
        // 5 for the system name, factor or code.
        if (!open(test_data("empty_strings.igs"))) std::exit(3);
        const auto& gv = igglobal();
        for (int k : {mvx::kGProduct, mvx::kGFileName, mvx::kGVersion, mvx::kGReceiver, mvx::kGAuthor,
                      mvx::kGOrganisation})
            if (gv.global[static_cast<size_t>(k)].str() != "<none>") std::exit(4);
        if (gv.global[mvx::kGSystem].str() != "UNKNOWN1" || gv.unit_factor != 1.0f || gv.sending_code != 0) std::exit(5);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "** Unit flag 3          unknown - millimetres used **\n");
}

// The factor is the number of millimetres in one unit: 25.4 for flag 1, an inch, and 304.8 for
// flag 4, a foot. Flags 0, 3 and 12 are reported as unknown but still set the factor to 1.
TEST_F(IgGlobalSection, UnitFlags) {
    struct Case {
        int32_t flag;
        float factor;
        bool known;
    } cases[] = {{1, 25.4f, true},   {2, 1.0f, true},        {3, 1.0f, false},  {4, 304.8f, true},
                 {5, 1609344.0f, true}, {6, 1000.0f, true},  {7, 1e6f, true},   {8, 0.0254f, true},
                 {9, 0.001f, true},  {10, 10.0f, true},      {11, 0.0000254f, true}, {0, 1.0f, false},
                 {12, 1.0f, false}};
    for (const Case& c : cases) {
        // No flag gives a negative factor, so a call that leaves f alone is noticed.
        float f = -1;
        EXPECT_EQ(mvx::ig_unit_factor(c.flag, f), c.known) << c.flag;
        EXPECT_EQ(f, c.factor) << c.flag;
    }
    // In batch mode the unknown flag's line is not shown.
    IgesBuilder b;
    // Empty parameters keep their places, so 11 is still the fourteenth, the unit flag, and gives
    // 0.0000254.
    b.global = "1H,,1H;,,,,,32,38,6,308,15,,1.0,11,2HMM,1,0.001,,0.001,100.0,,;";
    auto r = run_in_child([&] {
        // Set before the open, since the Global section is read, and any message about it printed,
        // during that call.
        mvx::igrun().run_mode = mvx::kIgBatch;
        if (!open(b.build())) std::exit(3);
        std::exit(igglobal().unit_factor == 0.0000254f ? 0 : 4);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
}

// Names are matched in either case and may be followed by other text, as in "I-DEAS 6". Blanks
// count: "X DUCT 5" gives 12 but "XDUCT" gives 0. The product matters beside the system:
// VISI_PRODUCT alone or with ALIAS gives 5, yet with CAMAX the answer is 3.
TEST_F(IgGlobalSection, SendingSystemCodes) {
    struct Case {
        const char* product;
        const char* system;
        int32_t code;
    } cases[] = {
        {"", "Unigraphics V10", 1}, {"", "camax", 3},          {"", "CALMA DDM", 4},
        {"", "SOLUTIONS-3000", 7},  {"VISI_PRODUCT", "ALIAS", 5}, {"VISI_PRODUCT", "CAMAX", 3},
        {"", "INCAD", 8},           {"", "COMPUTERVISION", 9}, {"", "I-DEAS 6", 10},
        {"", "MASTERCAM", 11},      {"", "X DUCT 5", 12},      {"", "XDUCT", 0},
        {"", "CIMATRON", 13},       {"", "ALIAS", 14},         {"", "Pro/ENGINEER", 2},
        {"", "OTHER", 0},           {"visi_product", "", 5},
    };
    for (const Case& c : cases) {
        int32_t code = -1;
        mvx::ig_detect_sending_system(mvx::ctext(std::string(c.product)), mvx::ctext(std::string(c.system)), code);
        EXPECT_EQ(code, c.code) << c.product << "|" << c.system;
    }
    // Only the first 64 characters are searched.
    int32_t code = -1;
    // The name would end at character 65, so only "ALIA" lies within the searched part and nothing
    // matches.
    mvx::ig_detect_sending_system(mvx::ctext(""), mvx::ctext(std::string(60, 'x') + "ALIAS"), code);
    EXPECT_EQ(code, 0);
}

// The digits are joined without their points, so 13.0 becomes 130 and 3.2.1 becomes 321. Code 3
// fills a missing third digit with 0, making 5.1 into 510, and turns the date 12/25/1998 into
// 19981225. Of eleven digits the first ten are used: 12345678901 gives 1234567890, while
// 99999999999 gives 0, as its first ten do not fit an int32_t. A number that runs into a letter,
// as in "1x", also gives 0.
TEST_F(IgGlobalSection, PreprocessorVersionNumbers) {
    struct Case {
        const char* text;
        int32_t code;
        int32_t number;
    } cases[] = {
        {"13.0", 1, 130},
        {"UG V 13.0", 1, 130},
        {"xx VERSION 3.2.1", 7, 321},
        {"no version here", 7, 0},
        {"CAMAX IGES 5.1 x", 3, 510},
        {"CAMAX IGES 5.1.2 x", 3, 512},
        {"CAMAX IGES V5 12/25/1998", 3, 19981225},
        {"  42", 4, 42},
        {"4.2.1", 14, 421},
        {"A B 7.5", 9, 75},
        {"13.0", 5, 0},
        {"V 1x", 1, 0},
        {"12345678901", 1, 1234567890},
        {"99999999999", 1, 0},
    };
    for (const Case& c : cases) {
        int32_t n = -1;
        mvx::ig_read_ppver(mvx::ctext(std::string(c.text)), c.code, n);
        EXPECT_EQ(n, c.number) << c.text << " code " << c.code;
    }
}

TEST_F(IgGlobalSection, DelimitersTakeEffectAfterTheirParameters) {
    IgesBuilder b;
    // A comma still follows both declarations; from the third parameter on, the declared semicolon
    // separates and the slash ends the section.
    b.global = "1H;,1H/,4HPROD;8Hpart.igs;5HALIAS;4H13.0;32;38;6;308;15;4HRECV;2.0;1;2HIN;1;0.001;;0.001;100.0;"
               "6HAUTHOR;3HORG/";
    // Written with the declared delimiters, so its numbers can only be read apart if these were
    // kept after the Global section.
    b.entities.push_back({116, "116;1.;2.;3./"});
    ASSERT_TRUE(open(b.build()));
    const auto& st = igfile();
    const auto& gv = igglobal();
    EXPECT_EQ(st.param_delim, ';');
    EXPECT_EQ(st.record_delim, '/');
    EXPECT_EQ(gv.global[mvx::kGSystem].str(), "ALIAS");
    EXPECT_EQ(gv.global[mvx::kGOrganisation].str(), "ORG");
    EXPECT_EQ(gv.scale, 2.0f);
    EXPECT_EQ(gv.sending_code, 14);
    EXPECT_EQ(gv.ppver, 130);
    at_entity(1);
    EXPECT_EQ(mvx::prchi(), 116);
    EXPECT_EQ(mvx::prchr(), 1.0);
    EXPECT_EQ(mvx::prchr(), 2.0);
    EXPECT_EQ(mvx::prchr(), 3.0);
    // One read beyond the last parameter: state 2 reports that the record delimiter has ended the
    // list.
    mvx::prchi();
    EXPECT_EQ(st.state, 2);
}

TEST_F(IgGlobalSection, TheDeclaredParameterDelimiterEndsItsOwnParameter) {
    // Each declared delimiter follows its own string, as an IGES file
    // writes it: the Global values and the entities read with them.
    IgesBuilder b;
    // In "1H//" the first slash is the declared character and the second already ends that
    // parameter. The new delimiter must therefore be known before the reader looks for the end of
    // the string that declares it.
    b.global = "1H//1H;/4HPROD/8Hpart.igs/6HSYSTEM/3H1.0/32/38/6/308/15/4HRECV/1.0/1/2HIN/1/0.001/"
               "15H20260101.120000/0.001/100.0/6HAUTHOR/3HORG/9/0;";
    b.entities.push_back({116, "116/1.5/2./3.;"});
    ASSERT_TRUE(open(b.build()));
    const auto& st = igfile();
    const auto& gv = igglobal();
    EXPECT_EQ(st.param_delim, '/');
    EXPECT_EQ(st.record_delim, ';');
    EXPECT_EQ(gv.global[mvx::kGSystem].str(), "SYSTEM");
    EXPECT_EQ(gv.global[mvx::kGReceiver].str(), "RECV");
    EXPECT_EQ(gv.global[mvx::kGOrganisation].str(), "ORG");
    EXPECT_EQ(gv.unit_flag, 1);
    EXPECT_EQ(gv.unit_factor, 25.4f);
    at_entity(1);
    EXPECT_EQ(mvx::prchi(), 116);
    EXPECT_EQ(mvx::prchr(), 1.5);
    EXPECT_EQ(mvx::prchr(), 2.0);
    EXPECT_EQ(mvx::prchr(), 3.0);
    // The fifth read finds the list already ended by the semicolon, which shows that the second
    // declaration is in force as well.
    mvx::prchi();
    EXPECT_EQ(st.state, 2);
    // With the default delimiters written out, the same values.
    IgesBuilder d;
    d.global = "1H,,1H;,4HPROD,8Hpart.igs,6HSYSTEM,3H1.0,32,38,6,308,15,4HRECV,1.0,1,2HIN,1,0.001,"
               "15H20260101.120000,0.001,100.0,6HAUTHOR,3HORG,9,0;";
    // Clears the slash left by the first file before the second is opened. The checks below go on
    // using st and gv, so they rely on both still referring to the live state after the reset.
    mvx::reset_igfile();
    ASSERT_TRUE(open(d.build()));
    EXPECT_EQ(st.param_delim, ',');
    EXPECT_EQ(st.record_delim, ';');
    EXPECT_EQ(gv.global[mvx::kGOrganisation].str(), "ORG");
    EXPECT_EQ(gv.unit_flag, 1);
    EXPECT_EQ(gv.unit_factor, 25.4f);
}

}  // namespace
