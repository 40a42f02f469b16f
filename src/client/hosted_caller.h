// The program a job served by tevhost64.exe belongs to, published while the
// job holds its printer's lock (store_contract.h: HostedCallerObjectName) and
// read by whoever names the holder.
#pragma once

#include <windows.h>

#include <string>

namespace tev::client {

// Owns the published record; it goes when the record is cleared or destroyed.
class HostedCallerRecord {
 public:
  HostedCallerRecord() = default;
  HostedCallerRecord(const HostedCallerRecord&) = delete;
  HostedCallerRecord& operator=(const HostedCallerRecord&) = delete;
  ~HostedCallerRecord() { Clear(); }
  // Names process pid as the caller of the job that holds printer's lock.
  // A record that cannot be made is left out: it only explains.
  void Publish(const char* printer, DWORD pid);
  void Clear();

 private:
  HANDLE mapping_ = nullptr;
};

// `"C:\...\cscript.exe" (process 1234)` for the caller a host serves while it
// holds printer's lock; empty when no host does.
std::string HostedCallerWords(const char* printer);

}  // namespace tev::client
