/* Uses every part of the public headers, compiled as C89 to C11 and as C++98
 * to C++17 with all warnings as errors (header-modes). */
#include "tevapi.h"
#include "tevapi_text.h"

int tevapi_header_use(TevHandle h, char* out, unsigned size);

int tevapi_header_use(TevHandle h, char* out, unsigned size) {
  static const int32_t lines[] = {TEV_LINE_G3, TEV_LINE_MAIL, TEV_LINE_MAIL_2};
  TevDestination destination;
  SendResult result;
  int32_t set = 0;
  int ok = TEV_LINE_TYPE_BIT(TEV_LINE_MAIL_2) == 0x4000 && TEV_LINE_TYPE_BIT(3) == 0 &&
           TEV_START_TIME(9, 30) == 930u && sizeof result == 36 && sizeof destination == 260;
  if (TevGetLineType("Office Fax", &set) == TEV_OK && (set & TEV_LINE_TYPE_BIT(lines[1])) != 0) ok = 0;
  if (TevResolution(h, TEV_RESOLUTION_FINE) != TEV_OK) {
    const char* name = TevResultName(TEV_ERR_LOCKED);
    const char* text = TevResultText(TEV_ERR_LOCKED);
    const char* status = TevSendStatusText(TEV_SEND_STATUS_LOGIN);
    unsigned i = 0;
    while (i + 1 < size && name[i] && text[0] && status[0]) {
      out[i] = name[i];
      ++i;
    }
    if (size) out[i] = '\0';
  }
  return ok + TEVAPI_VERSION_MAJOR * 10 + TEVAPI_VERSION_MINOR;
}
