// Cover page, identity, document box and save-as-file setters: accepted and
// refused arguments per family, and exactly what each leaves in the
// context's HeaderBuffer and OptionsBuffer.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "setters/helpers.h"

namespace {

namespace header = tev::base::layout::header;
namespace options = tev::base::layout::options;
using settest::Box;
using settest::Buffers;
using settest::Call;
using settest::Edit;
using settest::Repeat;
using tev::base::layout::Field;

// The buffers edits that the expected outcomes are made of.
Edit OptionText(Field f, std::string text, uint16_t header_flags = 0) {
  return [=](Buffers& b) {
    tev::base::layout::WriteText(b.o(), f, text);
    tev::base::layout::SetBits(b.h(), header::Flags, header_flags);
  };
}

class CoverOptions : public settest::SetterTest {};

TEST_F(CoverOptions, CoverPageSetsKindAndSwitchAndStaysOn) {
  TevHandle h = Open(3);
  struct Step {
    int32_t type, on, rc;
    uint16_t flags;  // header flags afterwards
    uint8_t kind;
  } steps[] = {
      {4, 0, TEV_ERR_PARAM, 0, 3},
      {0, 2, TEV_ERR_PARAM, 0, 3},
      {-1, 1, TEV_ERR_PARAM, 0, 3},
      {0, -1, TEV_ERR_PARAM, 0, 3},
      {INT_MIN, 0, TEV_ERR_PARAM, 0, 3},
      {0, 1, TEV_OK, tev::base::layout::kCoverPageOn | tev::base::layout::kCoverPageSwitch, 0},
      {2, 0, TEV_OK, tev::base::layout::kCoverPageOn, 2},  // on stays set; only the switch is cleared
      {3, 1, TEV_OK, tev::base::layout::kCoverPageOn | tev::base::layout::kCoverPageSwitch, 3},
      {1, 0, TEV_OK, tev::base::layout::kCoverPageOn, 1},
      {9, 1, TEV_ERR_PARAM, tev::base::layout::kCoverPageOn, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("TevCoverPage(" + std::to_string(s.type) + ", " + std::to_string(s.on) + ")");
    EXPECT_EQ(TevCoverPage(h, s.type, s.on), s.rc);
    if (s.flags == 0) {
      EXPECT_FALSE(settest::HasBuffers(h)) << "a refusal creates no buffers";
      continue;
    }
    Buffers want = settest::Fresh();
    tev::base::layout::WriteNumber(want.h(), header::Flags, s.flags);
    tev::base::layout::WriteNumber(want.h(), header::CoverKind, s.kind);
    EXPECT_BUFFERS(h, want);
  }
}

TEST_F(CoverOptions, RecipientAndSenderBlocksFillTheirFieldsInOrder) {
  const std::string full = Repeat('r', 64);
  TevCoverRecipient to = settest::Recipient("first", full, "third", "");
  TevCoverSender from = settest::Sender("ACME", "Sales", "Ann", "+1 555 0100", Repeat('f', 64));
  ExpectOutcome("TevCoverPageTo", 3, [&](TevHandle h) { return TevCoverPageTo(h, &to); }, TEV_OK, [&](Buffers& b) {
    tev::base::layout::WriteText(b.h(), header::CoverRcpt1, "first");
    tev::base::layout::WriteText(b.h(), header::CoverRcpt2, full);
    tev::base::layout::WriteText(b.h(), header::CoverRcpt3, "third");
  });
  ExpectOutcome("TevCoverPageFrom", 3, [&](TevHandle h) { return TevCoverPageFrom(h, &from); }, TEV_OK,
                [&](Buffers& b) {
                  tev::base::layout::WriteText(b.o(), options::SndrCompany, "ACME");
                  tev::base::layout::WriteText(b.o(), options::SndrDept, "Sales");
                  tev::base::layout::WriteText(b.o(), options::SndrName, "Ann");
                  tev::base::layout::WriteText(b.o(), options::SndrTelNo, "+1 555 0100");
                  tev::base::layout::WriteText(b.o(), options::SndrFaxNo, Repeat('f', 64));
                });
}

TEST_F(CoverOptions, ARecipientOrSenderFieldOf65CharactersIsRefused) {
  // Each field in turn filled to its last byte, so it has no terminator.
  for (int field = 0; field < 4; ++field) {
    // The other fields hold valid text, so the refusal must come from the one overfilled field.
    // This shows that each of the four is tested and not just the first.
    TevCoverRecipient to = settest::Recipient("a", "b", "c", "d");
    settest::Put(to.Rcpt[field], Repeat('x', 65));
    ExpectOutcome("recipient field " + std::to_string(field + 1), 3,
                  [&](TevHandle h) { return TevCoverPageTo(h, &to); }, TEV_ERR_PARAM);
  }
  // One row per sender field: the long text moves from the company in the first row to the fax
  // number in the last.
  const std::vector<std::vector<std::string>> senders = {
      {Repeat('x', 65), "", "", "", ""}, {"", Repeat('x', 65), "", "", ""}, {"", "", Repeat('x', 65), "", ""},
      {"", "", "", Repeat('x', 65), ""}, {"", "", "", "", Repeat('x', 65)},
  };
  for (size_t i = 0; i < senders.size(); ++i) {
    const auto& s = senders[i];
    TevCoverSender from = settest::Sender(s[0], s[1], s[2], s[3], s[4]);
    // No expected edit is passed: after a refusal ExpectOutcome compares the context with its
    // earlier snapshot instead.
    ExpectOutcome("sender field " + std::to_string(i + 1), 3, [&](TevHandle h) { return TevCoverPageFrom(h, &from); },
                  TEV_ERR_PARAM);
  }
  ExpectOutcome("null recipient block", 3, [](TevHandle h) { return TevCoverPageTo(h, nullptr); }, TEV_ERR_PARAM);
  ExpectOutcome("null sender block", 3, [](TevHandle h) { return TevCoverPageFrom(h, nullptr); }, TEV_ERR_PARAM);
}

TEST_F(CoverOptions, MessageOfUpTo256Characters) {
  struct Case {
    std::string what, message;
    int32_t rc;
  } cases[] = {
      {"256 characters", Repeat('m', 256), TEV_OK},
      {"empty", "", TEV_OK},
      {"bytes above 0x7F", "Gr\xFC\xDF" "e", TEV_OK},
      {"257 characters", Repeat('m', 257), TEV_ERR_PARAM},
  };
  for (const Case& c : cases)
    ExpectOutcome(c.what, 3, [&](TevHandle h) { return TevCoverPageMessage(h, c.message.c_str()); }, c.rc,
                  OptionText(options::Message, c.message, tev::base::layout::kCoverMessageSet));
  ExpectOutcome("null", 3, [](TevHandle h) { return TevCoverPageMessage(h, nullptr); }, TEV_ERR_PARAM);
}

TEST_F(CoverOptions, UserCodeRulesFollowTheFamily) {
  struct Case {
    uint16_t family;
    std::string code;
    int32_t rc;
    std::string stored;  // what UserCode holds afterwards
  } cases[] = {
      {2, "12 34#*", TEV_OK, "12 34#*"},
      {2, "12345678901234567890", TEV_OK, "123456789"},  // 20 accepted, the field keeps 9
      {2, "123456789012345678901", TEV_ERR_PARAM, ""},
      {2, "12-34", TEV_ERR_PARAM, ""},
      {2, "12a", TEV_ERR_PARAM, ""},
      {4, "123456789012345", TEV_OK, "123456789"},
      {128, "# *", TEV_OK, "# *"},
      {256, "", TEV_OK, ""},
      {3, "12 34#*", TEV_ERR_PARAM, ""},
      {3, "12345678", TEV_OK, "12345678"},
      {3, "123456789", TEV_ERR_PARAM, ""},
      {3, "", TEV_OK, ""},  // empty: the flag is set, the field stays empty
      {1, "1234*", TEV_ERR_PARAM, ""},
      {8192, "00000000", TEV_OK, "00000000"},
      {5, "1234567\xB9", TEV_ERR_PARAM, ""},  // superscript one is no digit
  };
  for (const Case& c : cases)
    ExpectOutcome("user code '" + c.code + "'", c.family, [&](TevHandle h) { return TevUserCode(h, c.code.c_str()); },
                  c.rc, OptionText(options::UserCode, c.stored, tev::base::layout::kUserCodeSet));
  ExpectOutcome("null user code", 2, [](TevHandle h) { return TevUserCode(h, nullptr); }, TEV_ERR_PARAM);
}

// Letters are the unaccented ones: a byte above 0x7F is refused like a hyphen, a space or an
// underscore. The stored text must match the case of the argument, which "Ab3dE6g8" with its mixed
// letters would show.
TEST_F(CoverOptions, UserIdIsUpToEightLettersOrDigits) {
  struct Case {
    std::string id;
    int32_t rc;
  } cases[] = {
      {"Ab3dE6g8", TEV_OK}, {"", TEV_OK},      {"z", TEV_OK},          {"Ab3dE6g89", TEV_ERR_PARAM},
      {"ab-c", TEV_ERR_PARAM}, {"a b", TEV_ERR_PARAM}, {"J\xF6rg", TEV_ERR_PARAM}, {"a_b", TEV_ERR_PARAM},
  };
  for (const Case& c : cases)
    ExpectOutcome("user ID '" + c.id + "'", 1, [&](TevHandle h) { return TevUserID(h, c.id.c_str()); }, c.rc,
                  OptionText(options::UserID, c.id));  // no header flag
  ExpectOutcome("null user ID", 1, [](TevHandle h) { return TevUserID(h, nullptr); }, TEV_ERR_PARAM);
}

TEST_F(CoverOptions, DocumentBoxPasswordByFamilyAndNameLengths) {
  struct Case {
    uint16_t family;
    std::string user, doc, password;
    int32_t rc;
  } cases[] = {
      {1, "ann", "report", "1234", TEV_OK},
      {1, "ann", "report", "", TEV_OK},
      {1, "ann", "report", "12345", TEV_ERR_PARAM},  // short-password families: exactly 4
      {1, "ann", "report", "123", TEV_ERR_PARAM},
      {256, "ann", "report", "12345678", TEV_ERR_PARAM},
      {3, "ann", "report", "1234", TEV_OK},
      {3, "ann", "report", "12345", TEV_OK},
      {3, "ann", "report", "12345678", TEV_OK},
      {3, "ann", "report", "123", TEV_ERR_PARAM},
      {3, "ann", "report", "", TEV_OK},
      {3, "ann", "report", "123456789", TEV_ERR_PARAM},  // fills the 9-byte field
      {3, "ann", "report", "12a4", TEV_ERR_PARAM},
      {1, "ann", "report", "12a4", TEV_ERR_PARAM},
      {3, "ann", "report", "12 4", TEV_ERR_PARAM},
      {3, Repeat('u', 16), Repeat('d', 16), "1234", TEV_OK},
      {3, Repeat('u', 17), "report", "1234", TEV_ERR_PARAM},
      {3, "ann", Repeat('d', 17), "1234", TEV_ERR_PARAM},
      {3, "", "", "", TEV_OK},
  };
  for (const Case& c : cases) {
    TevDocumentBoxInfo box = Box(c.user, c.doc, c.password);
    ExpectOutcome("box '" + c.user + "' '" + c.doc + "' '" + c.password + "'", c.family,
                  [&](TevHandle h) { return TevDocumentBox(h, &box); }, c.rc, [&](Buffers& b) {
                    tev::base::layout::SetBits(b.h(), header::Flags, tev::base::layout::kDocumentBoxSet);
                    tev::base::layout::WriteText(b.o(), options::UserName, c.user);
                    tev::base::layout::WriteText(b.o(), options::DocName, c.doc);
                    tev::base::layout::WriteText(b.o(), options::Password, c.password);
                  });
  }
  ExpectOutcome("null box", 3, [](TevHandle h) { return TevDocumentBox(h, nullptr); }, TEV_ERR_PARAM);
}

TEST_F(CoverOptions, CoverPageFileNeedsTheExtensionAndAFamilyThatTakesIt) {
  // Three characters of drive, 252 of name and 4 of extension make 259; one more c gives the 260
  // that are refused.
  const std::string longest = "C:\\" + Repeat('c', 252) + ".fcp";  // 259 characters
  const std::string too_long = "C:\\" + Repeat('c', 253) + ".fcp";
  // Guards the sum above: a wrong count would move both limit cases away from the limit.
  ASSERT_EQ(longest.size(), 259u);
  // The extension is matched without regard to case and must end the path: "memo.fcp.bak" fails,
  // and so does a folder named "Covers.fcp" with a file that has no extension.
  struct Case {
    uint16_t family;
    std::string path;
    int32_t rc;
  } cases[] = {
      {3, "C:\\Covers\\Memo.FCP", TEV_OK},
      {3, "memo.fcp", TEV_OK},
      {4, "\\\\server\\covers\\memo.Fcp", TEV_OK},
      {3, longest, TEV_OK},
      {3, too_long, TEV_ERR_PARAM},
      {3, "", TEV_ERR_PARAM},
      {3, "C:\\Covers\\memo.fcp.bak", TEV_ERR_PARAM},
      {3, "C:\\Covers\\memo", TEV_ERR_PARAM},
      {3, "C:\\Covers.fcp\\memo", TEV_ERR_PARAM},
      {8, "C:\\Covers\\Memo.FCP", TEV_ERR_UNAVAILABLE},
      {1, "memo.fcp", TEV_ERR_UNAVAILABLE},
      {2, "memo.fcp", TEV_ERR_UNAVAILABLE},
      {32, "memo.fcp", TEV_ERR_UNAVAILABLE},
      {8, "memo.txt", TEV_ERR_PARAM},  // the path is tested before the family
  };
  // The label is cut to 40 characters to keep the long paths out of failure messages; the setter
  // still gets the whole path.
  for (const Case& c : cases)
    ExpectOutcome("cover page '" + c.path.substr(0, 40) + "'", c.family,
                  [&](TevHandle h) { return TevSpecifyCoverPage(h, c.path.c_str()); }, c.rc,
                  OptionText(options::CoverPageName0, c.path));  // no header flag
  ExpectOutcome("null path", 3, [](TevHandle h) { return TevSpecifyCoverPage(h, nullptr); }, TEV_ERR_PARAM);
}

TEST_F(CoverOptions, SaveAsFileModesOneAfterAnother) {
  TevHandle h = Open(3);
  const std::string file = "C:\\Out\\job.tif";
  const std::string folder = "C:\\Out";
  struct Step {
    std::string what;
    uint16_t mode;
    const char* path;
    uint16_t on;
    int32_t rc;
    uint32_t flags;    // options flags afterwards
    std::string kept;  // OutputPath afterwards
  } steps[] = {
      {"mode 1 with switch 0 only creates the buffers", 1, file.c_str(), 0, TEV_OK, 0, ""},
      {"mode 1: a file", 1, file.c_str(), 1, TEV_OK, tev::base::layout::kSaveAsFile | tev::base::layout::kSaveAsFileName, file},
      {"mode 2: a folder", 2, folder.c_str(), 1, TEV_OK, tev::base::layout::kSaveAsFile, folder},
      {"mode 1 without a path", 1, nullptr, 1, TEV_ERR_PARAM, tev::base::layout::kSaveAsFile, folder},
      {"mode 2 with an empty path", 2, "", 1, TEV_ERR_PARAM, tev::base::layout::kSaveAsFile, folder},
      {"mode 2 with an empty path and switch 0", 2, "", 0, TEV_ERR_PARAM, tev::base::layout::kSaveAsFile, folder},
      {"mode 3", 3, file.c_str(), 1, TEV_ERR_PARAM, tev::base::layout::kSaveAsFile, folder},
      {"mode 3 with switch 0 applies nothing", 3, file.c_str(), 0, TEV_OK, tev::base::layout::kSaveAsFile, folder},
      {"switch 2 applies nothing", 0, nullptr, 2, TEV_OK, tev::base::layout::kSaveAsFile, folder},
      {"mode 0 without a path clears both flags and the path", 0, nullptr, 1, TEV_OK, 0, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(TevSaveAsFile(h, s.mode, s.path, s.on), s.rc);
    Buffers want = settest::Fresh();
    tev::base::layout::WriteNumber(want.o(), options::Flags, s.flags);
    tev::base::layout::WriteText(want.o(), options::OutputPath, s.kept);
    EXPECT_BUFFERS(h, want);
  }
}

TEST_F(CoverOptions, SaveAsFilePathLengthAndFamilies) {
  const std::string longest = "C:\\" + Repeat('p', 256);
  for (uint16_t family : tevtest::kAllFamilies) {
    const bool offered = !(family == 1 || family == 2 || family == 4 || family == 8 || family == 32);
    ExpectOutcome("259 characters", family,
                  [&](TevHandle h) { return TevSaveAsFile(h, 2, longest.c_str(), 1); },
                  offered ? TEV_OK : TEV_ERR_UNAVAILABLE, [&](Buffers& b) {
                    tev::base::layout::SetBits(b.o(), options::Flags, tev::base::layout::kSaveAsFile);
                    tev::base::layout::WriteText(b.o(), options::OutputPath, longest);
                  });
    ExpectOutcome("mode 0", family, [](TevHandle h) { return TevSaveAsFile(h, 0, nullptr, 1); },
                  offered ? TEV_OK : TEV_ERR_UNAVAILABLE);
  }
  const std::string too_long = longest + "p";
  ExpectOutcome("260 characters", 3, [&](TevHandle h) { return TevSaveAsFile(h, 1, too_long.c_str(), 1); },
                TEV_ERR_PARAM);
  ExpectOutcome("bad path before the family", 4, [](TevHandle h) { return TevSaveAsFile(h, 1, nullptr, 1); },
                TEV_ERR_PARAM);
}

// An unknown mode is refused before the buffers exist, so the store's
// defaults still reach the job: a refused call changes nothing.
TEST_F(CoverOptions, AnUnknownSaveModeCreatesNoBuffers) {
  // 3 is the first value past the known modes and 0xFFFF the largest that 16 bits can hold.
  for (uint16_t mode : {3, 7, 0xFFFF}) {
    ExpectOutcome("mode " + std::to_string(mode), 3,
                  [&](TevHandle h) { return TevSaveAsFile(h, mode, "C:\\Out\\a.tif", 1); }, TEV_ERR_PARAM);
  }
}

}  // namespace
