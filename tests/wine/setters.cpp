// Cover page, user code, document box, authentication and result mail
// through the real DLL: the setters answer as the host build does, and the
// driver finds their values in the ticket that the lock publishes.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "printers.h"
#include "tevapi.h"
#include "ticket/layout.h"
#include "wine_test.h"

using namespace tevwine;
namespace ticket = tev::ticket;

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N);
}

// Locks the context, copies the whole published mapping (found the way the
// driver finds it: "FileTitle" of the store) and unlocks again.
std::vector<uint8_t> PublishedTicket(TevHandle h, const char* printer) {
  std::vector<uint8_t> bytes;
  if (!WT_CHECK_EQ(TevLock(h), TEV_OK)) return bytes;
  const std::optional<std::string> title = StoreString(printer, "FileTitle");
  HANDLE mapping = title ? OpenFileMappingA(FILE_MAP_READ, FALSE, title->c_str()) : nullptr;
  if (WT_CHECK(mapping != nullptr)) {
    if (const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
      bytes.assign(view, view + ticket::kMappingSize);
      UnmapViewOfFile(view);
    } else {
      Report(false, __FILE__, __LINE__, "MapViewOfFile");
    }
    CloseHandle(mapping);
  }
  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  return bytes;
}

bool AllZero(const uint8_t* part, ticket::Field f) {
  for (uint32_t i = 0; i < f.size; ++i)
    if (part[f.offset + i] != 0) return false;
  return true;
}

// The whole road on family 5 with authentication: every value set here is
// found in the published ticket.
void WholeJob() {
  Group("cover page, user code, document box, authentication and result mail reach the ticket");
  const char* printer = kFaxF5;
  WT_CHECK(SetPrinterDword(printer, "SecureFlag", 1));
  WT_CHECK_EQ(TevCheckAuthentication(printer), 1);
  WT_CHECK_EQ(TevCheckMailNotification(printer), 1);
  WT_CHECK_EQ(TevCheckDirectAddress(printer), 0);

  TevHandle h = TevOpenEx(printer);
  if (!WT_CHECK(h != nullptr)) return;
  TevCoverRecipient to{};
  Put(to.Rcpt[0], "Bob Example");
  Put(to.Rcpt[1], "Purchasing");
  TevCoverSender from{};
  Put(from.SndrCompany, "Kovra Test");
  Put(from.SndrFaxNo, "+1 555 0101");
  TevDocumentBoxInfo box{};
  Put(box.UserName, "ann");
  Put(box.DocName, "quarterly");
  Put(box.Password, "4711");
  WT_CHECK_EQ(TevCoverPage(h, 1, 1), TEV_OK);
  WT_CHECK_EQ(TevCoverPageTo(h, &to), TEV_OK);
  WT_CHECK_EQ(TevCoverPageFrom(h, &from), TEV_OK);
  WT_CHECK_EQ(TevCoverPageMessage(h, "Please call back."), TEV_OK);
  WT_CHECK_EQ(TevSpecifyCoverPage(h, "C:\\Covers\\memo.FCP"), TEV_OK);
  WT_CHECK_EQ(TevUserCode(h, "2468"), TEV_OK);
  WT_CHECK_EQ(TevDocumentBox(h, &box), TEV_OK);
  WT_CHECK_EQ(TevSetAuthInfo(h, "ann.smith", "pass word"), TEV_OK);
  WT_CHECK_EQ(TevMailNotification(h, 1, "ann@example.com"), TEV_OK);

  const std::vector<uint8_t> t = PublishedTicket(h, printer);
  if (WT_CHECK_EQ(t.size(), size_t{ticket::kMappingSize})) {
    const uint8_t* hd = t.data();
    WT_CHECK_EQ(ticket::ReadNumber(hd, ticket::header::Flags),
                uint32_t{ticket::kCoverPageOn | ticket::kCoverPageSwitch | ticket::kCoverMessageSet |
                         ticket::kUserCodeSet | ticket::kDocumentBoxSet});
    WT_CHECK_EQ(ticket::ReadNumber(hd, ticket::header::CoverKind), 1u);
    WT_CHECK_TEXT(ticket::ReadText(hd, ticket::header::CoverRcpt1).c_str(), "Bob Example");
    WT_CHECK_TEXT(ticket::ReadText(hd, ticket::header::CoverRcpt2).c_str(), "Purchasing");
    WT_CHECK_EQ(ticket::ReadNumber(hd, ticket::header::RecordCount), 0u);

    const uint8_t* o = t.data() + ticket::OptionsOffset(0);
    WT_CHECK_EQ(ticket::ReadNumber(o, ticket::options::Flags) &
                    (ticket::kResultMail | ticket::kResultMailOption | ticket::kResultMailDirect),
                uint32_t{ticket::kResultMail | ticket::kResultMailOption | ticket::kResultMailDirect});
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::SndrCompany).c_str(), "Kovra Test");
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::SndrFaxNo).c_str(), "+1 555 0101");
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::Message).c_str(), "Please call back.");
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::CoverPageName0).c_str(), "C:\\Covers\\memo.FCP");
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::UserCode).c_str(), "2468");
    WT_CHECK(AllZero(o, ticket::options::Reserved595));
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::UserName).c_str(), "ann");
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::DocName).c_str(), "quarterly");
    WT_CHECK(ticket::ReadText(o, ticket::options::Password) == "4711");
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::AuthUser).c_str(), "ann.smith");
    WT_CHECK(ticket::ReadText(o, ticket::options::AuthPassword) == "pass word");  // not printed
    WT_CHECK_TEXT(ticket::ReadText(o, ticket::options::ResultMailAddress).c_str(), "ann@example.com");
    WT_CHECK(AllZero(t.data(), {ticket::TicketSize(0), ticket::kMappingSize - ticket::TicketSize(0)}));
  }
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  SetPrinterDword(printer, "SecureFlag", 0);
}

