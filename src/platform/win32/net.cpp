// Winsock stream sockets for the FTP client: IPv4, every wait bounded.
#include <cstring>
#include <new>

#include "platform/net.h"
#include "platform/win32/win.h"

namespace tev::os {
namespace {

// Carries TCP byte streams over IPv4, with select bounding the wait before a blocking call.
// NetStart must succeed before the other calls, and each success needs its own NetStop. A client
// socket goes from SocketOpen to SocketConnect; a listening one goes through SocketBindAnyPort,
// SocketListen and SocketAccept. Connected and accepted sockets then use SocketSend and
// SocketReceive until SocketClose. The assert is needed because handles are cast between the two
// types with their values unchanged.
static_assert(sizeof(Socket) == sizeof(SOCKET) && kNoSocket == INVALID_SOCKET, "seam sockets are Winsock's");

SOCKET Sock(Socket s) { return static_cast<SOCKET>(s); }

sockaddr_in ToSockaddr(const Ipv4& address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = ::htons(port);
  std::memcpy(&sa.sin_addr, address.bytes, 4);
  return sa;
}

timeval ToTimeval(uint32_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<long>(ms / 1000);
  // The remainder becomes microseconds: 2500 ms gives tv_sec 2 and tv_usec 500000.
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  return tv;
}

enum class Wait { Read, Write, Connect };

// Waits until s can be read or written, or its connect has completed; false
// on time-out or error. Winsock also flags urgent (out-of-band) data in the
// exception set, so that set means failure only for a connect, where it is
// how Windows reports a refused one.
bool Ready(SOCKET s, Wait wait, uint32_t timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  const bool read = wait == Wait::Read;
  const bool connect = wait == Wait::Connect;
  timeval tv = ToTimeval(timeout_ms);
  // Winsock ignores the first argument. select leaves only the ready sockets in the sets, so
  // FD_ISSET afterwards tells which condition ended the wait.
  int n = ::select(0, read ? &set : nullptr, read ? nullptr : &set, connect ? &failed : nullptr, &tv);
  return n > 0 && FD_ISSET(s, &set) && !(connect && FD_ISSET(s, &failed));
}

bool SetBlocking(SOCKET s, bool blocking) {
  u_long nonblocking = blocking ? 0 : 1;
  return ::ioctlsocket(s, FIONBIO, &nonblocking) == 0;
}

}  // namespace

bool NetStart(uint16_t version, uint16_t* granted) {
  WSADATA data{};
  if (::WSAStartup(version, &data) != 0) return false;
  if (granted) *granted = data.wVersion;
  return true;
}

void NetStop() { ::WSACleanup(); }

namespace {

constexpr size_t kLookupNameRoom = 256;  // the longest DNS name and its terminator

// One name lookup, shared by the caller that waits for it and the worker
// thread that makes it. Whichever lets go last frees it, so a worker that
// answers after the caller stopped waiting writes only into what is still
// its own.
struct Lookup {
  volatile LONG refs = 2;
  HANDLE answered = nullptr;  // manual-reset event, set by the worker when done
  HMODULE module = nullptr;   // this library, kept loaded while the worker runs
  bool found = false;
  int error = WSAHOST_NOT_FOUND;  // why it was not found
  Ipv4 address;
  char name[kLookupNameRoom] = {};
};

void Release(Lookup* lookup) {
  if (::InterlockedDecrement(&lookup->refs) != 0) return;
  ::CloseHandle(lookup->answered);
  delete lookup;
}

DWORD WINAPI LookupWorker(void* param) {
  auto* lookup = static_cast<Lookup*>(param);
  HMODULE module = lookup->module;
  // Its own start of the socket layer: the caller may stop its own before
  // the system answers.
  WSADATA data{};
  if (::WSAStartup(MAKEWORD(1, 1), &data) == 0) {
    const hostent* host = ::gethostbyname(lookup->name);  // per-thread answer, read here only
    if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list[0]) {
      std::memcpy(lookup->address.bytes, host->h_addr_list[0], 4);
      lookup->found = true;
    } else {
      lookup->error = ::WSAGetLastError();
    }
    ::WSACleanup();
  }
  ::SetEvent(lookup->answered);
  Release(lookup);
  // The library may have been unloaded by the caller meanwhile but for our reference.
  ::FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

bool ResolveHostName(const char* name, Ipv4* address, uint32_t timeout_ms) {
  if (!name || !address) return false;
  const size_t length = ::strnlen(name, kLookupNameRoom);
  if (length == kLookupNameRoom) return false;

  // The system's lookup has no time-out of its own: it runs on a worker
  // thread that this call stops waiting for at the time-out.
  auto* lookup = new (std::nothrow) Lookup;
  if (!lookup) return false;
  std::memcpy(lookup->name, name, length);
  lookup->answered = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!lookup->answered ||
      !::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const char*>(&LookupWorker),
                            &lookup->module)) {
    if (lookup->answered) ::CloseHandle(lookup->answered);
    delete lookup;
    return false;
  }
  HANDLE worker = ::CreateThread(nullptr, 64 * 1024, LookupWorker, lookup, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!worker) {
    ::FreeLibrary(lookup->module);
    ::CloseHandle(lookup->answered);
    delete lookup;
    return false;
  }
  ::CloseHandle(worker);

