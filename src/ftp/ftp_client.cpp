// The result-file retrieval: one FTP dialogue in active mode per call.
#include "ftp/ftp_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/os.h"
#include "platform/owners.h"

namespace tev {
namespace {

std::mutex g_timeouts_mutex;  // retrievals on other threads read them
FtpTimeouts g_timeouts = kDefaultFtpTimeouts;

// Clears a buffer that held the password so that no copy outlives its use.
void Wipe(char* p, size_t n) {
  volatile char* v = p;
  while (n--) *v++ = 0;
}

bool IsControlCharacter(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void SetFtpTimeouts(const FtpTimeouts& timeouts) {
  std::lock_guard lock(g_timeouts_mutex);
  g_timeouts = timeouts;
}
FtpTimeouts GetFtpTimeouts() {
  std::lock_guard lock(g_timeouts_mutex);
  return g_timeouts;
}

namespace ftp {
namespace {

using Clock = std::chrono::steady_clock;

uint32_t MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

bool EndsWithCrLf(const char* text, size_t size) {
  return size >= 2 && text[size - 2] == '\r' && text[size - 1] == '\n';
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool SameAddress(const os::Ipv4& a, const os::Ipv4& b) { return std::memcmp(a.bytes, b.bytes, 4) == 0; }

// The password setting, or the default when it is not set. False when the
// stored value cannot be sent as it is: too long for the command buffer, or
// with a control character that would end the command early.
bool ReadPassword(char (&password)[kMaxArgument + 1]) {
  std::memcpy(password, kDefaultPassword, sizeof kDefaultPassword);
  os::UniqueKey key(os::RegCreateUserKey(kSettingsKey, os::KeyAccess::QueryValue));
  if (!key) return true;
  // Room for the longest usable password, its terminator and one byte more,
  // so that a longer value is seen as too long.
  char value[kMaxArgument + 2] = {};
  uint32_t size = sizeof value;
  uint32_t rc = os::RegQueryValue(key.get(), kPasswordValue, os::kRegSz, value, &size);
  if (rc == os::kErrorFileNotFound) return true;
  bool usable = rc == 0;
  size_t length = 0;
  if (usable) {
    if (size > sizeof value) size = sizeof value;
    while (length < size && value[length] != '\0') ++length;
    usable = length <= kMaxArgument;
    for (size_t i = 0; usable && i < length; ++i) usable = !IsControlCharacter(static_cast<unsigned char>(value[i]));
  }
  if (usable) {
    std::memcpy(password, value, length);
    password[length] = '\0';
  }
  Wipe(value, sizeof value);
  return usable;
}

bool ResolveDevice(const char* host, os::Ipv4* device) {
  char first = host[0];
  bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  if (letter) return os::ResolveHostName(host, device);
  return ParseDottedIpv4(host, device);
}

// Steps 1 and 2 of the login; true when the device accepted the password.
bool LogIn(Control& control) {
  char password[kMaxArgument + 1];
  if (!ReadPassword(password)) {
    Wipe(password, sizeof password);
    return false;
  }
  int code = SendCommand(control, "USER printctrl\r\n");
  if (code < 400) {
    char line[kCommandBufferSize];
    std::snprintf(line, sizeof line, "PASS %s\r\n", password);
    code = SendCommand(control, line);
    Wipe(line, sizeof line);
  }
  Wipe(password, sizeof password);
  return code == 230;
}

// Opens the data listener and sends TYPE I and PORT; the listener, or none.
os::UniqueSocket OfferDataPort(Control& control) {
  os::UniqueSocket listener(os::SocketOpen());
  if (!listener || !os::SocketBindAnyPort(listener.get()) || !os::SocketListen(listener.get(), 1)) return {};
  os::Ipv4 any;
  uint16_t listen_port = 0;
  os::Ipv4 local;
  uint16_t control_port = 0;
  if (!os::SocketLocalAddress(listener.get(), &any, &listen_port) ||
      !os::SocketLocalAddress(control.socket.get(), &local, &control_port))
    return {};
  if (SendCommand(control, "TYPE I\r\n") != 200) return {};
  char line[kCommandBufferSize];
  if (!FormatPortCommand(line, local, listen_port) || SendCommand(control, line) != 200) return {};
  return listener;
}

// Receives the file on the data connection. The first receive must bring
// data; further receives follow only until the mapped bytes are in, so a
// file that arrives in pieces is not read with zeros in its fields.
bool ReceiveFile(os::Socket data_socket, uint32_t timeout_ms, uint8_t (&data)[kDataBufferSize]) {
  int n = os::SocketReceive(data_socket, data, static_cast<int>(kDataBufferSize), timeout_ms);
  if (n <= 0) return false;
  size_t got = static_cast<size_t>(n);
  while (got < kMappedBytes) {
    n = os::SocketReceive(data_socket, data + got, static_cast<int>(kDataBufferSize - got), timeout_ms);
    if (n == 0) break;    // the whole file was shorter
    if (n < 0) return false;  // cut off in the middle
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int ReadReply(Control& control) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(control.timeout_ms);
  size_t got = 0;
  int n = 0;
  while (got < kReplyBufferSize) {
    n = os::SocketReceive(control.socket.get(), control.reply + got, static_cast<int>(kReplyBufferSize - got),
                          MillisecondsLeft(deadline));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (EndsWithCrLf(control.reply, got)) break;
  }
  if (n < 0) return kReplyFailed;
  control.reply[got] = '\0';
  // The code is the first three characters only, read as a decimal number.
  char code[4] = {};
  std::memcpy(code, control.reply, got < 3 ? got : 3);
  return static_cast<int>(std::strtol(code, nullptr, 10));
}

int SendCommand(Control& control, const char* line) {
  if (!os::SocketSend(control.socket.get(), line, static_cast<int>(std::strlen(line)), control.timeout_ms))
    return kReplyFailed;
  return ReadReply(control);
}

void ParseSendResult(const uint8_t* data, SendResult* result) {
  std::memset(result, 0, sizeof *result);
  result->Word14 = BigEndian16(data + 14);
  result->Word20 = BigEndian16(data + 20);
  result->Word22 = BigEndian16(data + 22);
  result->Char28[0] = static_cast<char>(data[28]);
  result->Char29[0] = static_cast<char>(data[29]);
  for (size_t i = 0; i < 8 && data[32 + i] != 0; ++i) result->Text32[i] = static_cast<char>(data[32 + i]);
}

bool FileNameAcceptable(const char* name) {
  size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    if (length == kMaxArgument) return false;
    if (IsControlCharacter(static_cast<unsigned char>(name[length]))) return false;
  }
  return true;
}

bool ParseDottedIpv4(const char* text, os::Ipv4* address) {
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    int value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 3) {
      value = value * 10 + (*p++ - '0');
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    address->bytes[part] = static_cast<uint8_t>(value);
  }
  return *p == '\0';
}

bool FormatPortCommand(char (&line)[kCommandBufferSize], const os::Ipv4& address, uint16_t port) {
  const uint8_t* h = address.bytes;
  int n = std::snprintf(line, sizeof line, "PORT %d,%d,%d,%d,%d,%d\r\n", h[0], h[1], h[2], h[3], port >> 8, port & 0xFF);
  return n > 0 && static_cast<size_t>(n) < sizeof line;
}

int32_t Retrieve(const char* host, const char* file_name, uint8_t (&data)[kDataBufferSize]) {
  const FtpTimeouts timeouts = GetFtpTimeouts();

  // The device: reachable, and greeting with a code below 400.
  os::Ipv4 device;
  if (!ResolveDevice(host, &device)) return kStatusUnreachable;
  Control control;
  control.timeout_ms = timeouts.reply_ms;
  control.socket.reset(os::SocketOpen());
  if (!control.socket) return kStatusUnreachable;
  uint16_t port = os::ServicePort("ftp", "tcp");
  if (port == 0) port = kDefaultPort;
  if (!os::SocketConnect(control.socket.get(), device, port, timeouts.connect_ms)) return kStatusUnreachable;
  if (ReadReply(control) >= 400) return kStatusUnreachable;

  if (!LogIn(control)) return kStatusLogin;

  if (SendCommand(control, "CWD /printer/teldoc_rslt\r\n") != 250) return kStatusRetrieval;
  os::UniqueSocket listener = OfferDataPort(control);
  if (!listener) return kStatusRetrieval;

  char line[kCommandBufferSize];
  if (std::snprintf(line, sizeof line, "%s %s\r\n", "RETR", file_name) >= static_cast<int>(sizeof line))
    return kStatusRetrieval;  // refused by the caller already; never send a cut command
  if (SendCommand(control, line) >= 400) return kStatusRetrieval;

  // Only the device may deliver the file.
  os::Ipv4 peer;
  os::UniqueSocket data_socket(os::SocketAccept(listener.get(), timeouts.data_ms, &peer));
  listener.reset();
  if (!data_socket || !SameAddress(peer, device)) return kStatusRetrieval;
  std::memset(data, 0, sizeof data);
  if (!ReceiveFile(data_socket.get(), timeouts.data_ms, data)) return kStatusRetrieval;
  return 0;
}

}  // namespace ftp
}  // namespace tev
