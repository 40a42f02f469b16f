// Profile files and the user profile.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "machine.h"

namespace simtest {
namespace {

// Runs the profile calls on an actual file below the simulated system directory and compares its
// exact text afterwards. path_ and host_ name the same file, with a backslash for the os:: calls
// and with a slash for the standard streams. A test typically seeds the file with Write, acts
// through Put or Read, and looks at the outcome with Text. The streams are binary so that CRLF and
// LF stay distinguishable.
class Profiles : public Machine {
 protected:
  // The base fixture is set up before sim::SystemDir() is asked for the paths.
  void SetUp() override {
    Machine::SetUp();
    path_ = sim::SystemDir() + "\\tevapi32.ini";
    host_ = sim::SystemDir() + "/tevapi32.ini";
  }
  std::string Text() const {
    std::ifstream in(host_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Write(const std::string& text) const { std::ofstream(host_, std::ios::binary) << text; }
  // size may be smaller than buf to force truncation, but must not exceed its 64 bytes. Each read
  // also checks that the returned count leaves out the terminator.
  std::string Read(const char* section, const char* key, const char* def = "none", uint32_t size = 64) const {
    char buf[64];
    uint32_t n = os::PrivateProfileReadString(section, key, def, buf, size, path_.c_str());
    EXPECT_EQ(n, std::strlen(buf));
    return buf;
  }
  bool Put(const char* section, const char* key, const char* value) const {
    return os::PrivateProfileWriteString(section, key, value, path_.c_str());
  }
  std::string path_, host_;
};

TEST_F(Profiles, WritesSectionsAndKeysInOrderOfFirstCreation) {
  ASSERT_TRUE(Put("FAX", "Lock", "0"));
  EXPECT_EQ(Text(), "[FAX]\r\nLock=0\r\n") << "the write creates the file";
  ASSERT_TRUE(Put("Sender", "Name", "Ann"));
  // Lands at the end of [FAX], not of the file, although [Sender] already follows.
  ASSERT_TRUE(Put("FAX", "OpenCount", "1"));
  ASSERT_TRUE(Put("fax", "LOCK", "5"));  // replaced in place, the file's spelling kept
  EXPECT_EQ(Text(), "[FAX]\r\nLock=5\r\nOpenCount=1\r\n[Sender]\r\nName=Ann\r\n");
}

TEST_F(Profiles, ReadsIgnoreCaseAndTrimLikeWindows) {
  // Bare LF line ends, an indented key, blanks around the equals sign and quotes must all be
  // tolerated. Lock appears in two sections with different values, so a search that ignored the
  // section would be noticed. Empty has a value of no characters and must not fall back to the
  // default.
  Write("; comment\n[Fax]\n  Lock = 12  \nQuoted=\"a b\"\nEmpty=\n[Other]\nLock=99\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"FAX", "lock", "12"},
      {"fax", "Quoted", "a b"},
      {"Fax", "Empty", ""},
      {"Fax", "Missing", "none"},
      {"Nowhere", "Lock", "none"},
      {"other", "LOCK", "99"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(Profiles, ReadCopiesAtMostSizeMinusOne) {
  Write("[S]\r\nK=abcdef\r\n");
  // Size 4 holds three characters and the terminator. The default below is cut in the same way, 5
  // giving "defa".
  EXPECT_EQ(Read("S", "K", "", 4), "abc");
  EXPECT_EQ(Read("S", "Missing", "defaultvalue", 5), "defa");
  char buf[4] = "xx";
  // Called directly because Read starts with an uninitialized buffer, which could not show that
  // nothing was written.
  EXPECT_EQ(os::PrivateProfileReadString("S", "K", "", buf, 0, path_.c_str()), 0u);
  EXPECT_STREQ(buf, "xx") << "no room, nothing written";
}

TEST_F(Profiles, MissingFileGivesTheDefault) {
  EXPECT_EQ(Read("S", "K", "dflt"), "dflt");
  EXPECT_EQ(Read("S", "K", nullptr), "");
}

TEST_F(Profiles, DeleteSectionRemovesItWithItsKeysOnly) {
  Write("[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n[C]\r\nw=4\r\n");
  // "b" matches [B], and the header goes together with y and z up to the next header.
  EXPECT_TRUE(os::PrivateProfileDeleteSection("b", path_.c_str()));
  EXPECT_EQ(Text(), "[A]\r\nx=1\r\n[C]\r\nw=4\r\n");
  EXPECT_TRUE(os::PrivateProfileDeleteSection("Gone", path_.c_str())) << "nothing to delete is no failure";
  EXPECT_EQ(Read("B", "y"), "none");
}

TEST_F(Profiles, NullKeyOrValueDeletes) {
  Write("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
  // A null value removes one key; a null key, further down, removes the section with its header.
  EXPECT_TRUE(Put("A", "x", nullptr));
  EXPECT_EQ(Text(), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n");
  EXPECT_TRUE(Put("B", nullptr, nullptr));
  EXPECT_EQ(Text(), "[A]\r\ny=2\r\n");
}

TEST_F(Profiles, NewKeyGoesAfterTheLastKeyOfItsSection) {
  // The blank line before [B] stays where it is, and the new key goes above it.
  Write("[A]\r\nx=1\r\n\r\n[B]\r\n");
  ASSERT_TRUE(Put("A", "y", "2"));
  EXPECT_EQ(Text(), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n");
}

TEST_F(Profiles, WriteFailsWhenTheFileCannotBeWritten) {
  // A write creates a missing file, but not a missing folder.
  std::string missing = sim::Root() + "\\no such folder\\x.ini";
  EXPECT_FALSE(os::PrivateProfileWriteString("S", "K", "V", missing.c_str()));
  EXPECT_NE(os::LastError(), 0u);
}

TEST_F(Profiles, ANameWithoutFolderLivesInTheWindowsDirectory) {
  ASSERT_TRUE(os::PrivateProfileWriteString("S", "K", "V", "own.ini"));
  struct stat st;
  EXPECT_EQ(::stat((sim::WindowsDir() + "/own.ini").c_str(), &st), 0);
}

TEST_F(Profiles, UserProfileEntries) {
  sim::SetUserProfileString("windows", "device", "Fax 1,winspool,Ne00:");
  char buf[64];
  EXPECT_EQ(os::ProfileReadString("WINDOWS", "Device", ",,,", buf, sizeof buf), 20u);
  EXPECT_STREQ(buf, "Fax 1,winspool,Ne00:");
  // Size 6 leaves room for five of the 20 characters.
  EXPECT_EQ(os::ProfileReadString("windows", "device", ",,,", buf, 6), 5u);
  EXPECT_STREQ(buf, "Fax 1");
  // nullopt removes the entry, so the three characters of the default come back.
  sim::SetUserProfileString("windows", "device", std::nullopt);
  EXPECT_EQ(os::ProfileReadString("windows", "device", ",,,", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, ",,,");
}

}  // namespace
}  // namespace simtest
