// The clients' words for each option against what its setter holds: the
// limit a refusal names must be the limit the library keeps, one more
// character refused and the limit itself taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "client/option_rules.h"
#include "setters/helpers.h"

namespace {

// The number right after the first `phrase` of an option's words; 0 when
// the words do not say one.
size_t LimitInWords(const char* property, const char* phrase) {
  const tev::client::OptionRule* rule = tev::client::FindOptionRule(property);
  if (!rule) return 0;
  const char* at = std::strstr(rule->rule, phrase);
  if (!at) return 0;
  return std::strtoul(at + std::strlen(phrase), nullptr, 10);
}

// A text into a caller's field; one longer than the field fills it without
// its terminator, as a caller's overlong text would.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memcpy(field, text.c_str(), std::min(text.size() + 1, N));
}

using SetText = std::function<int32_t(TevHandle, const std::string&)>;

struct Row {
  const char* property;
  const char* phrase;   // the words that give the limit
  char fill;            // a character the rule takes
  std::string suffix;   // what the text must end in
  SetText set;
};

class OptionWords : public settest::SetterTest {};

TEST_F(OptionWords, EachLimitTheWordsNameIsTheSettersLimit) {
  const Row rows[] = {
      {"CoverRecipient", "at most ", 'r', "",
       [](TevHandle h, const std::string& t) {
         TevCoverRecipient r{};
         Put(r.Rcpt[3], t);
         return TevCoverPageTo(h, &r);
       }},
      {"CoverMessage", "at most ", 'm', "",
       [](TevHandle h, const std::string& t) { return TevCoverPageMessage(h, t.c_str()); }},
      {"CoverFile", "at most ", 'c', ".fcp",
       [](TevHandle h, const std::string& t) { return TevSpecifyCoverPage(h, t.c_str()); }},
      {"SenderCompany", "at most ", 's', "",
       [](TevHandle h, const std::string& t) {
         TevCoverSender s{};
         Put(s.SndrCompany, t);
         return TevCoverPageFrom(h, &s);
       }},
      {"SenderFax", "at most ", 's', "",
       [](TevHandle h, const std::string& t) {
         TevCoverSender s{};
         Put(s.SndrFaxNo, t);
         return TevCoverPageFrom(h, &s);
       }},
      {"UserCode", "not up to ", '7', "", [](TevHandle h, const std::string& t) { return TevUserCode(h, t.c_str()); }},
      {"UserID", "not up to ", 'u', "", [](TevHandle h, const std::string& t) { return TevUserID(h, t.c_str()); }},
      {"BoxUser", "at most ", 'b', "",
       [](TevHandle h, const std::string& t) {
         TevDocumentBoxInfo box{};
         Put(box.UserName, t);
         return TevDocumentBox(h, &box);
       }},
      {"BoxPassword", " to ", '4', "",  // family 5 takes the long passwords
       [](TevHandle h, const std::string& t) {
         TevDocumentBoxInfo box{};
         Put(box.Password, t);
         return TevDocumentBox(h, &box);
       }},
      {"SaveAsFile", "1 to ", 'f', "", [](TevHandle h, const std::string& t) {
         return TevSaveAsFile(h, TEV_SAVE_TO_FILE, t.c_str(), TEV_SAVE_APPLY);
       }},
      {"SetAuthentication", "a user of 1 to ", 'a', "", [](TevHandle h, const std::string& t) {
         return TevSetAuthInfo(h, t.c_str(), "");
       }},
      {"SetAuthentication", "a password of at most ", 'p', "", [](TevHandle h, const std::string& t) {
         return TevSetAuthInfo(h, "user", t.c_str());
       }},
      {"SetSenderInfo", "sender code of at most ", '5', "", [](TevHandle h, const std::string& t) {
         return TevSetSenderInfo(h, "1", t.c_str());
       }},
      {"Pin", "at most ", '9', "", [](TevHandle h, const std::string& t) { return TevSetPincode(h, t.c_str()); }},
  };
  constexpr uint16_t kFamily = 5;  // offers every option above
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.property) + " \"" + row.phrase + "\"");
    const size_t limit = LimitInWords(row.property, row.phrase);
    ASSERT_GT(limit, row.suffix.size()) << "the words name no limit";
    auto text = [&](size_t length) { return std::string(length - row.suffix.size(), row.fill) + row.suffix; };
    TevHandle h = Open(kFamily);
    EXPECT_EQ(row.set(h, text(limit)), TEV_OK) << "the limit itself";
    EXPECT_EQ(row.set(h, text(limit + 1)), TEV_ERR_PARAM) << "one more character";
    Close(h);
  }
}

TEST_F(OptionWords, TheMachineAddressRangeTheWordsNameIsTheSettersRange) {
  const size_t last = LimitInWords("ResultMail", "machine address 1 to ");
  ASSERT_GT(last, 1u);
  ASSERT_EQ(LimitInWords("SetSenderInfo", "machine address 1 to "), last);
  TevHandle h = Open(5);
  const std::string top = std::to_string(last), beyond = std::to_string(last + 1);
  EXPECT_EQ(TevMailNotification(h, TEV_MAIL_MACHINE_ADDRESS, top.c_str()), TEV_OK);
  EXPECT_EQ(TevMailNotification(h, TEV_MAIL_MACHINE_ADDRESS, beyond.c_str()), TEV_ERR_PARAM);
  EXPECT_EQ(TevSetSenderInfo(h, top.c_str(), "1"), TEV_OK);
  EXPECT_EQ(TevSetSenderInfo(h, beyond.c_str(), "1"), TEV_ERR_PARAM);
  Close(h);
}

}  // namespace
