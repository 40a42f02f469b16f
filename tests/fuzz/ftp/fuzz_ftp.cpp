// libFuzzer target: one whole result retrieval against a device whose every
// byte comes from the input: the replies on the control connection, cut into
// receives as the input says, and the file on the data connection. The
// client must end with a status of its own and fields that are terminated,
// every socket closed, every command one line, and no access past a buffer.
//
// Input: a flags byte, then pieces, each a kind byte and its bytes.
//   flags bit 0: the control connection times out after its last piece
//                (else the device closes it); bit 1: the same for the data
//                connection; bit 2: no data connection comes; bit 3: it
//                comes from another address.
//   kind bit 0: a data piece (else a control piece); bit 1: a two-byte
//   length follows (little-endian, else one byte). A piece of length 0 is a
//   receive that times out.
// Seeds (seeds/) are whole dialogues made by make_seeds.py.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device.h"
#include "ftp/ftp_client.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "FTP retrieval invariant broken: %s\n", what);
    std::abort();
  }
}

fuzzdevice::Script Parse(const uint8_t* data, size_t size) {
  fuzzdevice::Script script;
  if (size == 0) return script;
  const uint8_t flags = data[0];
  script.control_closes = !(flags & 1);
  script.data_closes = !(flags & 2);
  script.no_data_connection = flags & 4;
  script.data_from_elsewhere = flags & 8;
  size_t at = 1;
  while (at < size) {
    const uint8_t kind = data[at++];
    size_t length = 0;
    if (kind & 2) {
      if (size - at < 2) break;
      length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
      at += 2;
    } else {
      if (at == size) break;
      length = data[at++];
    }
    if (length > size - at) length = size - at;
    std::string piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    (kind & 1 ? script.data : script.control).push_back(std::move(piece));
  }
  return script;
}

// The reader alone over the same bytes: progress on every call, and its
// line always terminated inside its buffer.
void ReadAllReplies(const fuzzdevice::Script& script) {
  tev::ftp::ReplyReader reader;
  reader.Begin();
  for (const std::string& piece : script.control) {
    size_t at = 0;
    while (at < piece.size()) {
      size_t n = reader.Take(piece.data() + at, piece.size() - at);
      Require(n > 0 && n <= piece.size() - at, "the reader took nothing, or more than it was given");
      at += n;
      Require(std::memchr(reader.line(), 0, tev::ftp::kReplyBufferSize + 1) != nullptr, "line not terminated");
      if (reader.ended()) reader.Begin();
    }
  }
  reader.Closed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzdevice::Script script = Parse(data, size);
  ReadAllReplies(script);
  fuzzdevice::Play(script);

  uint8_t file[tev::ftp::kDataBufferSize];
  const int32_t status = tev::ftp::Retrieve("faxdevice", "r0001.dat", file);
  Require(status == 0 || status == tev::ftp::kStatusUnreachable || status == tev::ftp::kStatusLogin ||
              status == tev::ftp::kStatusRetrieval,
          "a status that names no step");
  Require(fuzzdevice::LiveSockets() == 0, "a socket left open");
  if (status == 0) {
    Require(!script.data.empty() && !script.no_data_connection && !script.data_from_elsewhere,
            "a file from nowhere");
    SendResult result;
    std::memset(&result, 0x5A, sizeof result);
    tev::ftp::ParseSendResult(file, &result);
    Require(result.Status == 0, "Status of a success");
    Require(std::memchr(result.Text32, 0, sizeof result.Text32) != nullptr, "Text32 not terminated");
    Require(result.Char28[1] == 0 && result.Char29[1] == 0, "Char28 or Char29 not terminated");
  }
  return 0;
}
