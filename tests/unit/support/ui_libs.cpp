// Stand-ins for the driver's dialog, tracking and printer-address libraries.
#include "support/ui_libs.h"

#include <cstring>

#include "base/layout.h"
#include "drivers/dialog_libs.h"
#include "platform/os.h"
#include "platform/sim/sim.h"

namespace tevtest {
namespace {

namespace layout = tev::base::layout;

// Three driver libraries are played by one function each, with a file-wide struct per library
// holding both the prepared answers and the recorded calls. An Install function clears its struct,
// registers the function at the path chosen by Where and returns the struct, so tests change
// answers after installing. The path functions return the same locations the Install functions
// use. The dialog's answer also needs a ticket, which DialogTicket builds.
FakeFaxUi g_faxui;
FakeTrackLibrary g_track;
FakeAddressLibrary g_address;

// The dialog hands over a locked movable block, as the real one does with
// GlobalAlloc and GlobalLock.
int32_t GetFaxUIParam(uint32_t family_word, void** ticket_out, const char* printer, uint32_t hw_options) {
  // The incoming pointer is recorded by value before anything is written, so a test can see what
  // the caller passed in.
  g_faxui.calls.push_back({family_word, reinterpret_cast<uintptr_t>(*ticket_out), printer ? printer : "", hw_options});
  // Runs after the call is recorded and before the answer is read, so the hook can act as the user
  // would while the dialog is open, and can even change the answer.
  if (g_faxui.while_shown) g_faxui.while_shown();
  // With hand_over_nothing a nonzero answer is returned while the caller's pointer stays as it
  // was.
  if (g_faxui.answer == 0 || g_faxui.hand_over_nothing) return g_faxui.answer;
  tev::os::Handle block = tev::os::MemAlloc(g_faxui.ticket.size());
  auto* data = block ? static_cast<uint8_t*>(tev::os::MemLock(block)) : nullptr;
  if (!data) return 0;
  std::memcpy(data, g_faxui.ticket.data(), g_faxui.ticket.size());
  // The block is not released here; it passes to the caller. The address is kept so that a test
  // can follow what happens to it.
  g_faxui.handed_over = data;
  *ticket_out = data;
  return g_faxui.answer;
}

// Writes as much of the identifier as the buffer takes, the terminator only
// when there is room for it.
void WriteBounded(const std::string& text, char* buffer, uint32_t size) {
  // For "ABC" a size of 8 copies 4 bytes with the terminator, while a size of 3 copies just the
  // letters and leaves the text open.
  const size_t n = text.size() + 1 <= size ? text.size() + 1 : size;
  std::memcpy(buffer, text.c_str(), n);
}

uint32_t MakeTrackID(uint32_t reserved, char* buffer, uint32_t* size) {
  // The size is recorded as the caller passed it and is not updated on return, even when the
  // identifier was cut.
  g_track.calls.push_back({reserved, *size});
  if (g_track.result != 0) return g_track.result;
  WriteBounded(g_track.id, buffer, *size);
  return 0;
}

uint32_t GetWinPrnAddr(const char* printer, uint32_t reserved, uint32_t size, char* buffer, void* last) {
  g_address.calls.push_back({printer ? printer : "", reserved, size, last == nullptr});
  if (g_address.result != 0) return g_address.result;
  WriteBounded(g_address.address, buffer, size);
  return 0;
}

template <class F>
void* Entry(F f) {
  return reinterpret_cast<void*>(f);
}

// The parts are joined without a separator, so the file must begin with its own backslash, as in
// "\\3\\PRNLOC64.DLL".
std::string InDriverDir(const char* file) { return tev::sim::DriverDir() + file; }

void Install(const std::string& path, const char* entry, void* address, bool with_entry) {
  tev::sim::ModuleTable table;
  // Without the entry the module is still registered, with an empty table. This gives a library
  // that is present but lacks the expected function, a different case from one not installed at
  // all.
  if (with_entry) table[entry] = address;
  tev::sim::AddModule(path, table);
}

}  // namespace

std::string FaxUiPath(Where where) {
  switch (where) {
    case Where::V3: return InDriverDir(tev::drivers::kFaxUiLibraryV3);
    case Where::V2: return InDriverDir(tev::drivers::kFaxUiLibraryV2);
    case Where::WindowsDir: return tev::sim::WindowsDir() + "\\kovfaxui64.dll";
    case Where::Bare: return "kovfaxui64.dll";
  }
  return "";
}

std::string TrackLibraryPath(Where where) {
  switch (where) {
    case Where::V3: return InDriverDir(tev::drivers::kTrackLibraryV3);
    case Where::V2: return InDriverDir(tev::drivers::kTrackLibraryV2);
    case Where::WindowsDir: return tev::sim::WindowsDir() + "\\JOBTRACE.DLL";
    case Where::Bare: return "JOBTRACE.DLL";
  }
  return "";
}

std::string AddressLibraryPath(Where where) {
  switch (where) {
    case Where::V3: return InDriverDir("\\3\\PRNLOC64.DLL");
    case Where::V2: return InDriverDir("\\2\\PRNLOC64.DLL");
    case Where::WindowsDir: return tev::sim::WindowsDir() + "\\" + tev::drivers::kAddressLibrary;
    case Where::Bare: return tev::drivers::kAddressLibrary;
  }
  return "";
}

FakeFaxUi& InstallFaxUi(Where where, bool with_entry) {
  g_faxui = FakeFaxUi{};
  g_faxui.ticket = DialogTicket(2);
  Install(FaxUiPath(where), tev::drivers::kFaxUiEntry, Entry(&GetFaxUIParam), with_entry);
  return g_faxui;
}

FakeTrackLibrary& InstallTrackLibrary(Where where, bool with_entry) {
  g_track = FakeTrackLibrary{};
  Install(TrackLibraryPath(where), tev::drivers::kTrackEntry, Entry(&MakeTrackID), with_entry);
  return g_track;
}

FakeAddressLibrary& InstallAddressLibrary(Where where, bool with_entry) {
  g_address = FakeAddressLibrary{};
  Install(AddressLibraryPath(where), tev::drivers::kAddressEntry, Entry(&GetWinPrnAddr), with_entry);
  return g_address;
}

std::vector<uint8_t> DialogTicket(uint32_t records) {
  std::vector<uint8_t> t(layout::TicketSize(records), 0);
  layout::WriteNumber(t.data(), layout::header::Flags, layout::kDuplexOn);
  layout::WriteNumber(t.data(), layout::header::CoverKind, 1);
  layout::WriteText(t.data(), layout::header::CoverRcpt1, "Dialog cover");
  layout::WriteNumber(t.data(), layout::header::RecordCount, records);
  for (uint32_t i = 0; i < records; ++i) {
    uint8_t* r = t.data() + layout::RecordOffset(i);
    layout::WriteNumber(r, layout::record::LineCode, 0);
    layout::WriteText(r, layout::record::Address, "5550100" + std::to_string(i));
  }
  layout::WriteText(t.data() + layout::OptionsOffset(records), layout::options::UserCode, "DLG");
  return t;
}

}  // namespace tevtest
