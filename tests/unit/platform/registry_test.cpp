// The per-user registry.
#include <cstring>

#include "machine.h"

namespace simtest {
namespace {

using Registry = Machine;

// Creating a nested key makes each level above it. The paths are checked in other spellings of
// upper and lower case, so the lookup has to ignore case as well.
TEST_F(Registry, CreateMakesTheKeyAndItsParents) {
  os::Handle k = os::RegCreateUserKey("Software\\KOVRA\\TELDOC\\Fax 1", os::KeyAccess::QueryValue);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(sim::Live(sim::Resource::Key), 1);
  for (const char* path : {"Software", "software\\kovra", "SOFTWARE\\KOVRA\\TELDOC\\FAX 1"})
    EXPECT_TRUE(sim::KeyExists(path)) << path;
  // "Fax" is only the beginning of the key name "Fax 1", so a lookup that matched prefixes would
  // fail here.
  EXPECT_FALSE(sim::KeyExists("Software\\KOVRA\\TELDOC\\Fax"));
  os::RegCloseKey(k);
  EXPECT_EQ(sim::Live(sim::Resource::Key), 0);
  EXPECT_EQ(os::RegCreateUserKey("\\Software", os::KeyAccess::QueryValue), nullptr) << "leading backslash";
}

TEST_F(Registry, OpenFindsAKeyThatIsThereAndMakesNone) {
  // Unlike the create call, a failed open must leave the registry as it was, down to the top-level
  // key.
  EXPECT_EQ(os::RegOpenUserKey("Software\\KOVRA\\TELDOC", os::KeyAccess::QueryValue), nullptr);
  EXPECT_EQ(os::LastError(), os::kErrorFileNotFound);
  EXPECT_FALSE(sim::KeyExists("Software")) << "not even a parent";
  sim::SetRegDword("Software\\KOVRA\\TELDOC", "N", 5);
  os::Handle k = os::RegOpenUserKey("software\\kovra\\teldoc", os::KeyAccess::QueryValue);
  ASSERT_NE(k, nullptr);
  uint32_t v = 0, size = 4;
  EXPECT_EQ(os::RegQueryValue(k, "N", os::kRegDword, &v, &size), 0u);
  EXPECT_EQ(v, 5u);
  // The key was opened for queries, so the write is turned away with 5.
  EXPECT_EQ(os::RegSetValue(k, "N", os::kRegDword, &v, 4), 5u) << "opened to query";
  os::RegCloseKey(k);
  EXPECT_EQ(sim::Live(sim::Resource::Key), 0);
}

TEST_F(Registry, KeyPathsAndValueNamesIgnoreCase) {
  sim::SetRegDword("Software\\Store\\Fax", "OpenCount", 7);
  os::Handle k = os::RegCreateUserKey("SOFTWARE\\store\\FAX", os::KeyAccess::QueryValue);
  uint32_t v = 0, size = 4;
  EXPECT_EQ(os::RegQueryValue(k, "opencount", os::kRegDword, &v, &size), 0u);
  EXPECT_EQ(v, 7u);
  os::RegCloseKey(k);
  // A second handle is needed because the first one allows only queries. Writing under another
  // spelling must replace the stored 7 and not add a value beside it.
  k = os::RegCreateUserKey("software\\STORE\\fax", os::KeyAccess::SetValue);
  uint32_t nine = 9;
  EXPECT_EQ(os::RegSetValue(k, "OPENCOUNT", os::kRegDword, &nine, 4), 0u);
  os::RegCloseKey(k);
  EXPECT_EQ(sim::RegDword("Software\\Store\\Fax", "OpenCount"), 9u) << "one value, not two";
}

// The size goes in as the room offered and comes out as the size of the value. With 5 bytes for
// the 6 of "hello" the query fails but still reports 6, and a null buffer turns it into a plain
// size query that succeeds. For a missing value the size stays at the 50 passed in.
TEST_F(Registry, QueryReportsMissingValuesAndShortBuffers) {
  sim::SetRegString("S", "Text", "hello");  // 6 bytes with terminator
  os::Handle k = os::RegCreateUserKey("S", os::KeyAccess::QueryValue);
  struct Case {
    const char* what;
    const char* name;
    bool with_buffer;
    uint32_t room;
    uint32_t result;
    uint32_t size_after;
  } cases[] = {
      {"fits exactly", "Text", true, 6, 0, 6},
      {"room to spare", "Text", true, 50, 0, 6},
      {"one byte short", "Text", true, 5, os::kErrorMoreData, 6},
      {"size query", "Text", false, 0, 0, 6},
      {"missing", "Other", true, 50, os::kErrorFileNotFound, 50},
  };
  for (const Case& c : cases) {
    char buf[64];
    // Filled with 'x' so that the terminator compared below must have come from the query.
    std::memset(buf, 'x', sizeof buf);
    uint32_t size = c.room;
    EXPECT_EQ(os::RegQueryValue(k, c.name, os::kRegSz, c.with_buffer ? buf : nullptr, &size), c.result) << c.what;
    EXPECT_EQ(size, c.size_after) << c.what;
    if (c.result == 0 && c.with_buffer) {
      EXPECT_STREQ(buf, "hello") << c.what;
    }
  }
  os::RegCloseKey(k);
}

// The requested type neither converts nor refuses anything. The string "ab" is stored as the three
// bytes 0x61, 0x62 and 0, which read as a little-endian number give 0x6261; the fourth byte keeps
// the zero it started with. A caller has to check the returned type and size itself.
TEST_F(Registry, QueryGivesTheStoredBytesWhateverTypeIsAsked) {
  sim::SetRegString("S", "Lock", "ab");
  os::Handle k = os::RegCreateUserKey("S", os::KeyAccess::QueryValue);
  uint32_t v = 0, size = 4, type = 0;
  EXPECT_EQ(os::RegQueryValue(k, "Lock", os::kRegDword, &v, &size, &type), 0u);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(v, 0x00006261u);
  EXPECT_EQ(type, os::kRegSz);
  os::RegCloseKey(k);
}

TEST_F(Registry, SetStoresTypeAndBytes) {
  os::Handle k = os::RegCreateUserKey("S", os::KeyAccess::SetValue);
  // The zero in the middle checks that binary data is stored by its length and not cut off like a
  // string.
  const uint8_t raw[] = {1, 0, 2};
  EXPECT_EQ(os::RegSetValue(k, "Code", os::kRegBinary, raw, 3), 0u);
  EXPECT_EQ(os::RegSetValue(k, "Version", os::kRegSz, "2.5", 4), 0u);
  os::RegCloseKey(k);
  auto code = sim::GetRegValue("S", "Code");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->type, os::kRegBinary);
  EXPECT_EQ(code->data, (std::vector<uint8_t>{1, 0, 2}));
  EXPECT_EQ(sim::RegString("S", "Version"), "2.5");
  EXPECT_EQ(sim::GetRegValue("S", "Version")->data.size(), 4u);
  // The value is four bytes long, just like a DWORD, so only its stored type can rule it out.
  EXPECT_EQ(sim::RegDword("S", "Version"), std::nullopt) << "not a DWORD";
  sim::DeleteRegValue("s", "VERSION");
  EXPECT_FALSE(sim::GetRegValue("S", "Version"));
}

// A key opened for one kind of access refuses the other, as on Windows.
TEST_F(Registry, AccessIsCheckedAndClosedKeysAreInvalid) {
  sim::SetRegDword("S", "V", 1);
  uint32_t v = 0, size = 4;
  os::Handle set = os::RegCreateUserKey("S", os::KeyAccess::SetValue);
  os::Handle query = os::RegCreateUserKey("S", os::KeyAccess::QueryValue);
  EXPECT_EQ(os::RegQueryValue(set, "V", os::kRegDword, &v, &size), 5u);
  EXPECT_EQ(os::RegSetValue(query, "V", os::kRegDword, &v, 4), 5u);
  os::RegCloseKey(set);
  // Once the handle is closed the error changes from 5 to 6: an invalid handle is reported, even
  // for the access it was opened with.
  EXPECT_EQ(os::RegSetValue(set, "V", os::kRegDword, &v, 4), 6u);
  os::RegCloseKey(query);
  EXPECT_EQ(os::RegQueryValue(query, "V", os::kRegDword, &v, &size), 6u);
}

}  // namespace
}  // namespace simtest
