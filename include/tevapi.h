/* tevapi.h - public interface of tevapi64.dll, the fax job API of the PC-fax
 * printer driver. C (C89 and later) and C++ (C++98 and later), 64-bit Windows.
 *
 * The road of a job: open -> options -> lock -> print -> unlock -> close.
 * Every text is zero-terminated ANSI text in the system code page. Link with
 * tevapi64.lib (the import library); ship tevapi64.dll and tevdrivers.txt.
 * The reference is docs/api/ (README.md there lists every function). */
#ifndef TEVAPI_H
#define TEVAPI_H

#include <stddef.h>
#include <stdint.h>

/* Interface version; TevAPIStatus answers the same numbers at run time. */
#define TEVAPI_VERSION_MAJOR 2
#define TEVAPI_VERSION_MINOR 5

#if defined(_WIN32) && !defined(_WIN64)
#error "tevapi64.dll is a 64-bit DLL: build this program for x64 (tevapi.h cannot be used in a 32-bit build)"
#endif

#if defined(_WIN32)
#if defined(TEVAPI_BUILDING)
#define TEVAPI __declspec(dllexport)
#else
#define TEVAPI __declspec(dllimport)
#endif
#define TEVCALL __stdcall
#else
#define TEVAPI
#define TEVCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The handle of an open context; null means none. */
typedef void* TevHandle;

/* Result codes (docs/api/conventions.md). Six functions answer a truth value
 * instead, and there 0 means "no", not TEV_OK: TevCheckPrinterDriver,
 * TevCheckAuthentication, TevCheckMailNotification (1 or 0),
 * TevCheckDirectAddress (4 or 0), TevInitialize and TevCheckLockProc
 * (nonzero or 0). */
#define TEV_OK 0
#define TEV_ERR_HANDLE 1         /* bad handle; not the lock holder; count not lowered */
#define TEV_ERR_PARAM 2          /* bad, missing or too long argument, or not offered */
#define TEV_ERR_DESTINATION 3    /* bad destination list, or count mismatch */
#define TEV_ERR_LOCKED 10        /* a lock forbids the call */
#define TEV_ERR_NOT_LOCKED 11    /* no context holds the lock */
#define TEV_ERR_LOCK_FAILED 12   /* lock or unlock could not be completed */
#define TEV_ERR_DIALOG 20        /* the driver's dialog returned without settings */
#define TEV_ERR_UNAVAILABLE (-1) /* not available here, or an outside step failed */
#define TEV_ERR_MEMORY (-2)      /* out of memory */

/* Why TevLock or TevUnlock answered TEV_ERR_LOCK_FAILED, or TevLock, TevUnlock
 * or TevClose TEV_ERR_LOCKED: the Win32 last error the call leaves (GetLastError()), an
 * existing Windows error number per reason. tevapi_text.h's
 * TevLockFailureText puts it in words. After any other answer the last error
 * means nothing. */
#define TEV_LOCK_NO_COVER_FILE 2UL      /* ERROR_FILE_NOT_FOUND: a cover page is on and no cover-page file is named */
#define TEV_LOCK_NO_AUTH_USER 1244UL    /* ERROR_NOT_AUTHENTICATED: the printer asks for authentication, no user given */
#define TEV_LOCK_STORE_UNREADABLE 1012UL /* ERROR_CANTREAD: the printer's "Lock" value cannot be read */
#define TEV_LOCK_STORE_UNWRITABLE 1013UL /* ERROR_CANTWRITE: a value of the printer's store cannot be written */
#define TEV_LOCK_TICKET_NOT_MADE 82UL   /* ERROR_CANNOT_MAKE: the ticket's file, mapping or holder object not made */
#define TEV_LOCK_TICKET_INVALID 13UL    /* ERROR_INVALID_DATA: the destinations do not fit one ticket, or the
                                           dialog's ticket is no longer usable */
