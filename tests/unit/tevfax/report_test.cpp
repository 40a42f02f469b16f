// What `check`, `status` and `unlock` make of what they find.
#include <gtest/gtest.h>

#include "check.h"
#include "status.h"

namespace {

using tev::contract::HolderState;
using tevfax::StoreSnapshot;
using tevfax::UnlockDecision;

TEST(TevfaxCheck, TheCaretPointsAtTheFault) {
  const struct {
    const char* number;
    int32_t line;
    bool ok;
    int position;
  } cases[] = {
      {"0123456789", 1, true, -1},
      {"0123X45", 1, false, 4},
      {"abc", 1, false, 0},
      {"01,23", 1, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    tevfax::CheckReport r = tevfax::CheckNumber(c.number, c.line);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.position, c.position);
    if (!c.ok) {
      EXPECT_NE(r.flags, 0u);
      EXPECT_NE(r.text.find(std::string("  ") + c.number + "\n  " + std::string(c.position, ' ') + "^"),
                std::string::npos)
          << r.text;
    }
  }
  EXPECT_FALSE(tevfax::CheckNumber("ops@example.com", 10).dial_line);
  EXPECT_EQ(tevfax::CheckNumber(std::string(400, '1'), 1).position, 349);
}

TEST(TevfaxUnlock, OnlyAGoneHolderIsRecoveredWithoutForce) {
  const struct {
    const char* shows;
    std::optional<uint32_t> lock;
    std::optional<uint32_t> fax_settings;
    HolderState holder;
    UnlockDecision expected;
  } cases[] = {
      {"free and nothing published", 0, 0, HolderState::Unknown, UnlockDecision::NothingToDo},
      {"no values at all", std::nullopt, std::nullopt, HolderState::Unknown, UnlockDecision::NothingToDo},
      {"free but a ticket left published", 0, 77, HolderState::Unknown, UnlockDecision::Recover},
      {"held by a holder that is gone", 5, 77, HolderState::Gone, UnlockDecision::Recover},
      {"held by a holder that runs", 5, 77, HolderState::Running, UnlockDecision::NeedsForce},
      {"held by a holder that cannot be checked", 5, 77, HolderState::Unknown, UnlockDecision::NeedsForce},
  };
  for (const auto& c : cases) {
    StoreSnapshot s;
    s.printer = "Office Fax";
    s.found = true;
    s.lock = c.lock;
    s.fax_settings = c.fax_settings;
    s.holder = c.holder;
    EXPECT_EQ(tevfax::DecideUnlock(s), c.expected) << c.shows;
  }
}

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
  EXPECT_EQ(tevfax::Changes(before, after),
            (std::vector<std::string>{"Lock: 0x00190028 -> 0", "OpenCount: 2 -> 1", "FaxSettings: 1245 -> 0",
                                      "FileTitle: \"tev4A2.tmp\" -> \"\""}));
  EXPECT_TRUE(tevfax::Changes(before, before).empty());
  after = before;
  after.task_name.reset();
  EXPECT_EQ(tevfax::Changes(before, after), std::vector<std::string>{"TaskName: \"C:\\Apps\\report.exe\" -> (none)"});
}

TEST(TevfaxStatus, JsonIsValidForAnyText) {
  EXPECT_EQ(tevfax::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  StoreSnapshot s;
  s.printer = "Fax \"A\"";
  s.found = true;
  s.lock = 0x1234;
  s.holder = HolderState::Gone;
  s.open_count = 2;
  const std::string json = tevfax::FormatStatusJson(s);
  EXPECT_NE(json.find("\"printer\":\"Fax \\\"A\\\"\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"holder\":\"gone\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"openCount\":2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fileTitle\":null"), std::string::npos) << json;
  s.lock = 0;
  EXPECT_NE(tevfax::FormatStatusJson(s).find("\"holder\":null"), std::string::npos) << "no holder to speak of";
  EXPECT_NE(tevfax::FormatStatusText(s).find("lock            free"), std::string::npos);
}

}  // namespace
