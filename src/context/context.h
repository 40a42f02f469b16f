// The record behind every handle, and the ticket buffers it owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os.h"
#include "tevapi.h"

namespace tev {

inline constexpr size_t kNameSize = 260;        // TaskName, PrinterName
inline constexpr size_t kSendListMax = 4224;    // characters of SendList
inline constexpr int32_t kNoStartTime = -1;
inline constexpr int32_t kSingleJob = 2;
inline constexpr int32_t kMultiJob = 1;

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
  os::Handle PrinterHandle;
  uint16_t Family;
  int32_t MultiJob;   // kSingleJob or kMultiJob
  uint8_t* AssembledTicket;  // locked address of a movable block, or null
  char PrinterName[kNameSize];
  uint8_t* HeaderBuffer;     // TicketHeader
  uint8_t* OptionsBuffer;    // JobOptions
  uint8_t* RecordsBuffer;    // DestinationRecord array, RecordCount entries in use
  uint32_t RecordsCapacity;  // entries the RecordsBuffer block has room for
  os::Handle MappingHandle;     // published ticket, while locked
  os::Handle TicketFileHandle;  // its delete-on-close file
  os::Handle HolderObject;      // open while this context holds the lock (HolderObjectName)
};

// The context of a validated handle, locked for one scope. A failed lock
// (bool false) is the caller's TEV_ERR_HANDLE.
class ContextLock {
 public:
  explicit ContextLock(TevHandle h);
  ~ContextLock();
  ContextLock(const ContextLock&) = delete;
  ContextLock& operator=(const ContextLock&) = delete;
  explicit operator bool() const { return ctx_ != nullptr; }
  TevContext* operator->() const { return ctx_; }
  TevContext& operator*() const { return *ctx_; }
  TevContext* get() const { return ctx_; }
  void unlock();

 private:
  TevHandle h_;
  TevContext* ctx_;
};

// A new record in its own movable zero-filled block, locked; the block's
// handle (the future TevHandle) goes to *h. Null when either step fails.
TevContext* AllocContext(TevHandle* h);

// The option fields of a fresh context and an empty destination list; only
// the resolution differs between printer and legacy contexts.
void SetOptionDefaults(TevContext& ctx, int32_t resolution);

// Allocates a movable zero-filled block and keeps it locked: its address, or null.
uint8_t* AllocLockedBuffer(size_t bytes);
// Unlocks and frees the block of a kept address; clears the field.
void ReleaseBuffer(uint8_t*& buffer);

// Outside a commit, AssembledTicket holds only a ticket from the driver's
// dialog: its options block behind the records, when its block holds one.
const uint8_t* DialogOptionsBlock(const TevContext& ctx);

// Makes sure HeaderBuffer and OptionsBuffer exist: TEV_OK or TEV_ERR_MEMORY.
// A new OptionsBuffer starts from the dialog's options when a dialog ticket
// is pending, so setters add to what the user chose there.
int32_t EnsureTicketBuffers(TevContext& ctx);
void FreeTicketBuffers(TevContext& ctx);
void FreeRecordsBuffer(TevContext& ctx);
void DiscardAssembledTicket(TevContext& ctx);

}  // namespace tev