#define TEV_LOCK_NO_MEMORY 8UL          /* ERROR_NOT_ENOUGH_MEMORY */
#define TEV_LOCK_MUTEX_BUSY 258UL       /* WAIT_TIMEOUT: the printer's mutex was not had in time */
#define TEV_LOCK_MUTEX_REFUSED 5UL      /* ERROR_ACCESS_DENIED: the printer's mutex is another account's, or
                                           cannot be opened */
#define TEV_LOCK_HELD_BY_OTHER 170UL    /* ERROR_BUSY: TEV_ERR_LOCKED, another context holds the printer */
#define TEV_LOCK_HELD_BY_THIS 1247UL    /* ERROR_ALREADY_INITIALIZED: TEV_ERR_LOCKED, this context holds the lock */
#define TEV_LOCK_DRIVER_PENDING 21UL   /* ERROR_NOT_READY: TevUnlock of a legacy context, TEV_ERR_LOCKED: the
                                           driver has not taken the options yet */

/* Why TevOpenEx or TevOpen gave null, or TevCheckPrinterDriver 0: the Win32
 * last error the call leaves, an existing Windows error number per reason.
 * tevapi_text.h's TevOpenFailureText puts it in words. After a handle, or
 * after TevCheckPrinterDriver's 1, the last error means nothing. */
#define TEV_OPEN_BAD_NAME 123UL            /* ERROR_INVALID_NAME: no printer name, an empty one, or one longer
                                              than 237 characters */
#define TEV_OPEN_NO_PRINTER 1801UL         /* ERROR_INVALID_PRINTER_NAME: the spooler opens no printer of that
                                              name (none installed, or no access) */
#define TEV_OPEN_NO_DEFAULT_PRINTER 3012UL /* ERROR_PRINTER_NOT_FOUND: TevOpen, the user has no default printer */
#define TEV_OPEN_PRINTER_UNREADABLE 1906UL /* ERROR_INVALID_PRINTER_STATE: the printer's driver name could not be
                                              read, or a legacy driver gave no device settings */
#define TEV_OPEN_NOT_FAX_DRIVER 1797UL     /* ERROR_UNKNOWN_PRINTER_DRIVER: the printer's driver is no row of
                                              tevdrivers.txt */
#define TEV_OPEN_NO_DRIVER_TABLE 2UL       /* ERROR_FILE_NOT_FOUND: tevdrivers.txt is not beside tevapi64.dll */
#define TEV_OPEN_TABLE_UNREADABLE 30UL     /* ERROR_READ_FAULT: tevdrivers.txt is there but cannot be read */
#define TEV_OPEN_TOO_MANY 4UL              /* ERROR_TOO_MANY_OPEN_FILES: 32768 contexts are open on the printer
                                              (or on the legacy profile) */
#define TEV_OPEN_STORE_UNREADABLE 1012UL   /* ERROR_CANTREAD: "OpenCount" is no number */
#define TEV_OPEN_STORE_UNWRITABLE 1013UL   /* ERROR_CANTWRITE: "OpenCount" cannot be written */
#define TEV_OPEN_TASK_NAME_TOO_LONG 206UL  /* ERROR_FILENAME_EXCED_RANGE: the program's command-line word is
                                              longer than 259 characters */
#define TEV_OPEN_NO_MEMORY 8UL             /* ERROR_NOT_ENOUGH_MEMORY */
#define TEV_OPEN_MUTEX_BUSY 258UL          /* WAIT_TIMEOUT: the printer's (or the legacy profile's) mutex was not
                                              had in time */
#define TEV_OPEN_MUTEX_REFUSED 5UL         /* ERROR_ACCESS_DENIED: that mutex belongs to another account */

/* Context kinds: TevOpen gives a legacy context for a "(FAX)" default printer. */
#define TEV_KIND_LEGACY 1
#define TEV_KIND_PRINTER 2

/* TevHowToSend: 1 or 2, kept for the driver. */
#define TEV_HOW_TO_SEND_MIN 1
#define TEV_HOW_TO_SEND_MAX 2
#define TEV_HOW_TO_SEND_DEFAULT 1

/* TevCompress: 1 to 4, kept for the driver. */
#define TEV_COMPRESS_MIN 1
#define TEV_COMPRESS_MAX 4
#define TEV_COMPRESS_DEFAULT 3

