// Stand-ins for two libraries of the fax driver, registered as modules of the
// simulated machine: the settings library (its interface table of slots, the
// texts and values it keeps per item) and the print-notification library.
// Each records how it was called, so tests see what the bridge passed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tevtest {

struct FakeSettingsLibrary {
  // What the library answers.
  std::map<uint32_t, std::u16string> texts;   // slot 2, by item
  std::map<uint32_t, uint32_t> values;        // slot 7, by item
  uint32_t get_interface_result = 0;          // "ScGetInterface"
  bool null_interface = false;                // success without an interface
  uint32_t open_result = 0;                   // slot 0
  // Slot 2: the needed size reported for an item instead of the true one.
  std::map<uint32_t, uint32_t> needed_override;
  // Slot 2, second call (with a buffer): write the text anyway, then answer this.
  std::optional<uint32_t> fill_result;
  // Slot 2, first call (size query): answer this, still reporting the size.
  std::optional<uint32_t> size_query_result;

  // What it saw.
  std::vector<std::u16string> opened_printers;
  std::vector<std::pair<uint32_t, uint32_t>> modes;  // slot 6 arguments
  std::vector<uint32_t> versions_asked;              // "ScGetInterface" argument
  struct ValueRead {
    uint32_t item, scope, type, size;
  };
  std::vector<ValueRead> value_reads;
  std::vector<uint32_t> text_items;  // items of slot 2 calls with a buffer
  // Mapped into and out of the process; slot 0 successes, slot 1 calls,
  // "ScDisposeInterface" calls with the interface it gave out.
  int loads = 0, unloads = 0;
  int opens = 0, closes = 0, disposes = 0;
  int foreign_handles = 0;           // calls with a handle slot 0 never gave out
};

struct FakeNotificationLibrary {
  uint32_t capability_result = 0;
  uint32_t capability = 0;
  uint32_t value_result = 0;
  uint32_t value = 0;
  std::vector<std::string> printers_asked;
  int loads = 0, unloads = 0;  // mapped into and out of the process
};

// Registers the settings library at <driver directory>\3\KOVFAXSC64.DLL of the
// current simulated machine with fresh state; call again after sim::Reset().
FakeSettingsLibrary& InstallSettingsLibrary(bool with_dispose_entry = true);
// Registers NTFYINF.DLL by its bare name with fresh state.
FakeNotificationLibrary& InstallNotificationLibrary(bool with_capability_entry = true, bool with_value_entry = true);
// Where the settings library is looked for on the simulated machine.
std::string SettingsLibraryPath();

// UTF-16 text from Latin-1 (the simulated ANSI code page).
std::u16string Wide(const std::string& latin1);

}  // namespace tevtest
