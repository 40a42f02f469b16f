// Bridges to two libraries of the fax driver: the settings library
// KOVFAXSC64.DLL (per-printer user settings, UTF-16 inside) and the
// print-notification library NTFYINF.DLL. Each call loads what it needs and
// unloads it before it returns; no module, interface or settings handle is
// shared between two calls. Only the read mode is process-wide.
//
// The calling interface of both libraries is declared here as well, so the
// stand-ins used by the tests are written against the same declarations.
// This header needs nothing but <cstdint>.
#pragma once

#include <cstdint>

namespace tev::drivers {

// ---- The settings library --------------------------------------------------
inline constexpr char kSettingsLibrary[] = "KOVFAXSC64.DLL";
inline constexpr char kSettingsLibrarySubdir[] = "\\3\\";  // below the printer-driver directory
inline constexpr char kSettingsGetInterface[] = "ScGetInterface";
inline constexpr char kSettingsDisposeInterface[] = "ScDisposeInterface";
inline constexpr uint32_t kSettingsInterfaceVersion = 0x205;
inline constexpr uint32_t kSettingsScope = 1;
inline constexpr uint32_t kSettingsValueType = 4;

// Items the commit reads.
inline constexpr uint32_t kItemUserID = 4;          // text, 9 bytes
inline constexpr uint32_t kItemBoxPassword = 8;     // text, 9 bytes
inline constexpr uint32_t kItemAuthUser = 9;        // text, 129 bytes
inline constexpr uint32_t kItemAuthFlags = 9;       // value, 4 bytes
inline constexpr uint32_t kItemAuthPassword = 10;   // text, 129 bytes
inline constexpr uint32_t kAuthFlagAlternateMode = 0x100;

// The interface is a table of function entries owned by the library; every
// entry returns 0 on success.
namespace settings_abi {
using Open = uint32_t (*)(const char16_t* printer, uint64_t* settings);               // slot 0
using Close = uint32_t (*)(uint64_t settings);                                        // slot 1
using GetText = uint32_t (*)(uint64_t settings, uint32_t item, uint32_t scope,        // slot 2
                             char16_t* buffer, uint32_t buffer_bytes, uint32_t* needed_bytes);
using SetMode = uint32_t (*)(uint64_t settings, uint32_t mode_a, uint32_t mode_b);    // slot 6
using GetValue = uint32_t (*)(uint64_t settings, uint32_t item, uint32_t scope,       // slot 7
                              uint32_t value_type, void* buffer, uint32_t buffer_bytes,
                              uint32_t* needed_bytes);
inline constexpr int kOpen = 0, kClose = 1, kGetText = 2, kSetMode = 6, kGetValue = 7;
inline constexpr int kSlots = 8;
struct Interface {
  void* slot[kSlots];
};
using GetInterfaceFn = uint32_t (*)(uint32_t version, Interface** out);
using DisposeInterfaceFn = uint32_t (*)(Interface* iface);
}  // namespace settings_abi

// ---- The print-notification library ------------------------------------------
inline constexpr char kNotificationLibrary[] = "NTFYINF.DLL";
inline constexpr char kNotificationCapability[] = "NqGetPrintNotificationCapability";
inline constexpr char kNotificationValue[] = "NqGetPrintNotificationValue";
inline constexpr uint32_t kNotificationAvailableBits = 0x3;  // either bit means available

namespace notification_abi {
using CapabilityFn = uint32_t (*)(const char* printer, uint32_t* capability);
using ValueFn = uint32_t (*)(uint32_t* value);
}  // namespace notification_abi

// ---- Bridge calls ------------------------------------------------------------
// Reads one text item into dest (dest_size bytes, ANSI). 0 on success, else a
// system error number or the library's own nonzero result: this layer is the
// seam to the driver's library, and its answer is the library's, unchanged. Whenever the read
// writes dest it leaves a terminated text there, zero-padded to dest_size.
uint32_t ReadDriverString(const char* printer, uint32_t item, char* dest, uint32_t dest_size);
// Reads one fixed-size item; dest receives the library's bytes unchanged.
uint32_t ReadDriverValue(const char* printer, uint32_t item, uint32_t scope, void* dest, uint32_t dest_size);

// Holds the settings library for this thread for one scope: a mode set and
// the reads that depend on it run together. Every read takes it as well.
class SettingsLibraryTurn {
 public:
  SettingsLibraryTurn();
  ~SettingsLibraryTurn();
  SettingsLibraryTurn(const SettingsLibraryTurn&) = delete;
  SettingsLibraryTurn& operator=(const SettingsLibraryTurn&) = delete;
};
// The read mode every following read passes to the library (0 or 1).
void SetAlternateReadMode(uint32_t flag);
uint32_t AlternateReadMode();
// Whether print notification is available for the printer; then *value is
// written (0 when the value cannot be read), else it is left untouched.
bool QueryPrintNotification(const char* printer, uint32_t* value);

}  // namespace tev::drivers
