// The HTML-like text: parsing (well-formed and malformed), plain text and colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "toolkit/HtmlText.h"

namespace zenvo::toolkit {
namespace {

// A compact picture of a parsed text: one entry per run, e.g. T(b,c=FFFF0000,l0)"x" | N | P(f.png 9 3)
std::string Describe(const HtmlDocument& document) {
  // Builds a one-line picture of the parsed runs. Runs are joined by " | ", each style flag that
  // is set goes into a comma list in parentheses, and the run kind picks the letter. For example,
  // bold red text "x" gives T(b,c=FFFF0000)"x".
  std::string out;
  for (const HtmlRun& run : document.runs) {
    if (!out.empty()) out += " | ";
    std::string flags;
    auto add = [&flags](const std::string& flag) { flags += (flags.empty() ? "" : ",") + flag; };
    if (run.style.bold) add("b");
    if (run.style.underline) add("u");
    if (run.style.italic) add("i");
    if (run.style.hasColor) {
      char color[16];
      // The colour is printed as eight hex digits with alpha first, so 0xFFFF0000 reads
      // c=FFFF0000.
      std::snprintf(color, sizeof color, "c=%08X", run.style.color);
      add(color);
    }
    // Negative font and link ids mean unset and add no flag.
    if (run.style.fontId >= 0) add("f" + std::to_string(run.style.fontId));
    if (run.style.link >= 0) add("l" + std::to_string(run.style.link));
    const std::string style = flags.empty() ? "" : "(" + flags + ")";
    switch (run.kind) {
      case HtmlRunKind::kText:
        out += "T" + style + "\"" + run.text + "\"";
        break;
      case HtmlRunKind::kLineBreak:
        out += "N";
        break;
      case HtmlRunKind::kSpace:
        // A space run prints its space value, so <x 10> gives X10.
        out += "X" + std::to_string(run.space);
        break;
      case HtmlRunKind::kPicture:
        out += "P" + style + "(" + run.file + " " + std::to_string(run.parts) + " " +
               std::to_string(run.part) + ")";
        break;
    }
  }
  return out;
}

// One case holds the markup, the Describe string expected from ParseHtmlText, and the text
// expected from HtmlToPlainText.
struct ParseCase {
  const char* source;
  const char* runs;
  const char* plain;
};

// gtest prints the parameter through this overload, so failures show the source text instead of
// raw struct bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.source;
}

class HtmlParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(HtmlParseTest, RunsAndPlainText) {
  const ParseCase& c = GetParam();
  const HtmlDocument document = ParseHtmlText(c.source);
  EXPECT_EQ(Describe(document), c.runs) << c.source;
  EXPECT_EQ(HtmlToPlainText(c.source), c.plain) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlParseTest,
    testing::Values(
        ParseCase{"普通文字", "T\"普通文字\"", "普通文字"}, ParseCase{"", "", ""},
        ParseCase{"{a}清除{/a}", "T(l0)\"清除\"", "清除"},
        ParseCase{"<a>x</a>y", "T(l0)\"x\" | T\"y\"", "xy"},
        ParseCase{"<a http://h/p?q=1>站</a>", "T(l0)\"站\"", "站"},
        ParseCase{"<b>粗</b><u>线</u><i>斜</i>", "T(b)\"粗\" | T(u)\"线\" | T(i)\"斜\"", "粗线斜"},
        ParseCase{"<b><u>两</u>一</b>无", "T(b,u)\"两\" | T(b)\"一\" | T\"无\"", "两一无"},
        ParseCase{"<c #FF0000>红</c>黑", "T(c=FFFF0000)\"红\" | T\"黑\"", "红黑"},
        ParseCase{"{c #80112233}半{/c}", "T(c=80112233)\"半\"", "半"},
        ParseCase{"<c #033EF4><c #FF383B>内</c>外</c>", "T(c=FFFF383B)\"内\" | T(c=FF033EF4)\"外\"", "内外"},
        // alpha 00 and unreadable colours keep the default colour and still pair with </c>
        ParseCase{"<c #00FF0000>默</c>", "T\"默\"", "默"},
        ParseCase{"<c #GGHHII>坏</c><c>空</c>", "T\"坏空\"", "坏空"},
        ParseCase{"<f 2>字</f><f x>默</f>", "T(f2)\"字\" | T\"默\"", "字默"},
        ParseCase{"<i vip.png 9 3>", "P(vip.png 9 3)", ""},
        ParseCase{"<i face_2.png 12 6>", "P(face_2.png 12 6)", ""},
        ParseCase{"<i a.png>", "P(a.png 1 0)", ""},
        ParseCase{"<i a.png 4 9><i b.png 0 0>", "P(a.png 4 3) | P(b.png 1 0)", ""},
        ParseCase{"<i a.png x 1>", "T\"<i a.png x 1>\"", "<i a.png x 1>"},
        ParseCase{"上<n>下{n}底", "T\"上\" | N | T\"下\" | N | T\"底\"", "上\n下\n底"},
        ParseCase{"行一\r\n行二", "T\"行一\" | N | T\"行二\"", "行一\n行二"},
        ParseCase{"a<x 10>b<x -3>c<x 99999>", "T\"a\" | X10 | T\"bc\" | X4096", "abc"},
        ParseCase{"{B}大写{/B}", "T(b)\"大写\"", "大写"},
        // not tags of this text: shown as they stand
        ParseCase{"1 < 2 > 0", "T\"1 < 2 > 0\"", "1 < 2 > 0"}, ParseCase{"<html>", "T\"<html>\"", "<html>"},
        ParseCase{"{json:1}", "T\"{json:1}\"", "{json:1}"}, ParseCase{"<b x>", "T\"<b x>\"", "<b x>"},
        ParseCase{"<x>", "T\"<x>\"", "<x>"}, ParseCase{"<>{}", "T\"<>{}\"", "<>{}"},
        ParseCase{"<b", "T\"<b\"", "<b"}, ParseCase{"{b>", "T\"{b>\"", "{b>"},
        // dropped closers, unclosed openers, links inside links
        ParseCase{"</b></c></a></f>文", "T\"文\"", "文"}, ParseCase{"<b>开", "T(b)\"开\"", "开"},
        ParseCase{"<a>一<a>二</a>三", "T(l0)\"一\" | T(l1)\"二\" | T\"三\"", "一二三"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return "Case" + std::to_string(info.index); });

TEST(HtmlText, LinksKeepTheirTargetAndShownText) {
  // The first link uses braces with no target; the second uses angle brackets with a target and
  // has a bold part inside.
  const HtmlDocument document = ParseHtmlText("点{a}这里{/a}或<a http://127.0.0.1/pay>充<b>值</b></a>");
  ASSERT_EQ(document.links.size(), 2u);
  EXPECT_EQ(document.links[0].target, "");
  EXPECT_EQ(document.links[0].text, "这里");
  // Content falls back to the shown text when the target is empty, and returns the target
  // otherwise.
  EXPECT_EQ(document.links[0].Content(), "这里");
  EXPECT_EQ(document.links[1].target, "http://127.0.0.1/pay");
  EXPECT_EQ(document.links[1].text, "充值");
  EXPECT_EQ(document.links[1].Content(), "http://127.0.0.1/pay");
  // the bold part still belongs to the link
  EXPECT_EQ(Describe(document), "T\"点\" | T(l0)\"这里\" | T\"或\" | T(l1)\"充\" | T(b,l1)\"值\"");
}

TEST(HtmlText, DeepNestingStaysPaired) {
  std::string source;
  // The source holds three times the maximum depth of paired openers. The closers must still bring
  // the text back to no style, so the last run is plain.
  for (int i = 0; i < 3 * kHtmlMaxDepth; ++i) source += "<b><c #123456>";
  source += "深";
  for (int i = 0; i < 3 * kHtmlMaxDepth; ++i) source += "</c></b>";
  source += "浅";
  EXPECT_EQ(Describe(ParseHtmlText(source)), "T(b,c=FF123456)\"深\" | T\"浅\"");
}

TEST(HtmlText, ArbitraryInputNeverBreaksTheParser) {
  // Random texts made of tag pieces: parsing must finish, link indexes must be valid, and the
  // plain text can only lose characters, never invent them.
  const std::vector<std::string> pieces = {"<",  ">",  "{",  "}",    "/",   "a",       "b",        "c",
                                           "i",  "n",  "x",  "f",    " ",   "#FF0000", "9",        "-1",
                                           "字", "\n", "\r", "\xff", "<a ", "</a>",    "{i p 3 2}"};
  // A fixed seed makes the 2000 random inputs the same on every run, so any failure can be
  // repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string source;
    // Each source has between 0 and 39 pieces.
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) source += pieces[random() % pieces.size()];
    const HtmlDocument document = ParseHtmlText(source);
    for (const HtmlRun& run : document.runs) {
      // A link index of -1 also passes this check, and Describe treats -1 as no link.
      ASSERT_LT(run.style.link, static_cast<int>(document.links.size())) << source;
      ASSERT_GE(run.part, 0);
      // part must lie in 0..parts-1 for every run, picture or not.
      ASSERT_LT(run.part, run.parts);
    }
    // Sizes are compared in bytes.
    ASSERT_LE(HtmlToPlainText(document).size(), source.size()) << source;
  }
}

