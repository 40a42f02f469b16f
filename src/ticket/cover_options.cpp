// Cover page, identity, document box and save-as-file options of a printer
// context. Each setter writes the pending HeaderBuffer and OptionsBuffer;
// the commit publishes them at the next lock.
#include "base/context.h"
#include "base/family.h"
#include "base/handles.h"
#include "base/layout.h"
#include "ticket/setter_frame.h"
#include "ticket/setters.h"
#include "ticket/text_rules.h"

namespace tev::ticket {
namespace {

namespace header = base::layout::header;
namespace options = base::layout::options;
using text::CharSet;
using text::TextRule;

// The texts each setter takes.
constexpr TextRule kCoverField = text::AtMost(TEV_MAX_FIELD_TEXT);  // recipient and sender fields
constexpr TextRule kMessage = text::AtMost(TEV_MAX_COVER_MESSAGE);
constexpr TextRule kLongUserCode = text::AtMost(TEV_MAX_LONG_USER_CODE, text::kDigits | CharSet::Of(" #*"));
constexpr TextRule kShortUserCode = text::AtMost(TEV_MAX_USER_CODE, text::kDigits);
constexpr TextRule kUserId = text::AtMost(TEV_MAX_USER_ID, text::kLettersAndDigits);
constexpr TextRule kBoxName = text::AtMost(TEV_MAX_BOX_TEXT);  // UserName and DocName
constexpr TextRule kShortBoxPassword{TEV_BOX_PASSWORD_DIGITS, TEV_BOX_PASSWORD_DIGITS, text::kDigits,
                                     /*empty_ok=*/true};
constexpr TextRule kLongBoxPassword{TEV_BOX_PASSWORD_DIGITS, TEV_MAX_LONG_BOX_PASSWORD, text::kDigits,
                                    /*empty_ok=*/true};
constexpr TextRule kPath{1, TEV_MAX_PATH_TEXT, text::kAnyChar};

// Each text the rules let through has room in its ticket field, terminator
// included (the user code aside: its field keeps the first 9 bytes).
constexpr bool Holds(base::layout::Field field, const TextRule& rule) { return rule.max_length < field.size; }
static_assert(Holds(options::SndrCompany, kCoverField) && Holds(header::CoverRcpt1, kCoverField));
static_assert(Holds(options::Message, kMessage) && Holds(options::UserID, kUserId));
static_assert(Holds(options::UserCode, kShortUserCode));
static_assert(Holds(options::UserName, kBoxName) && Holds(options::DocName, kBoxName));
static_assert(Holds(options::Password, kLongBoxPassword));
static_assert(Holds(options::OutputPath, kPath) && Holds(options::CoverPageName0, kPath));
constexpr char kCoverPageExtension[] = ".fcp";

constexpr int32_t kLastCoverKind = TEV_COVER_TYPE_3;

// Where each field of the caller's sender block goes.
struct SenderField {
  char (TevCoverSender::*text)[TEV_MAX_FIELD_TEXT + 1];
  base::layout::Field field;
};
// CoverPageFrom walks this table twice, once to check and once to write, so a row added here is
// both validated and stored.
constexpr SenderField kSenderFields[] = {
    {&TevCoverSender::SndrCompany, options::SndrCompany}, {&TevCoverSender::SndrDept, options::SndrDept},
    {&TevCoverSender::SndrName, options::SndrName},       {&TevCoverSender::SndrTelNo, options::SndrTelNo},
    {&TevCoverSender::SndrFaxNo, options::SndrFaxNo},
};

// The values are the caller's mode argument as passed to SaveAsFile. kOutputFolder has to stay the
// highest, because the range test there is a single comparison with it.
enum OutputMode : uint16_t { kOutputNone = 0, kOutputFile = 1, kOutputFolder = 2 };
constexpr uint16_t kApplyOutput = 1;

const TextRule& UserCodeRule(uint16_t family) {
  return base::IsLongUserCodeFamily(family) ? kLongUserCode : kShortUserCode;
}

bool DocumentBoxValid(const TevDocumentBoxInfo& box, uint16_t family) {
  const TextRule& password = base::IsShortBoxPasswordFamily(family) ? kShortBoxPassword : kLongBoxPassword;
  return text::Fits(box.Password, password) && text::Fits(box.DocName, kBoxName) &&
         text::Fits(box.UserName, kBoxName);
}

void SetOutput(uint8_t* opts, uint16_t mode, const char* path) {
  if (mode == kOutputNone) {
    base::layout::ZeroField(opts, options::OutputPath);
    base::layout::ClearBits(opts, options::Flags, base::layout::kSaveAsFile | base::layout::kSaveAsFileName);
    return;
  }
  WriteTextOf(opts, options::OutputPath, path, kPath);
  base::layout::SetBits(opts, options::Flags, base::layout::kSaveAsFile);
  if (mode == kOutputFile)
    base::layout::SetBits(opts, options::Flags, base::layout::kSaveAsFileName);
  else
    base::layout::ClearBits(opts, options::Flags, base::layout::kSaveAsFileName);
}

}  // namespace


int32_t CoverPage(TevHandle h, int32_t type, int32_t on) {
  auto precheck = [&] {
    if (type < 0 || type > kLastCoverKind || (on != 0 && on != 1)) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kYes, precheck, kNoContextCheck, [&](base::TevContext& c) {
    // Once requested, the cover page stays on for the job; only its kind and switch change.
    base::layout::SetBits(c.owned.HeaderBuffer, header::Flags, base::layout::kCoverPageOn);
    base::layout::WriteNumber(c.owned.HeaderBuffer, header::CoverKind, static_cast<uint32_t>(type));
    if (on == 1)
      base::layout::SetBits(c.owned.HeaderBuffer, header::Flags, base::layout::kCoverPageSwitch);
    else
      base::layout::ClearBits(c.owned.HeaderBuffer, header::Flags, base::layout::kCoverPageSwitch);
  });
}

int32_t CoverPageTo(TevHandle h, const TevCoverRecipient* recipient) {
  auto precheck = [&] {
    if (!recipient) return TEV_ERR_PARAM;
    for (const char* field : recipient->Rcpt)
      if (!text::Fits(field, kCoverField)) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kYes, precheck, kNoContextCheck, [&](base::TevContext& c) {
    for (int i = 0; i < 4; ++i) WriteTextOf(c.owned.HeaderBuffer, header::CoverRcpt[i], recipient->Rcpt[i], kCoverField);
  });
}

int32_t CoverPageFrom(TevHandle h, const TevCoverSender* sender) {
  auto precheck = [&] {
    if (!sender) return TEV_ERR_PARAM;
    for (const SenderField& f : kSenderFields)
      if (!text::Fits(sender->*f.text, kCoverField)) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kYes, precheck, kNoContextCheck, [&](base::TevContext& c) {
    for (const SenderField& f : kSenderFields) WriteTextOf(c.owned.OptionsBuffer, f.field, sender->*f.text, kCoverField);
  });
}

int32_t CoverPageMessage(TevHandle h, const char* message) {
  auto precheck = [&] {
    if (!text::Fits(message, kMessage)) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kYes, precheck, kNoContextCheck, [&](base::TevContext& c) {
    base::layout::SetBits(c.owned.HeaderBuffer, header::Flags, base::layout::kCoverMessageSet);
    WriteTextOf(c.owned.OptionsBuffer, options::Message, message, kMessage);
  });
}

// The rule depends on the family, so the code is tested with the context locked.
int32_t UserCode(TevHandle h, const char* user_code) {
  auto check = [&](const base::TevContext& c) {
    return text::Fits(user_code, UserCodeRule(c.Family)) ? TEV_OK : TEV_ERR_PARAM;
  };
  return ApplyToTicket(h, Discard::kYes, base::kNoPrecheck, check, [&](base::TevContext& c) {
    base::layout::SetBits(c.owned.HeaderBuffer, header::Flags, base::layout::kUserCodeSet);
    // The field keeps 9 bytes of a code of up to 20; the reserved bytes after it stay zero.
    WriteTextOf(c.owned.OptionsBuffer, options::UserCode, user_code, UserCodeRule(c.Family));
  });
}

int32_t UserID(TevHandle h, const char* user_id) {
  auto precheck = [&] {
    if (!text::Fits(user_id, kUserId)) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kYes, precheck, kNoContextCheck,
                       [&](base::TevContext& c) { WriteTextOf(c.owned.OptionsBuffer, options::UserID, user_id, kUserId); });
}

int32_t DocumentBox(TevHandle h, const TevDocumentBoxInfo* box) {
  auto check = [&](const base::TevContext& c) {
    return box && DocumentBoxValid(*box, c.Family) ? TEV_OK : TEV_ERR_PARAM;
  };
  return ApplyToTicket(h, Discard::kYes, base::kNoPrecheck, check, [&](base::TevContext& c) {
    base::layout::SetBits(c.owned.HeaderBuffer, header::Flags, base::layout::kDocumentBoxSet);
    WriteTextOf(c.owned.OptionsBuffer, options::UserName, box->UserName, kBoxName);
    WriteTextOf(c.owned.OptionsBuffer, options::DocName, box->DocName, kBoxName);
    WriteTextOf(c.owned.OptionsBuffer, options::Password, box->Password, kLongBoxPassword);
  });
}

// Names the cover-page file; the cover page itself is requested with TevCoverPage.
int32_t SpecifyCoverPage(TevHandle h, const char* path) {
  auto precheck = [&] {
    if (!text::Fits(path, kPath) || !text::HasExtension(text::ViewOf(path, kPath), kCoverPageExtension))
      return TEV_ERR_PARAM;
    return TEV_OK;
  };
  auto check = [](const base::TevContext& c) { return base::IsCoverPageFileFamily(c.Family) ? TEV_OK : TEV_ERR_UNAVAILABLE; };
  return ApplyToTicket(h, Discard::kNo, precheck, check,
                       [&](base::TevContext& c) { WriteTextOf(c.owned.OptionsBuffer, options::CoverPageName0, path, kPath); });
}

int32_t SaveAsFile(TevHandle h, uint16_t mode, const char* path, uint16_t on) {
  auto precheck = [&] {
    if (mode != kOutputNone && !text::Fits(path, kPath)) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  auto check = [&](const base::TevContext& c) {
    if (!base::IsSaveAsFileFamily(c.Family)) return TEV_ERR_UNAVAILABLE;
    // An unknown mode is refused before the buffers exist: creating them
    // would already drop the store's defaults from the job.
    if (on == kApplyOutput && mode > kOutputFolder) return TEV_ERR_PARAM;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kNo, precheck, check, [&](base::TevContext& c) {
    if (on == kApplyOutput) SetOutput(c.owned.OptionsBuffer, mode, path);
  });
}

}  // namespace tev::ticket