/* TevResolution (the plain numbers 1 to 3 stay valid). */
#define TEV_RESOLUTION_STANDARD 1
#define TEV_RESOLUTION_FINE 2
#define TEV_RESOLUTION_SUPERFINE 3
#define TEV_RESOLUTION_DEFAULT TEV_RESOLUTION_FINE            /* of a printer context */
#define TEV_RESOLUTION_LEGACY_DEFAULT TEV_RESOLUTION_STANDARD /* of a legacy context */

/* TevTTI: transmit-terminal identification on the pages. */
#define TEV_TTI_OFF 1 /* default */
#define TEV_TTI_ON 2

/* TevDuplicate: duplex (both sides of each sheet). */
#define TEV_DUPLEX_OFF 1 /* default */
#define TEV_DUPLEX_ON 2

/* TevStartTime modes; the time is HHMM from 0000 to 2359. */
#define TEV_START_NOW 0 /* send at once; the time is not looked at */
#define TEV_START_AT 1  /* send at the time given */
#define TEV_START_TIME(hours, minutes) ((uint32_t)((hours) * 100 + (minutes)))

/* Line types of destinations (TevLineType, TevDestination.LineType). What a
 * printer offers: TevGetLineType. 3 is never accepted. */
#define TEV_LINE_G3 1               /* G3 fax over the telephone line; default */
#define TEV_LINE_G4 2               /* G4 fax (ISDN) */
#define TEV_LINE_G3_2 4             /* G3 fax, second line */
#define TEV_LINE_G3_3 5             /* G3 fax, third line */
#define TEV_LINE_EXT_AUTO 6         /* extension line, chosen by the device */
#define TEV_LINE_G3_AUTO 7          /* G3 line, chosen by the device */
#define TEV_LINE_IG3 8              /* IG3 fax */
#define TEV_LINE_EXT 9              /* extension line */
#define TEV_LINE_MAIL 10            /* e-mail address */
#define TEV_LINE_IPFAX_SIP 11       /* IP fax, SIP address */
#define TEV_LINE_IPFAX_H323 12      /* IP fax, H.323 address */
#define TEV_LINE_MACHINE 13         /* machine address: a number 1 to TEV_MAX_MACHINE_ADDRESS */
#define TEV_LINE_MACHINE_MAIL 14    /* machine address that counts as a mail destination */
#define TEV_LINE_MACHINE_3 15       /* machine address, third kind */
#define TEV_LINE_MAIL_2 16          /* e-mail address, second kind */
/* The bit of a line type in the set that TevGetLineType answers: 0x0001 for
 * type 1, 0x0002 for 2, then 0x0004 for 4 up to 0x4000 for 16; 0 for 3. */
#define TEV_LINE_TYPE_BIT(line_type) \
  ((line_type) >= 1 && (line_type) <= 2 ? (int32_t)1 << ((line_type) - 1) \
   : (line_type) >= 4 && (line_type) <= 16 ? (int32_t)1 << ((line_type) - 2) : (int32_t)0)

/* TevCoverPage types; what each looks like is the driver's. */
#define TEV_COVER_TYPE_0 0
#define TEV_COVER_TYPE_1 1
#define TEV_COVER_TYPE_2 2
#define TEV_COVER_TYPE_3 3 /* also what a job carries when no type was set */
#define TEV_COVER_SWITCH_OFF 0
#define TEV_COVER_SWITCH_ON 1

/* TevSaveAsFile modes, and its switch (any other switch changes nothing). */
#define TEV_SAVE_NONE 0      /* do not save; the path is not looked at */
#define TEV_SAVE_TO_FILE 1   /* the path names a file */
#define TEV_SAVE_TO_FOLDER 2 /* the path names a folder */
#define TEV_SAVE_APPLY 1

/* TevMailNotification flags (other bits are ignored). */
#define TEV_MAIL_OPTION 0x1          /* handed to the driver as the result-mail option */
#define TEV_MAIL_MACHINE_ADDRESS 0x2 /* the address is a machine address, not e-mail */

