// Handle values and movable memory blocks.
#include <cstring>
#include <set>

#include "machine.h"

namespace simtest {
namespace {

using Handles = Machine;

// Every kind of handle must survive only as a full pointer-sized value.
TEST_F(Handles, EveryKindHasHighBitsAndUniqueLow32Bits) {
  sim::AddPrinter("P", "D");
  sim::AddModule("m.dll", {});
  std::string dir = sim::TempDir();
  // Kept in a variable because it is both an entry in the table and the backing file of the
  // mapping.
  os::Handle file = os::FileCreateDeleteOnClose((dir + "/f.tmp").c_str());
  bool existed = true;
  os::Handle handles[] = {
      os::MemAlloc(4),
      os::MemAlloc(4),
      os::RegCreateUserKey("K", os::KeyAccess::SetValue),
      os::PrinterOpen("P", 0),
      os::DcCreate("P"),
      file,
      os::MappingCreate(file, 16, "map", &existed),
      os::MutexCreate("Local\\m"),
      os::ModuleLoad("m.dll"),
  };
  // Collects the low halves; insert reports false on a repeat. Since the high halves are nonzero,
  // a handle cut to 32 bits never equals the original, and unique low halves keep two cut handles
  // apart.
  std::set<uint32_t> low;
  for (os::Handle h : handles) {
    ASSERT_NE(h, nullptr);
    EXPECT_NE(Bits(h) >> 32, 0u) << std::hex << Bits(h);
    EXPECT_TRUE(low.insert(static_cast<uint32_t>(Bits(h))).second) << std::hex << Bits(h);
  }
  EXPECT_EQ(sim::MappingHandleValue("map"), Bits(handles[6]));
  os::MemFree(handles[0]);
  os::MemFree(handles[1]);
  os::RegCloseKey(handles[2]);
  os::PrinterClose(handles[3]);
  os::DcDelete(handles[4]);
  // The mapping goes before its file; entry 5 is the file itself and is closed through its
  // variable, so it is not closed twice.
  os::HandleClose(handles[6]);
  os::HandleClose(file);
  os::HandleClose(handles[7]);
  os::ModuleFree(handles[8]);
}

TEST_F(Handles, AHandleCutTo32BitsIsNotAHandle) {
  os::Handle h = os::MemAlloc(4);
  // Drops the high half: 0x500001234 would become 0x1234, a value the sim must not accept.
  os::Handle cut = reinterpret_cast<os::Handle>(static_cast<uintptr_t>(static_cast<uint32_t>(Bits(h))));
  EXPECT_EQ(os::MemLock(cut), nullptr);
  EXPECT_EQ(os::LastError(), 6u);
  EXPECT_FALSE(os::MemFree(cut));
  // The failed free must not have touched the real block.
  EXPECT_EQ(sim::Live(sim::Resource::Block), 1);
  os::MemFree(h);
}

using Memory = Machine;

TEST_F(Memory, BlocksAreZeroedAndKeepTheirAddress) {
  os::Handle h = os::MemAlloc(64);
  EXPECT_EQ(os::MemSize(h), 64u);
  auto* p = static_cast<uint8_t*>(os::MemLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
  // Filled with a pattern after the zero check, so that the later read shows the contents survive
  // an unlock.
  std::memset(p, 0xAB, 64);
  os::MemUnlock(h);
  os::Handle other = os::MemAlloc(64);  // the sim never moves a block
  EXPECT_EQ(os::MemLock(h), p);
  EXPECT_EQ(p[63], 0xAB);
  EXPECT_EQ(os::MemHandleOf(p), h);
  os::MemUnlock(h);
  os::MemFree(h);
  os::MemFree(other);
}

TEST_F(Memory, LockCountFollowsGlobalUnlock) {
  os::Handle h = os::MemAlloc(8);
  os::MemLock(h);
  os::MemLock(h);
  EXPECT_EQ(sim::MemLockCount(h), 2);
  EXPECT_TRUE(os::MemUnlock(h)) << "still locked once";
  // The count goes from 2 to 1 with true, then to 0 with false. Since false also means failure,
  // the last error decides: 0 for the final unlock, 158 for one too many.
  EXPECT_FALSE(os::MemUnlock(h));
  EXPECT_EQ(os::LastError(), 0u) << "unlocked now: false with no error";
  EXPECT_FALSE(os::MemUnlock(h));
  EXPECT_EQ(os::LastError(), 158u) << "was not locked";
  os::MemFree(h);
}

TEST_F(Memory, FreedBlocksAreInvalidEvenWhenFreedLocked) {
  os::Handle h = os::MemAlloc(8);
  void* p = os::MemLock(h);
  EXPECT_TRUE(os::MemFree(h)) << "freeing a locked block is allowed";
  EXPECT_EQ(sim::Live(sim::Resource::Block), 0);
  // The calls in the braces run in the order written, so the last error checked after the loop is
  // the one from MemHandleOf. The old pointer serves only as a lookup value and is not read
  // through.
  struct {
    const char* what;
    bool failed;
  } after[] = {
      {"MemLock", os::MemLock(h) == nullptr},
      {"MemUnlock", !os::MemUnlock(h)},
      {"MemFree", !os::MemFree(h)},
      {"MemSize", os::MemSize(h) == 0},
      {"MemHandleOf", os::MemHandleOf(p) == nullptr},
  };
  for (const auto& a : after) EXPECT_TRUE(a.failed) << a.what;
  EXPECT_EQ(os::LastError(), 6u);
  // -1 means there is no such block, which keeps it apart from 0 for a block that is not locked.
  EXPECT_EQ(sim::MemLockCount(h), -1);
}

TEST_F(Memory, ZeroByteBlockExistsButCannotBeLocked) {
  os::Handle h = os::MemAlloc(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(os::MemSize(h), 0u);
  // Null here does not mean a bad handle: the error is 157, not the 6 of an invalid handle, and
  // the block must still be freed.
  EXPECT_EQ(os::MemLock(h), nullptr);
  EXPECT_EQ(os::LastError(), 157u);
  EXPECT_TRUE(os::MemFree(h));
}

TEST_F(Memory, AddressInsideABlockHasNoHandle) {
  os::Handle h = os::MemAlloc(8);
  auto* p = static_cast<char*>(os::MemLock(h));
  // Only the start address leads back to the handle; one byte further in, the lookup gives null.
  EXPECT_EQ(os::MemHandleOf(p + 1), nullptr);
  int local = 0;
  EXPECT_EQ(os::MemHandleOf(&local), nullptr);
  os::MemUnlock(h);
  os::MemFree(h);
}

}  // namespace
}  // namespace simtest
