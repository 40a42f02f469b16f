// What the support trace takes from the seam: a copy that stops at memory
// that cannot be read (as ReadProcessMemory does), one spelling of a path,
// and the trace file's shared objects as another writer can hold them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "machine.h"

namespace simtest {
namespace {

using TraceSeam = Machine;

TEST_F(TraceSeam, ACopyStopsWhereMemoryCannotBeRead) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  char* p = static_cast<char*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  ASSERT_EQ(::mprotect(p + page, page, PROT_NONE), 0);
  std::memset(p, 'x', page);
  char out[256];
  EXPECT_EQ(os::TraceCopyReadable(p + page - 100, out, sizeof out), 100u) << "up to the page that cannot be read";
  EXPECT_EQ(os::TraceCopyReadable(p + page, out, sizeof out), 0u);
  EXPECT_EQ(os::TraceCopyReadable(reinterpret_cast<const void*>(16), out, sizeof out), 0u) << "a pointer to nowhere";
  ::munmap(p, 2 * page);
}

TEST_F(TraceSeam, APathHasOneWholeSpelling) {
  char a[os::kPathRoom], b[os::kPathRoom];
  ASSERT_TRUE(os::TraceFullPath("/tmp/x/./t.txt", a, sizeof a));
  ASSERT_TRUE(os::TraceFullPath("/tmp\\x\\t.txt", b, sizeof b));
  EXPECT_STREQ(a, b);
  EXPECT_FALSE(os::TraceFullPath("/tmp/t.txt", a, 4)) << "does not fit";
}

TEST_F(TraceSeam, AHeldFileMutexRunsAWaitOutAndTheOlderFileHeldOpenIsNotReplaced) {
  const std::string path = sim::TempDir() + "/seam.txt";
  os::TraceFile* f = os::TraceFileOpen(path.c_str(), "Local\\seam");
  ASSERT_NE(f, nullptr);
  sim::HoldTraceFile("Local\\seam", true);
  EXPECT_FALSE(os::TraceFileLock(f, 200));
  EXPECT_FALSE(os::TraceFileLock(f, 0));
  EXPECT_EQ(sim::TraceWaitsRunOut("Local\\seam"), 1) << "only a wait counts";
  sim::HoldTraceFile("Local\\seam", false);
  ASSERT_TRUE(os::TraceFileLock(f, 200));
  const std::string older = path + ".1";
  EXPECT_EQ(os::TraceFileAppend(f, "0123456789", 10, 15, older.c_str()), os::TraceAppended::kWritten);
  EXPECT_EQ(os::TraceFileAppend(f, "0123456789", 10, 15, older.c_str()), os::TraceAppended::kRotated);
  sim::HoldTraceOlderFile(older, true);
  EXPECT_EQ(os::TraceFileAppend(f, "0123456789", 10, 15, older.c_str()), os::TraceAppended::kEmptied);
  sim::HoldTraceOlderFile(older, false);
  os::TraceFileUnlock(f);
  os::TraceFileAddDropped(f, 3);
  EXPECT_EQ(os::TraceFileTakeDropped(f), 3);
  EXPECT_EQ(os::TraceFileTakeDropped(f), 0);
  os::TraceFileClose(f);
}

}  // namespace
}  // namespace simtest