/* TevEndMultiJob. */
#define TEV_MULTIJOB_FINISH 0
#define TEV_MULTIJOB_CANCEL 1

/* TevCheckDirectAddress: only machine addresses are allowed on the printer. */
#define TEV_DIRECT_ADDRESS_RESTRICTED 4

/* TevGetPincodeOption: with both bits set, a job without a PIN takes the
 * PIN stored in the user's fax settings. */
#define TEV_PIN_OPTION_STORED_DEFAULT 0x3

/* TevGetTrackID writes exactly this many bytes (no terminator when full). */
#define TEV_TRACK_ID_SIZE 21

/* SendResult.Status after TevGetSendResult. */
#define TEV_SEND_STATUS_OK 0
#define TEV_SEND_STATUS_UNREACHABLE 100 /* no connection or no greeting from the device */
#define TEV_SEND_STATUS_LOGIN 101       /* the device refused the login */
#define TEV_SEND_STATUS_RETRIEVAL 102   /* the result file could not be fetched */

/* The longest texts and addresses the setters take, in characters (bytes of
 * the ANSI code page) without the terminator; a text field of a structure
 * below has room for its limit and the terminator. */
#define TEV_MAX_FIELD_TEXT 64          /* a destination's name field; a cover page's recipient or sender field */
#define TEV_MAX_RCPT_TAG 6             /* TevRecipientNames.RcptTag */
#define TEV_MAX_COVER_MESSAGE 256      /* TevCoverPageMessage */
#define TEV_MAX_PATH_TEXT 259          /* TevSpecifyCoverPage, TevSaveAsFile */
#define TEV_MAX_USER_CODE 8            /* TevUserCode: digits */
#define TEV_MAX_LONG_USER_CODE 20      /* TevUserCode where the printer takes long codes: digits, blanks, # and * */
#define TEV_MAX_USER_ID 8              /* TevUserID: letters and digits */
#define TEV_MAX_BOX_TEXT 16            /* TevDocumentBoxInfo.UserName and DocName */
#define TEV_BOX_PASSWORD_DIGITS 4      /* TevDocumentBoxInfo.Password: empty, or this many digits */
#define TEV_MAX_LONG_BOX_PASSWORD 8    /*   or up to this many where the printer takes long passwords */
#define TEV_MAX_AUTH_USER 128          /* TevSetAuthInfo's user */
#define TEV_MAX_RESTRICTED_AUTH_USER 32 /*  where the printer restricts user names */
#define TEV_MAX_AUTH_PASSWORD 128      /* TevSetAuthInfo's password: printable ASCII */
#define TEV_MAX_SENDER_CODE 8          /* TevSetSenderInfo's code: digits */
#define TEV_MAX_PIN 20                 /* TevSetPincode: digits, # * and - */
#define TEV_MAX_MACHINE_ADDRESS 50000  /* a machine address is a number from 1 to this */
#define TEV_MAX_NET_ADDRESS 128        /* an e-mail or IP-fax address */
#define TEV_MAX_DIAL_ADDRESS 254       /* the dial string of one destination */
#define TEV_MAX_LIST_ADDRESS 32        /* one address of TevSender's list */

/* One destination for TevSenderIndiv. The library may rewrite Address in place. */
typedef struct TevDestination {
  int32_t LineType;
  char Address[256];
} TevDestination;

/* Name fields of one destination (TevSenderIndiv). */
typedef struct TevRecipientNames {
  char RcptText1[TEV_MAX_FIELD_TEXT + 1];
  char RcptText2[TEV_MAX_FIELD_TEXT + 1];
  char RcptText3[TEV_MAX_FIELD_TEXT + 1];
  char RcptTag[TEV_MAX_FIELD_TEXT + 1]; /* at most TEV_MAX_RCPT_TAG characters */
} TevRecipientNames;

/* Recipient fields of the cover page (TevCoverPageTo). */
typedef struct TevCoverRecipient {
  char Rcpt[4][TEV_MAX_FIELD_TEXT + 1];
} TevCoverRecipient;

