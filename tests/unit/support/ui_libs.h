// Stand-ins for three libraries of the fax driver, registered as modules of
// the simulated machine: the job dialog (kovfaxui64.dll / kovfaxui.dll), the
// tracking library (JOBTRACE.DLL) and the printer-address library
// (PRNLOC64.DLL). Each answers as configured and records how it was called.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tevtest {

// Where a driver library is registered: the version subfolders of the
// printer-driver directory, the Windows directory, or a bare name (found
// through the search order).
enum class Where { V3, V2, WindowsDir, Bare };

struct FakeFaxUi {
  // What the dialog does.
  int32_t answer = 1;                 // nonzero: the user confirmed
  std::vector<uint8_t> ticket;        // the bytes of the block handed over on confirmation
  bool hand_over_nothing = false;     // confirm, yet leave the variable as it was
  std::function<void()> while_shown;  // what the application's other threads do meanwhile
  // What it saw.
  struct Call {
    uint32_t family_word;
    uintptr_t ticket_on_entry;
    std::string printer;
    uint32_t hw_options;
  };
  std::vector<Call> calls;
  // Locked address of the last block handed over (null when none).
  const uint8_t* handed_over = nullptr;
};

struct FakeTrackLibrary {
  std::string id = "TRK-0001";   // written with its terminator when it fits
  uint32_t result = 0;
  struct Call {
    uint32_t reserved;
    uint32_t size;               // *size on entry
  };
  std::vector<Call> calls;
};

struct FakeAddressLibrary {
  std::string address = "192.0.2.17";
  uint32_t result = 0;
  struct Call {
    std::string printer;
    uint32_t reserved;
    uint32_t size;
    bool null_last;              // the last argument was null
  };
  std::vector<Call> calls;
};

// Each registers its library of the current simulated machine with fresh
// state (call again after sim::Reset()); with_entry false registers a
// library without its entry point.
FakeFaxUi& InstallFaxUi(Where where = Where::V3, bool with_entry = true);
FakeTrackLibrary& InstallTrackLibrary(Where where = Where::V3, bool with_entry = true);
FakeAddressLibrary& InstallAddressLibrary(Where where = Where::WindowsDir, bool with_entry = true);

// The path (or bare name) each library is registered under.
std::string FaxUiPath(Where where);
std::string TrackLibraryPath(Where where);
std::string AddressLibraryPath(Where where);

// A complete job ticket of `records` destination records with recognisable
// contents: each record's address "5550100<n>", a header with the cover page
// on and "Dialog cover" in the first cover line, an options block whose
// UserCode is "DLG".
std::vector<uint8_t> DialogTicket(uint32_t records);

}  // namespace tevtest
