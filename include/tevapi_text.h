/* tevapi_text.h - names and plain-words texts of tevapi64's result codes, for
 * messages such as "TEV_ERR_NOT_LOCKED: no context holds the printer".
 * Header-only: it needs no export and no link. C (C89 and later) and C++. */
#ifndef TEVAPI_TEXT_H
#define TEVAPI_TEXT_H

#include "tevapi.h"

/* C89 has no inline; an unused plain static function would warn. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define TEVAPI_INLINE static inline
#elif defined(__GNUC__)
#define TEVAPI_INLINE static __inline__
#elif defined(_MSC_VER)
#define TEVAPI_INLINE static __inline
#else
#define TEVAPI_INLINE static
#endif

/* The code's name as the header spells it; "TEV_UNKNOWN" for any other value. */
TEVAPI_INLINE const char* TevResultName(int32_t code) {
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

/* What the code means, in plain words, lower case, no final stop: true for
 * every call that can answer it. Why this call answered it, where the call
 * says, is in the last error (TevLockFailureText, TevOpenFailureText). */
TEVAPI_INLINE const char* TevResultText(int32_t code) {
  switch (code) {
    case TEV_OK: return "success";
    case TEV_ERR_HANDLE:
      return "not an open context, or the printer's state keeps this context from the call (another context "
             "holds the lock, or the printer's store or the legacy profile could not be used)";
    case TEV_ERR_PARAM:
      return "an argument is missing, malformed, too long, out of range or not offered by this printer";
    case TEV_ERR_DESTINATION:
      return "the destination list is not valid, or holds another number of addresses than the count";
    case TEV_ERR_LOCKED:
      return "a lock forbids the call: this or another context holds the printer, or the driver has not "
             "taken the options yet";
    case TEV_ERR_NOT_LOCKED: return "no context holds the printer";
    case TEV_ERR_LOCK_FAILED: return "the lock or unlock could not be completed";
    case TEV_ERR_DIALOG: return "the driver's dialog returned without settings";
    case TEV_ERR_UNAVAILABLE:
      return "not available for this context or printer, or an outside step failed";
    case TEV_ERR_MEMORY: return "out of memory";
    default: return "not a result code of this library";
  }
}

/* Why TevLock or TevUnlock could not be completed, from the last error it left
 * (the TEV_LOCK_ reasons of tevapi.h); null for any other number. */
TEVAPI_INLINE const char* TevLockFailureText(unsigned long error) {
  switch (error) {
    case TEV_LOCK_NO_COVER_FILE:
      return "a cover page is asked for and no cover-page file is named (TevSpecifyCoverPage, or "
             "\"CoverPageName0\" in the printer's store or printer data)";
    case TEV_LOCK_NO_AUTH_USER:
      return "the printer asks for device authentication and no user is given (TevSetAuthInfo), "
             "nor one from the driver's settings";
    case TEV_LOCK_STORE_UNREADABLE: return "the printer's \"Lock\" value in its store cannot be read";
    case TEV_LOCK_STORE_UNWRITABLE: return "a value of the printer's store cannot be written";
    case TEV_LOCK_TICKET_NOT_MADE: return "the ticket's temporary file, mapping or holder object could not be made";
    case TEV_LOCK_TICKET_INVALID:
      return "the destinations do not fit one ticket, or the dialog's ticket is no longer usable";
    case TEV_LOCK_NO_MEMORY: return "out of memory";
    case TEV_LOCK_MUTEX_BUSY: return "the printer's mutex was not had in time (another process holds it)";
    case TEV_LOCK_MUTEX_REFUSED:
      return "the printer's mutex belongs to another account, or this one may not open it";
    case TEV_LOCK_HELD_BY_OTHER: return "another context holds the printer";
    case TEV_LOCK_HELD_BY_THIS: return "this context holds the lock";
    case TEV_LOCK_DRIVER_PENDING: return "the driver has not taken the options yet; unlock again later";
    default: return 0;
  }
}

/* Why TevOpenEx or TevOpen gave null, or TevCheckPrinterDriver 0, from the
 * last error it left (the TEV_OPEN_ reasons of tevapi.h); null for any
 * other number. */
TEVAPI_INLINE const char* TevOpenFailureText(unsigned long error) {
  switch (error) {
    case TEV_OPEN_BAD_NAME: return "no printer name, or one longer than 237 characters";
    case TEV_OPEN_NO_PRINTER: return "the spooler knows no printer of that name, or gives this user no access to it";
    case TEV_OPEN_NO_DEFAULT_PRINTER: return "the user has no default printer";
    case TEV_OPEN_PRINTER_UNREADABLE:
      return "the printer's driver name could not be read from the spooler, or its legacy driver gave no "
             "device settings";
    case TEV_OPEN_NOT_FAX_DRIVER:
      return "the printer's driver is not a supported fax driver (no row of tevdrivers.txt names it)";
    case TEV_OPEN_NO_DRIVER_TABLE:
      return "tevdrivers.txt, the table of supported fax drivers, is not beside tevapi64.dll";
    case TEV_OPEN_TABLE_UNREADABLE: return "tevdrivers.txt is beside tevapi64.dll but cannot be read";
    case TEV_OPEN_TOO_MANY: return "32768 contexts are open on the printer (or the legacy profile) already";
    case TEV_OPEN_STORE_UNREADABLE:
      return "\"OpenCount\" in the printer's store (or the legacy profile) is no number (tevfax status shows it)";
    case TEV_OPEN_STORE_UNWRITABLE:
      return "\"OpenCount\" in the printer's store (or the legacy profile) could not be written";
    case TEV_OPEN_TASK_NAME_TOO_LONG: return "the program's path on its command line is longer than 259 characters";
    case TEV_OPEN_NO_MEMORY: return "out of memory";
    case TEV_OPEN_MUTEX_BUSY:
      return "the printer's (or the legacy profile's) mutex was not had in time (another process holds it)";
    case TEV_OPEN_MUTEX_REFUSED:
      return "the printer's (or the legacy profile's) mutex belongs to another account, or this one may not open it";
    default: return 0;
  }
}

/* What SendResult.Status says after TevGetSendResult, in plain words. */
TEVAPI_INLINE const char* TevSendStatusText(int32_t status) {
  switch (status) {
    case TEV_SEND_STATUS_OK: return "the result file was fetched";
    case TEV_SEND_STATUS_UNREACHABLE: return "the device cannot be reached (name lookup, connection or greeting failed)";
    case TEV_SEND_STATUS_LOGIN: return "the device refused the login of the result account";
    case TEV_SEND_STATUS_RETRIEVAL: return "the result file could not be fetched (wrong name, or the transfer failed)";
    default: return "not a status of this library";
  }
}

#endif /* TEVAPI_TEXT_H */
