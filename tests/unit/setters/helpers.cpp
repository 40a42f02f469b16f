// Reading back what a setter left in a context, and building the caller's blocks.
#include "setters/helpers.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace settest {
namespace {

using NamedField = std::pair<const char*, ticket::Field>;

// Used just to word failures, not to compare: a byte outside all listed ranges is still reported,
// with "?" as its name.
constexpr NamedField kHeaderFields[] = {
    {"Flags", ticket::header::Flags},           {"StartTimeText", ticket::header::StartTimeText},
    {"CoverKind", ticket::header::CoverKind},   {"CoverRcpt1", ticket::header::CoverRcpt1},
    {"CoverRcpt2", ticket::header::CoverRcpt2}, {"CoverRcpt3", ticket::header::CoverRcpt3},
    {"CoverRcpt4", ticket::header::CoverRcpt4}, {"reserved 279", ticket::header::Reserved279},
    {"RecordCount", ticket::header::RecordCount},
};

// The reserved ranges are listed as well, so a stray write into one is reported by its place.
constexpr NamedField kOptionFields[] = {
    {"Flags", ticket::options::Flags},
    {"SndrCompany", ticket::options::SndrCompany},
    {"SndrDept", ticket::options::SndrDept},
    {"SndrName", ticket::options::SndrName},
    {"SndrTelNo", ticket::options::SndrTelNo},
    {"SndrFaxNo", ticket::options::SndrFaxNo},
    {"Message", ticket::options::Message},
    {"UserCode", ticket::options::UserCode},
    {"reserved 595", ticket::options::Reserved595},
    {"UserID", ticket::options::UserID},
    {"UserName", ticket::options::UserName},
    {"DocName", ticket::options::DocName},
    {"Password", ticket::options::Password},
    {"CoverPageName0", ticket::options::CoverPageName0},
    {"OutputPath", ticket::options::OutputPath},
    {"TrackID", ticket::options::TrackID},
    {"AuthUser", ticket::options::AuthUser},
    {"AuthPassword", ticket::options::AuthPassword},
    {"ResultMailAddress", ticket::options::ResultMailAddress},
    {"SenderAddress", ticket::options::SenderAddress},
    {"SenderCode", ticket::options::SenderCode},
    {"reserved 1605", ticket::options::Reserved1605},
    {"PrintNotification", ticket::options::PrintNotification},
    {"PinCode", ticket::options::PinCode},
    {"TTIType", ticket::options::TTIType},
    {"reserved 1634", ticket::options::Reserved1634},
};

template <size_t N>
std::string Describe(const char* part, const NamedField (&fields)[N], const std::vector<uint8_t>& got,
                     const std::vector<uint8_t>& want) {
  // Stops at the shorter length, so unequal sizes are reported just when all the bytes in common
  // agree.
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    const char* name = "?";
    uint32_t start = 0;
    for (const NamedField& f : fields)
      if (i >= f.second.offset && i < f.second.end()) name = f.first, start = f.second.offset;
    char text[160];
    // If a field starts at offset 10 and byte 12 differs, the text names that field with + 2. For
    // a byte in no field, start is 0 and the plain index appears twice.
    std::snprintf(text, sizeof text, "%s byte %zu (%s + %zu): got 0x%02X, want 0x%02X", part, i, name,
                  i - start, got[i], want[i]);
    return text;
  }
  return got.size() == want.size() ? "" : std::string(part) + " sizes differ";
}

}  // namespace

std::string SetterTest::PrinterOf(uint16_t family) {
  const std::string name = "Fax " + std::to_string(family);
  // insert reports true just the first time, so a SecureFlag that a test has changed since then is
  // not set back to 1 by a later Open.
  if (added_.insert(family).second) {
    AddFaxPrinter(family, name);
    tev::sim::SetPrinterDword(name, "SecureFlag", 1);
  }
  return name;
}

TevHandle SetterTest::Open(uint16_t family) {
  TevHandle h = TevOpenEx(PrinterOf(family).c_str());
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a handle. Callers may therefore receive null.
  EXPECT_NE(h, nullptr) << "open on family " << family;
  if (h) opened_.push_back(h);
  return h;
}

void SetterTest::Close(TevHandle h) {
  EXPECT_EQ(TevClose(h), TEV_OK);
  // Taken off the list so that it holds just handles still open.
  std::erase(opened_, h);
}

void SetterTest::ExpectOutcome(const std::string& what, uint16_t family, const Call& call, int32_t rc,
                               const Edit& want) {
  SCOPED_TRACE(what + " on family " + std::to_string(family));
  TevHandle h = Open(family);
  // Open has already recorded the failure, so the remaining checks are skipped.
  if (!h) return;
  const Snapshot before = Take(h);
  EXPECT_EQ(call(h), rc);
  if (rc == TEV_OK) {
    Buffers expected = Fresh();
    // Calling an empty Edit would throw. Without one, an accepted call must leave the buffers as
    // Fresh() gives them.
    if (want) want(expected);
    EXPECT_BUFFERS(h, expected);
  } else {
    EXPECT_TRUE(Take(h) == before) << "a refused call changed the context";
    // Also holds for a call refused late: buffers it had created must not remain.
    EXPECT_FALSE(HasBuffers(h));
  }
  Close(h);
}

std::string FirstDifference(const Buffers& got, const Buffers& want) {
  // The options block is looked at just when the headers agree, so one difference is reported at a
  // time. Empty text means both are equal.
  std::string d = Describe("header", kHeaderFields, got.header, want.header);
  return d.empty() ? Describe("options", kOptionFields, got.options, want.options) : d;
}

}  // namespace settest
