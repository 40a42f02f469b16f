// The FTP client that fetches a device's result file: active mode, one file
// per call, every buffer owned by the call so that two retrievals never share
// one. The pieces are exposed for the tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/net.h"
#include "tevapi.h"

namespace tev::ftp {

// How long a retrieval waits for the device, in milliseconds. The step
// time-outs bound each wait; the two deadlines bound the sum of them, so a
// device that answers just in time, again and again, cannot hold the call.
struct FtpTimeouts {
  uint32_t connect_ms = 5000;    // the device's name to be looked up, and the control connection to be set up
  uint32_t reply_ms = 5000;      // each whole reply (and each command to be sent)
  uint32_t data_ms = 5000;       // the data connection to arrive, and each receive on it
  uint32_t transfer_ms = 30000;  // the whole data transfer: its connection and every receive
  uint32_t fetch_ms = 60000;     // the whole retrieval, from the connect to the last byte
};
inline constexpr FtpTimeouts kDefaultFtpTimeouts = {};

// Process-wide; meant for tests, which shorten them.
void SetFtpTimeouts(const FtpTimeouts& timeouts);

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

// Retrieve's answer, and the status written into SendResult on failure.
inline constexpr int32_t kStatusOk = TEV_SEND_STATUS_OK;
inline constexpr int32_t kStatusUnreachable = TEV_SEND_STATUS_UNREACHABLE;
inline constexpr int32_t kStatusLogin = TEV_SEND_STATUS_LOGIN;
inline constexpr int32_t kStatusRetrieval = TEV_SEND_STATUS_RETRIEVAL;

// What the client says in its dialogue, and to whom.
inline constexpr char kBinaryType[] = "I";
inline constexpr char kUser[] = "printctrl";
inline constexpr char kResultDirectory[] = "/printer/teldoc_rslt";
inline constexpr char kDefaultPassword[] = "mobrilt";
inline constexpr uint16_t kDefaultPort = 21;

// Takes replies apart as RFC 959 (4.2) writes them: lines end in CR LF; a
// first line that begins with three digits and a hyphen opens a multi-line
// reply, which ends with the line that begins with the same digits and a
// blank; any other first line is the whole reply. The code is the decimal
// number in the first three characters of the first line. Only the current
// line is kept, so a reply of any length can be read. A line longer than the
// buffer is judged by the part that fits; its rest is skipped, never taken
// for a line of its own.
class ReplyReader {
 public:
  // Forgets the reply before; the next bytes begin a new one.
  void Begin();
  // Takes the bytes that belong to the reply and returns how many it took:
  // all of them, or those up to the end of the reply.
  size_t Take(const char* data, size_t size);
  // The reply has ended, its last line whole.
  bool ended() const { return complete_ && !skipping_; }
  // The reply's code is known; only the rest of an over-long last line may
  // still be coming.
  bool code_known() const { return complete_; }
  int code() const { return code_; }
  // The device closed the connection: the code of the reply; 0 when it said
  // nothing, kReplyFailed when it stopped inside a multi-line reply.
  int Closed();
  // The current line, or the last line of an ended reply (with its CR LF).
  const char* line() const { return line_; }

 private:
  void EndLine();

  char line_[kReplyBufferSize + 1] = {};
  size_t size_ = 0;       // bytes of the current line in line_
  size_t lines_ = 0;      // lines ended so far
  char opening_[3] = {};  // the digits of a multi-line reply
  bool skipping_ = false;    // dropping the rest of an over-long line
  bool skipped_cr_ = false;  // the last byte dropped was a CR
  bool complete_ = false;
  int code_ = 0;
};

// The control connection: its reader, and the bytes received after the end
// of the last reply, which belong to the next.
struct Control {
  os::UniqueSocket socket;
  uint32_t timeout_ms = 0;  // for each reply, and for each command to be sent
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();  // of the fetch
  ReplyReader reader;
  char received[kReplyBufferSize] = {};
  size_t next = 0;  // received[next, end) is still to be read
  size_t end = 0;
};

// The commands of the dialogue, and which of them carry a secret. The trace
// never shows a secret's argument, nor the reply to it (a device may echo
// it); a command missing here is taken to carry one.
struct Command {
  const char* verb;
  bool carries_secret;
};
inline constexpr Command kCommands[] = {
    {"USER", false}, {"PASS", true}, {"CWD", false}, {"TYPE", false}, {"PORT", false}, {"RETR", false},
};
// Whether the command line (its verb) carries a secret.
bool CarriesSecret(const char* line);

// Sends the command line and returns the code of the reply to it.
int SendCommand(Control& control, const char* line);
// Sends "VERB ARGUMENT" CR LF and returns the code of the reply; kReplyFailed,
// with nothing sent, when the line would not fit the command buffer. The
// line is wiped after sending, as it may carry the password.
int SendCommand(Control& control, const char* verb, const char* argument);

// Fills the whole record from the first kMappedBytes of data; Status becomes 0.
void ParseSendResult(const uint8_t* data, SendResult* result);

// A file name the device can be asked for: no control character that could
// end the command early, and short enough for the command buffer.
bool FileNameAcceptable(const char* name);

// "a.b.c.d", four decimal numbers of 0 to 255 and nothing else.
bool ParseDottedIpv4(const char* text, os::Ipv4* address);

// The PORT line for a local address and a listener port; false if it does not fit.
bool FormatPortCommand(char (&line)[kCommandBufferSize], const os::Ipv4& address, uint16_t port);

// The whole dialogue; kStatusOk, or the status of the step that failed. The socket
// layer must be started. On success data holds what the device sent.
int32_t Retrieve(const char* host, const char* file_name, uint8_t (&data)[kDataBufferSize]);

}  // namespace tev::ftp
