// The result-file retrieval: one FTP dialogue in active mode per call.
#include "ftp/ftp_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "contract/settings.h"
#include "contract/store_contract.h"
#include "platform/os.h"
#include "platform/owners.h"
#include "trace/trace.h"

namespace tev::ftp {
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
namespace {

FtpTimeouts GetFtpTimeouts() {
  std::lock_guard lock(g_timeouts_mutex);
  return g_timeouts;
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

uint32_t MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left < UINT32_MAX ? static_cast<uint32_t>(left) : UINT32_MAX;
}

// The end of a wait of ms from now, or the later deadline if it comes first.
Clock::time_point Until(uint32_t ms, Clock::time_point deadline) {
  return std::min(Clock::now() + std::chrono::milliseconds(ms), deadline);
}

// A step's own time-out, cut short by the deadline it runs under.
uint32_t WaitFor(uint32_t step_ms, Clock::time_point deadline) {
  return std::min(step_ms, MillisecondsLeft(deadline));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool SameAddress(const os::Ipv4& a, const os::Ipv4& b) { return std::memcmp(a.bytes, b.bytes, 4) == 0; }

// The password setting, or the default when it is not set. False when the
// stored value cannot be sent as it is: too long for the command buffer, or
// with a control character that would end the command early.
bool ReadPassword(char (&password)[kMaxArgument + 1]) {
  std::memcpy(password, kDefaultPassword, sizeof kDefaultPassword);
  const os::UniqueKey key = contract::OpenSettingsToRead();
  if (!key) return true;
  // Room for the longest usable password, its terminator and one byte more,
  // so that a longer value is seen as too long.
  char value[kMaxArgument + 2] = {};
  uint32_t size = sizeof value;
  uint32_t rc = os::RegQueryValue(key.get(), contract::kValueResultFtpPassword, os::kRegSz, value, &size);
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

bool IsHostName(const char* host) {
  const char first = host[0];
  return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

// A name is looked up within wait_ms; an address is read as it stands.
bool ResolveDevice(const char* host, os::Ipv4* device, uint32_t wait_ms) {
  if (IsHostName(host)) return wait_ms > 0 && os::ResolveHostName(host, device, wait_ms);
  return ParseDottedIpv4(host, device);
}

// Steps 1 and 2 of the login; true when the device accepted the password.
bool LogIn(Control& control) {
  char password[kMaxArgument + 1];
  if (!ReadPassword(password)) {
    Wipe(password, sizeof password);
    return false;
  }
  int code = SendCommand(control, "USER", kUser);
  if (code < 400) code = SendCommand(control, "PASS", password);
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
  if (SendCommand(control, "TYPE", kBinaryType) != 200) return {};
  char line[kCommandBufferSize];
  if (!FormatPortCommand(line, local, listen_port) || SendCommand(control, line) != 200) return {};
  return listener;
}

// Receives the file on the data connection, all of it before the deadline.
// The first receive must bring data; further receives follow only until the
// mapped bytes are in, so a file that arrives in pieces is not read with
// zeros in its fields.
bool ReceiveFile(os::Socket data_socket, uint32_t wait_ms, Clock::time_point deadline,
                 uint8_t (&data)[kDataBufferSize]) {
  int n = os::SocketReceive(data_socket, data, static_cast<int>(kDataBufferSize), WaitFor(wait_ms, deadline));
  if (n <= 0) return false;
  size_t got = static_cast<size_t>(n);
  while (got < kMappedBytes) {
    n = os::SocketReceive(data_socket, data + got, static_cast<int>(kDataBufferSize - got),
                          WaitFor(wait_ms, deadline));
    if (n == 0) break;        // the whole file was shorter
    if (n < 0) return false;  // cut off in the middle, or too slow
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void ReplyReader::Begin() { *this = ReplyReader(); }

size_t ReplyReader::Take(const char* data, size_t size) {
  size_t i = 0;
  while (i < size && !ended()) {
    char c = data[i++];
    if (skipping_) {
      if (c == '\n' && skipped_cr_) skipping_ = false;
      skipped_cr_ = c == '\r';
      continue;
    }
    line_[size_++] = c;
    if (c == '\n' && size_ >= 2 && line_[size_ - 2] == '\r') {
      EndLine();
    } else if (size_ == kReplyBufferSize) {
      // Judged by what fits; a device that sends a whole buffer without a
      // line end has its code read from it, as from any first line.
      skipping_ = true;
      skipped_cr_ = c == '\r';
      EndLine();
    }
  }
  return i;
}

void ReplyReader::EndLine() {
  line_[size_] = '\0';
  if (lines_++ == 0) {
    const bool opens = size_ >= 4 && IsDigit(line_[0]) && IsDigit(line_[1]) && IsDigit(line_[2]) && line_[3] == '-';
    std::memcpy(opening_, line_, 3);
    // The first three characters only, read as a decimal number.
    char code[4] = {};
    std::memcpy(code, line_, size_ < 3 ? size_ : 3);
    code_ = static_cast<int>(std::strtol(code, nullptr, 10));
    complete_ = !opens;
  } else {
    complete_ = size_ >= 4 && std::memcmp(line_, opening_, 3) == 0 && line_[3] == ' ';
  }
  if (!complete_) size_ = 0;
}

int ReplyReader::Closed() {
  if (lines_ == 0 && size_ == 0 && !skipping_) return 0;
  // An unfinished last line counts as ended.
  if (!complete_ && size_ > 0 && !skipping_) EndLine();
  return complete_ ? code_ : kReplyFailed;
}

namespace {

// Reads one reply and returns its code (see ReplyReader); kReplyFailed when
// a receive fails or the reply does not end in time.
int ReadReply(Control& control) {
  const Clock::time_point end = Until(control.timeout_ms, control.deadline);
  ReplyReader& reader = control.reader;
  reader.Begin();
  for (;;) {
    control.next += reader.Take(control.received + control.next, control.end - control.next);
    if (reader.ended()) return reader.code();
    // Everything received is taken. The rest of an over-long last line is
    // dropped as far as it has come, without waiting for more of it.
    const bool only_rest = reader.code_known();
    const uint32_t left = MillisecondsLeft(end);
    if (left == 0) return only_rest ? reader.code() : kReplyFailed;
    int n = os::SocketReceive(control.socket.get(), control.received, static_cast<int>(sizeof control.received),
                              only_rest ? 0 : left);
    if (n < 0) return only_rest ? reader.code() : kReplyFailed;
    if (n == 0) return reader.Closed();
    control.next = 0;
    control.end = static_cast<size_t>(n);
  }
}

}  // namespace

int SendCommand(Control& control, const char* line) {
  const int code = os::SocketSend(control.socket.get(), line, static_cast<int>(std::strlen(line)),
                                  WaitFor(control.timeout_ms, control.deadline))
                       ? ReadReply(control)
                       : kReplyFailed;
  trace::FtpExchange(line, CarriesSecret(line), code, control.reader.line());
  return code;
}

bool CarriesSecret(const char* line) {
  for (const Command& c : kCommands) {
    const size_t n = std::strlen(c.verb);
    if (std::strncmp(line, c.verb, n) == 0 && (line[n] == ' ' || line[n] == '\r')) return c.carries_secret;
  }
  return true;
}

namespace {

// "VERB ARGUMENT" CR LF into line; false when it does not fit whole.
bool FormatCommand(char (&line)[kCommandBufferSize], const char* verb, const char* argument) {
  const int n = std::snprintf(line, sizeof line, "%s %s\r\n", verb, argument);
  return n > 0 && static_cast<size_t>(n) < sizeof line;
}

}  // namespace

int SendCommand(Control& control, const char* verb, const char* argument) {
  char line[kCommandBufferSize];
  const int code = FormatCommand(line, verb, argument) ? SendCommand(control, line) : kReplyFailed;
  Wipe(line, sizeof line);
  return code;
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

namespace {

// A step that failed: its status, and in the trace where and why.
int32_t Stopped(int32_t status, const char* step, uint32_t error = 0) {
  trace::FetchStopped(step, error);
  return status;
}

}  // namespace

int32_t Retrieve(const char* host, const char* file_name, uint8_t (&data)[kDataBufferSize]) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  const Clock::time_point deadline = Until(timeouts.fetch_ms, Clock::time_point::max());

  // The device: its name looked up and its connection made, each within
  // the connect time-out, and greeting with a code below 400.
  os::Ipv4 device;
  if (!ResolveDevice(host, &device, WaitFor(timeouts.connect_ms, deadline))) {
    if (!IsHostName(host)) return Stopped(kStatusUnreachable, "the host is neither a name nor a dotted IPv4 address");
    return Stopped(kStatusUnreachable, "the device's name was not looked up", os::LastError());
  }
  Control control;
  control.timeout_ms = timeouts.reply_ms;
  control.deadline = deadline;
  control.socket.reset(os::SocketOpen());
  if (!control.socket) return Stopped(kStatusUnreachable, "no socket", os::LastError());
  uint16_t port = os::ServicePort("ftp", "tcp");
  if (port == 0) port = kDefaultPort;
  if (!os::SocketConnect(control.socket.get(), device, port, WaitFor(timeouts.connect_ms, deadline))) {
    const uint32_t error = os::LastError();
    char step[64];
    std::snprintf(step, sizeof step, "no connection to %u.%u.%u.%u port %u", device.bytes[0], device.bytes[1],
                  device.bytes[2], device.bytes[3], port);
    return Stopped(kStatusUnreachable, step, error);
  }
  const int greeting = ReadReply(control);
  trace::FtpExchange(nullptr, false, greeting, control.reader.line());
  if (greeting >= 400) return Stopped(kStatusUnreachable, "the device did not greet");

  if (!LogIn(control)) return Stopped(kStatusLogin, "the device refused the login, or the password setting cannot be sent");

  if (SendCommand(control, "CWD", kResultDirectory) != 250) return Stopped(kStatusRetrieval, "no result folder");
  os::UniqueSocket listener = OfferDataPort(control);
  if (!listener) return Stopped(kStatusRetrieval, "no data port agreed");

  // A name too long for the line is refused by the caller already; a cut
  // command is never sent.
  if (SendCommand(control, "RETR", file_name) >= 400) return Stopped(kStatusRetrieval, "the device refused the file");

  // Only the device may deliver the file, and only within the transfer's deadline.
  const Clock::time_point transfer_end = Until(timeouts.transfer_ms, deadline);
  os::Ipv4 peer;
  os::UniqueSocket data_socket(os::SocketAccept(listener.get(), WaitFor(timeouts.data_ms, transfer_end), &peer));
  listener.reset();
  if (!data_socket) return Stopped(kStatusRetrieval, "no data connection in time");
  if (!SameAddress(peer, device)) return Stopped(kStatusRetrieval, "a data connection from another address");
  std::memset(data, 0, sizeof data);
  if (!ReceiveFile(data_socket.get(), timeouts.data_ms, transfer_end, data))
    return Stopped(kStatusRetrieval, "the file did not arrive whole in time");
  return kStatusOk;
}

}  // namespace tev::ftp
