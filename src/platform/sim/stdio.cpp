// Standard streams of the host carry bytes unchanged already.

#include "platform/os.h"

namespace tev::os {

void SetBinaryStdio() {}

}  // namespace tev::os