/* Sender fields of the cover page (TevCoverPageFrom). */
typedef struct TevCoverSender {
  char SndrCompany[TEV_MAX_FIELD_TEXT + 1];
  char SndrDept[TEV_MAX_FIELD_TEXT + 1];
  char SndrName[TEV_MAX_FIELD_TEXT + 1];
  char SndrTelNo[TEV_MAX_FIELD_TEXT + 1];
  char SndrFaxNo[TEV_MAX_FIELD_TEXT + 1];
} TevCoverSender;

/* Document box (TevDocumentBox). */
typedef struct TevDocumentBoxInfo {
  char UserName[TEV_MAX_BOX_TEXT + 1];
  char DocName[TEV_MAX_BOX_TEXT + 1];
  char Password[TEV_MAX_LONG_BOX_PASSWORD + 1]; /* empty, or TEV_BOX_PASSWORD_DIGITS digits (more by printer) */
} TevDocumentBoxInfo;

/* Result of a past transmission (TevGetSendResult). */
typedef struct SendResult {
  uint32_t Word14;
  uint32_t Word20;
  uint32_t Word22;
  char Char28[4];
  char Char29[4];
  int32_t Status; /* TEV_SEND_STATUS_OK, or the step that failed */
  char Text32[12];
} SendResult;

/* Context life cycle (docs/api/context.md, docs/api/services.md). */
/* Opens a context on the default printer; legacy for a "(FAX)" driver. Null on
 * failure, with a TEV_OPEN_ reason as the last error. */
TEVAPI TevHandle TEVCALL TevOpen(void* reserved1, void* reserved2);
/* Opens a printer context on the named printer. Null on failure, with a
 * TEV_OPEN_ reason as the last error. */
TEVAPI TevHandle TEVCALL TevOpenEx(const char* printer_name);
/* Closes a context that does not hold the lock; the handle is dead after TEV_OK. */
TEVAPI int32_t TEVCALL TevClose(TevHandle h);
/* Publishes the job's options to the driver and takes the printer's lock. */
TEVAPI int32_t TEVCALL TevLock(TevHandle h);
/* Withdraws the published options and frees the printer, after printing. */
TEVAPI int32_t TEVCALL TevUnlock(TevHandle h);
/* Frees a printer left locked by an ended instance of the same program. */
TEVAPI int32_t TEVCALL TevForcedUnlock(TevHandle h);
/* Before TevLock: the next lock frames several print jobs as one fax. */
TEVAPI int32_t TEVCALL TevStartMultiJob(TevHandle h);
/* While locked: tells the driver the multi-job is finished (0) or cancelled. */
TEVAPI int32_t TEVCALL TevEndMultiJob(TevHandle h, int32_t cancel);
/* Shows the driver's own job dialog; a confirmed dialog replaces the options. */
TEVAPI int32_t TEVCALL TevShowFAXUI(TevHandle h);

/* Job options (docs/api/options.md, destinations.md, cover-and-identity.md,
 * device-options.md). */
/* How to send: 1 (default) or 2; kept for the driver, not in the ticket. */
TEVAPI int32_t TEVCALL TevHowToSend(TevHandle h, int32_t value);
/* Compression: 1 to 4 (default 3); kept for the driver, not in the ticket. */
TEVAPI int32_t TEVCALL TevCompress(TevHandle h, int32_t value);
/* Resolution: TEV_RESOLUTION_STANDARD, _FINE (default) or _SUPERFINE. Answers
 * TEV_OK on every context, but only legacy drivers receive it: the job
 * ticket of a printer context has no field for it. */