// Refusals and the family and capability checks answer through the exports
// as they do in the host build.
void Refusals() {
  Group("refused arguments and unavailable options");
  WT_CHECK(SetPrinterDword(kFaxF3, "SecureFlag", 4));
  WT_CHECK_EQ(TevCheckDirectAddress(kFaxF3), 4);
  WT_CHECK_EQ(TevCheckAuthentication(kFaxF3), 0);
  WT_CHECK_EQ(TevCheckAuthentication(kPlainPrinter), 0);
  WT_CHECK_EQ(TevCheckMailNotification(kMissingPrinter), 0);
  WT_CHECK_EQ(TevCheckDirectAddress(nullptr), 0);

  TevHandle h3 = TevOpenEx(kFaxF3);
  TevHandle h1 = TevOpenEx(kFaxF1);
  if (!WT_CHECK(h3 != nullptr) || !WT_CHECK(h1 != nullptr)) return;
  WT_CHECK_EQ(TevCoverPage(h3, 4, 0), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevUserCode(h3, "12 34#*"), TEV_ERR_PARAM);   // up to 8 digits on family 3
  WT_CHECK_EQ(TevUserID(h3, "ann-1"), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevSpecifyCoverPage(h3, "memo.fcp.bak"), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevSpecifyCoverPage(h1, "memo.fcp"), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevSaveAsFile(h1, 1, "C:\\a.tif", 1), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevSaveAsFile(h3, 3, "C:\\a.tif", 1), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevSetAuthInfo(h3, "ann", "pw"), TEV_ERR_UNAVAILABLE);  // the device does not ask
  WT_CHECK_EQ(TevMailNotification(h3, 0, "ann@example.com"), TEV_ERR_PARAM);  // direct addresses barred
  WT_CHECK_EQ(TevMailNotification(h3, 2, "00042"), TEV_OK);
  WT_CHECK_EQ(TevMailNotification(h1, 2, "42"), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevSetSenderInfo(h3, "00042", "123456789"), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevSetPincode(h3, "1234"), TEV_ERR_UNAVAILABLE);
  int32_t option = -1;
  WT_CHECK_EQ(TevGetPincodeOption(h3, &option), TEV_OK);
  WT_CHECK_EQ(TevGetPincodeOption(h3, nullptr), TEV_ERR_PARAM);
  // The exports look at the handle before any other argument.
  WT_CHECK_EQ(TevMailNotification(nullptr, 2, "0"), TEV_ERR_HANDLE);
  WT_CHECK_EQ(TevSetSenderInfo(nullptr, nullptr, nullptr), TEV_ERR_HANDLE);
  WT_CHECK_EQ(TevClose(h3), TEV_OK);
  WT_CHECK_EQ(TevClose(h1), TEV_OK);
  SetPrinterDword(kFaxF3, "SecureFlag", 0);
}

}  // namespace

int main() {
  WholeJob();
  Refusals();
  return Finish();
}
