// The fuzzer's socket seam: see device.h.
#include "device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/net.h"
#include "ftp/ftp_client.h"

namespace fuzzdevice {
namespace {

// Answers the client's socket calls from one global state, g, so a whole retrieval runs without a
// network. Play must come first: it resets g and points both streams at the script. SocketConnect
// and SocketAccept then record which socket is the control and which the data connection, and
// SocketReceive uses that to choose the stream that Receive cuts into reads. A call on a socket
// that is not open, or a malformed command, ends the process through Broken, which the fuzzer
// reports as a crash.
constexpr uint8_t kDevice[4] = {10, 1, 2, 3};
constexpr uint8_t kElsewhere[4] = {10, 9, 9, 9};

// Pieces still to be received on one connection.
struct Stream {
  const std::vector<std::string>* pieces = nullptr;
  size_t piece = 0;
  size_t offset = 0;  // into the current piece
  bool closes = true;
};

struct State {
  const Script* script = nullptr;
  std::set<tev::os::Socket> live;
  // Counts up and is never reused within one script, so a socket used after its close cannot pass
  // for a newer one.
  tev::os::Socket next_socket = 1;
  tev::os::Socket control = tev::os::kNoSocket;
  tev::os::Socket data = tev::os::kNoSocket;
  Stream control_in, data_in;
  int starts = 0;
};
State g;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "FTP client broke a rule: %s\n", what);
  std::abort();
}

void RequireLive(tev::os::Socket s) {
  if (!g.live.count(s)) Broken("a socket used that is not open");
}

tev::os::Socket NewSocket() {
  tev::os::Socket s = g.next_socket++;
  g.live.insert(s);
  return s;
}

// One receive: at most size bytes of the current piece; an empty piece is
// a receive that times out; after the last piece, closed or timed out.
int Receive(Stream& in, void* buf, int size) {
  if (size <= 0) Broken("a receive with no room");
  // The position stays at the end, so each further receive gets the same answer.
  if (in.piece == in.pieces->size()) return in.closes ? 0 : -1;
  const std::string& piece = (*in.pieces)[in.piece];
  // An empty piece is used up by a single time-out; the next receive goes on with the piece after
  // it.
  if (piece.empty()) {
    ++in.piece;
    return -1;
  }
  // A piece of 10 bytes read with room for 4 comes as 4, 4 and 2; two pieces are never joined in
  // one receive.
  size_t n = std::min(piece.size() - in.offset, static_cast<size_t>(size));
  // The room's last byte is touched, so that the sanitizer sees a room larger than its buffer.
  volatile char last = static_cast<char*>(buf)[size - 1];
  (void)last;
  std::memcpy(buf, piece.data() + in.offset, n);
  in.offset += n;
  // Moving on at once keeps offset short of the piece's end; otherwise the next receive would
  // return 0, which means closed.
  if (in.offset == piece.size()) {
    ++in.piece;
    in.offset = 0;
  }
  return static_cast<int>(n);
}

// Each command is one line that fits the command buffer.
void CheckCommand(const char* data, int size) {
  // The size is checked first because the next line reads the last two bytes.
  if (size < 2 || size >= static_cast<int>(tev::ftp::kCommandBufferSize)) Broken("a command of a wrong size");
  if (data[size - 2] != '\r' || data[size - 1] != '\n') Broken("a command without its CR LF");
  // A line end further in would make one send two commands on the wire.
  for (int i = 0; i < size - 2; ++i)
    if (data[i] == '\r' || data[i] == '\n' || data[i] == '\0') Broken("a line end or zero inside a command");
}

}  // namespace

void Play(const Script& script) {
  g = State();
  // Only pointers are kept, so the caller's script must outlive the retrieval.
  g.script = &script;
  g.control_in = {&script.control, 0, 0, script.control_closes};
  g.data_in = {&script.data, 0, 0, script.data_closes};
}

int LiveSockets() { return static_cast<int>(g.live.size()); }
int LiveStarts() { return g.starts; }

}  // namespace fuzzdevice

namespace tev::os {

using fuzzdevice::g;

bool NetStart(uint16_t, uint16_t* granted) {
  ++g.starts;
  *granted = 0x0101;
  return true;
}
void NetStop() { --g.starts; }

// Every name resolves to the device's address, the one SocketAccept reports unless the script
// wants a stranger.
bool ResolveHostName(const char*, Ipv4* address, uint32_t) {
  std::memcpy(address->bytes, fuzzdevice::kDevice, 4);
  return true;
}

uint16_t ServicePort(const char*, const char*) { return 21; }

Socket SocketOpen() { return fuzzdevice::NewSocket(); }

bool SocketClose(Socket s) {
  fuzzdevice::RequireLive(s);
  g.live.erase(s);
  return true;
}

bool SocketConnect(Socket s, const Ipv4&, uint16_t, uint32_t) {
  fuzzdevice::RequireLive(s);
  g.control = s;
  return true;
}

bool SocketBindAnyPort(Socket s) {
  fuzzdevice::RequireLive(s);
  return true;
}

bool SocketListen(Socket s, int) {
  fuzzdevice::RequireLive(s);
  return true;
}

bool SocketLocalAddress(Socket s, Ipv4* address, uint16_t* port) {
  fuzzdevice::RequireLive(s);
  std::memcpy(address->bytes, fuzzdevice::kDevice, 4);
  *port = 4242;
  return true;
}

Socket SocketAccept(Socket listener, uint32_t, Ipv4* peer) {
  fuzzdevice::RequireLive(listener);
  // No socket is made here, so the client has none to close for it.
  if (g.script->no_data_connection) return kNoSocket;
  std::memcpy(peer->bytes, g.script->data_from_elsewhere ? fuzzdevice::kElsewhere : fuzzdevice::kDevice, 4);
  g.data = fuzzdevice::NewSocket();
  return g.data;
}

bool SocketSend(Socket s, const void* data, int size, uint32_t) {
  fuzzdevice::RequireLive(s);
  if (s != g.control) fuzzdevice::Broken("a send on another connection than the control connection");
  fuzzdevice::CheckCommand(static_cast<const char*>(data), size);
  return true;
}

int SocketReceive(Socket s, void* buf, int size, uint32_t) {
  fuzzdevice::RequireLive(s);
  if (s == g.control) return fuzzdevice::Receive(g.control_in, buf, size);
  if (s == g.data) return fuzzdevice::Receive(g.data_in, buf, size);
  // A listening socket ends up here, since it is neither connection; Broken does not return, so no
  // value is needed.
  fuzzdevice::Broken("a receive on a socket that is no connection");
}

}  // namespace tev::os
