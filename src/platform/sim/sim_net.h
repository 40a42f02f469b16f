// Control interface of the host build's sockets. The sockets themselves are
// real POSIX sockets; what the tests control is the machine around them: the
// services database, the host names the resolver knows, the version the
// socket layer grants, and failures of single calls. Leak counts show that
// every socket is closed and every start of the layer is matched by a stop.
//
// Independent of tev::sim::Reset(): call tev::sim::net::Reset() yourself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tev::sim::net {

// Seam calls that can be made to fail.
enum class NetOp { Start, Resolve, Open, Connect, BindAnyPort, Listen, LocalAddress, Accept, Send, Receive, Count };

// Fresh state: services from the real database, only "localhost" known to
// the resolver, version 1.1 granted, no faults, counters at zero.
void Reset();

// The "ftp"/"tcp" entry of the services database.
void SetFtpServicePort(uint16_t port);  // an entry with this port
void RemoveFtpService();                // no entry at all
void UseRealServices();                 // whatever getservbyname answers

// The resolver answers names from this table only (no DNS in tests).
void AddHost(const std::string& name, const std::string& dotted_ipv4);
// Every name ResolveHostName was asked for, in order.
const std::vector<std::string>& NameLookups();
// The lookup of this name never answers: ResolveHostName waits out its
// time-out and fails. A time-out above kLongestLookupWait aborts the test
// program, as a lookup without end would hang it.
inline constexpr uint32_t kLongestLookupWait = 60000;
void NeverAnswer(const std::string& name);
// The time-out each ResolveHostName call was given, in order.
const std::vector<uint32_t>& LookupWaits();

// The version word NetStart reports as granted (default 0x0101).
void SetGrantedVersion(uint16_t version);

// The nth call (1-based, counted from now) of op fails.
void FailNth(NetOp op, int nth);
void ClearFaults();

// Every connect attempt: the address as dotted text and the port.
struct ConnectAttempt {
  std::string address;
  uint16_t port;
};
const std::vector<ConnectAttempt>& Connects();

// Sockets opened through the seam since Reset(), and those still open.
int SocketsOpened();
int LiveSockets();
// Starts not yet matched by a stop.
int LiveStarts();

}  // namespace tev::sim::net
