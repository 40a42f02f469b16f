// Stream sockets for the FTP client, in the library's own terms: IPv4 only,
// every wait bounded by a time-out in milliseconds. win32/ speaks Winsock,
// sim/ real POSIX sockets on the host.
#pragma once

#include <cstdint>

#include "platform/unique.h"

namespace tev::os {

using Socket = uintptr_t;
inline constexpr Socket kNoSocket = ~Socket{0};

// An IPv4 address as its four bytes in network order, and a port in host order.
struct Ipv4 {
  uint8_t bytes[4] = {0, 0, 0, 0};
};

// Starts the socket layer asking for `version` (major in the low byte, as
// Winsock's version words). False when it cannot start; *granted is the
// version the layer agreed to. Every successful start needs one NetStop.
bool NetStart(uint16_t version, uint16_t* granted);
void NetStop();

// First IPv4 address of a host name; false when the name has no answer
// within timeout_ms (the last error kErrorWaitTimeout, else why the system
// found none, as kErrorHostNotFound). A lookup the system has not answered
// by then is left to finish on its own; nothing of the caller's is touched
// when it does.
bool ResolveHostName(const char* name, Ipv4* address, uint32_t timeout_ms);
// Port of a service in the local services database ("ftp", "tcp"); 0 when
// there is no such entry.
uint16_t ServicePort(const char* service, const char* protocol);

Socket SocketOpen();  // an IPv4 stream socket, or kNoSocket
bool SocketClose(Socket s);

// Connects within timeout_ms; false on refusal, error or time-out, with the
// system's error as the last error (kErrorConnectionRefused, kErrorConnectionTimedOut...).
bool SocketConnect(Socket s, const Ipv4& address, uint16_t port, uint32_t timeout_ms);
// Binds to any local address and a port the system picks, then listens.
bool SocketBindAnyPort(Socket s);
bool SocketListen(Socket s, int backlog);
// The local address and port a socket is bound to.
bool SocketLocalAddress(Socket s, Ipv4* address, uint16_t* port);
// Waits up to timeout_ms for one connection; kNoSocket on error or time-out.
// *peer is the address the connection comes from.
Socket SocketAccept(Socket listener, uint32_t timeout_ms, Ipv4* peer);

// Sends all of data within timeout_ms; false when that fails.
bool SocketSend(Socket s, const void* data, int size, uint32_t timeout_ms);
// One receive of at most size bytes: the byte count, 0 when the peer closed
// the connection, -1 on error or when nothing arrived within timeout_ms.
int SocketReceive(Socket s, void* buf, int size, uint32_t timeout_ms);

// Closes its socket on every path.
using UniqueSocket = UniqueOf<Socket, SocketClose, kNoSocket>;

}  // namespace tev::os
