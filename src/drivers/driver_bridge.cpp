// Calls into the driver's settings and print-notification libraries, loaded per call.
#include "drivers/driver_bridge.h"

#include <atomic>
#include <mutex>
#include <cstring>
#include <string>

#include "drivers/loader.h"
#include "platform/os.h"
#include "platform/owners.h"
#include "trace/trace.h"

namespace tev::drivers {
namespace {

namespace abi = settings_abi;


// The only state that outlives a read.
std::atomic<uint32_t> g_alternate_read_mode{0};

// One thread at a time talks to the settings library, so a read mode set
// for a sequence of reads is the one they run with.
std::recursive_mutex g_settings_library;

// A failing system call normally leaves its error number; never let a
// failure turn into 0 (success) because it did not.
uint32_t FailureCode(uint32_t fallback) {
  uint32_t error = os::LastError();
  return error != 0 ? error : fallback;
}

template <class F>
F SlotOf(const abi::Interface* iface, int slot) {
  return reinterpret_cast<F>(iface->slot[slot]);
}

// One loaded, opened settings library: the first steps of every read. The
// destructor takes the last ones, in the order the library expects:
// settings handle, interface, module.
class SettingsSession {
 public:
  SettingsSession() = default;
  SettingsSession(const SettingsSession&) = delete;
  SettingsSession& operator=(const SettingsSession&) = delete;

  ~SettingsSession() {
    if (opened_) {
      if (auto close = SlotOf<abi::Close>(iface_, abi::kClose)) close(settings_);
      // Closing finds the entry by name again; it keeps nothing from the open but the handles.
      if (auto dispose = reinterpret_cast<abi::DisposeInterfaceFn>(
              os::ModuleSymbol(module_.get(), kSettingsDisposeInterface)))
        dispose(iface_);
    } else if (iface_) {
      dispose_(iface_);
    }
    module_.reset();
  }

  // 0 when the library is loaded and the printer's settings are open.
  uint32_t Open(const char16_t* printer) {
    char path[os::kPathRoom] = {};
    uint32_t needed = 0;
    if (!os::PrinterDriverDirectory(path, os::kPathRoom, &needed)) return FailureCode(os::kErrorInsufficientBuffer);
    path[os::kPathRoom - 1] = '\0';
    module_ = LoadFromDirectory(path, (std::string(kSettingsLibrarySubdir) + kSettingsLibrary).c_str());
    if (!module_) return FailureCode(os::kErrorModNotFound);

    auto get_interface =
        reinterpret_cast<abi::GetInterfaceFn>(os::ModuleSymbol(module_.get(), kSettingsGetInterface));
    if (!get_interface) return FailureCode(os::kErrorProcNotFound);
    dispose_ = reinterpret_cast<abi::DisposeInterfaceFn>(os::ModuleSymbol(module_.get(), kSettingsDisposeInterface));
    if (!dispose_) return FailureCode(os::kErrorProcNotFound);

    abi::Interface* iface = nullptr;
    if (uint32_t rc = get_interface(kSettingsInterfaceVersion, &iface); rc != 0) return rc;
    // A library that reports success without an interface gives us nothing to call.
    if (!iface) return os::kErrorProcNotFound;
    iface_ = iface;

    auto open = SlotOf<abi::Open>(iface_, abi::kOpen);
    if (!open) return os::kErrorProcNotFound;
    if (uint32_t rc = open(printer, &settings_); rc != 0) return rc;
    opened_ = true;
    return 0;
  }

  // The read mode goes with every read; its result does not matter.
  void ApplyReadMode() const {
    auto set_mode = SlotOf<abi::SetMode>(iface_, abi::kSetMode);
    if (!set_mode) return;
    if (g_alternate_read_mode.load() != 0)
      set_mode(settings_, 2, 0);
    else
      set_mode(settings_, 0, 2);
  }

  abi::GetText get_text() const { return SlotOf<abi::GetText>(iface_, abi::kGetText); }
  abi::GetValue get_value() const { return SlotOf<abi::GetValue>(iface_, abi::kGetValue); }
  uint64_t settings() const { return settings_; }

 private:
  os::UniqueModule module_;
  abi::DisposeInterfaceFn dispose_ = nullptr;
  abi::Interface* iface_ = nullptr;
  uint64_t settings_ = 0;
  bool opened_ = false;
};

// The printer name as UTF-16 in a zero-filled block of 2n+2 bytes.
class WideName {
 public:
  explicit WideName(const char* name)
      : chars_(std::strlen(name)), block_(os::LockedBlock::New{(chars_ + 1) * sizeof(char16_t)}) {
    if (!block_) {
      error_ = FailureCode(os::kErrorNotEnoughMemory);
      return;
    }
    int units = static_cast<int>(chars_ + 1);
    if (os::AnsiToUtf16(name, -1, block_.as<char16_t>(), units) == 0)
      // A name that did not convert would open another printer's settings.
      error_ = FailureCode(os::kErrorInvalidParameter);
  }
  uint32_t error() const { return error_; }
  const char16_t* get() const { return block_.as<char16_t>(); }

