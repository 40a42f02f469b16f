// The text printer's layout and decoding: what lands on which line of which
// page, whatever line ends, tabs, long lines and encodings the file has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/text_layout.h"

namespace {

using tev::client::DecodeUnicodeText;
using tev::client::LayOutPages;
using Pages = std::vector<std::vector<std::u16string>>;

// Feeds texts and page sizes to LayOutPages and byte strings to DecodeUnicodeText, and compares
// whole results rather than single lines. A layout result is a list of pages, each a list of lines
// in UTF-16, so a wrong break shows both in the text of a line and in the page it lands on. The
// two functions are tested apart and share nothing here.
struct LayoutCase {
  const char* shows;
  std::u16string text;
  int columns, rows;
  Pages expected;
};

TEST(TextLayout, LinesLandOnTheirPages) {
  // Widths count characters: with 9 columns the last blank that fits in "one two three" is the
  // eighth character, so "one two" is kept and the blank dropped. With 6 columns the blank in "a
  // bcdefghij" would keep 1 of 6, less than half, so the cut falls after "a bcde".
  const LayoutCase cases[] = {
      {"LF, CR LF and CR all end a line", u"a\nb\r\nc\rd", 80, 10, {{u"a", u"b", u"c", u"d"}}},
      {"a final line end adds no empty line", u"a\nb\n", 80, 10, {{u"a", u"b"}}},
      {"empty lines are kept", u"a\n\n\nb", 80, 10, {{u"a", u"", u"", u"b"}}},
      {"no text is one empty page", u"", 80, 10, {{}}},
      {"a full page continues on the next", u"1\n2\n3\n4\n5", 80, 2, {{u"1", u"2"}, {u"3", u"4"}, {u"5"}}},
      {"a form feed starts a new page", u"a\fb\n", 80, 10, {{u"a"}, {u"b"}}},
      {"a form feed at the end makes no empty page", u"a\n\f", 80, 10, {{u"a"}}},
      {"a form feed on a full page makes no empty page", u"1\n2\n\f3", 80, 2, {{u"1", u"2"}, {u"3"}}},
      {"tabs move to the next multiple of eight", u"a\tb\n12345678\tc", 80, 10, {{u"a       b", u"12345678        c"}}},
      {"a long line breaks at its last blank", u"one two three", 9, 10, {{u"one two", u"three"}}},
      {"a break that would keep less than half cuts instead", u"a bcdefghij", 6, 10, {{u"a bcde", u"fghij"}}},
      {"a word longer than the line is cut", u"abcdefghij", 4, 10, {{u"abcd", u"efgh", u"ij"}}},
      {"wrapped lines fill pages too", u"abcdef", 2, 2, {{u"ab", u"cd"}, {u"ef"}}},
      {"other control characters become blanks", u"a\x01" u"b\x1B" u"c", 80, 10, {{u"a b c"}}},
      {"a surrogate pair is one column and never split", u"a\U0001F600bc", 3, 10, {{u"a\U0001F600b", u"c"}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.shows);
    EXPECT_EQ(LayOutPages(c.text, c.columns, c.rows), c.expected);
  }
}

// Zero columns and zero rows are taken as one each, so two characters need two pages.
TEST(TextLayout, DegenerateSizesStillLayOut) {
  // A device whose metrics give no room still gets one character per line.
  EXPECT_EQ(LayOutPages(u"ab", 0, 0), (Pages{{u"a"}, {u"b"}}));
}

struct DecodeCase {
  const char* shows;
  std::string bytes;
  // nullopt means not recognised as Unicode, which differs from an empty text.
  std::optional<std::u16string> expected;
};

TEST(TextDecoding, UnicodeFormsAreRecognisedAndTheRestLeftToTheCodePage) {
  // Literals are split after a hex escape because C++ would take the letters a, b and c as further
  // hex digits; the UTF-16 row gives its length because its bytes contain zeros.
  const DecodeCase cases[] = {
      {"plain ASCII is left to the caller", "abc", std::nullopt},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" "abc", u"abc"},
      {"UTF-8 without a mark", "gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},
      {"a four-byte character becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"Latin-1 bytes are no UTF-8", "gr\xFC\xDF", std::nullopt},
      {"an overlong form is no UTF-8", "\xC0\xAF", std::nullopt},
      {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", std::nullopt},
      {"a cut sequence is no UTF-8", "ab\xC3", std::nullopt},
      {"UTF-16LE with its mark", std::string("\xFF\xFE" "a\0\xFC\0", 6), u"a\u00FC"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.shows);
    EXPECT_EQ(DecodeUnicodeText(c.bytes), c.expected);
  }
}

}  // namespace

namespace {

using tev::client::DecodableBytes;
using tev::client::EncodingSniffer;
using tev::client::TextEncoding;
using tev::client::TextPager;

// The pager fed in pieces of every size gives the pages of the whole text:
// a piece may end inside a CR LF, a surrogate pair, a tab's run or a form feed's page.
TEST(TextPager, PiecesOfAnySizeGiveThePagesOfTheWhole) {
  const std::u16string text = u"one\r\ntwo\rthree\n\fa\U0001F600b\tc\r\n\f\fwrapped words here\r";
  const Pages whole = LayOutPages(text, 6, 3);
  for (size_t piece = 1; piece <= text.size(); ++piece) {
    SCOPED_TRACE(piece);
    TextPager pager(6, 3);
    Pages pages;
    for (size_t at = 0; at < text.size(); at += piece) {
      pager.Feed(std::u16string_view(text).substr(at, piece));
      while (pager.HasPage()) pages.push_back(pager.TakePage());
    }
    pager.Finish();
    while (pager.HasPage()) pages.push_back(pager.TakePage());
    EXPECT_EQ(pages, whole);
  }
}

TEST(TextPager, FullPagesComeOutBeforeTheEnd) {
  TextPager pager(80, 2);
  pager.Feed(u"1\n2\n3\n");
  ASSERT_TRUE(pager.HasPage());  // the third line needed a new page
  EXPECT_EQ(pager.TakePage(), (std::vector<std::u16string>{u"1", u"2"}));
  EXPECT_FALSE(pager.HasPage());
  pager.Finish();
  EXPECT_EQ(pager.TakePage(), (std::vector<std::u16string>{u"3"}));
}

// The encoding told from pieces is the one told from the whole, wherever the
// pieces are cut; the mark is skipped.
TEST(TextEncoding, PiecesTellWhatTheWholeTells) {
  const struct {
    std::string bytes;
    TextEncoding encoding;
    size_t mark;
  } cases[] = {
      {"plain ascii", TextEncoding::CodePage, 0},
      {"gr\xC3\xBC\xC3\x9F", TextEncoding::Utf8, 0},
      {"\xEF\xBB\xBF" "abc", TextEncoding::Utf8, 3},
      {"gr\xFC\xDF", TextEncoding::CodePage, 0},
      {"ab\xC3", TextEncoding::CodePage, 0},
      {std::string("\xFF\xFE" "a\0", 4), TextEncoding::Utf16Le, 2},
  };
  for (const auto& c : cases) {
    for (size_t piece = 1; piece <= c.bytes.size(); ++piece) {
      EncodingSniffer sniffer;
      for (size_t at = 0; at < c.bytes.size(); at += piece) sniffer.Feed(std::string_view(c.bytes).substr(at, piece));
      EXPECT_EQ(sniffer.Result(), c.encoding) << c.bytes << " in pieces of " << piece;
      EXPECT_EQ(sniffer.MarkBytes(), c.mark) << c.bytes;
    }
  }
}

TEST(TextEncoding, PiecesAreCutAtALineEndOrAWholeCharacter) {
  EXPECT_EQ(DecodableBytes(TextEncoding::CodePage, "ab\ncd", true), 3u);
  EXPECT_EQ(DecodableBytes(TextEncoding::CodePage, "abcd", true), 4u);
  EXPECT_EQ(DecodableBytes(TextEncoding::Utf8, "ab\xC3", true), 2u);           // waits for the rest
  EXPECT_EQ(DecodableBytes(TextEncoding::Utf8, "ab\xE2\x82", true), 2u);
  EXPECT_EQ(DecodableBytes(TextEncoding::Utf8, "ab\xE2\x82\xAC", true), 5u);   // whole
  EXPECT_EQ(DecodableBytes(TextEncoding::Utf8, "ab\xC3", false), 3u);          // the end takes all
  EXPECT_EQ(DecodableBytes(TextEncoding::Utf16Le, std::string("a\0\n\0b", 5), true), 4u);
  EXPECT_EQ(DecodableBytes(TextEncoding::Utf16Le, std::string("a\0\x3D\xD8", 4), true), 2u);  // a pair's first half
}

}  // namespace
