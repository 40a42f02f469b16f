// Host build sockets: real POSIX sockets, with the test controls of sim_net.h.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <cstdlib>
#include <set>
#include <thread>

#include "platform/net.h"
#include "platform/os.h"
#include "platform/sim/sim_net.h"

namespace tev::sim::net {
namespace {

// Runs the program's socket calls on real descriptors, while one shared state lets a test steer
// and observe them. The calls in tev::os that can be made to fail ask Injected before their POSIX
// work, and several record what was asked or opened. The control functions in tev::sim::net read
// or change that same state. Host names resolve from a table in it, not from DNS. Time-outs on
// sockets go through Wait, which polls the descriptor. Reset closes leftover descriptors and
// starts the state afresh.
enum class Services { Real, Set, Removed };

struct State {
  Services services = Services::Real;
  uint16_t ftp_port = 0;
  std::map<std::string, std::string> hosts;  // lower-case name -> dotted address
  std::vector<std::string> lookups;
  // Grows together with lookups, so entry i is the time-out given for name i.
  std::vector<uint32_t> lookup_waits;
  std::set<std::string> unanswered;  // lower-case names whose lookup never answers
  uint16_t granted = 0x0101;
  int calls[static_cast<int>(NetOp::Count)] = {};
  std::set<int> fail_at[static_cast<int>(NetOp::Count)];  // absolute call numbers
  std::vector<ConnectAttempt> connects;
  // Descriptors opened or accepted here and not yet closed.
  std::set<int> live;
  // A running total: closing a socket lowers the size of live but not this.
  int opened = 0;
  int starts = 0;
};

// Built on first use. The initialiser runs once, so Reset has to put the localhost entry back
// itself.
State& S() {
  static State state = [] {
    State s;
    s.hosts["localhost"] = "127.0.0.1";
    return s;
  }();
  return state;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// True when this call of op is one a test asked to fail.
bool Injected(NetOp op) {
  // Call numbers start at 1 and rise on every call, failed or not. Erasing the number makes a
  // planned failure strike once. No error number is set here.
  State& s = S();
  int i = static_cast<int>(op);
  int n = ++s.calls[i];
  return s.fail_at[i].erase(n) > 0;
}

}  // namespace

void Reset() {
  State& s = S();
  for (int fd : s.live) ::close(fd);  // a failed test may have left some
  // Replacing the whole state also zeroes the call counts and starts, drops planned faults and
  // goes back to the real service database.
  s = State{};
  s.hosts["localhost"] = "127.0.0.1";
}

void SetFtpServicePort(uint16_t port) {
  S().services = Services::Set;
  S().ftp_port = port;
}
void RemoveFtpService() { S().services = Services::Removed; }
void UseRealServices() { S().services = Services::Real; }

void AddHost(const std::string& name, const std::string& dotted_ipv4) { S().hosts[Lower(name)] = dotted_ipv4; }
const std::vector<std::string>& NameLookups() { return S().lookups; }
void NeverAnswer(const std::string& name) { S().unanswered.insert(Lower(name)); }
const std::vector<uint32_t>& LookupWaits() { return S().lookup_waits; }

void SetGrantedVersion(uint16_t version) { S().granted = version; }

// Turns a count from now into an absolute call number: after 2 calls of op, nth 1 stores 3, and
// the next call, which Injected numbers 3, fails.
void FailNth(NetOp op, int nth) {
  int i = static_cast<int>(op);
  S().fail_at[i].insert(S().calls[i] + nth);
}
// Call counts stay as they are; a later FailNth adds to them, so it still counts from its own
// moment.
void ClearFaults() {
  for (auto& f : S().fail_at) f.clear();
}

const std::vector<ConnectAttempt>& Connects() { return S().connects; }
int SocketsOpened() { return S().opened; }
int LiveSockets() { return static_cast<int>(S().live.size()); }
int LiveStarts() { return S().starts; }

}  // namespace tev::sim::net

namespace tev::os {
namespace {

using tev::sim::net::Injected;
using tev::sim::net::NetOp;
using tev::sim::net::S;

int Fd(Socket s) { return static_cast<int>(s); }

sockaddr_in ToSockaddr(const Ipv4& address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  std::memcpy(&sa.sin_addr, address.bytes, 4);
  return sa;
}

// Waits for events on fd; true when they came before the time-out.
bool Wait(int fd, short events, uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so a signal that interrupts poll does not stretch the wait: with
  // 500 ms asked and 200 gone, the next poll gets about 300.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    // Poll also reports errors and hang-ups this way, so true means the next call on fd has
    // something to tell, not that it will succeed.
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool SetBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

// The requested version plays no part in the answer. A start made to fail is not counted and
// leaves granted untouched, so it needs no NetStop.
bool NetStart(uint16_t version, uint16_t* granted) {
  if (Injected(NetOp::Start)) return false;
  ++S().starts;
  *granted = S().granted;
  return true;
}

void NetStop() { --S().starts; }

// The name and time-out are recorded before anything can fail, so failed lookups show in
// NameLookups too. An unanswered name is checked before the host table and wins over an entry
// there.
bool ResolveHostName(const char* name, Ipv4* address, uint32_t timeout_ms) {
  S().lookups.emplace_back(name);
  S().lookup_waits.push_back(timeout_ms);
  if (Injected(NetOp::Resolve)) return false;
  if (S().unanswered.count(tev::sim::net::Lower(name))) {
    // A lookup without end would hang the test program: that is the fault.
    if (timeout_ms > tev::sim::net::kLongestLookupWait) std::abort();
    // Uses up the caller's whole time-out in real time, then reports it as run out.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    tev::os::SetLastError(tev::os::kErrorWaitTimeout);
    return false;
  }
  auto it = S().hosts.find(tev::sim::net::Lower(name));
  if (it == S().hosts.end()) {
    tev::os::SetLastError(kErrorHostNotFound);
    return false;
  }
  in_addr a{};
  if (::inet_pton(AF_INET, it->second.c_str(), &a) != 1) return false;
  std::memcpy(address->bytes, &a, 4);
  return true;
}

// Only ftp over tcp can be overridden; other pairs go to the system's service database. The result
// is in host byte order, and 0 means the service is unknown.
uint16_t ServicePort(const char* service, const char* protocol) {
  bool ftp = std::strcmp(service, "ftp") == 0 && std::strcmp(protocol, "tcp") == 0;
  if (ftp && S().services == tev::sim::net::Services::Set) return S().ftp_port;
  if (ftp && S().services == tev::sim::net::Services::Removed) return 0;
  const servent* entry = ::getservbyname(service, protocol);
  return entry ? ntohs(static_cast<uint16_t>(entry->s_port)) : 0;
}

Socket SocketOpen() {
  if (Injected(NetOp::Open)) return kNoSocket;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  S().live.insert(fd);
  ++S().opened;
  return static_cast<Socket>(fd);
}

// The descriptor leaves live first, whatever close returns. Left there, its number could be given
// to another file and Reset would close that one.
bool SocketClose(Socket s) {
  S().live.erase(Fd(s));
  return ::close(Fd(s)) == 0;
}

bool SocketConnect(Socket s, const Ipv4& address, uint16_t port, uint32_t timeout_ms) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, address.bytes, text, sizeof text);
  // Recorded before the injected failure, so Connects lists attempts and not just successes.
  S().connects.push_back({text, port});
  if (Injected(NetOp::Connect)) return false;
  int fd = Fd(s);
  sockaddr_in sa = ToSockaddr(address, port);
  // A blocking connect would wait as long as the system likes; in non-blocking mode it returns at
  // once and Wait applies the caller's time-out.
  if (!SetBlocking(fd, false)) return false;
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (rc != 0) {
    // Winsock's numbers for what the caller may be told.
    auto failed = [](int err) {
      tev::os::SetLastError(err == ECONNREFUSED ? kErrorConnectionRefused : err == 0 ? kErrorConnectionTimedOut : 10000u + err);
      return false;
    };
    // EINPROGRESS means the connection is still being made; another error is already final.
    if (errno != EINPROGRESS) return failed(errno);
    const bool ready = Wait(fd, POLLOUT, timeout_ms);
    int err = 0;
    socklen_t len = sizeof err;
    // A refused connection makes the socket writable too, so only SO_ERROR tells success from
    // failure. No error and not ready means the time ran out, which failed receives as 0.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0 || !ready) return failed(err);
  }
  // SocketSend and SocketReceive have no branch for EAGAIN, so the connected socket goes back to
  // blocking mode.
  return SetBlocking(fd, true);
}

bool SocketBindAnyPort(Socket s) {
  if (Injected(NetOp::BindAnyPort)) return false;
  // The zero address means all interfaces, and port 0 lets the system choose; SocketLocalAddress
  // then tells which port it was.
  sockaddr_in sa = ToSockaddr(Ipv4{}, 0);
  return ::bind(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool SocketListen(Socket s, int backlog) {
  if (Injected(NetOp::Listen)) return false;
  return ::listen(Fd(s), backlog) == 0;
}

bool SocketLocalAddress(Socket s, Ipv4* address, uint16_t* port) {
  if (Injected(NetOp::LocalAddress)) return false;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return false;
  std::memcpy(address->bytes, &sa.sin_addr, 4);
  *port = ntohs(sa.sin_port);
  return true;
}

// A time-out and a failed accept both give kNoSocket. The accepted socket is counted like one from
// SocketOpen and needs its own SocketClose.
Socket SocketAccept(Socket listener, uint32_t timeout_ms, Ipv4* peer) {
  if (Injected(NetOp::Accept)) return kNoSocket;
  if (!Wait(Fd(listener), POLLIN, timeout_ms)) return kNoSocket;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int fd;
  do {
    fd = ::accept4(Fd(listener), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoSocket;
  S().live.insert(fd);
  ++S().opened;
  std::memcpy(peer->bytes, &sa.sin_addr, 4);
  return static_cast<Socket>(fd);
}

bool SocketSend(Socket s, const void* data, int size, uint32_t timeout_ms) {
  if (Injected(NetOp::Send)) return false;
  const char* p = static_cast<const char*>(data);
  // One send may take only part of the data: if 600 of 1000 bytes go, p moves on 600 and 400
  // remain. Each round gets the full time-out again, and size 0 succeeds without sending.
  while (size > 0) {
    if (!Wait(Fd(s), POLLOUT, timeout_ms)) return false;
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
    // default end the process.
    ssize_t n = ::send(Fd(s), p, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<int>(n);
  }
  return true;
}

// Returns the bytes read, which may be fewer than size, 0 when the peer has closed its side, and
// -1 on failure or time-out.
int SocketReceive(Socket s, void* buf, int size, uint32_t timeout_ms) {
  if (Injected(NetOp::Receive)) return -1;
  if (!Wait(Fd(s), POLLIN, timeout_ms)) return -1;
  ssize_t n;
  do {
    n = ::recv(Fd(s), buf, static_cast<size_t>(size), 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

}  // namespace tev::os
