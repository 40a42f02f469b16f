// Directories, temporary files, delete-on-close files, mappings and mutexes.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine.h"

namespace simtest {
namespace {

constexpr uint32_t kMappingBytes = 0x40000;  // the size a published ticket maps

// Asks the real file system, not the simulated machine, so it needs a path in the host's own
// spelling. It is true for folders as well as files.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

using Directories = Machine;

// When the buffer is large enough, the result is the length without the terminator; when it is too
// small, the result is the size needed with it. A caller therefore has to compare the result with
// its buffer size, since both cases give a nonzero number.
TEST_F(Directories, AnswerWithGetDirectoryRules) {
  char buf[300];
  std::string sys = sim::SystemDir(), temp = sim::TempDir() + "/";
  EXPECT_EQ(os::SystemDirectory(buf, sizeof buf), sys.size());
  EXPECT_EQ(buf, sys);
  // A buffer of exactly the path's length has no room for the terminator. A path of 20 characters
  // offered 20 bytes would give 21.
  EXPECT_EQ(os::SystemDirectory(buf, static_cast<uint32_t>(sys.size())), sys.size() + 1) << "too small: size needed";
  EXPECT_EQ(os::TempPath(buf, sizeof buf), temp.size());
  EXPECT_EQ(buf, temp) << "with trailing separator";
  EXPECT_EQ(os::WindowsDirectory(buf, sizeof buf), sim::WindowsDir().size());
  ASSERT_TRUE(os::LibraryDirectory(buf, sizeof buf));
  EXPECT_EQ(buf, sim::LibraryDir() + "/");
  // This function answers with true or false and an error code, so unlike the ones above it does
  // not tell the size needed.
  EXPECT_FALSE(os::LibraryDirectory(buf, 4));
  EXPECT_EQ(os::LastError(), 122u);
  uint32_t needed = 0;
  ASSERT_TRUE(os::PrinterDriverDirectory(buf, sizeof buf, &needed));
  EXPECT_EQ(buf, sim::DriverDir());
  for (const std::string& d : {sim::SystemDir(), sim::WindowsDir(), sim::TempDir(), sim::DriverDir(), sim::LibraryDir()})
    EXPECT_TRUE(Exists(d)) << d;
}

TEST_F(Directories, OverridesChangeTheAnswers) {
  // Three characters plus 300 make 303. With the trailing separator and the terminator the path
  // needs 305 bytes, which a buffer of 260 cannot hold; when it fits, the result is 304 without
  // the terminator.
  std::string longdir = "C:\\" + std::string(300, 'd');
  sim::SetTempDir(longdir);
  sim::SetSystemDir("C:\\Windows\\system32");
  char buf[400];
  EXPECT_EQ(os::TempPath(buf, 260), longdir.size() + 2);
  EXPECT_EQ(os::TempPath(buf, sizeof buf), longdir.size() + 1);
  // The separator added follows the style of the folder: a backslash here, a slash for the host
  // path in the test above.
  EXPECT_EQ(buf, longdir + "\\");
  EXPECT_EQ(os::SystemDirectory(buf, sizeof buf), 19u);
  EXPECT_STREQ(buf, "C:\\Windows\\system32");
}

TEST_F(Directories, VersionWordHasTheMajorVersionInTheLowByte) {
  EXPECT_EQ(os::WindowsVersion() & 0xFF, 10u);
  EXPECT_EQ((os::WindowsVersion() >> 8) & 0xFF, 0u);
  // The low byte 5 is the major version and the next byte 1 the minor one, so 0x0105 reads as 5.1.
  sim::SetWindowsVersion(0x0105);
  EXPECT_EQ(os::WindowsVersion(), 0x0105u);
}

TEST_F(Directories, CommandLineAndEnvironmentAreTheSimsOwn) {
  sim::SetCommandLine("app.exe -x");
  EXPECT_STREQ(os::CommandLine(), "app.exe -x");
  EXPECT_EQ(os::Environment("PATH"), nullptr) << "not the real process environment";
  sim::SetEnv("LIBFAX_SETDIALSTR", "1");
  // Variable names are looked up without regard to case, and setting nullopt removes the variable.
  EXPECT_STREQ(os::Environment("libfax_setdialstr"), "1");
  sim::SetEnv("LIBFAX_SETDIALSTR", std::nullopt);
  EXPECT_EQ(os::Environment("LIBFAX_SETDIALSTR"), nullptr);
}

using TempFiles = Machine;

TEST_F(TempFiles, CreatesUniqueEmptyFilesWithThePrefix) {
  char dir[300], a[260], b[260];
  os::TempPath(dir, sizeof dir);
  // Only the first three letters of the prefix are used, so both calls ask for "kov" names and
  // have to be told apart by their numbers.
  uint32_t na = os::TempFileName(dir, "kovxyz", a);
  uint32_t nb = os::TempFileName(dir, "kov", b);
  ASSERT_NE(na, 0u);
  ASSERT_NE(nb, 0u);
  EXPECT_NE(na, nb);
  EXPECT_NE(std::string(a), b);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", na);
  // The returned number is the one in the name: 0x1A2B would give kov1A2B.tmp. No separator is
  // added here because TempPath already ended the folder with one.
  EXPECT_EQ(std::string(a), std::string(dir) + "kov" + hex + ".tmp") << "three letters of the prefix, the number in hex";
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
}

TEST_F(TempFiles, FolderWithoutSeparatorGetsOne) {
  char out[260];
  std::string dir = sim::TempDir();
  ASSERT_NE(os::TempFileName(dir.c_str(), "tev", out), 0u);
  // The folder's length plus 4 covers the separator and the three letters of the prefix; the
  // number after them is not predictable.
  EXPECT_EQ(std::string(out).substr(0, dir.size() + 4), dir + "/tev") << "in the folder's own style";
  EXPECT_TRUE(Exists(out));
}

TEST_F(TempFiles, FailsForAMissingOrTooLongFolder) {
  char out[260];
  EXPECT_EQ(os::TempFileName((sim::Root() + "/missing").c_str(), "kov", out), 0u);
  EXPECT_EQ(os::LastError(), 267u);
  // No such folder is made here either, yet the error is 111 and not the 267 above, so the length
  // is judged before the folder is looked for.
  EXPECT_EQ(os::TempFileName(std::string(250, 'd').c_str(), "kov", out), 0u);
  EXPECT_EQ(os::LastError(), 111u);
}

// Either kind of slash ends the folder part. The title kov1A2B.tmp has 11 characters, so a size of
// 11 is one short and the result is 12. A path that ends in a separator has no title and gives -1.
// A null title in a row means that the buffer is not looked at.
TEST_F(TempFiles, FileTitleFollowsGetFileTitle) {
  struct Case {
    const char* path;
    uint16_t size;
    int result;
    const char* title;
  } cases[] = {
      {"C:\\Temp\\kov1A2B.tmp", 64, 0, "kov1A2B.tmp"},
      {"/tmp/x/kov1.tmp", 64, 0, "kov1.tmp"},
      {"plain.tmp", 64, 0, "plain.tmp"},
      {"C:\\Temp\\kov1A2B.tmp", 11, 12, nullptr},  // too small: the size needed
      {"C:\\Temp\\", 64, -1, nullptr},
  };
  for (const Case& c : cases) {
    char buf[64] = "";
    EXPECT_EQ(os::FileTitle(c.path, buf, c.size), c.result) << c.path;
    if (c.title) {
      EXPECT_STREQ(buf, c.title) << c.path;
    }
  }
}

using DeleteOnClose = Machine;

TEST_F(DeleteOnClose, FileGoesWhenTheLastHolderCloses) {
  // Two spellings of one file: the os functions take the backslash form, while Exists needs the
  // host's.
  std::string path = sim::TempDir() + "\\kov1.tmp", host = sim::TempDir() + "/kov1.tmp";
  os::Handle f = os::FileCreateDeleteOnClose(path.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(Exists(host));
  EXPECT_EQ(sim::OpenDeleteOnCloseFiles(), 1);
  EXPECT_EQ(os::FileCreateDeleteOnClose(path.c_str()), nullptr) << "no sharing";
  EXPECT_EQ(os::LastError(), 32u);
  // Starts as true so that the false expected below must have been written by the call.
  bool existed = true;
  os::Handle m = os::MappingCreate(f, kMappingBytes, "kov1.tmp", &existed);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(existed);
  // Closing the file handle ends the count of open files at once, but the file itself stays until
  // the mapping, its last holder, is closed too.
  EXPECT_TRUE(os::HandleClose(f));
  EXPECT_EQ(sim::OpenDeleteOnCloseFiles(), 0);
  EXPECT_TRUE(Exists(host)) << "the mapping still holds the file";
  EXPECT_TRUE(os::HandleClose(m));
  EXPECT_FALSE(Exists(host));
  EXPECT_FALSE(os::HandleClose(f)) << "closed twice";
  EXPECT_EQ(os::LastError(), 6u);
}

TEST_F(DeleteOnClose, TruncatesAnExistingFile) {
  std::string path = sim::TempDir() + "/old.tmp";
  std::FILE* old = std::fopen(path.c_str(), "wb");
  std::fputs("old bytes", old);
  std::fclose(old);
  // Opening empties a file that was already there, and closing deletes it even though this call
  // did not create it.
  os::Handle f = os::FileCreateDeleteOnClose(path.c_str());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  os::HandleClose(f);
  EXPECT_FALSE(Exists(path));
}

class Mappings : public Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    // Made after Machine::SetUp, because the reset in there would wipe out a handle taken earlier.
    file_ = os::FileCreateDeleteOnClose((sim::TempDir() + "/m.tmp").c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    // Closed before the base TearDown, which counts live resources and would report this handle as
    // a leak.
    os::HandleClose(file_);
    Machine::TearDown();
  }
  os::Handle file_ = nullptr;
};

// Bytes written through a view belong to the mapping, so they can still be read by name after the
// view is gone, as long as a handle is open. Bytes never written read as zero.
TEST_F(Mappings, ViewWritesAreTheMappingsBytes) {
  bool existed = true;
  os::Handle m = os::MappingCreate(file_, 0x40000, "kovA.tmp", &existed);
  ASSERT_NE(m, nullptr);
  auto* v = static_cast<uint8_t*>(os::MappingView(m));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(sim::Live(sim::Resource::View), 1);
  v[0] = 0x11;
  // The last byte of the mapping: 0x40000 bytes end at offset 0x3FFFF.
  v[0x3FFFF] = 0x22;
  EXPECT_TRUE(os::MappingUnview(v));
  EXPECT_FALSE(os::MappingUnview(v)) << "no longer a view";
  auto bytes = sim::MappingBytes("kovA.tmp");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 0x40000u);
  EXPECT_EQ((*bytes)[0], 0x11);
  EXPECT_EQ((*bytes)[1], 0);
  EXPECT_EQ((*bytes)[0x3FFFF], 0x22);
  EXPECT_EQ(sim::MappingHandleValue("kovA.tmp"), Bits(m));
  os::HandleClose(m);
  EXPECT_FALSE(sim::MappingBytes("kovA.tmp")) << "gone with its handle";
  EXPECT_EQ(sim::MappingHandleValue("kovA.tmp"), 0u);
}

// Creating a name that is in use still succeeds and gives a second handle, so a null check alone
// does not detect the clash; the flag or the error 183 does. The name lives until both handles are
// closed, and the lookup by name keeps giving the first handle.
TEST_F(Mappings, ANameInUseGivesAHandleAndTheExistsFlag) {
  bool existed = false;
  os::Handle first = os::MappingCreate(file_, 64, "kovB.tmp", &existed);
  ASSERT_FALSE(existed);
  os::Handle second = os::MappingCreate(file_, 64, "kovB.tmp", &existed);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_EQ(os::LastError(), 183u);
  EXPECT_EQ(sim::MappingHandleValue("kovB.tmp"), Bits(first));
  os::HandleClose(second);
  EXPECT_TRUE(sim::MappingBytes("kovB.tmp")) << "the first handle keeps it";
  os::HandleClose(first);

  // Makes the next create report an existing mapping although no handle to that name is open. This
  // lets a test reach the clash path without building a real clash.
  sim::PretendMappingExists(true);
  os::Handle pretended = os::MappingCreate(file_, 64, "kovC.tmp", &existed);
  ASSERT_NE(pretended, nullptr);
  EXPECT_TRUE(existed);
  os::HandleClose(pretended);
  os::Handle fresh = os::MappingCreate(file_, 64, "kovC.tmp", &existed);
  EXPECT_FALSE(existed) << "only the next create pretends";
  os::HandleClose(fresh);
}

// A view holds the mapping by itself: after the handle is closed, memory and name both stay until
// the unview. The pointer must not be used after that.
TEST_F(Mappings, AViewOutlivesItsHandle) {
  bool existed;
  os::Handle m = os::MappingCreate(file_, 16, "kovD.tmp", &existed);
  auto* v = static_cast<uint8_t*>(os::MappingView(m));
  os::HandleClose(m);
  v[3] = 7;  // still mapped
  EXPECT_TRUE(sim::MappingBytes("kovD.tmp"));
  os::MappingUnview(v);
  EXPECT_FALSE(sim::MappingBytes("kovD.tmp"));
}

// A mapping needs an open file, so a null one gives error 6. A backslash in the name is accepted
// only after a prefix such as "Local\".
TEST_F(Mappings, RefusesBadFilesAndNames) {
  bool existed;
  EXPECT_EQ(os::MappingCreate(nullptr, 64, "kovE.tmp", &existed), nullptr);
  EXPECT_EQ(os::LastError(), 6u);
  EXPECT_EQ(os::MappingCreate(file_, 64, "a\\b", &existed), nullptr) << "backslash outside a namespace prefix";
  EXPECT_EQ(os::LastError(), 3u);
  os::Handle local = os::MappingCreate(file_, 64, "Local\\kovE.tmp", &existed);
  EXPECT_NE(local, nullptr);
  os::HandleClose(local);
}

// The call reports failure, yet the view is gone, so a caller must not unview again. If the view
// stayed live, the fixture's leak check would blame every test that injects this fault.
TEST_F(Mappings, InjectedUnviewFailureStillReleasesTheView) {
  bool existed;
  os::Handle m = os::MappingCreate(file_, 16, "kovF.tmp", &existed);
  void* v = os::MappingView(m);
  sim::FailNth(sim::Op::MappingUnview, 1, 5);
  EXPECT_FALSE(os::MappingUnview(v));
  EXPECT_EQ(os::LastError(), 5u);
  EXPECT_EQ(sim::Live(sim::Resource::View), 0);
  os::HandleClose(m);
}

using Mutexes = Machine;

TEST_F(Mutexes, NamedMutexesAreSharedAndOwnedRecursively) {
  os::Handle a = os::MutexCreate("Local\\tevapi64.printer.Fax");
  // Both creates succeed; only the last error tells a new object, 0, from one that already had the
  // name, 183.
  EXPECT_EQ(os::LastError(), 0u);
  os::Handle b = os::MutexCreate("Local\\tevapi64.printer.Fax");
  EXPECT_EQ(os::LastError(), 183u);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(os::MutexAcquire(a, 0));
  EXPECT_TRUE(os::MutexAcquire(a, 0));
  EXPECT_TRUE(os::MutexRelease(a));
  // Ownership is counted: two acquires need two releases, and the third release fails because the
  // thread no longer owns the mutex.
  EXPECT_TRUE(os::MutexRelease(a));
  EXPECT_FALSE(os::MutexRelease(a));
  EXPECT_EQ(os::LastError(), 288u);
  // Counts handles and not objects, since both handles refer to one mutex.
  EXPECT_EQ(sim::Live(sim::Resource::Mutex), 2);
  os::HandleClose(a);
  os::HandleClose(b);
  EXPECT_EQ(os::MutexCreate("Local\\a\\b"), nullptr);
  EXPECT_EQ(os::LastError(), 3u);
}

// The rules a lock between processes rests on: the mutex is the acquiring
// thread's, a close does not release it, only its owner releases it and
// only through an open handle, and it is abandoned when its owner ends.
TEST_F(Mutexes, AMutexBelongsToItsThreadUntilItReleasesOrEnds) {
  // This second handle keeps the object alive when the other one is closed. Without it the close
  // would destroy the mutex along with its ownership.
  os::Handle kept = os::MutexCreate("Local\\m");
  os::Handle mine = os::MutexCreate("Local\\m");
  ASSERT_TRUE(kept && mine);
  ASSERT_TRUE(os::MutexAcquire(mine, 0));
  os::HandleClose(mine);
  EXPECT_EQ(sim::OwnedMutexes().size(), 1u) << "a close does not release";
  EXPECT_FALSE(os::MutexRelease(mine));
  EXPECT_EQ(os::LastError(), 6u) << "no release through a closed handle";

  // Lets the following calls act as thread 2, so contention can be tested without starting real
  // threads.
  sim::SwitchThread(2);
  EXPECT_FALSE(os::MutexAcquire(kept, 5000));
  EXPECT_EQ(os::LastError(), 258u);
  EXPECT_FALSE(os::MutexRelease(kept));
  EXPECT_EQ(os::LastError(), 288u) << "only the owner releases";

  sim::SwitchThread(1);
  // Ownership belongs to the thread and not to the handle, so the acquire made through the closed
  // handle still counts here.
  EXPECT_TRUE(os::MutexAcquire(kept, 0)) << "recursive for its owner";
  bool abandoned = true;
  // Thread 1 ends while it holds the mutex twice. Both holds go with it, and thread 2 needs just
  // one release for its own acquire.
  sim::EndThread(1);
  sim::SwitchThread(2);
  EXPECT_TRUE(os::MutexAcquire(kept, 0, &abandoned));
  EXPECT_TRUE(abandoned) << "the wait after the owner ended is told";
  EXPECT_TRUE(os::MutexRelease(kept));
  EXPECT_TRUE(os::MutexAcquire(kept, 0, &abandoned));
  EXPECT_FALSE(abandoned) << "told once";
  EXPECT_TRUE(os::MutexRelease(kept));
  EXPECT_TRUE(sim::OwnedMutexes().empty());

  // With its last handle the object goes, owned or not, and the name is free.
  ASSERT_TRUE(os::MutexAcquire(kept, 0));
  os::HandleClose(kept);
  EXPECT_TRUE(sim::OwnedMutexes().empty());
  os::Handle fresh = os::MutexCreate("Local\\m");
  // An error of 0 means that a new object was made. Thread 2 never released the old one, yet
  // thread 1 can take this one, as no ownership carried over.
  EXPECT_EQ(os::LastError(), 0u);
  sim::SwitchThread(1);
  EXPECT_TRUE(os::MutexAcquire(fresh, 0));
  EXPECT_TRUE(os::MutexRelease(fresh));
  os::HandleClose(fresh);
}

// "Local\\" names are each session's own, "Global\\" ones the machine's;
// another account's object is opened only when it is open to everyone and
// the caller asks for no object of its own user.
TEST_F(Mutexes, SessionsAndAccountsDecideWhoOpensAnObject) {
  os::Handle local = os::MutexCreate("Local\\m");
  os::Handle global = os::MutexCreate("Global\\m");
  // The same two names are created again from session 2. Only the "Global\" one finds the earlier
  // object; the "Local\" one starts a new object.
  sim::SwitchSession(2);
  os::Handle local2 = os::MutexCreate("Local\\m");
  EXPECT_EQ(os::LastError(), 0u) << "a new one in the other session";
  os::Handle global2 = os::MutexCreate("Global\\m");
  EXPECT_EQ(os::LastError(), 183u) << "the same one in every session";
  for (os::Handle h : {local, global, local2, global2}) os::HandleClose(h);
  sim::SwitchSession(1);

  // Two mutexes of another account, one limited to its user and one open to the machine. Of the
  // four rows only the open mutex asked for with Machine reach may succeed, since both conditions
  // must hold.
  sim::MakeForeignMutex("Global\\users", "S-1-5-21-9-9-9-1002", os::Reach::User);
  sim::MakeForeignMutex("Global\\everyone", "S-1-5-21-9-9-9-1002", os::Reach::Machine);
  struct Row {
    const char* name;
    os::Reach reach;
    bool opens;
  } rows[] = {
      {"Global\\users", os::Reach::Machine, false},
      {"Global\\users", os::Reach::User, false},
      {"Global\\everyone", os::Reach::Machine, true},
      {"Global\\everyone", os::Reach::User, false},
  };
  for (const Row& row : rows) {
    os::Handle h = os::MutexCreate(row.name, row.reach);
    EXPECT_EQ(h != nullptr, row.opens) << row.name << " " << static_cast<int>(row.reach);
    if (!h) EXPECT_EQ(os::LastError(), 5u);
    if (h) os::HandleClose(h);
  }
  EXPECT_EQ(os::MutexCreate("", os::Reach::User), nullptr);
  EXPECT_EQ(os::LastError(), 87u);
}

}  // namespace
}  // namespace simtest
