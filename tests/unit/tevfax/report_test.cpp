// What `check`, `status` and `unlock` make of what they find.
#include <gtest/gtest.h>

#include "check.h"
#include "contract/numbers.h"
#include "legacy/legacy.h"
#include "status.h"

namespace {

using tev::contract::HolderState;
using tevtools::tevfax::Number;
using tevtools::tevfax::StoreSnapshot;
using tevtools::tevfax::UnlockDecision;

// The report indents the number by two spaces and puts the caret on the next line under the same
// indent. For "0123X45" the position is 5, so four more spaces bring the caret under the X.
TEST(TevfaxCheck, WithoutAPrinterTheCaretPointsAtTheLibrarysPosition) {
  const struct {
    const char* number;
    bool ok;
    int position;  // from 1; 0 for no caret
  } cases[] = {
      {"0301234S11", true, 0},
      {"0123X45", false, 5},
      {"abc", false, 1},
      {"01,23", false, 3},
  };
  // The same g3 choice serves all rows, so only the number decides the outcome.
  const tev::client::LineChoice g3{TEV_LINE_G3, tev::dialstr::LIBFAX_LINE_G3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const tevtools::tevfax::CheckReport r = tevtools::tevfax::CheckDialStringOnly(c.number, g3);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_NE(r.text.find("the dial string only"), std::string::npos) << r.text;
    // Position 0 marks the row that is accepted; without this test, c.position - 1 would ask for a
    // string of a huge length.
    if (c.position)
      EXPECT_NE(r.text.find(std::string("  ") + c.number + "\n  " + std::string(c.position - 1, ' ') + "^"),
                std::string::npos)
          << r.text;
  }
  // A mail address is no dial string, so this check refuses it even when the line asked for is the
  // mail line.
  EXPECT_FALSE(tevtools::tevfax::CheckDialStringOnly("ops@example.com", {TEV_LINE_MAIL, tev::dialstr::LIBFAX_LINE_G3}).ok);
}

// A number written for people goes through a conversion first: the slash and the blanks drop out,
// and "030/123 45 67" becomes 0301234567. The report shows both forms, so a reader can see what
// would be dialled.
TEST(TevfaxCheck, AWrittenNumberIsNamedWithItsDialStringOrWhyItHasNone) {
  const tev::client::LineChoice g3{TEV_LINE_G3, tev::dialstr::LIBFAX_LINE_G3};
  const tevtools::tevfax::CheckReport national = tevtools::tevfax::CheckDialStringOnly("030/123 45 67", g3);
  EXPECT_TRUE(national.ok);
  // rfind with start position 0 can match only at the beginning, which makes this a test that the
  // report starts with the OK line.
  EXPECT_EQ(national.text.rfind("OK: \"030/123 45 67\" (dialled 0301234567) as g3 (line type 1)\n", 0), 0u)
      << national.text;
  const tevtools::tevfax::CheckReport stray = tevtools::tevfax::CheckDialStringOnly("+49 30 12X", g3);
  EXPECT_FALSE(stray.ok);
  EXPECT_NE(stray.text.find("cannot be dialled as written: a character that a written number does not take"),
            std::string::npos)
      << stray.text;
  // The caret counts in the text as written, plus sign and blanks included. X is the tenth
  // character, so two spaces of indent and nine more come before the caret, eleven in all.
  EXPECT_NE(stray.text.find("  +49 30 12X\n           ^\n"), std::string::npos) << stray.text;
}

// StoreNumber takes the registry type, the size in bytes and the number read. Type and size must
// both fit: four bytes of REG_BINARY are refused, and so is a REG_DWORD of one byte. The text "7"
// shows why: its first byte is 0x37, which taken as a number is 55.
TEST(TevfaxNumbers, OnlyAFourByteDwordIsAStoreNumber) {
  // What the registry held, as the tool reads it.
  const struct {
    const char* shows;
    Number read;
    std::optional<uint32_t> value;  // nullopt: unreadable
    const char* described;          // when unreadable
  } cases[] = {
      {"a REG_DWORD", tevtools::tevfax::StoreNumber(4, 4, 0x190028), 0x190028, ""},
      {"the 9-byte text that freed a held printer", tevtools::tevfax::StoreNumber(1, 9, 0), std::nullopt,
       "REG_SZ of 9 bytes, not a 4-byte REG_DWORD"},
      {"the text \"7\" that read as 55", tevtools::tevfax::StoreNumber(1, 2, 0x37), std::nullopt,
       "REG_SZ of 2 bytes, not a 4-byte REG_DWORD"},
      {"an 8-byte number that restarted a count", tevtools::tevfax::StoreNumber(11, 8, 0), std::nullopt,
       "REG_QWORD of 8 bytes, not a 4-byte REG_DWORD"},
      {"four bytes of the wrong type", tevtools::tevfax::StoreNumber(3, 4, 1), std::nullopt,
       "REG_BINARY of 4 bytes, not a 4-byte REG_DWORD"},
      {"a short REG_DWORD", tevtools::tevfax::StoreNumber(4, 1, 1), std::nullopt, "REG_DWORD of 1 byte, not a 4-byte REG_DWORD"},
      {"a type without a name", tevtools::tevfax::StoreNumber(99, 4, 1), std::nullopt, "type 99 of 4 bytes, not a 4-byte REG_DWORD"},
      {"a value the registry would not give", tevtools::tevfax::StoreNumberError(5), std::nullopt,
       "a value that cannot be read, error 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    EXPECT_EQ(c.read.value, c.value);
    // In these rows a value was always there, so having no number has to mean unreadable. The
    // check after the loop covers the third state, where nothing was there at all.
    EXPECT_EQ(c.read.unreadable(), !c.value);
    if (!c.value) EXPECT_EQ(tevtools::tevfax::DescribeUnreadable(c.read), c.described);
  }
  EXPECT_FALSE(Number().present()) << "a missing value is neither a number nor unreadable";
}

// Parsing is lenient about form and strict about range. Leading blanks are skipped, reading stops
// at the first character that is no digit, and an empty text counts as 0. Negative numbers down to
// -2147483648 are kept as their 32-bit pattern, here 0x80000000.
TEST(TevfaxNumbers, AProfileNumberOutside32BitsOrFillingItsRoomIsNone) {
  // One character less than the room, which leaves space for the terminator: 31 zeros. A text this
  // long might be the cut-off start of a longer one, so it cannot be relied on as a number.
  const std::string room_filled(tev::contract::kProfileNumberRoom - 1, '0');
  const struct {
    std::string text;
    std::optional<uint32_t> value;  // nullopt: unreadable
    const char* why;
  } cases[] = {
      {"4294967295", 0xFFFFFFFFu, ""},
      {"-2147483648", 0x80000000u, ""},
      {"  12abc", 12, ""},
      {"", 0, ""},
      {"4294967296", std::nullopt, "outside 32 bits"},  // a cut one would be 0: a free lock
      {"4294967297", std::nullopt, "outside 32 bits"},  // and 1: a count restarted
      {"-2147483649", std::nullopt, "outside 32 bits"},
      // The longest text the room holds is one short of filling it: 30 characters.
      {room_filled.substr(2) + "7", 7, ""},
      {room_filled.substr(1) + "7", std::nullopt, "fills the 32-byte room for a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    const Number n = tevtools::tevfax::ProfileNumber(c.text);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.why, c.why);
    // The remaining checks concern refused texts only. The one that fills the room is kept from
    // the library's parser, which sees just the characters and would read it as 7.
    if (c.value) continue;
    // The text found is kept in quotes, so its first four characters are a quote and the first
    // three of the original.
    EXPECT_EQ(n.found.substr(0, 4), "\"" + c.text.substr(0, 3)) << "what was there is shown";
    // The tool and the library draw the line in the same place.
    if (c.text.size() < room_filled.size()) EXPECT_EQ(tev::contract::ParseProfileNumber(c.text.c_str(), 0), c.value);
  }
}

// Three outcomes are told apart: nothing to do, recover without being forced, and refuse unless
// forced. A free lock alone does not mean there is nothing to do, because a ticket number left in
// FaxSettings still has to be cleared. An unreadable FaxSettings under a free lock is likewise
// recovered without force.
TEST(TevfaxUnlock, OnlyAGoneHolderIsRecoveredWithoutForce) {
  const struct {
    const char* shows;
    Number lock;
    Number fax_settings;
    HolderState holder;
    UnlockDecision expected;
    // The default lets rows leave this out; only the row about an unreadable OpenCount sets it. It
    // stands last because the rows are filled in member order.
    Number open_count = 1;
  } cases[] = {
      {"free and nothing published", 0, 0, HolderState::Unknown, UnlockDecision::NothingToDo},
      {"no values at all", std::nullopt, std::nullopt, HolderState::Unknown, UnlockDecision::NothingToDo},
      {"free but a ticket left published", 0, 77, HolderState::Unknown, UnlockDecision::Recover},
      {"held by a holder that is gone", 5, 77, HolderState::Gone, UnlockDecision::Recover},
      {"held by a holder that runs", 5, 77, HolderState::Running, UnlockDecision::NeedsForce},
      {"held by a holder that cannot be checked", 5, 77, HolderState::Unknown, UnlockDecision::NeedsForce},
      // No library wrote a misfit: whatever the probe says, only --force resets it.
      {"a Lock that is no number", tevtools::tevfax::StoreNumber(1, 9, 0), 0, HolderState::Gone, UnlockDecision::NeedsForce},
      {"an OpenCount that is no number", 0, 0, HolderState::Unknown, UnlockDecision::NeedsForce,
       tevtools::tevfax::StoreNumber(11, 8, 0)},
      {"a FaxSettings that is no number", 0, tevtools::tevfax::StoreNumber(1, 3, 0), HolderState::Unknown,
       UnlockDecision::Recover},
  };
  for (const auto& c : cases) {
    // A fresh snapshot for each row keeps one row's values from reaching the next.
    StoreSnapshot s;
    s.printer = "Office Fax";
    s.found = true;
    s.lock = c.lock;
    s.fax_settings = c.fax_settings;
    s.open_count = c.open_count;
    s.holder = c.holder;
    EXPECT_EQ(tevtools::tevfax::DecideUnlock(s), c.expected) << c.shows;
  }
}

// Each entry reads "name: old -> new", and equal values are left out, which is why TaskName is
// absent from the first list. A lock mark is printed as eight hex digits, but a lock of zero as
// plain 0; the other numbers are decimal.
TEST(TevfaxUnlock, ChangesListEveryValueThatDiffers) {
  StoreSnapshot before, after;
  before.lock = 0x190028;
  before.open_count = 2;
  before.fax_settings = 1245;
  before.file_title = "tev4A2.tmp";
  before.task_name = "C:\\Apps\\report.exe";
  after = before;
  after.lock = 0;
  after.open_count = 1;
  after.fax_settings = 0;
  after.file_title = "";
  EXPECT_EQ(tevtools::tevfax::Changes(before, after),
            (std::vector<std::string>{"Lock: 0x00190028 -> 0", "OpenCount: 2 -> 1", "FaxSettings: 1245 -> 0",
                                      "FileTitle: \"tev4A2.tmp\" -> \"\""}));
  EXPECT_TRUE(tevtools::tevfax::Changes(before, before).empty());
  after = before;
  // A value that is gone prints as (none), while an empty one prints as a pair of quotes, so the
  // two cannot be confused.
  after.task_name.reset();
  EXPECT_EQ(tevtools::tevfax::Changes(before, after), std::vector<std::string>{"TaskName: \"C:\\Apps\\report.exe\" -> (none)"});

  // Unreadable values are listed by the type and size that were found, since there is no number to
  // print.
  before.lock = tevtools::tevfax::StoreNumber(1, 9, 0);
  before.open_count = tevtools::tevfax::StoreNumber(11, 8, 0);
  after = before;
  after.lock = 0;
  after.open_count = 0;
  EXPECT_EQ(tevtools::tevfax::Changes(before, after), (std::vector<std::string>{"Lock: unreadable (REG_SZ of 9 bytes) -> 0",
                                                                      "OpenCount: unreadable (REG_QWORD of 8 bytes) -> 0"}));
  // The two entries are Lock, now 10 bytes of text instead of 9, and OpenCount, which still
  // differs because the snapshot after holds 0.
  after.lock = tevtools::tevfax::StoreNumber(1, 10, 0);
  EXPECT_EQ(tevtools::tevfax::Changes(before, after).size(), 2u) << "one misfit replaced by another is a change too";
}

// One snapshot is filled in step by step, and both formats are checked after each step. The order
// matters: later checks rely on fields set earlier.
TEST(TevfaxStatus, JsonIsValidForAnyText) {
  EXPECT_EQ(tevtools::tevfax::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  StoreSnapshot s;
  s.printer = "Fax \"A\"";
  s.found = true;
  s.lock = 0x1234;
  s.holder = HolderState::Gone;
  s.open_count = 2;
  // This copy is taken before the task fields are set, so the later checks on it describe a
  // snapshot without them.
  const std::string json = tevtools::tevfax::FormatStatusJson(s);
  EXPECT_NE(json.find("\"printer\":\"Fax \\\"A\\\"\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"holder\":\"gone\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"openCount\":2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fileTitle\":null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"holderTaskProcesses\":null"), std::string::npos) << "not looked up";
  // The text shortens the path to report.exe when it speaks of processes but keeps the full path
  // for the task.
  s.task_name = "C:\\Apps\\report.exe";
  s.task_processes = std::vector<uint32_t>{12, 34};
  EXPECT_NE(tevtools::tevfax::FormatStatusJson(s).find("\"holderTaskProcesses\":[12,34]"), std::string::npos);
  EXPECT_NE(tevtools::tevfax::FormatStatusText(s).find("held (mark 0x00001234) by task \"C:\\Apps\\report.exe\", holder gone "
                                             "(its process ended, or it is an older build that does not say); "
                                             "processes of report.exe now: 12, 34"),
            std::string::npos)
      << tevtools::tevfax::FormatStatusText(s);
  // An empty list means that a search was made and found nothing. It must stay distinct from a
  // list that was not set, which JSON gives as null.
  s.task_processes = std::vector<uint32_t>{};
  EXPECT_NE(tevtools::tevfax::FormatStatusText(s).find("; no process of report.exe runs"), std::string::npos);
  EXPECT_NE(tevtools::tevfax::FormatStatusJson(s).find("\"holderServedFor\":null"), std::string::npos);
  // The caller's text brings its own quotes, so JSON has to escape them along with the
  // backslashes.
  s.hosted_caller = "\"C:\\Apps\\old.exe\" (process 4242)";
  EXPECT_NE(tevtools::tevfax::FormatStatusText(s).find("by task \"C:\\Apps\\report.exe\" for \"C:\\Apps\\old.exe\" (process 4242), "
                                             "holder gone"),
            std::string::npos)
      << tevtools::tevfax::FormatStatusText(s);
  EXPECT_NE(tevtools::tevfax::FormatStatusJson(s).find("\"holderServedFor\":\"\\\"C:\\\\Apps\\\\old.exe\\\" (process 4242)\""),
            std::string::npos)
      << tevtools::tevfax::FormatStatusJson(s);
  // The holder and process fields are still set here. A free lock has to suppress them, or the
  // output would name a holder for a printer that nobody holds.
  s.lock = 0;
  EXPECT_NE(tevtools::tevfax::FormatStatusJson(s).find("\"holder\":null"), std::string::npos) << "no holder to speak of";
  EXPECT_NE(tevtools::tevfax::FormatStatusJson(s).find("\"holderTaskProcesses\":null"), std::string::npos);
  EXPECT_NE(tevtools::tevfax::FormatStatusText(s).find("lock            free"), std::string::npos);
  EXPECT_NE(json.find("\"unreadable\":{}"), std::string::npos) << json;
}

// An unreadable lock must not pass for 0, since 0 would mean free. The text therefore may not
// contain the word "free" anywhere, and JSON gives null for the lock with the reason in a separate
// object.
TEST(TevfaxStatus, AValueThatIsNoNumberIsShownAsUnreadable) {
  StoreSnapshot s;
  s.printer = "Office Fax";
  s.found = true;
  s.lock = tevtools::tevfax::StoreNumber(1, 9, 0);
  s.open_count = 1;
  const std::string text = tevtools::tevfax::FormatStatusText(s);
  EXPECT_NE(text.find("lock            unreadable (REG_SZ of 9 bytes, not a 4-byte REG_DWORD): the library will not "
                      "lock over it; `tevfax unlock --force` resets it"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("free"), std::string::npos) << text;
  const std::string json = tevtools::tevfax::FormatStatusJson(s);
  EXPECT_NE(json.find("\"lock\":null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"unreadable\":{\"Lock\":{\"found\":\"REG_SZ of 9 bytes\",\"why\":\"not a 4-byte REG_DWORD\"}}"),
            std::string::npos)
      << json;

  StoreSnapshot legacy;
  legacy.found = true;
  legacy.lock = 0;
  // 4294967297 is one more than 2 to the power of 32 and would wrap to 1, a believable count. The
  // report shows the original digits instead, and JSON escapes the quotes around them.
  legacy.open_count = tevtools::tevfax::ProfileNumber("4294967297");
  const std::string legacy_text = tevtools::tevfax::FormatStatusText(legacy);
  EXPECT_NE(legacy_text.find("open contexts   unreadable (\"4294967297\", outside 32 bits): the library will not open"),
            std::string::npos)
      << legacy_text;
  EXPECT_NE(tevtools::tevfax::FormatStatusJson(legacy).find(
                "\"unreadable\":{\"OpenCount\":{\"found\":\"\\\"4294967297\\\"\",\"why\":\"outside 32 bits\"}}"),
            std::string::npos)
      << tevtools::tevfax::FormatStatusJson(legacy);
}

}  // namespace