  const bool answered = ::WaitForSingleObject(lookup->answered, timeout_ms) == WAIT_OBJECT_0;
  const bool found = answered && lookup->found;
  if (found) *address = lookup->address;
  const DWORD error = answered ? static_cast<DWORD>(lookup->error) : WAIT_TIMEOUT;
  Release(lookup);
  if (!found) ::SetLastError(error);
  return found;
}

uint16_t ServicePort(const char* service, const char* protocol) {
  const servent* entry = ::getservbyname(service, protocol);
  // The entry holds the port in network byte order; 0 stands for a service that was not found.
  return entry ? ::ntohs(static_cast<u_short>(entry->s_port)) : 0;
}

Socket SocketOpen() { return static_cast<Socket>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }

bool SocketClose(Socket s) { return ::closesocket(Sock(s)) == 0; }

bool SocketConnect(Socket s, const Ipv4& address, uint16_t port, uint32_t timeout_ms) {
  sockaddr_in sa = ToSockaddr(address, port);
  if (!SetBlocking(Sock(s), false)) return false;
  if (::connect(Sock(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    // A refused connection shows in the failed set (Windows) or as SO_ERROR;
    // the last error says which failure it was.
    const int started = ::WSAGetLastError();
    if (started != WSAEWOULDBLOCK) return ::SetLastError(started), false;
    const bool ready = Ready(Sock(s), Wait::Connect, timeout_ms);
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(Sock(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) err = ::WSAGetLastError();
    if (err != 0) return ::SetLastError(static_cast<DWORD>(err)), false;
    if (!ready) return ::SetLastError(WSAETIMEDOUT), false;
  }
  return SetBlocking(Sock(s), true);
}

bool SocketBindAnyPort(Socket s) {
  // The zero address binds all local interfaces and port 0 lets the system pick a free one, which
  // SocketLocalAddress can read back.
  sockaddr_in sa = ToSockaddr(Ipv4{}, 0);
  return ::bind(Sock(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool SocketListen(Socket s, int backlog) { return ::listen(Sock(s), backlog) == 0; }

bool SocketLocalAddress(Socket s, Ipv4* address, uint16_t* port) {
  sockaddr_in sa{};
  int len = sizeof sa;
  if (::getsockname(Sock(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return false;
  std::memcpy(address->bytes, &sa.sin_addr, 4);
  *port = ::ntohs(sa.sin_port);
  return true;
}

Socket SocketAccept(Socket listener, uint32_t timeout_ms, Ipv4* peer) {
  if (!Ready(Sock(listener), Wait::Read, timeout_ms)) return kNoSocket;
  sockaddr_in sa{};
  int len = sizeof sa;
  SOCKET s = ::accept(Sock(listener), reinterpret_cast<sockaddr*>(&sa), &len);
  if (s == INVALID_SOCKET) return kNoSocket;
  if (peer) std::memcpy(peer->bytes, &sa.sin_addr, 4);
  return static_cast<Socket>(s);
}

bool SocketSend(Socket s, const void* data, int size, uint32_t timeout_ms) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // send may take only part of the data, so the loop goes on with the rest: of 1000 bytes with
    // 600 taken, 400 remain. The time limit starts afresh in each round.
    if (!Ready(Sock(s), Wait::Write, timeout_ms)) return false;
    int n = ::send(Sock(s), p, size, 0);
    if (n <= 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

int SocketReceive(Socket s, void* buf, int size, uint32_t timeout_ms) {
  if (!Ready(Sock(s), Wait::Read, timeout_ms)) return -1;
  int n = ::recv(Sock(s), static_cast<char*>(buf), size, 0);
  // With a non-zero size, 0 means the peer has closed its sending side; a time-out and an error
  // both give -1.
  return n == SOCKET_ERROR ? -1 : n;
}

}  // namespace tev::os
