// Stand-ins for the driver's settings and print-notification libraries.
#include "support/driver_libs.h"

#include <cstring>

#include "drivers/driver_bridge.h"
#include "platform/sim/sim.h"

namespace tevtest {
namespace {

namespace abi = tev::drivers::settings_abi;

constexpr uint64_t kSettingsHandle = 0x5E77'1A65'0000'0042ull;  // not 32-bit clean on purpose
constexpr uint32_t kErrorNotFound = 1168;
constexpr uint32_t kErrorInsufficientBuffer = 122;

// The library entries are plain functions without a context argument, so what they answer and what
// they record lives in these two globals. The Install functions reset them and return references,
// through which a test scripts results and reads the counts.
FakeSettingsLibrary g_settings;
FakeNotificationLibrary g_notification;

// A handle cut to 32 bits would arrive as 0x42 and be counted here; the call that brought it still
// goes on.
void CheckHandle(uint64_t h) {
  if (h != kSettingsHandle) ++g_settings.foreign_handles;
}

// The name is logged even when the open is scripted to fail. opens counts successes only, and a
// failure leaves *settings unwritten.
uint32_t Open(const char16_t* printer, uint64_t* settings) {
  g_settings.opened_printers.emplace_back(printer ? printer : u"");
  if (g_settings.open_result != 0) return g_settings.open_result;
  ++g_settings.opens;
  *settings = kSettingsHandle;
  return 0;
}

uint32_t Close(uint64_t settings) {
  CheckHandle(settings);
  ++g_settings.closes;
  return 0;
}

// A null buffer only asks for the size, any other receives the text. Sizes are in bytes and
// include the terminator, so "abc" needs 8.
uint32_t GetText(uint64_t settings, uint32_t item, uint32_t scope, char16_t* buffer, uint32_t size,
                 uint32_t* needed) {
  CheckHandle(settings);
  auto it = g_settings.texts.find(item);
  if (it == g_settings.texts.end()) {
    *needed = 0;
    return kErrorNotFound;
  }
  const std::u16string& text = it->second;
  uint32_t bytes = static_cast<uint32_t>((text.size() + 1) * sizeof(char16_t));
  // An override changes only the size reported; the copy below still goes by the real one.
  auto over = g_settings.needed_override.find(item);
  *needed = over != g_settings.needed_override.end() ? over->second : bytes;
  if (!buffer) return g_settings.size_query_result.value_or(0);

  g_settings.text_items.push_back(item);
  // A short buffer gets what fits: with 4 bytes for "abc" it holds "ab" without a terminator, and
  // the result is kErrorInsufficientBuffer unless fill_result replaces it.
  uint32_t n = bytes < size ? bytes : size;
  std::memcpy(buffer, text.c_str(), n);
  if (g_settings.fill_result) return *g_settings.fill_result;
  return bytes <= size ? 0 : kErrorInsufficientBuffer;
}

uint32_t SetMode(uint64_t settings, uint32_t a, uint32_t b) {
  CheckHandle(settings);
  g_settings.modes.emplace_back(a, b);
  return 0;
}

// The read is logged before the lookup, so misses show too, and an unknown item is reported ahead
// of a buffer that is too small.
uint32_t GetValue(uint64_t settings, uint32_t item, uint32_t scope, uint32_t type, void* buffer, uint32_t size,
                  uint32_t* needed) {
  CheckHandle(settings);
  g_settings.value_reads.push_back({item, scope, type, size});
  auto it = g_settings.values.find(item);
  *needed = sizeof(uint32_t);
  if (it == g_settings.values.end()) return kErrorNotFound;
  if (size < sizeof(uint32_t)) return kErrorInsufficientBuffer;
  std::memcpy(buffer, &it->second, sizeof(uint32_t));
  return 0;
}

// An entry is known by its position: the three nulls keep SetMode and GetValue at indexes 6 and 7.
abi::Interface g_interface = {{reinterpret_cast<void*>(&Open), reinterpret_cast<void*>(&Close),
                               reinterpret_cast<void*>(&GetText), nullptr, nullptr, nullptr,
                               reinterpret_cast<void*>(&SetMode), reinterpret_cast<void*>(&GetValue)}};

// null_interface gives success with a null pointer, unlike a failing result, which leaves *out
// unwritten.
uint32_t GetInterface(uint32_t version, abi::Interface** out) {
  g_settings.versions_asked.push_back(version);
  if (g_settings.get_interface_result != 0) return g_settings.get_interface_result;
  *out = g_settings.null_interface ? nullptr : &g_interface;
  return 0;
}

uint32_t DisposeInterface(abi::Interface* iface) {
  if (iface == &g_interface) ++g_settings.disposes;
  return 0;
}

// The capability is written even when the scripted result is an error.
uint32_t Capability(const char* printer, uint32_t* capability) {
  g_notification.printers_asked.emplace_back(printer ? printer : "");
  *capability = g_notification.capability;
  return g_notification.capability_result;
}

uint32_t Value(uint32_t* value) {
  *value = g_notification.value;
  return g_notification.value_result;
}

// The conditional yields the counter itself, not a copy, so the increment lands in the global.
void SettingsAttached(bool attached) { ++(attached ? g_settings.loads : g_settings.unloads); }
void NotificationAttached(bool attached) { ++(attached ? g_notification.loads : g_notification.unloads); }

template <class F>
void* Entry(F f) {
  return reinterpret_cast<void*>(f);
}

}  // namespace

std::string SettingsLibraryPath() { return tev::sim::DriverDir() + "\\3\\KOVFAXSC64.DLL"; }

// Results must be scripted after this call, which clears them. A reference from an earlier call
// still names the same object and sees the cleared state.
FakeSettingsLibrary& InstallSettingsLibrary(bool with_dispose_entry) {
  g_settings = FakeSettingsLibrary{};
  tev::sim::ModuleTable table{{tev::drivers::kSettingsGetInterface, Entry(&GetInterface)}};
  if (with_dispose_entry) table[tev::drivers::kSettingsDisposeInterface] = Entry(&DisposeInterface);
  tev::sim::AddModule(SettingsLibraryPath(), table, &SettingsAttached);
  return g_settings;
}

FakeNotificationLibrary& InstallNotificationLibrary(bool with_capability_entry, bool with_value_entry) {
  g_notification = FakeNotificationLibrary{};
  tev::sim::ModuleTable table;
  if (with_capability_entry) table[tev::drivers::kNotificationCapability] = Entry(&Capability);
  if (with_value_entry) table[tev::drivers::kNotificationValue] = Entry(&Value);
  tev::sim::AddModule(tev::drivers::kNotificationLibrary, table, &NotificationAttached);
  return g_notification;
}

// Latin-1 codes equal the Unicode ones, so widening is enough. Reading as unsigned char matters:
// 0xE9 becomes 0x00E9, where a signed char would give 0xFFE9.
std::u16string Wide(const std::string& latin1) {
  std::u16string w;
  for (unsigned char c : latin1) w.push_back(c);
  return w;
}

}  // namespace tevtest
