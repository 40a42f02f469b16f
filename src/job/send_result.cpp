// TevGetSendResult: fetches a device's result file over FTP and maps it onto
// the caller's SendResult.
#include <cstring>

#include "ftp/ftp_client.h"
#include "job/job.h"
#include "platform/net.h"

namespace tev::job {
namespace {

constexpr uint16_t kSocketsVersion = 0x0101;  // 1.1, major in the low byte
constexpr size_t kMaxHostName = 255;          // the longest a DNS name can be

// Stops the socket layer when the call ends.
class NetLayer {
 public:
  NetLayer() : started_(os::NetStart(kSocketsVersion, &granted_)) {}
  ~NetLayer() {
    if (started_) os::NetStop();
  }
  NetLayer(const NetLayer&) = delete;
  NetLayer& operator=(const NetLayer&) = delete;
  bool usable() const { return started_ && granted_ == kSocketsVersion; }

 private:
  uint16_t granted_ = 0;
  bool started_;
};

}  // namespace

int32_t GetSendResult(const char* host, const char* file_name, SendResult* result) {
  if (!host || !file_name || !result) return TEV_ERR_PARAM;
  // Measured before it goes to the resolver.
  if (::strnlen(host, kMaxHostName + 1) > kMaxHostName) return TEV_ERR_PARAM;
  // A name that could smuggle a second command, or that would not fit in
  // the command, never reaches the device.
  if (!ftp::FileNameAcceptable(file_name)) return TEV_ERR_PARAM;

  NetLayer net;
  if (!net.usable()) return TEV_ERR_UNAVAILABLE;

  uint8_t data[ftp::kDataBufferSize];
  int32_t status = ftp::Retrieve(host, file_name, data);
  if (status != ftp::kStatusOk) {
    result->Status = status;
    return TEV_ERR_UNAVAILABLE;
  }
  ftp::ParseSendResult(data, result);
  return TEV_OK;
}

}  // namespace tev::job
