// Reading back what a setter left in a context, and building the caller's blocks.
#include "setters/helpers.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace settest {
namespace {

using NamedField = std::pair<const char*, layout::Field>;

// Describe looks a differing byte up in these tables, so the reserved ranges are listed too: a
// stray write into one is reported by name. A byte that no entry covers comes out as "?".
constexpr NamedField kHeaderFields[] = {
    {"Flags", layout::header::Flags},           {"StartTimeText", layout::header::StartTimeText},
    {"CoverKind", layout::header::CoverKind},   {"CoverRcpt1", layout::header::CoverRcpt1},
    {"CoverRcpt2", layout::header::CoverRcpt2}, {"CoverRcpt3", layout::header::CoverRcpt3},
    {"CoverRcpt4", layout::header::CoverRcpt4}, {"reserved 279", layout::header::Reserved279},
    {"RecordCount", layout::header::RecordCount},
};

constexpr NamedField kOptionFields[] = {
    {"Flags", layout::options::Flags},
    {"SndrCompany", layout::options::SndrCompany},
    {"SndrDept", layout::options::SndrDept},
    {"SndrName", layout::options::SndrName},
    {"SndrTelNo", layout::options::SndrTelNo},
    {"SndrFaxNo", layout::options::SndrFaxNo},
    {"Message", layout::options::Message},
    {"UserCode", layout::options::UserCode},
    {"reserved 595", layout::options::Reserved595},
    {"UserID", layout::options::UserID},
    {"UserName", layout::options::UserName},
    {"DocName", layout::options::DocName},
    {"Password", layout::options::Password},
    {"CoverPageName0", layout::options::CoverPageName0},
    {"OutputPath", layout::options::OutputPath},
    {"TrackID", layout::options::TrackID},
    {"AuthUser", layout::options::AuthUser},
    {"AuthPassword", layout::options::AuthPassword},
    {"ResultMailAddress", layout::options::ResultMailAddress},
    {"SenderAddress", layout::options::SenderAddress},
    {"SenderCode", layout::options::SenderCode},
    {"reserved 1605", layout::options::Reserved1605},
    {"PrintNotification", layout::options::PrintNotification},
    {"PinCode", layout::options::PinCode},
    {"TTIType", layout::options::TTIType},
    {"reserved 1634", layout::options::Reserved1634},
};

// Empty when the two blocks are equal, otherwise one line on the first differing byte. With a
// field at offsets 10 to 19, a difference at byte 12 is printed as that field + 2.
template <size_t N>
std::string Describe(const char* part, const NamedField (&fields)[N], const std::vector<uint8_t>& got,
                     const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    const char* name = "?";
    uint32_t start = 0;
    // There is no break, so a later entry wins where ranges overlap. With no match, start stays 0
    // and the printed offset is the index in the whole block.
    for (const NamedField& f : fields)
      if (i >= f.second.offset && i < f.second.end()) name = f.first, start = f.second.offset;
    char text[160];
    std::snprintf(text, sizeof text, "%s byte %zu (%s + %zu): got 0x%02X, want 0x%02X", part, i, name,
                  i - start, got[i], want[i]);
    return text;
  }
  // Reached only when the common length matches, so a block that is merely a prefix of the other
  // still counts as different.
  return got.size() == want.size() ? "" : std::string(part) + " sizes differ";
}

}  // namespace

std::string SetterTest::PrinterOf(uint16_t family) {
  const std::string name = "Fax " + std::to_string(family);
  // insert reports true only the first time, so a test that changes SecureFlag after this call
  // keeps its value through later calls to Open.
  if (added_.insert(family).second) {
    AddFaxPrinter(family, name);
    tev::sim::SetPrinterDword(name, "SecureFlag", 1);
  }
  return name;
}

// A failed open is recorded without stopping the test, and the null goes back to the caller, as
// ExpectOutcome expects.
TevHandle SetterTest::Open(uint16_t family) {
  TevHandle h = TevOpenEx(PrinterOf(family).c_str());
  EXPECT_NE(h, nullptr) << "open on family " << family;
  if (h) opened_.push_back(h);
  return h;
}

void SetterTest::Close(TevHandle h) {
  EXPECT_EQ(TevClose(h), TEV_OK);
  std::erase(opened_, h);
}

void SetterTest::ExpectOutcome(const std::string& what, uint16_t family, const Call& call, int32_t rc,
                               const Edit& want) {
  SCOPED_TRACE(what + " on family " + std::to_string(family));
  TevHandle h = Open(family);
  if (!h) return;
  const Snapshot before = Take(h);
  EXPECT_EQ(call(h), rc);
  if (rc == TEV_OK) {
    Buffers expected = Fresh();
    // An empty want stands for Fresh() unedited; calling an empty std::function would throw.
    if (want) want(expected);
    EXPECT_BUFFERS(h, expected);
  } else {
    EXPECT_TRUE(Take(h) == before) << "a refused call changed the context";
    // The comparison alone would also pass if the buffers had existed before the call; this line
    // requires that there are none.
    EXPECT_FALSE(HasBuffers(h));
  }
  Close(h);
}

// The options are looked at only when the headers match, so a difference in the header hides any
// in the options.
std::string FirstDifference(const Buffers& got, const Buffers& want) {
  std::string d = Describe("header", kHeaderFields, got.header, want.header);
  return d.empty() ? Describe("options", kOptionFields, got.options, want.options) : d;
}

}  // namespace settest