 private:
  size_t chars_;
  os::LockedBlock block_;
  uint32_t error_ = 0;
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Converts the text (up to its terminator, never past max_units) into dest.
// When it does not fit, whole characters are cut from its end until it does;
// dest always ends up as a terminated text, zero-padded to its size.
void ConvertInto(const char16_t* text, size_t max_units, char* dest, uint32_t dest_size) {
  if (dest_size == 0) return;
  const uint32_t room = dest_size - 1;
  size_t units = 0;
  while (units < max_units && text[units] != 0) ++units;

  int written = 0;
  if (room > 0) {
    // Every character takes at least one byte, and a surrogate pair is one character.
    size_t k = units < size_t{2} * room ? units : size_t{2} * room;
    for (; k > 0; --k) {
      if (k < units && IsHighSurrogate(text[k - 1])) continue;  // never split a pair
      written = os::Utf16ToAnsi(text, static_cast<int>(k), dest, static_cast<int>(room));
      if (written > 0 && static_cast<uint32_t>(written) <= room) break;
      written = 0;
    }
  }
  std::memset(dest + written, 0, dest_size - static_cast<uint32_t>(written));
}

// The text item's read on an open session: asks the size, then the text,
// and converts it into dest.
uint32_t ReadText(const SettingsSession& session, uint32_t item, char* dest, uint32_t dest_size) {
  abi::GetText get_text = session.get_text();
  if (!get_text) return os::kErrorProcNotFound;
  uint32_t needed = 0;
  uint32_t result = get_text(session.settings(), item, kSettingsScope, nullptr, 0, &needed);
  if (needed != 0) {
    os::LockedBlock text(os::LockedBlock::New{needed});
    if (!text) {
      result = FailureCode(os::kErrorNotEnoughMemory);
    } else {
      uint32_t needed_again = 0;
      result = get_text(session.settings(), item, kSettingsScope, text.as<char16_t>(), needed, &needed_again);
      // Also after a failed read: the destination then gets what the buffer holds.
      ConvertInto(text.as<char16_t>(), needed / sizeof(char16_t), dest, dest_size);
    }
  }
  return result;
}

uint32_t ReadFixed(const SettingsSession& session, uint32_t item, uint32_t scope, void* dest, uint32_t dest_size) {
  abi::GetValue get_value = session.get_value();
  if (!get_value) return os::kErrorProcNotFound;
  uint32_t needed = 0;
  return get_value(session.settings(), item, scope, kSettingsValueType, dest, dest_size, &needed);
}

// Every read whole: the name in UTF-16, the library loaded and the printer's
// settings opened, the read mode passed on; the read itself; everything
// closed and unloaded before it returns. Nothing is kept for the next read.
template <class Read>
uint32_t WithSettings(const char* printer, const void* dest, uint32_t dest_size, Read read) {
  if (!printer || (!dest && dest_size != 0)) return os::kErrorInvalidParameter;
  WideName name(printer);
  if (name.error() != 0) return name.error();
  SettingsLibraryTurn turn;
  SettingsSession session;
  if (uint32_t rc = session.Open(name.get()); rc != 0) return rc;
  session.ApplyReadMode();
  return read(session);
}

}  // namespace

SettingsLibraryTurn::SettingsLibraryTurn() { g_settings_library.lock(); }
SettingsLibraryTurn::~SettingsLibraryTurn() { g_settings_library.unlock(); }

void SetAlternateReadMode(uint32_t flag) { g_alternate_read_mode.store(flag != 0 ? 1 : 0); }
uint32_t AlternateReadMode() { return g_alternate_read_mode.load(); }

uint32_t ReadDriverString(const char* printer, uint32_t item, char* dest, uint32_t dest_size) {
  return WithSettings(printer, dest, dest_size,
                      [&](const SettingsSession& session) { return ReadText(session, item, dest, dest_size); });
}

uint32_t ReadDriverValue(const char* printer, uint32_t item, uint32_t scope, void* dest, uint32_t dest_size) {
  return WithSettings(printer, dest, dest_size,
                      [&](const SettingsSession& session) { return ReadFixed(session, item, scope, dest, dest_size); });
}

bool QueryPrintNotification(const char* printer, uint32_t* value) {
  if (!printer || !value) return false;
  os::UniqueModule module(os::ModuleLoad(kNotificationLibrary));
  // Not every driver installs it: its absence changes nothing in the job.
  trace::OptionalLibraryLoad(kNotificationLibrary, module.get());
  if (!module) return false;

  auto capability_of =
      reinterpret_cast<notification_abi::CapabilityFn>(os::ModuleSymbol(module.get(), kNotificationCapability));
  if (!capability_of) return false;
  uint32_t capability = 0;
  if (capability_of(printer, &capability) != 0 || (capability & kNotificationAvailableBits) == 0) return false;

  uint32_t v = 0;
  auto value_of = reinterpret_cast<notification_abi::ValueFn>(os::ModuleSymbol(module.get(), kNotificationValue));
  if (!value_of || value_of(&v) != 0) v = 0;
  module.reset();
  *value = v;
  return true;
}

}  // namespace tev::drivers