TEST(HtmlText, OversizedSourceIsCut) {
  // The source is 100 bytes past the limit, and the plain text must come back exactly
  // kHtmlMaxSource long.
  const std::string source(kHtmlMaxSource + 100, 'x');
  EXPECT_EQ(HtmlToPlainText(source).size(), kHtmlMaxSource);
}

TEST(HtmlText, Colours) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t argb;
  };
  // A colour may start with #, 0x or nothing, and may have spaces around it. Six digits get alpha
  // FF, and eight keep their own alpha, so 0x00CC6600 stays 0x00CC6600. Three digits, a non-hex
  // digit, an empty text or a sign all fail.
  for (const Case& c : {Case{"#FF0000", true, 0xFFFF0000u}, Case{"#80102030", true, 0x80102030u},
                        Case{"033EF4", true, 0xFF033EF4u}, Case{"0x00CC6600", true, 0x00CC6600u},
                        Case{" #e900f0 ", true, 0xFFE900F0u}, Case{"#FFF", false, 0},
                        Case{"#12345G", false, 0}, Case{"", false, 0}, Case{"#-12345", false, 0}}) {
    std::uint32_t argb = 0;
    EXPECT_EQ(ParseHtmlColor(c.text, argb), c.ok) << c.text;
    // argb is checked only when parsing succeeds; its value after a failure is not tested.
    if (c.ok) {
      EXPECT_EQ(argb, c.argb) << c.text;
    }
  }
}

}  // namespace
}  // namespace zenvo::toolkit
