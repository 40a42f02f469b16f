// Destinations through the real DLL: a whole list with TevSender, single
// destinations with TevSenderIndiv, and the records that the published
// ticket carries for each way.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "printers.h"
#include "tevapi.h"
#include "base/layout.h"
#include "wine_test.h"

using namespace tevwine;
namespace layout = tev::base::layout;

namespace {

// The struct starts zeroed and at most size - 1 characters are copied, so Address keeps its
// terminator. A longer address is cut without notice, so pass one that fits when its length
// matters.
TevDestination Destination(int32_t line_type, const char* address) {
  TevDestination d{};
  d.LineType = line_type;
  std::strncpy(d.Address, address, sizeof d.Address - 1);
  return d;
}

// Gives the status of TevSenderIndiv unchanged, so callers can expect failures as well as TEV_OK.
// Just RcptText1 is filled, and a name too long for it is cut here; a test of an unterminated name
// has to fill the struct itself.
int32_t AddOne(TevHandle h, int32_t line_type, const char* address, const char* name = "") {
  TevDestination d = Destination(line_type, address);
  TevRecipientNames names{};
  std::strncpy(names.RcptText1, name, sizeof names.RcptText1 - 1);
  return TevSenderIndiv(h, &d, &names);
}

// The fields of a destination that the tests compare. Their order matters: the expected lists are
// written as brace initializers such as {11, "123", ""}.
struct Record {
  uint32_t code;
  std::string address;
  std::string name;
};

// Locks the context and reads the destination records of the ticket it
// published; unlocks again. Empty with a failed check when there is none.
std::vector<Record> PublishedRecords(TevHandle h, const char* printer) {
  std::vector<Record> records;
  if (!WT_CHECK_EQ(TevLock(h), TEV_OK)) return records;
  const std::optional<std::string> title = StoreString(printer, "FileTitle");
  HANDLE mapping = title ? OpenFileMappingA(FILE_MAP_READ, FALSE, title->c_str()) : nullptr;
  if (WT_CHECK(mapping != nullptr)) {
    if (const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
      const uint32_t count = layout::ReadNumber(view, layout::header::RecordCount);
      for (uint32_t i = 0; i < count && i < 500; ++i) {
        const uint8_t* entry = view + layout::RecordOffset(i);
        records.push_back({layout::ReadNumber(entry, layout::record::LineCode),
                           layout::ReadText(entry, layout::record::Address),
                           layout::ReadText(entry, layout::record::RcptText1)});
      }
      UnmapViewOfFile(view);
    } else {
      Report(false, __FILE__, __LINE__, "MapViewOfFile");
    }
    CloseHandle(mapping);
  }
  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  return records;
}

// Order counts: the same records in another sequence are different. Comparing the sizes first
// keeps the index valid for both vectors.
bool SameRecords(const std::vector<Record>& got, const std::vector<Record>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].code != want[i].code || got[i].address != want[i].address || got[i].name != want[i].name) return false;
  return true;
}

// Builds a list of n different four-digit numbers, each followed by a space: Numbers(3) gives
// "1000 1001 1002 ". The trailing space must not count as another number.
std::string Numbers(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += std::to_string(1000 + i) + " ";
  return list;
}

// One context serves the whole function, and each TevLineType call decides how the lists after it
// are judged, so the order of the lines matters.
void Lists() {
  Group("TevSender: one list of the context's line type");
  TevHandle h = TevOpenEx(kFaxF3);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK_EQ(TevSender(h, 2, "123 456"), TEV_OK);
  // The count must match the list: "123 456" holds two numbers, so 3 is a destination error. The
  // next line passes 501 with 501 real numbers, so there the limit itself is what is refused.
  WT_CHECK_EQ(TevSender(h, 3, "123 456"), TEV_ERR_DESTINATION);
  WT_CHECK_EQ(TevSender(h, 501, Numbers(501).c_str()), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevSender(h, 500, Numbers(500).c_str()), TEV_OK);
  // 32 digits is the longest accepted number here, and the next line shows 33 refused.
  WT_CHECK_EQ(TevSender(h, 1, std::string(32, '5').c_str()), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 1, std::string(33, '5').c_str()), TEV_ERR_DESTINATION);
  WT_CHECK_EQ(TevSender(h, 1, "0T12?"), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 1, nullptr), TEV_ERR_DESTINATION);
  WT_CHECK_EQ(TevSender(h, 0, ""), TEV_OK);

  // Characters outside ASCII are refused whatever the code page makes of
  // them. In code page 1252, 0x89 and 0x86 are U+2030 and U+2020, whose low
  // bytes are '0' and a space: a test on the low byte would take the first
  // list as "120" and split the second into two numbers.
  Group("TevSender: bytes from 0x80 up");
  WT_CHECK_EQ(TevSender(h, 1, "12\x89"), TEV_ERR_DESTINATION);
  WT_CHECK_EQ(TevSender(h, 2, "1\x86" "2"), TEV_ERR_DESTINATION);

  Group("TevSender: lists of the other line classes");
  WT_CHECK_EQ(TevLineType(h, 13), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 2, "00123 7"), TEV_OK);
  // Three leading zeros are refused in a list of type 13, while SingleDestinations() expects the
  // same address to pass through TevSenderIndiv.
  WT_CHECK_EQ(TevSender(h, 1, "000123"), TEV_ERR_DESTINATION);
  // The printer data is set before the switch to line type 10, and likewise IPFAXOption before
  // type 11.
  WT_CHECK(SetPrinterDword(kFaxF3, "MailOption", 1));
  WT_CHECK_EQ(TevLineType(h, 10), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 2, "a@b.example x@[10.0.0.1]"), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 1, "a..b@example"), TEV_ERR_DESTINATION);
  WT_CHECK(SetPrinterDword(kFaxF3, "IPFAXOption", 5));
  WT_CHECK_EQ(TevLineType(h, 11), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 2, "sip:a@b^S12P34 10.1.2.3"), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 1, "sip:a@b^S1S2"), TEV_ERR_DESTINATION);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 1, "123"), TEV_ERR_HANDLE);
  // Puts both options back to 0 for the groups that follow; SingleDestinations() expects mail line
  // types to be refused on this printer.
  SetPrinterDword(kFaxF3, "MailOption", 0);
  SetPrinterDword(kFaxF3, "IPFAXOption", 0);
}

