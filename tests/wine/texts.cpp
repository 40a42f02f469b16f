// Texts without a terminator that run up to a no-access page: every export
// refuses them; a read past its limit would end this program with an
// access violation.
#include <windows.h>

#include <cstring>
#include <string>

#include "printers.h"
#include "tevapi.h"
#include "unterminated_texts.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

// Each entry of kTextCalls is made once on a single open handle and has to return its own refusal
// code. The buffer holds kReadableBytes bytes followed by one page that faults on access.
void EveryTextArgumentIsRefusedAtItsLimit() {
  Group("unterminated texts against a no-access page");
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  auto* base = static_cast<char*>(
      VirtualAlloc(nullptr, tevtexts::kReadableBytes + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!WT_CHECK(base != nullptr)) return;
  // VirtualProtect changes whole pages, so kReadableBytes has to be a multiple of the page size;
  // otherwise the last readable bytes would become inaccessible too.
  char* guard = base + tevtexts::kReadableBytes;
  DWORD old = 0;
  if (!WT_CHECK(VirtualProtect(guard, page, PAGE_NOACCESS, &old))) return;

  WT_CHECK(SetPrinterDword(kFaxF5, "SecureFlag", 1));
  WT_CHECK(SetPrinterDword(kFaxF5, "PinCodeOption", 3));
  TevHandle h = TevOpenEx(kFaxF5);
  if (WT_CHECK(h != nullptr)) {
    for (const tevtexts::TextCall& c : tevtexts::kTextCalls) {
      // Refilled before each call, because every entry chooses its own fill byte.
      std::memset(base, c.fill, tevtexts::kReadableBytes);
      const int32_t rc = c.call(h, guard);
      Report(rc == c.refused, __FILE__, __LINE__,
             std::string(c.what) + " refuses (" + std::to_string(rc) + ", expected " + std::to_string(c.refused) + ")");
    }
    // The handle must still close normally after all the refusals.
    WT_CHECK_EQ(TevClose(h), TEV_OK);
  }
  SetPrinterDword(kFaxF5, "SecureFlag", 0);
  DeletePrinterValue(kFaxF5, "PinCodeOption");
  VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace

int main() {
  EveryTextArgumentIsRefusedAtItsLimit();
  return Finish();
}
