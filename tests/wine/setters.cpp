// Cover page, user code, document box, authentication and result mail
// through the real DLL: the setters answer as the host build does, and the
// stand-in driver finds their values in the ticket that the lock publishes.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "printers.h"
#include "tevapi.h"
#include "base/layout.h"
#include "wine_test.h"

using namespace tevwine;
namespace layout = tev::base::layout;

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N);
}

std::string TempFile(const char* prefix) {
  char dir[MAX_PATH] = {}, path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  return GetTempFileNameA(dir, prefix, 0, path) ? std::string(path) : std::string();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the driver simulator of tools/ made of the published ticket: each
// "Name: value" line it printed ("Options.SndrName" -> "\"Ann\""), the
// anomalies it reported, and the mapping it read (for the secrets, which it
// prints masked).
struct DriverView {
  int exit_code = -1;
  std::map<std::string, std::string> fields;
  std::vector<std::string> anomalies;
  std::vector<uint8_t> mapping;
};

std::string DriverSimulator() {
  for (const char* candidate : {"driversim.exe", "..\\..\\tools\\driversim\\driversim.exe"}) {
    const std::string path = ProgramDirectory() + candidate;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return {};
}

DriverView ParseDriverOutput(const std::string& text) {
  constexpr char kPrefix[] = "   [driver] ";
  DriverView view;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kPrefix, 0) != 0) continue;
    line.erase(0, sizeof kPrefix - 1);
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
    if (name == "Anomaly" || name.ends_with(".Anomaly"))
      view.anomalies.push_back(name + ": " + value);
    else
      view.fields[name] = value;
  }
  return view;
}

// Starts the driver simulator on the printer, locks the context, waits until
// the simulator has read and decoded the ticket, and unlocks again.
DriverView PublishToDriver(TevHandle h, const char* printer) {
  DriverView view;
  const std::string simulator = DriverSimulator();
  const std::string out_path = TempFile("drv"), saved_path = TempFile("map");
  if (!WT_CHECK(!simulator.empty()) || !WT_CHECK(!out_path.empty() && !saved_path.empty())) return view;

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!WT_CHECK(out != INVALID_HANDLE_VALUE)) return view;
  Child driver = StartProgram("\"" + simulator + "\" \"" + printer + "\" --timeout 60 --save \"" + saved_path + "\"",
                              out, out);
  CloseHandle(out);
  if (WT_CHECK(driver.process != nullptr)) {
    if (WT_CHECK_EQ(TevLock(h), TEV_OK)) {
      view.exit_code = WaitChild(driver);
      WT_CHECK_EQ(TevUnlock(h), TEV_OK);
    } else {
      TerminateProcess(driver.process, 1);
      WaitChild(driver);
    }
  }
  const std::vector<uint8_t> text = ReadFileBytes(out_path);
  const int exit_code = view.exit_code;
  view = ParseDriverOutput(std::string(text.begin(), text.end()));
  view.exit_code = exit_code;
  view.mapping = ReadFileBytes(saved_path);
  DeleteFileA(out_path.c_str());
  DeleteFileA(saved_path.c_str());
  return view;
}

bool FieldIs(const DriverView& view, const char* name, const std::string& expected) {
  auto it = view.fields.find(name);
  std::string what = std::string(name) + " is " + expected;
  if (it == view.fields.end())
    what += " (not printed)";
  else if (it->second != expected)
    what += " (got " + it->second + ")";
  return Report(it != view.fields.end() && it->second == expected, __FILE__, __LINE__, what);
}

// The whole road on family 5 with authentication: every value set here is
// found in the ticket that the driver reads.
void WholeJob() {
  Group("cover page, user code, document box, authentication and result mail reach the driver");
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

  const DriverView driver = PublishToDriver(h, printer);
  WT_CHECK_EQ(driver.exit_code, 0);  // found and decoded a ticket
  // No reserved byte, padding or byte after the ticket is set.
  WT_CHECK_EQ(driver.anomalies.size(), size_t{0});
  for (const std::string& a : driver.anomalies) Report(false, __FILE__, __LINE__, a);
  FieldIs(driver, "TicketSize", std::to_string(layout::TicketSize(0)));
  FieldIs(driver, "Header.Flags",
          "0x00EA (UserCodeSet, DocumentBoxSet, CoverPageOn, CoverPageSwitch, CoverMessageSet)");
  FieldIs(driver, "Header.CoverKind", "1");
  FieldIs(driver, "Header.CoverRcpt1", "\"Bob Example\"");
  FieldIs(driver, "Header.CoverRcpt2", "\"Purchasing\"");
  FieldIs(driver, "Header.CoverRcpt3", "\"\"");
  FieldIs(driver, "Header.RecordCount", "0");
  const auto flags = driver.fields.find("Options.Flags");
  WT_CHECK(flags != driver.fields.end() &&
           flags->second.find("ResultMail, ResultMailOption, ResultMailDirect") != std::string::npos);
  FieldIs(driver, "Options.SndrCompany", "\"Kovra Test\"");
  FieldIs(driver, "Options.SndrDept", "\"\"");
  FieldIs(driver, "Options.SndrFaxNo", "\"+1 555 0101\"");
  FieldIs(driver, "Options.Message", "\"Please call back.\"");
  FieldIs(driver, "Options.CoverPageName0", "\"C:\\\\Covers\\\\memo.FCP\"");
  FieldIs(driver, "Options.UserCode", "\"2468\"");
  FieldIs(driver, "Options.UserName", "\"ann\"");
  FieldIs(driver, "Options.DocName", "\"quarterly\"");
  FieldIs(driver, "Options.Password", "(set, 4 characters)");
  FieldIs(driver, "Options.AuthUser", "\"ann.smith\"");
  FieldIs(driver, "Options.AuthPassword", "(set, 9 characters)");
  FieldIs(driver, "Options.ResultMailAddress", "\"ann@example.com\"");

  // The secrets, which the simulator prints masked, in the mapping it read.
  if (WT_CHECK_EQ(driver.mapping.size(), size_t{layout::kMappingSize})) {
    const uint8_t* o = driver.mapping.data() + layout::OptionsOffset(0);
    WT_CHECK(layout::ReadText(o, layout::options::Password) == "4711");
    WT_CHECK(layout::ReadText(o, layout::options::AuthPassword) == "pass word");  // not printed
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
