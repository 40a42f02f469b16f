// Questions handed to libraries of the fax driver: a tracking identifier for
// the next job, and the network address of the printer's device.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/context.h"
#include "base/family.h"
#include "base/handles.h"
#include "base/layout.h"
#include "drivers/dialog_libs.h"
#include "drivers/loader.h"
#include "job/job.h"
#include "platform/os.h"
#include "platform/owners.h"
#include "trace/trace.h"

namespace tev::job {

// The driver's library writes the identifier the header promises callers.
static_assert(drivers::kTrackIdLength == TEV_TRACK_ID_SIZE);

namespace {

constexpr int32_t kMaxWorkBytes = INT32_MAX;

// Copies text from the work buffer into a field of `width` bytes: up to the
// first zero byte, never more than the work buffer holds nor the field
// takes, and zeros for the rest of the field.
void CopyPadded(const os::LockedBlock& work, uint8_t* to, uint32_t width) {
  const uint32_t limit = work.bytes() < width ? static_cast<uint32_t>(work.bytes()) : width;
  const char* text = work.as<const char>();
  uint32_t n = 0;
  for (; n < limit && text[n] != '\0'; ++n) to[n] = static_cast<uint8_t>(text[n]);
  for (; n < width; ++n) to[n] = 0;
}

os::UniqueModule LoadAddressLibrary() {
  char dir[os::kPathRoom] = {};
  const uint32_t length = os::WindowsDirectory(dir, os::kPathRoom);
  if (length == 0 || length >= os::kPathRoom) return {};

  os::UniqueModule module = drivers::LoadFromDirectory(dir, drivers::kAddressLibrary);
  // Else wherever the system's search order finds it.
  if (!module) {
    module.reset(os::ModuleLoad(drivers::kAddressLibrary));
    trace::LibraryLoad(drivers::kAddressLibrary, module.get());
  }
  return module;
}

}  // namespace


int32_t GetTrackID(TevHandle h, char* buffer, int32_t size) {
  return base::WithContext(
      h, [&] { return buffer && size > 0 ? TEV_OK : TEV_ERR_PARAM; },
      [&](base::TevContext& ctx) {
        // Those families come without a tracking library.
        if (!base::IsTrackIdFamily(ctx.Family)) return TEV_ERR_UNAVAILABLE;
        if (base::EnsureTicketBuffers(ctx) != TEV_OK) return TEV_ERR_MEMORY;

        os::UniqueModule library = drivers::LoadVersionedDriverLibrary(drivers::kTrackLibraryV3, drivers::kTrackLibraryV2);
        if (!library) return TEV_ERR_UNAVAILABLE;
        auto make = reinterpret_cast<drivers::track_abi::MakeTrackIDFn>(os::ModuleSymbol(library.get(), drivers::kTrackEntry));
        if (!make) return TEV_OK;  // a library without the entry has nothing to say

        os::LockedBlock work(os::LockedBlock::New{static_cast<uint32_t>(size)});
        if (!work) return TEV_ERR_UNAVAILABLE;
        uint32_t work_bytes = static_cast<uint32_t>(work.bytes());
        if (make(0, work.as<char>(), &work_bytes) != 0) return TEV_ERR_UNAVAILABLE;

        CopyPadded(work, reinterpret_cast<uint8_t*>(buffer), drivers::kTrackIdLength);
        CopyPadded(work, ctx.owned.OptionsBuffer + base::layout::options::TrackID.offset, base::layout::options::TrackID.size);
        return TEV_OK;
      });
}

int32_t GetPrinterAddress(TevHandle h, char* buffer, uint32_t size) {
  // A size above the signed range is a negative size passed through the
  // unsigned parameter.
  auto check = [&] { return !buffer || size == 0 || size > static_cast<uint32_t>(kMaxWorkBytes) ? TEV_ERR_PARAM : TEV_OK; };
  // The library asks the device; that runs outside the context.
  char printer_name[base::kNameSize] = {};
  int32_t rc = base::WithContext(h, check, [&](base::TevContext& ctx) {
    std::memcpy(printer_name, ctx.PrinterName, base::kNameSize);
    return TEV_OK;
  });
  if (rc != TEV_OK) return rc;

  os::UniqueModule library = LoadAddressLibrary();
  if (!library) return TEV_ERR_UNAVAILABLE;
  auto query = reinterpret_cast<drivers::address_abi::GetWinPrnAddrFn>(os::ModuleSymbol(library.get(), drivers::kAddressEntry));
  if (!query) return TEV_OK;

  os::LockedBlock work(os::LockedBlock::New{size});
  if (!work) return TEV_ERR_UNAVAILABLE;
  if (query(printer_name, 0, size, work.as<char>(), nullptr) != 0) return TEV_ERR_UNAVAILABLE;

  CopyPadded(work, reinterpret_cast<uint8_t*>(buffer), size);
  return TEV_OK;
}

}  // namespace tev::job
