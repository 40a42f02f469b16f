// Print spooler and printer device contexts.
#include <cstring>

#include "platform/sim/state.h"

namespace tev::sim {
namespace detail {
namespace {

// The sim's level-2 information: this header, then the printer name and the
// driver name, each zero-terminated, inside the same buffer.
struct Info2Header {
  // PrinterInfo2DriverName compares this before it uses an offset, so a buffer that
  // PrinterGetInfo2 did not fill yields null.
  uint32_t magic;
  uint32_t size;
  // Both offsets count bytes from the start of the buffer, not from the end of the header.
  uint32_t name_offset;
  uint32_t driver_offset;
};
constexpr uint32_t kInfo2Magic = 0x32464E49;  // "INF2"

// Goes from handle to lower-case name to printer, so a handle whose printer was removed gives null
// although the handle itself is still open.
Printer* PrinterOf(os::Handle h) {
  auto it = St().printer_handles.find(Value(h));
  if (it == St().printer_handles.end()) return nullptr;
  auto p = St().printers.find(it->second);
  return p == St().printers.end() ? nullptr : &p->second;
}

// An unknown printer is ignored without an error, so AddPrinter has to come first. Setting a value
// again replaces its type and bytes.
void SetData(const std::string& printer, const std::string& value, uint32_t type, std::vector<uint8_t> data) {
  auto it = St().printers.find(Lower(printer));
  if (it != St().printers.end()) it->second.data[Lower(value)] = RegValue{type, std::move(data)};
}

}  // namespace
}  // namespace detail

using namespace detail;

void AddPrinter(const std::string& name, const std::string& driver) {
  // A name that is already registered, in any letter case, keeps its data and devmode size; just
  // the spelling and the driver change.
  Printer& p = St().printers[Lower(name)];
  p.name = name;
  p.driver = driver;
}

// Open handles stay in printer_handles: queries through them now fail as invalid, but they still
// count as live until PrinterClose.
void RemovePrinter(const std::string& name) { St().printers.erase(Lower(name)); }

void SetPrinterDword(const std::string& printer, const std::string& value, uint32_t data) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &data, 4);
  SetData(printer, value, os::kRegDword, std::move(bytes));
}

void SetPrinterText(const std::string& printer, const std::string& value, const std::string& data) {
  std::vector<uint8_t> bytes(data.begin(), data.end());
  // The terminator is part of the stored size, so "abc" makes PrinterGetData report 4 bytes.
  bytes.push_back(0);
  SetData(printer, value, os::kRegSz, std::move(bytes));
}

void ClearPrinterData(const std::string& printer, const std::string& value) {
  auto it = St().printers.find(Lower(printer));
  if (it != St().printers.end()) it->second.data.erase(Lower(value));
}

void SetDevModeSize(const std::string& printer, long size) {
  auto it = St().printers.find(Lower(printer));
  if (it != St().printers.end()) it->second.devmode_size = size;
}

int OpenPrinterHandles(const std::string& printer) {
  int n = 0;
  for (const auto& [h, name] : St().printer_handles) n += name == Lower(printer);
  return n;
}

const std::vector<DcRecord>& DeviceContexts() { return St().dcs; }
void SetEscapeResult(int result) { St().escape_result = result; }

}  // namespace tev::sim