TEVAPI int32_t TEVCALL TevResolution(TevHandle h, int32_t value);
/* Identification line on the pages: TEV_TTI_OFF or TEV_TTI_ON. */
TEVAPI int32_t TEVCALL TevTTI(TevHandle h, int32_t value);
/* Line type of the destinations that TevSender takes next (TEV_LINE_*). */
TEVAPI int32_t TEVCALL TevLineType(TevHandle h, int32_t line_type);
/* Duplex: TEV_DUPLEX_OFF or TEV_DUPLEX_ON. */
TEVAPI int32_t TEVCALL TevDuplicate(TevHandle h, int32_t value);
/* Delayed start: TEV_START_NOW, or TEV_START_AT with a time HHMM. */
TEVAPI int32_t TEVCALL TevStartTime(TevHandle h, int32_t mode, uint32_t hhmm);
/* Destinations as one space-separated list of count addresses. */
TEVAPI int32_t TEVCALL TevSender(TevHandle h, uint32_t count, const char* list);
/* Adds one destination with its own line type and name fields. */
TEVAPI int32_t TEVCALL TevSenderIndiv(TevHandle h, TevDestination* destination, const TevRecipientNames* names);
/* Asks for a cover page of a type (TEV_COVER_TYPE_*), with a switch 0 or 1. */
TEVAPI int32_t TEVCALL TevCoverPage(TevHandle h, int32_t type, int32_t on);
/* The four recipient fields of the cover page. */
TEVAPI int32_t TEVCALL TevCoverPageTo(TevHandle h, const TevCoverRecipient* recipient);
/* The five sender fields of the cover page. */
TEVAPI int32_t TEVCALL TevCoverPageFrom(TevHandle h, const TevCoverSender* sender);
/* The message of the cover page, at most TEV_MAX_COVER_MESSAGE characters. */
TEVAPI int32_t TEVCALL TevCoverPageMessage(TevHandle h, const char* message);
/* The user code of the job (digits; longer with # and * on some printers). */
TEVAPI int32_t TEVCALL TevUserCode(TevHandle h, const char* user_code);
/* The user ID of the job: up to TEV_MAX_USER_ID letters and digits. */
TEVAPI int32_t TEVCALL TevUserID(TevHandle h, const char* user_id);
/* Sends the job to a document box: user name, document name, password. */
TEVAPI int32_t TEVCALL TevDocumentBox(TevHandle h, const TevDocumentBoxInfo* box);
/* The cover-page file (.fcp) to use, on printers that take one. */
TEVAPI int32_t TEVCALL TevSpecifyCoverPage(TevHandle h, const char* path);
/* Saves the job to a file or folder as well (TEV_SAVE_*), on printers that can. */
TEVAPI int32_t TEVCALL TevSaveAsFile(TevHandle h, uint16_t mode, const char* path, uint16_t on);
/* User name and password for device authentication. */
TEVAPI int32_t TEVCALL TevSetAuthInfo(TevHandle h, const char* user, const char* password);
/* Mails the transmission's result to an address (TEV_MAIL_* flags). */
TEVAPI int32_t TEVCALL TevMailNotification(TevHandle h, uint32_t flags, const char* address);
/* The sender's machine address and sender code (up to TEV_MAX_SENDER_CODE digits). */
TEVAPI int32_t TEVCALL TevSetSenderInfo(TevHandle h, const char* address, const char* code);
/* The PIN of the job: up to TEV_MAX_PIN of 0-9 # * -. */
TEVAPI int32_t TEVCALL TevSetPincode(TevHandle h, const char* pin);
/* Answers the printer's PIN-code option bits (TEV_PIN_OPTION_STORED_DEFAULT). */
TEVAPI int32_t TEVCALL TevGetPincodeOption(TevHandle h, int32_t* option);
/* A new tracking ID for the job: TEV_TRACK_ID_SIZE bytes into buffer. */
TEVAPI int32_t TEVCALL TevGetTrackID(TevHandle h, char* buffer, int32_t size);
/* The network address of the printer's device, at most size bytes. */
TEVAPI int32_t TEVCALL TevGetPrinterAddress(TevHandle h, char* buffer, uint32_t size);

/* Functions without a handle (docs/api/context.md, options.md,
 * device-options.md, services.md, legacy.md). */
/* 1 if the printer runs a fax driver listed in tevdrivers.txt, else 0 with a
 * TEV_OPEN_ reason as the last error. */