void SingleDestinations() {
  Group("TevSenderIndiv: checks and limits");
  TevHandle h = TevOpenEx(kFaxF3);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK_EQ(AddOne(h, 1, "12?3"), TEV_ERR_PARAM);
  WT_CHECK_EQ(AddOne(h, 3, "123"), TEV_ERR_PARAM);
  WT_CHECK_EQ(AddOne(h, 10, "a@b.example"), TEV_ERR_PARAM);  // no mail line types here
  WT_CHECK_EQ(AddOne(h, 13, "000123"), TEV_OK);
  WT_CHECK_EQ(AddOne(h, 1, "1", std::string(64, 'n').c_str()), TEV_OK);
  TevDestination d = Destination(1, "1");
  TevRecipientNames names{};
  std::memset(names.RcptText2, 'n', sizeof names.RcptText2);  // 65 characters, no terminator
  WT_CHECK_EQ(TevSenderIndiv(h, &d, &names), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevSenderIndiv(h, nullptr, &names), TEV_ERR_PARAM);
  // Starts at 2 because two of the calls above succeeded, and refused ones take no place. The loop
  // adds 498 more to reach 500, and the next destination must fail.
  int added = 2;
  while (added < 500 && AddOne(h, 1, std::to_string(added).c_str()) == TEV_OK) ++added;
  WT_CHECK_EQ(added, 500);
  WT_CHECK_EQ(AddOne(h, 1, "1"), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevClose(h), TEV_OK);

  Group("TevSenderIndiv: the caller's address on PIN-code families");
  // The call may rewrite the caller's struct, and "after" is what Address must then hold. On
  // kFaxF5 "123s11p22w33" becomes "123S11": the s is raised and the text from p on is dropped. On
  // kFaxF3 the same text stays as it was.
  struct Case {
    const char* printer;
    int32_t line_type;
    const char* address;
    const char* after;
  } cases[] = {
      {kFaxF5, 1, "123s11p22w33", "123S11"},
      {kFaxF5, 11, "sip:ab@host^s1p2", "sip:ab@host^S1"},
      {kFaxF3, 1, "123s11p22w33", "123s11p22w33"},
  };
  for (const Case& c : cases) {
    WT_CHECK(SetPrinterDword(c.printer, "IPFAXOption", 5));
    TevHandle p = TevOpenEx(c.printer);
    if (!WT_CHECK(p != nullptr)) continue;
    TevDestination dest = Destination(c.line_type, c.address);
    TevRecipientNames none{};
    WT_CHECK_EQ(TevSenderIndiv(p, &dest, &none), TEV_OK);
    WT_CHECK_TEXT(dest.Address, c.after);
    WT_CHECK_EQ(TevClose(p), TEV_OK);
    SetPrinterDword(c.printer, "IPFAXOption", 0);
  }
}

void PublishedTicket() {
  Group("the published ticket carries the destinations of either way");
  TevHandle h = TevOpenEx(kFaxF3);
  if (!WT_CHECK(h != nullptr)) return;

  // The extra spaces make no empty entries, so the count is still 2. The leading zero of "0123" is
  // kept for this line type.
  WT_CHECK_EQ(TevSender(h, 2, "  0123  456 "), TEV_OK);
  WT_CHECK(SameRecords(PublishedRecords(h, kFaxF3), {{0, "0123", ""}, {0, "456", ""}}));
  // The list stays for the next job, and takes the line type then in force.
  WT_CHECK_EQ(TevLineType(h, 13), TEV_OK);
  // Under type 13 the same stored list gives line code 11, and "0123" is published as "123".
  WT_CHECK(SameRecords(PublishedRecords(h, kFaxF3), {{11, "123", ""}, {11, "456", ""}}));

  // Each single destination carries its own line type, whatever the context is set to: 14 gives
  // code 12 and turns "0042" into "42", while 1 gives code 0 and keeps "0301-555" unchanged.
  WT_CHECK_EQ(AddOne(h, 14, "0042", "Sales"), TEV_OK);
  WT_CHECK_EQ(AddOne(h, 1, "0301-555", "Office"), TEV_OK);
  WT_CHECK(SameRecords(PublishedRecords(h, kFaxF3), {{12, "42", "Sales"}, {0, "0301-555", "Office"}}));
  // Single destinations serve one job; the list was ended by them.
  WT_CHECK(PublishedRecords(h, kFaxF3).empty());
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

}  // namespace

int main() {
  Lists();
  SingleDestinations();
  PublishedTicket();
  return Finish();
}
