// The fax driver's own job dialog, and the multi-job bracket around several
// print jobs that the driver sends as one fax.
#include <cstring>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/family.h"
#include "base/handles.h"
#include "base/layout.h"
#include "base/store.h"
#include "drivers/dialog_libs.h"
#include "drivers/loader.h"
#include "job/job.h"
#include "job/lock.h"
#include "platform/os.h"
#include "platform/owners.h"

namespace tev::job {

int32_t StartMultiJob(TevHandle h) {
  return base::WithContext(h, [&](base::TevContext& ctx) {
    // The mode goes to the store with the lock, so it must be chosen before it.
    // A mark that cannot be read may be anyone's lock: no mode is chosen, and
    // no lock state is claimed that was not read.
    const std::optional<uint32_t> holder = base::ReadLockForUpdate(base::StoreKey(ctx.PrinterName));
    if (!holder) return TEV_ERR_HANDLE;
    if (*holder != 0) return TEV_ERR_LOCKED;
    ctx.MultiJob = base::kMultiJob;
    return TEV_OK;
  });
}

int32_t EndMultiJob(TevHandle h, int32_t cancel) {
  // The spooler's calls run outside the context: they may wait.
  char printer_name[base::kNameSize] = {};
  int32_t rc = base::WithContext(h, [&](base::TevContext& ctx) {
    // A mark that cannot be read does not show this context as the holder.
    const std::optional<uint32_t> holder = base::ReadLockForUpdate(base::StoreKey(ctx.PrinterName));
    if (!holder) return TEV_ERR_HANDLE;
    if (*holder == 0) return TEV_ERR_NOT_LOCKED;
    // The mark alone may be another process's context with the same value.
    if (!HoldsPrinterLock(ctx, *holder)) return TEV_ERR_HANDLE;
    std::memcpy(printer_name, ctx.PrinterName, base::kNameSize);
    return TEV_OK;
  });
  if (rc != TEV_OK) return rc;
  os::UniqueDc dc(os::DcCreate(printer_name));
  if (!dc) return TEV_ERR_UNAVAILABLE;

  const char* text = cancel != TEV_MULTIJOB_FINISH ? drivers::kMultiJobCancelText : drivers::kMultiJobFinishText;
  const int bytes = static_cast<int>(std::strlen(text) + 1);
  // 0 (escape not supported) still lets the empty job through.
  if (os::DcEscape(dc.get(), os::kEscapePassthrough, bytes, text) < 0) return TEV_ERR_UNAVAILABLE;

  // The empty job always carries the finish name, also when cancelling.
  if (os::DcStartDoc(dc.get(), drivers::kMultiJobFinishText) <= 0) return TEV_ERR_UNAVAILABLE;
  // A job that cannot be ended never reaches the driver.
  if (os::DcEndDoc(dc.get()) <= 0) return TEV_ERR_UNAVAILABLE;
  return TEV_OK;
}

int32_t ShowFAXUI(TevHandle h) {
  // What the dialog is shown with; the dialog itself runs outside the
  // context, so the application's other threads are not held for as long
  // as the user takes.
  uint32_t family_word = 0;
  uint32_t hw_options = 0;
  char printer_name[base::kNameSize] = {};
  int32_t rc = base::WithContext(h, [&](base::TevContext& ctx) {
    family_word = uint32_t{ctx.Family} | drivers::kFaxUiFamilyFlag;
    hw_options = base::HwOptions(ctx);
    std::memcpy(printer_name, ctx.PrinterName, base::kNameSize);
    return TEV_OK;
  });
  if (rc != TEV_OK) return rc;

  os::UniqueModule library = drivers::LoadVersionedDriverLibrary(drivers::kFaxUiLibraryV3, drivers::kFaxUiLibraryV2);
  if (!library) return TEV_ERR_UNAVAILABLE;
  auto show = reinterpret_cast<drivers::faxui_abi::GetFaxUIParamFn>(os::ModuleSymbol(library.get(), drivers::kFaxUiEntry));
  if (!show) return TEV_ERR_UNAVAILABLE;

  void* returned = nullptr;
  if (show(family_word, &returned, printer_name, hw_options) == 0) return TEV_ERR_DIALOG;

  auto* dialog_ticket = static_cast<uint8_t*>(returned);
  // Confirmed, yet nothing handed over: no settings to take.
  if (!dialog_ticket) return TEV_ERR_DIALOG;
  // A block that could never be published would fail every later lock; the
  // context keeps what it had, and the block, which is ours now, goes.
  if (!base::ViewOfTicketBlock(dialog_ticket).usable) {
    base::ReleaseBuffer(dialog_ticket);
    return TEV_ERR_UNAVAILABLE;
  }

  rc = base::WithContext(h, [&](base::TevContext& ctx) {
    base::DiscardAssembledTicket(ctx);
    ctx.owned.AssembledTicket = dialog_ticket;
    base::FreeTicketBuffers(ctx);
    base::FreeRecordsBuffer(ctx);
    ctx.Send = 0;
    std::memset(ctx.SendList, 0, sizeof ctx.SendList);
    return TEV_OK;
  });
  // Closed on another thread while the dialog was up.
  if (rc != TEV_OK) base::ReleaseBuffer(dialog_ticket);
  return rc;
}

}  // namespace tev::job
