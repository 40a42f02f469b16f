// The FTP client that fetches a device's result file: active mode, one file
// per call, every buffer owned by the call so that two retrievals never share
// one. The pieces are exposed for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/net.h"
#include "tevapi.h"

namespace tev {

// How long a retrieval waits for the device, in milliseconds.
struct FtpTimeouts {
  uint32_t connect_ms;  // the control connection to be set up
  uint32_t reply_ms;    // each whole reply (and each command to be sent)
  uint32_t data_ms;     // the data connection to arrive, and each receive on it
};
inline constexpr FtpTimeouts kDefaultFtpTimeouts = {5000, 5000, 5000};

// Process-wide; meant for tests, which shorten them.
void SetFtpTimeouts(const FtpTimeouts& timeouts);
FtpTimeouts GetFtpTimeouts();

namespace ftp {

inline constexpr size_t kReplyBufferSize = 2048;   // reply text, without its terminator
inline constexpr size_t kCommandBufferSize = 100;  // one command line, CR LF and terminator
inline constexpr size_t kDataBufferSize = 4096;
// The bytes of the result file that are mapped onto SendResult.
inline constexpr size_t kMappedBytes = 40;
// The longest argument that fits in the command buffer after a four-letter
// verb and its blank, with CR LF and terminator.
inline constexpr size_t kMaxArgument = kCommandBufferSize - sizeof("RETR \r\n");  // 92

// Reply code of a failed send or receive; no step accepts it.
inline constexpr int kReplyFailed = 999;

// Status codes written into SendResult on failure.
inline constexpr int32_t kStatusUnreachable = 100;
inline constexpr int32_t kStatusLogin = 101;
inline constexpr int32_t kStatusRetrieval = 102;

inline constexpr char kUser[] = "printctrl";
inline constexpr char kResultDirectory[] = "/printer/teldoc_rslt";
inline constexpr char kDefaultPassword[] = "mobrilt";
inline constexpr char kSettingsKey[] = "Software\\KOVRA\\TELDOC";
inline constexpr char kPasswordValue[] = "ResultFtpPassword";
inline constexpr uint16_t kDefaultPort = 21;

// The control connection with its reply buffer.
struct Control {
  os::UniqueSocket socket;
  uint32_t timeout_ms = 0;
  char reply[kReplyBufferSize + 1] = {};
};

// Reads one reply and returns its code: the decimal number in its first
// three characters, 0 when the device closed the connection without a word,
// kReplyFailed when a receive fails or the reply does not end in time.
int ReadReply(Control& control);
// Sends the command line and returns the code of the reply to it.
int SendCommand(Control& control, const char* line);

// Fills the whole record from the first kMappedBytes of data; Status becomes 0.
void ParseSendResult(const uint8_t* data, SendResult* result);

// A file name the device can be asked for: no control character that could
// end the command early, and short enough for the command buffer.
bool FileNameAcceptable(const char* name);

// "a.b.c.d", four decimal numbers of 0 to 255 and nothing else.
bool ParseDottedIpv4(const char* text, os::Ipv4* address);

// The PORT line for a local address and a listener port; false if it does not fit.
bool FormatPortCommand(char (&line)[kCommandBufferSize], const os::Ipv4& address, uint16_t port);

// The whole dialogue; 0, or the status of the step that failed. The socket
// layer must be started. On success data holds what the device sent.
int32_t Retrieve(const char* host, const char* file_name, uint8_t (&data)[kDataBufferSize]);

}  // namespace ftp
}  // namespace tev
