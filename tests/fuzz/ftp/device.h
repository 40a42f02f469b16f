// The device of the FTP fuzzer: the socket seam answered from the fuzzer's
// input instead of a network, so that one input is one whole retrieval,
// with no waiting and the same outcome every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzdevice {

struct Script {
  std::vector<std::string> control;  // what each receive on the control connection brings
  std::vector<std::string> data;     // the same on the data connection
  bool control_closes = true;        // after the last piece: closed (or a time-out)
  bool data_closes = true;
  bool no_data_connection = false;
  bool data_from_elsewhere = false;
};

// The script of the next retrieval; it starts every count again.
void Play(const Script& script);

// Sockets opened and not closed, and starts of the socket layer not stopped.
int LiveSockets();
int LiveStarts();

}  // namespace fuzzdevice