namespace tev::os {

using namespace tev::sim::detail;
using tev::sim::Op;
using tev::sim::Resource;

Handle PrinterOpen(const char* name, uint32_t access) {
  // The injector runs before the argument checks, so a call with bad arguments still counts
  // towards the nth call.
  if (Inject(Op::PrinterOpen)) return nullptr;
  if (!name || !*name) return Fail(kErrInvalidPrinterName, Handle{nullptr});
  std::string key = Lower(name);
  if (!St().printers.count(key)) return Fail(kErrInvalidPrinterName, Handle{nullptr});
  Handle h = NewHandle(Kind::Printer);
  // Keeps the name rather than a pointer to the Printer, which RemovePrinter could leave dangling.
  St().printer_handles[Value(h)] = key;
  ++LiveOf(Resource::Printer);
  return h;
}

bool PrinterClose(Handle printer) {
  // erase returns 0 for an unknown or already closed handle, so a second close fails and the live
  // count drops once per handle.
  if (!St().printer_handles.erase(Value(printer))) return Fail(kErrInvalidHandle, false);
  --LiveOf(Resource::Printer);
  return true;
}

bool PrinterGetInfo2(Handle printer, void* buf, uint32_t size, uint32_t* needed) {
  if (Inject(Op::PrinterGetInfo2)) return false;
  Printer* p = PrinterOf(printer);
  if (!p) return Fail(kErrInvalidHandle, false);
  if (!needed) return Fail(kErrNullRef, false);
  uint32_t name_offset = sizeof(Info2Header);
  // With name "P1" and driver "Drv" the header takes 16 bytes, the name starts at 16, the driver
  // at 16 + 3 = 19, and the total is 19 + 4 = 23.
  uint32_t driver_offset = name_offset + static_cast<uint32_t>(p->name.size() + 1);
  uint32_t total = driver_offset + static_cast<uint32_t>(p->driver.size() + 1);
  *needed = total;
  // The needed size is already stored here, so a caller can ask with a null buffer, allocate, and
  // call again.
  if (!buf || size < total) return Fail(kErrorInsufficientBuffer, false);
  auto* out = static_cast<char*>(buf);
  Info2Header header{kInfo2Magic, total, name_offset, driver_offset};
  std::memcpy(out, &header, sizeof header);
  std::memcpy(out + name_offset, p->name.c_str(), p->name.size() + 1);
  std::memcpy(out + driver_offset, p->driver.c_str(), p->driver.size() + 1);
  return true;
}

const char* PrinterInfo2DriverName(const void* info2) {
  if (!info2) return nullptr;
  Info2Header header;
  // Copying the header out avoids any alignment demand on the caller's buffer, which must hold at
  // least a full header.
  std::memcpy(&header, info2, sizeof header);
  if (header.magic != kInfo2Magic) return nullptr;
  // Points into the caller's buffer, so the name lives only as long as that buffer.
  return static_cast<const char*>(info2) + header.driver_offset;
}

// Returns the error number itself, 0 for success; its own failures leave LastError untouched, and
// only an injected one is read from there.
uint32_t PrinterGetData(Handle printer, const char* name, void* buf, uint32_t size, uint32_t* needed) {
  if (Inject(Op::PrinterGetData)) return LastError();
  Printer* p = PrinterOf(printer);
  if (!p) return kErrInvalidHandle;
  if (!needed) return kErrNullRef;
  auto it = p->data.find(Lower(name ? name : ""));
  // A missing value leaves *needed unwritten.
  if (it == p->data.end()) return kErrorFileNotFound;
  const std::vector<uint8_t>& data = it->second.data;
  *needed = static_cast<uint32_t>(data.size());
  if (!buf || size < data.size()) return kErrorMoreData;
  if (!data.empty()) std::memcpy(buf, data.data(), data.size());
  return 0;
}

bool PrinterDriverDirectory(char* buf, uint32_t size, uint32_t* needed) {
  if (Inject(Op::PrinterDriverDirectory)) return false;
  const std::string& dir = St().driver_dir;
  uint32_t total = static_cast<uint32_t>(dir.size() + 1);
  if (needed) *needed = total;
  if (!buf || size < total) return Fail(kErrorInsufficientBuffer, false);
  std::memcpy(buf, dir.c_str(), total);
  return true;
}

long PrinterDevModeSize(Handle printer, const char* name) {
  if (Inject(Op::PrinterDevModeSize)) return -1;
  Printer* p = PrinterOf(printer);
  if (!p) return Fail(kErrInvalidHandle, -1L);
  // A negative size given to SetDevModeSize is how a test makes this query fail; that same number
  // is returned.
  if (p->devmode_size < 0) return Fail(kErrorInvalidParameter, p->devmode_size);
  return p->devmode_size;
}

// ---- GDI ---------------------------------------------------------------------------
namespace {
DcState* DcOf(Handle dc) {
  auto it = St().dc_handles.find(Value(dc));
  return it == St().dc_handles.end() ? nullptr : &it->second;
}
constexpr int kSpError = -1;
}  // namespace

Handle DcCreate(const char* printer_name) {
  if (Inject(Op::DcCreate)) return nullptr;
  if (!printer_name) return Fail(kErrorInvalidParameter, Handle{nullptr});
  auto it = St().printers.find(Lower(printer_name));
  if (it == St().printers.end()) return Fail(kErrInvalidPrinterName, Handle{nullptr});
  sim::DcRecord record;
  record.printer = it->second.name;
  // The record stays in dcs after DcDelete, so tests can inspect it later.
  St().dcs.push_back(std::move(record));
  Handle h = NewHandle(Kind::Dc);
  // Stores an index because a later push_back may move the records.
  St().dc_handles[Value(h)] = DcState{St().dcs.size() - 1, false};
  ++LiveOf(Resource::Dc);
  return h;
}

int DcEscape(Handle dc, int escape, int in_size, const char* in_data) {
  if (Inject(Op::DcEscape)) return kSpError;
  DcState* d = DcOf(dc);
  if (!d) return Fail(kErrInvalidHandle, kSpError);
  // A negative size must be stopped here, since the cast to size_t below would turn it into a huge
  // length.
  if (in_size < 0 || (in_size > 0 && !in_data)) return Fail(kErrorInvalidParameter, kSpError);
  // The length is explicit, so zero bytes inside the data are kept. The escape is recorded
  // whatever result is configured.
  St().dcs[d->record].escapes.emplace_back(escape, std::string(in_data ? in_data : "", static_cast<size_t>(in_size)));
  return St().escape_result;
}

int DcStartDoc(Handle dc, const char* doc_name) {
  if (Inject(Op::DcStartDoc)) return kSpError;
  DcState* d = DcOf(dc);
  if (!d) return Fail(kErrInvalidHandle, kSpError);
  if (d->in_doc) return Fail(kErrorInvalidParameter, kSpError);  // one document at a time
  d->in_doc = true;
  St().dcs[d->record].documents.emplace_back(doc_name ? doc_name : "");
  // Job numbers run on across all device contexts, starting at 1001.
  return St().next_job++;
}

int DcEndDoc(Handle dc) {
  // An injected failure leaves the document open, so DcEndDoc can be called again.
  if (Inject(Op::DcEndDoc)) return kSpError;
  DcState* d = DcOf(dc);
  if (!d) return Fail(kErrInvalidHandle, kSpError);
  if (!d->in_doc) return Fail(kErrorInvalidParameter, kSpError);
  d->in_doc = false;
  ++St().dcs[d->record].end_docs;
  return 1;
}

bool DcDelete(Handle dc) {
  auto it = St().dc_handles.find(Value(dc));
  if (it == St().dc_handles.end()) return Fail(kErrInvalidHandle, false);
  // Must precede the erase, which invalidates the iterator. A document still open is not counted
  // in end_docs.
  St().dcs[it->second.record].deleted = true;
  St().dc_handles.erase(it);
  --LiveOf(Resource::Dc);
  return true;
}

}  // namespace tev::os
