// The record behind every handle, and the ticket buffers it owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/os.h"
#include "platform/owners.h"
#include "tevapi.h"

namespace tev::base {

inline constexpr size_t kNameSize = os::kPathRoom;  // TaskName, PrinterName
inline constexpr size_t kSendListMax = 4224;    // characters of SendList
inline constexpr int32_t kNoStartTime = -1;
inline constexpr uint32_t kLatestStartTime = 2359;  // HHMM
inline constexpr uint32_t kMinutesPerHour = 60;
// The "MultiJob" values the driver reads: 1 gathers the jobs of a multi-job
// bracket into one fax, 2 sends every print job as a fax of its own.
inline constexpr int32_t kMultiJob = 1;
inline constexpr int32_t kSingleJob = 2;

// Everything a record owns: blocks, printer, mapping and file. Only the
// functions below and ReleaseOwned free them.
struct ContextOwned {
  os::Handle PrinterHandle;
  uint8_t* AssembledTicket;  // locked address of a movable block, or null
  uint8_t* HeaderBuffer;     // TicketHeader
  uint8_t* OptionsBuffer;    // JobOptions
  uint8_t* RecordsBuffer;    // DestinationRecord array, RecordCount entries in use
  uint32_t RecordsCapacity;  // entries the RecordsBuffer block has room for
  os::Handle MappingHandle;     // published ticket, while locked
  os::Handle TicketFileHandle;  // its delete-on-close file
  os::Handle HolderObject;      // open while this context holds the lock (HolderObjectName)
};

// Lives in one movable, zero-initialised block whose handle is the TevHandle.
// Legacy contexts use the fields up to Kind only.
struct TevContext {
  char TaskName[kNameSize];
  int32_t HowToSend;
  int32_t Resolution;
  int32_t Duplicate;
  int32_t StartTime;  // kNoStartTime, or HHMM
  int32_t TTI;
  int32_t Compress;
  int32_t LineType;   // 1 to 16
  int32_t Send;       // destinations in SendList
  char SendList[kSendListMax + 1];
  TevHandle SelfHandle;
  int32_t Kind;
  uint16_t Family;
  int32_t MultiJob;   // kSingleJob or kMultiJob
  char PrinterName[kNameSize];
  ContextOwned owned;
};

// The record of a handle, locked for one scope (the frame's, or a test's
// look inside). A failed lock (bool false) is the caller's TEV_ERR_HANDLE.
class ContextLock : public os::LockedBlock {
 public:
  explicit ContextLock(TevHandle h) : LockedBlock(h) {}
  TevContext* operator->() const { return as<TevContext>(); }
  TevContext& operator*() const { return *as<TevContext>(); }
  TevContext* get() const { return as<TevContext>(); }
};

// The start time that TevStartTime's mode and HHMM ask for: kNoStartTime for
// mode 0, the time for mode 1 (hours bounded only by the latest time, the
// minutes must exist); nullopt, a bad argument, for anything else.
inline std::optional<int32_t> RequestedStartTime(int32_t mode, uint32_t hhmm) {
  if (mode == TEV_START_NOW) return kNoStartTime;
  if (mode != TEV_START_AT || hhmm > kLatestStartTime || hhmm % 100 >= kMinutesPerHour) return std::nullopt;
  return static_cast<int32_t>(hhmm);
}

// A new record of a kind in its own movable zero-filled block, locked and
// carrying its own handle, which (the future TevHandle) goes to *h. Null when
// either step fails.
TevContext* AllocContext(TevHandle* h, int32_t kind);

// The option fields of a fresh context and an empty destination list; only
// the resolution differs between printer and legacy contexts
// (TEV_RESOLUTION_DEFAULT, TEV_RESOLUTION_LEGACY_DEFAULT).
void SetOptionDefaults(TevContext& ctx, int32_t resolution);

// Allocates a movable zero-filled block and keeps it locked: its address, or null.
uint8_t* AllocLockedBuffer(size_t bytes);
// Unlocks and frees the block of a kept address; clears the field.
void ReleaseBuffer(uint8_t*& buffer);

// A ticket in a movable block (the dialog's) as far as the block bears it
// out. Only a usable one may stand as a context's ticket: its records lie
// inside the block and the whole ticket fits the published mapping.
struct TicketBlockView {
  bool usable = false;
  const uint8_t* options = nullptr;  // the options block behind the records, when the block holds one
};
TicketBlockView ViewOfTicketBlock(const uint8_t* ticket);

// Makes sure HeaderBuffer and OptionsBuffer exist: TEV_OK or TEV_ERR_MEMORY.
// A new OptionsBuffer starts from the dialog's options when a dialog ticket
// is pending, so setters add to what the user chose there.
int32_t EnsureTicketBuffers(TevContext& ctx);
void FreeTicketBuffers(TevContext& ctx);
void FreeRecordsBuffer(TevContext& ctx);
void DiscardAssembledTicket(TevContext& ctx);
// Closes the published ticket's mapping and file and clears both fields.
void CloseTicketHandles(TevContext& ctx);
// Closes the object by which this context showed that it holds the lock.
void CloseHolderObject(TevContext& ctx);
// Frees and closes all the record owns; every field ends up null.
void ReleaseOwned(TevContext& ctx);

}  // namespace tev::base