TEVAPI int32_t TEVCALL TevCheckPrinterDriver(const char* printer_name);
/* The set of line types the printer offers (TEV_LINE_TYPE_BIT). */
TEVAPI int32_t TEVCALL TevGetLineType(const char* printer_name, int32_t* line_types);
/* 1 if the printer's device asks for authentication, else 0. */
TEVAPI int32_t TEVCALL TevCheckAuthentication(const char* printer_name);
/* 1 if the printer can mail the result of a transmission, else 0. */
TEVAPI int32_t TEVCALL TevCheckMailNotification(const char* printer_name);
/* TEV_DIRECT_ADDRESS_RESTRICTED (4) if only machine addresses are allowed, else 0. */
TEVAPI int32_t TEVCALL TevCheckDirectAddress(const char* printer_name);
/* Fetches the result file of a past transmission from the device over FTP. */
TEVAPI int32_t TEVCALL TevGetSendResult(const char* host, const char* file_name, SendResult* result);
/* Legacy: resets the legacy profile; nonzero on success, 0 on failure. */
TEVAPI int32_t TEVCALL TevInitialize(void);
/* Legacy, for the driver: 1 if this process holds the legacy lock for it. */
TEVAPI int32_t TEVCALL TevCheckLockProc(const char* driver_name);
/* Stores the interface version, TEVAPI_VERSION_MAJOR and _MINOR. */
TEVAPI void TEVCALL TevAPIStatus(int16_t* major, int16_t* minor);
/* LibMain and WEP (ordinals 44 and 45) are the DLL's entry callback, which
 * returns 1; applications do not call it, and the name would clash with their
 * own LibMain, so it is declared only on request. */
#if defined(TEVAPI_BUILDING) || defined(TEVAPI_DECLARE_ENTRY)
TEVAPI int32_t TEVCALL LibMain(void* a, uint32_t b, void* c);
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The records' layout is part of the interface. Compilers before C11 and
 * C++11 get the same checks as arrays of negative size. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define TEVAPI_STATIC_ASSERT(cond, what) static_assert(cond, what)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define TEVAPI_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#else
#define TEVAPI_CHECK_NAME2(line) tevapi_layout_check_##line
#define TEVAPI_CHECK_NAME(line) TEVAPI_CHECK_NAME2(line)
#define TEVAPI_STATIC_ASSERT(cond, what) typedef char TEVAPI_CHECK_NAME(__LINE__)[(cond) ? 1 : -1]
#endif
TEVAPI_STATIC_ASSERT(offsetof(TevDestination, Address) == 4, "TevDestination.Address");
TEVAPI_STATIC_ASSERT(sizeof(TevRecipientNames) == 260, "TevRecipientNames size");
TEVAPI_STATIC_ASSERT(offsetof(TevRecipientNames, RcptTag) == 195, "TevRecipientNames.RcptTag");
TEVAPI_STATIC_ASSERT(sizeof(TevCoverRecipient) == 260, "TevCoverRecipient size");
TEVAPI_STATIC_ASSERT(sizeof(TevCoverSender) == 325, "TevCoverSender size");
TEVAPI_STATIC_ASSERT(offsetof(TevCoverSender, SndrFaxNo) == 260, "TevCoverSender.SndrFaxNo");
TEVAPI_STATIC_ASSERT(offsetof(TevDocumentBoxInfo, DocName) == 17, "TevDocumentBoxInfo.DocName");
TEVAPI_STATIC_ASSERT(offsetof(TevDocumentBoxInfo, Password) == 34, "TevDocumentBoxInfo.Password");
TEVAPI_STATIC_ASSERT(sizeof(TevDocumentBoxInfo) == 43, "TevDocumentBoxInfo size");
TEVAPI_STATIC_ASSERT(offsetof(SendResult, Char28) == 12, "SendResult.Char28");
TEVAPI_STATIC_ASSERT(offsetof(SendResult, Status) == 20, "SendResult.Status");
TEVAPI_STATIC_ASSERT(offsetof(SendResult, Text32) == 24, "SendResult.Text32");
TEVAPI_STATIC_ASSERT(sizeof(SendResult) == 36, "SendResult size");

#endif /* TEVAPI_H */
