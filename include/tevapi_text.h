/* tevapi_text.h - names and plain-words texts of tevapi64's result codes, for
 * messages such as "TEV_ERR_LOCKED: another context holds the printer".
 * Header-only: it needs no export and no link. C and C++. */
#ifndef TEVAPI_TEXT_H
#define TEVAPI_TEXT_H

#include "tevapi.h"

/* The code's name as the header spells it; "TEV_UNKNOWN" for any other value. */
static inline const char* TevResultName(int32_t code) {
  switch (code) {
    case TEV_OK: return "TEV_OK";
    case TEV_ERR_HANDLE: return "TEV_ERR_HANDLE";
    case TEV_ERR_PARAM: return "TEV_ERR_PARAM";
    case TEV_ERR_DESTINATION: return "TEV_ERR_DESTINATION";
    case TEV_ERR_LOCKED: return "TEV_ERR_LOCKED";
    case TEV_ERR_NOT_LOCKED: return "TEV_ERR_NOT_LOCKED";
    case TEV_ERR_LOCK_FAILED: return "TEV_ERR_LOCK_FAILED";
    case TEV_ERR_DIALOG: return "TEV_ERR_DIALOG";
    case TEV_ERR_UNAVAILABLE: return "TEV_ERR_UNAVAILABLE";
    case TEV_ERR_MEMORY: return "TEV_ERR_MEMORY";
    default: return "TEV_UNKNOWN";
  }
}

/* What the code means, in plain words, lower case, no final stop. */
static inline const char* TevResultText(int32_t code) {
  switch (code) {
    case TEV_OK: return "success";
    case TEV_ERR_HANDLE: return "not an open context, or not the context that holds the lock";
    case TEV_ERR_PARAM: return "an argument is missing, too long, out of range or not offered by this printer";
    case TEV_ERR_DESTINATION: return "the destination list is not valid";
    case TEV_ERR_LOCKED: return "another context holds the printer";
    case TEV_ERR_NOT_LOCKED: return "no context holds the printer";
    case TEV_ERR_LOCK_FAILED: return "the lock or unlock could not be completed";
    case TEV_ERR_DIALOG: return "the driver's dialog returned without settings";
    case TEV_ERR_UNAVAILABLE: return "not available for this printer, or an outside step failed";
    case TEV_ERR_MEMORY: return "out of memory";
    default: return "not a result code of this library";
  }
}

#endif /* TEVAPI_TEXT_H */
