// The address rules of each line class and the list checks, as tables.
#include "ticket/address_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tev::ticket::address;

// Checks the address rules with tables whose rows pair a text with the expected verdict and a
// reason that is printed on failure. Single addresses are tested for dial strings, mail, IP-fax
// and machine numbers. The list checks split a text at spaces, apply a rule to each address and
// return a verdict with a count, which the tests compare only when the list is valid. The last
// test picks the rule through the line type.
struct Case {
  std::string text;
  bool valid;
  const char* why;
};

// Builds texts right at a length limit and one character past it.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(AddressRules, DialChars) {
  // Space is accepted but tab is not, so the rule is not a general whitespace test. In the
  // double-byte row 'P' would pass by itself, so the verdict rests on the byte 0x81 before it.
  const Case cases[] = {
      {"", true, "empty text"},
      {"0123456789", true, "digits"},
      {"12 #*-/", true, "space and the punctuation of a dial string"},
      {"1IiPpSsTtUuWw", true, "code letters in both cases"},
      {"12?3", false, "'?' belongs to lists only"},
      {"12A", false, "other letters"},
      {"12+3", false, "'+'"},
      {"12\t3", false, "tab is no space"},
      {"12\xB3", false, "Latin-1 superscript three"},
      {"1\x81P", false, "lead byte of a double-byte character"},
  };
  for (const Case& c : cases) EXPECT_EQ(DialCharsValid(c.text), c.valid) << c.why << ": " << c.text;
}

