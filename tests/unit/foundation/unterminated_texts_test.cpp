// Texts without a terminator that run up to unreadable memory: every export
// refuses them without reading past its limit (a read past it would fault).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "support/fixture.h"
#include "unterminated_texts.h"

namespace {

// kReadableBytes of read-write memory followed by a page that cannot be read.
class GuardedMemory {
 public:
  GuardedMemory() {
    page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_ = tevtexts::kReadableBytes + page_;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<char*>(p);
    if (::mprotect(guard(), page_, PROT_NONE) != 0) {
      ::munmap(base_, size_);
      base_ = nullptr;
    }
  }
  ~GuardedMemory() {
    if (base_) ::munmap(base_, size_);
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  explicit operator bool() const { return base_ != nullptr; }
  char* guard() const { return base_ + tevtexts::kReadableBytes; }
  void Fill(char c) const { std::memset(base_, c, tevtexts::kReadableBytes); }

 private:
  char* base_ = nullptr;
  size_t page_ = 0;
  size_t size_ = 0;
};

class UnterminatedTexts : public tevtest::SimTest {};

TEST_F(UnterminatedTexts, EveryTextArgumentIsRefusedAtItsLimit) {
  GuardedMemory memory;
  ASSERT_TRUE(memory);
  TevHandle h = OpenFax(5);
  ASSERT_NE(h, nullptr);
  tev::sim::SetPrinterDword("Fax 5", "SecureFlag", 1);
  tev::sim::SetPrinterDword("Fax 5", "PinCodeOption", 3);
  for (const tevtexts::TextCall& c : tevtexts::kTextCalls) {
    memory.Fill(c.fill);
    EXPECT_EQ(c.call(h, memory.guard()), c.refused) << c.what;
  }
  // The same printer name, terminated, is served.
  memory.Fill('F');
  std::memcpy(memory.guard() - 6, "Fax 5", 6);
  EXPECT_EQ(TevCheckPrinterDriver(memory.guard() - 6), 1);
}

}  // namespace
