/* tevapi.h - public interface of tevapi64.dll, the fax job API of the PC-fax
 * printer driver. C and C++; every text is zero-terminated ANSI text in the
 * system code page. Link with tevapi64.lib (the import library). */
#ifndef TEVAPI_H
#define TEVAPI_H

#include <stddef.h>
#include <stdint.h>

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

/* Result codes. */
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

/* Context kinds. */
#define TEV_KIND_LEGACY 1
#define TEV_KIND_PRINTER 2

/* One destination for TevSenderIndiv. The library may rewrite Address in place. */
typedef struct TevDestination {
  int32_t LineType;
  char Address[256];
} TevDestination;

/* Name fields of one destination (TevSenderIndiv). */
typedef struct TevRecipientNames {
  char RcptText1[65]; /* at most 64 characters */
  char RcptText2[65];
  char RcptText3[65];
  char RcptTag[65];   /* at most 6 characters */
} TevRecipientNames;

/* Recipient fields of the cover page (TevCoverPageTo). */
typedef struct TevCoverRecipient {
  char Rcpt[4][65]; /* each at most 64 characters */
} TevCoverRecipient;

/* Sender fields of the cover page (TevCoverPageFrom). */
typedef struct TevCoverSender {
  char SndrCompany[65];
  char SndrDept[65];
  char SndrName[65];
  char SndrTelNo[65];
  char SndrFaxNo[65];
} TevCoverSender;

/* Document box (TevDocumentBox). */
typedef struct TevDocumentBoxInfo {
  char UserName[17]; /* at most 16 characters */
  char DocName[17];  /* at most 16 characters */
  char Password[9];  /* digits: empty, or 4 (to 8) digits by printer */
} TevDocumentBoxInfo;

/* Result of a past transmission (TevGetSendResult). */
typedef struct SendResult {
  uint32_t Word14;
  uint32_t Word20;
  uint32_t Word22;
  char Char28[4];
  char Char29[4];
  int32_t Status; /* 0, or the code of the step that failed */
  char Text32[12];
} SendResult;

/* Context life cycle. */
TEVAPI TevHandle TEVCALL TevOpen(void* reserved1, void* reserved2);
TEVAPI TevHandle TEVCALL TevOpenEx(const char* printer_name);
TEVAPI int32_t TEVCALL TevClose(TevHandle h);
TEVAPI int32_t TEVCALL TevLock(TevHandle h);
TEVAPI int32_t TEVCALL TevUnlock(TevHandle h);
TEVAPI int32_t TEVCALL TevForcedUnlock(TevHandle h);
TEVAPI int32_t TEVCALL TevStartMultiJob(TevHandle h);
TEVAPI int32_t TEVCALL TevEndMultiJob(TevHandle h, int32_t cancel);
TEVAPI int32_t TEVCALL TevShowFAXUI(TevHandle h);

/* Job options. */
TEVAPI int32_t TEVCALL TevHowToSend(TevHandle h, int32_t value);
TEVAPI int32_t TEVCALL TevCompress(TevHandle h, int32_t value);
TEVAPI int32_t TEVCALL TevResolution(TevHandle h, int32_t value);
TEVAPI int32_t TEVCALL TevTTI(TevHandle h, int32_t value);
TEVAPI int32_t TEVCALL TevLineType(TevHandle h, int32_t line_type);
TEVAPI int32_t TEVCALL TevDuplicate(TevHandle h, int32_t value);
TEVAPI int32_t TEVCALL TevStartTime(TevHandle h, int32_t mode, uint32_t hhmm);
TEVAPI int32_t TEVCALL TevSender(TevHandle h, uint32_t count, const char* list);
TEVAPI int32_t TEVCALL TevSenderIndiv(TevHandle h, TevDestination* destination, const TevRecipientNames* names);
TEVAPI int32_t TEVCALL TevCoverPage(TevHandle h, int32_t type, int32_t on);
TEVAPI int32_t TEVCALL TevCoverPageTo(TevHandle h, const TevCoverRecipient* recipient);
TEVAPI int32_t TEVCALL TevCoverPageFrom(TevHandle h, const TevCoverSender* sender);
TEVAPI int32_t TEVCALL TevCoverPageMessage(TevHandle h, const char* message);
TEVAPI int32_t TEVCALL TevUserCode(TevHandle h, const char* user_code);
TEVAPI int32_t TEVCALL TevUserID(TevHandle h, const char* user_id);
TEVAPI int32_t TEVCALL TevDocumentBox(TevHandle h, const TevDocumentBoxInfo* box);
TEVAPI int32_t TEVCALL TevSpecifyCoverPage(TevHandle h, const char* path);
TEVAPI int32_t TEVCALL TevSaveAsFile(TevHandle h, uint16_t mode, const char* path, uint16_t on);
TEVAPI int32_t TEVCALL TevSetAuthInfo(TevHandle h, const char* user, const char* password);
TEVAPI int32_t TEVCALL TevMailNotification(TevHandle h, uint32_t flags, const char* address);
TEVAPI int32_t TEVCALL TevSetSenderInfo(TevHandle h, const char* address, const char* code);
TEVAPI int32_t TEVCALL TevSetPincode(TevHandle h, const char* pin);
TEVAPI int32_t TEVCALL TevGetPincodeOption(TevHandle h, int32_t* option);
TEVAPI int32_t TEVCALL TevGetTrackID(TevHandle h, char* buffer, int32_t size);
TEVAPI int32_t TEVCALL TevGetPrinterAddress(TevHandle h, char* buffer, uint32_t size);

/* Functions without a handle. */
TEVAPI int32_t TEVCALL TevCheckPrinterDriver(const char* printer_name);
TEVAPI int32_t TEVCALL TevGetLineType(const char* printer_name, int32_t* line_types);
TEVAPI int32_t TEVCALL TevCheckAuthentication(const char* printer_name);
TEVAPI int32_t TEVCALL TevCheckMailNotification(const char* printer_name);
TEVAPI int32_t TEVCALL TevCheckDirectAddress(const char* printer_name);
TEVAPI int32_t TEVCALL TevGetSendResult(const char* host, const char* file_name, SendResult* result);
TEVAPI int32_t TEVCALL TevInitialize(void);
TEVAPI int32_t TEVCALL TevCheckLockProc(const char* driver_name);
TEVAPI void TEVCALL TevAPIStatus(int16_t* major, int16_t* minor);
/* LibMain and WEP (ordinals 44 and 45) are one function that returns 1. */
TEVAPI int32_t TEVCALL LibMain(void* a, uint32_t b, void* c);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The records' layout is part of the interface. */
#if defined(__cplusplus)
#define TEVAPI_STATIC_ASSERT static_assert
#else
#define TEVAPI_STATIC_ASSERT _Static_assert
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