TEST(AddressRules, MailAddress) {
  // A bracketed literal must start right after the at sign and its closing bracket must end the
  // text. Inside it, parentheses, quotes, angle brackets and colons are accepted although they are
  // refused elsewhere, while comma, space, backslash and a further bracket stay forbidden.
  const Case cases[] = {
      {"", true, "empty text"},
      {"postmaster", true, "no at sign at all"},
      {"jo.doe@mail.example.com", true, "one at sign between dotted parts"},
      {"jo@[192.0.2.1]", true, "bracketed literal ending the text"},
      {"jo@[a(b)\"c\"<d>:e]", true, "specials inside the literal"},
      {"jo@[]", true, "empty literal"},
      {"a!#$%&'*+-/=?^_`{|}~@x", true, "printable non-specials"},
      {Repeat('a', 128), true, "128 characters"},
      {Repeat('a', 129), false, "129 characters"},
      {"jo..doe@x", false, "two dots in a row"},
      {".jo@x", false, "dot first"},
      {"jo@x.", false, "dot last"},
      {"@x", false, "at sign first"},
      {"jo@", false, "at sign last"},
      {"jo@x@y", false, "second at sign"},
      {"jo(x)@y", false, "parentheses outside brackets"},
      {"jo@x(y)", false, "parenthesis after the at sign"},
      {"jo doe@x", false, "space"},
      {"jo,doe@x", false, "comma"},
      {"jo@[1,2]", false, "comma inside the literal"},
      {"jo@[1[2]", false, "bracket inside the literal"},
      {"jo@[1\\2]", false, "backslash inside the literal"},
      {"jo@[1 2]", false, "space inside the literal"},
      {"jo@[1.2", false, "literal not closed at the end"},
      {"jo@x[1]", false, "bracket not right after the at sign"},
      {"jo@[1]x", false, "text after the literal's bracket"},
      {"j\xE9@x", false, "byte above 0x7E"},
      {"jo@[\xE9]", false, "byte above 0x7E inside the literal"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailAddressValid(c.text), c.valid) << c.why << ": " << c.text;
  // The cast passes a typed null pointer. Null is refused, unlike empty text, which is valid.
  EXPECT_FALSE(MailAddressValid(static_cast<const char*>(nullptr)));
}

TEST(AddressRules, IpFaxAddress) {
  // The caret starts the code part and changes the rules after it: a space becomes legal, and S,
  // I, P and W may each occur once, with both cases counted together. So "^s1S2" fails, while the
  // doubled letters in "sip:PPSS@host^S1" pass because they stand before the caret.
  const Case cases[] = {
      {"", true, "empty text"},
      {"sip:fax@host.example.com", true, "SIP address"},
      {"192.0.2.7", true, "IPv4 text"},
      {"h323:#$%&'()*+,-./!:;=?@_~", true, "every punctuation character allowed"},
      {"sip:fax@host^S12P34", true, "code part with S and P"},
      {"sip:fax@host^S12 P34", true, "space after the caret"},
      {"sip:fax@host^s1I2p3W4", true, "each code letter once, either case"},
      {"sip:PPSS@host^S1", true, "letters before the caret are not counted"},
      {Repeat('a', 128), true, "128 characters"},
      {Repeat('a', 129), false, "129 characters"},
      {"sip:fax@host^S1S2", false, "two S codes"},
      {"sip:fax@host^s1S2", false, "two S codes in different cases"},
      {"sip:fax@host^W1w2", false, "two W codes"},
      {"sip:fax@host ^S1", false, "space before the caret"},
      {"sip:fax@host^S1^P2", false, "second caret"},
      {"sip:<fax>@host", false, "angle brackets"},
      {"sip:fax@host|x", false, "bar"},
      {"sip:\"fax\"@host", false, "double quote"},
      {"sip:fax@h\xF6st", false, "byte above 0x7E"},
  };
  for (const Case& c : cases) EXPECT_EQ(IpFaxAddressValid(c.text), c.valid) << c.why << ": " << c.text;
  EXPECT_FALSE(IpFaxAddressValid(static_cast<const char*>(nullptr)));
}

TEST(AddressRules, MachineAddress) {
  // Length and value are separate limits. "000123" has the value 123 but is refused for its six
  // characters, while "00123" passes. Empty text is invalid here, unlike for the other
  // single-address checks.
  const Case cases[] = {
      {"1", true, "smallest"},
      {"50000", true, "largest"},
      {"00123", true, "leading zeros within five characters"},
      {"", false, "empty"},
      {"0", false, "zero"},
      {"00000", false, "zero in five digits"},
      {"50001", false, "above 50000"},
      {"000123", false, "six characters"},
      {"12a", false, "letter"},
      {" 12", false, "space"},
  };
  for (const Case& c : cases) EXPECT_EQ(MachineAddressValid(c.text), c.valid) << c.why << ": " << c.text;
}

// The count matters only in rows marked valid; the 0 in the others is a filler that is not
// compared.
struct ListCase {
  std::string list;
  uint32_t maximum;
  bool valid;
  uint32_t count;
  const char* why;
};

TEST(AddressRules, DialList) {
  // A list takes a narrower set than DialCharsValid: '?' is allowed, but code letters such as 'P'
  // and 't' are not, though upper-case T is. The maximum is inclusive. Some literals are written
  // in two pieces because a hex escape takes in every hex digit that follows, so "\x40" and "2"
  // must be kept apart.
  const ListCase cases[] = {
      {"", 100, true, 0, "empty list"},
      {"   ", 100, true, 0, "spaces only"},
      {"123 456", 100, true, 2, "two numbers"},
      {"  1  2  ", 100, true, 2, "runs, leading and trailing spaces separate only"},
      {"0#*-/?T9", 100, true, 1, "every allowed character"},
      {Repeat('1', 32), 100, true, 1, "32 characters"},
      {Repeat('1', 33), 100, false, 0, "33 characters"},
      {Repeat('1', 32) + " " + Repeat('2', 32), 100, true, 2, "the limit is per address"},
      {"1 2 3", 3, true, 3, "as many as the maximum"},
      {"1 2 3 4", 3, false, 0, "one above the maximum"},
      {"12t3", 100, false, 0, "lower-case t"},
      {"12P3", 100, false, 0, "code letter"},
      {"1\t2", 100, false, 0, "tab"},
      {"12\xA0", 100, false, 0, "no-break space of Latin-1"},
      {"\x82\x4F", 100, false, 0, "double-byte digit zero whose low byte would read as '0'"},
      {"1\x81\x40" "2", 100, false, 0, "double-byte space that would split the address"},
      {"\x81" "1", 100, false, 0, "lone lead byte"},
      {"1\xB3", 100, false, 0, "byte 0xB3"},
  };
  for (const ListCase& c : cases) {
    ListCheck r = DialListValid(c.list, c.maximum);
    EXPECT_EQ(r.valid, c.valid) << c.why;
    if (r.valid) {
      EXPECT_EQ(r.count, c.count) << c.why;
    }
  }
}

TEST(AddressRules, DialListLength) {
  // 4224 characters and more never pass; just below is checked address by address.
  std::string list;
  while (list.size() < 4223) list += "1234567 ";
  // The loop stops at 528 pieces of eight characters, 4224 in all, and the resize drops the last
  // space. The 528 addresses stay below the maximum of 1000, so the count cannot decide the
  // verdict.
  list.resize(4223, ' ');
  EXPECT_TRUE(DialListValid(list, 1000).valid);
  // One more space adds no address, so only the length of 4224 can make this list fail.
  EXPECT_FALSE(DialListValid(list + " ", 1000).valid);
}

struct LineListCase {
  int32_t line_type;
  std::string list;
  bool valid;
  uint32_t count;
  const char* why;
};

TEST(AddressRules, ListsByLineClass) {
  // Types 10 and 16 use the mail rule, 11 and 12 the IP-fax rule, 13 to 15 the machine rule, and 1
  // and 9 the dial rule. The last row is 257 characters long and still passes, as the limit of 128
  // holds for each address and not for the list.
  const LineListCase cases[] = {
      {10, "a@b.c  x@y.z ", true, 2, "mail list"},
      {16, "a@b.c x@@y", false, 0, "mail list with a bad address"},
      {10, "", true, 0, "empty mail list"},
      {11, "sip:a@b^S1 10.0.0.1", true, 2, "IP-fax list"},
      {12, "sip:a@b^S1S2", false, 0, "IP-fax list with two S codes"},
      {13, "00123 7", true, 2, "machine list with leading zeros"},
      {14, "000123", false, 0, "six-character machine address"},
      {15, "50001", false, 0, "machine address above 50000"},
      {1, "123 456", true, 2, "dial list"},
      {9, "123 a@b", false, 0, "dial list with a mail address"},
      {10, Repeat('a', 128) + " " + Repeat('b', 128), true, 2, "each mail address may have 128 characters"},
  };
  for (const LineListCase& c : cases) {
    ListCheck r = ListValidForLineType(c.line_type, c.list, 100);
    EXPECT_EQ(r.valid, c.valid) << c.why;
    if (r.valid) {
      EXPECT_EQ(r.count, c.count) << c.why;
    }
  }
  // Token lists have no limit of their own on the count.
  std::string many;
  // 150 addresses against a maximum of 100: the full count comes back, so for a mail list the
  // maximum is not applied as it is in DialListValid.
  for (int i = 0; i < 150; ++i) many += "a@b ";
  EXPECT_EQ(ListValidForLineType(10, many, 100).count, 150u);
}

}  // namespace
