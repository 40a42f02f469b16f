// Every text a caller hands the library, given as a long text that runs up
// to memory the process may not read (a guard page), without a terminator.
// The library must measure each one no further than one past the longest
// it accepts and refuse it. Shared by the host suite (the library linked in)
// and the Wine suite (the DLL).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tevapi.h"

namespace tevtexts {

// How much readable memory lies before the guard page.
inline constexpr size_t kReadableBytes = 64 * 1024;

// The text starts this far before the guard; a record ends right at it.
inline const char* TextBefore(const char* guard) { return guard - kReadableBytes; }
template <typename Record>
Record* RecordBefore(char* guard) {
  return reinterpret_cast<Record*>(guard - sizeof(Record));
}

// One text argument of one export. h is a context on a family-5 printer
// that offers authentication and result mail, so that only the text can be
// what the call refuses.
struct TextCall {
  const char* what;
  char fill;        // a byte the argument's rule accepts, so only its length can stop the scan
  int32_t refused;  // the answer that refuses it
  int32_t (*call)(TevHandle h, char* guard);
};

// A yes-or-no or handle answer turned into a code: 0 when the call refused.
inline int32_t Opened(TevHandle h) {
  if (!h) return 0;
  TevClose(h);
  return 1;
}

inline const TextCall kTextCalls[] = {
    {"TevOpenEx", 'F', 0, [](TevHandle, char* g) { return Opened(TevOpenEx(TextBefore(g))); }},
    {"TevCheckPrinterDriver", 'F', 0, [](TevHandle, char* g) { return TevCheckPrinterDriver(TextBefore(g)); }},
    {"TevGetLineType", 'F', TEV_ERR_PARAM,
     [](TevHandle, char* g) {
       int32_t types = 0;
       return TevGetLineType(TextBefore(g), &types);
     }},
    {"TevCheckAuthentication", 'F', 0, [](TevHandle, char* g) { return TevCheckAuthentication(TextBefore(g)); }},
    {"TevCheckMailNotification", 'F', 0,
     [](TevHandle, char* g) { return TevCheckMailNotification(TextBefore(g)); }},
    {"TevCheckDirectAddress", 'F', 0, [](TevHandle, char* g) { return TevCheckDirectAddress(TextBefore(g)); }},
    {"TevCheckLockProc", 'F', 0, [](TevHandle, char* g) { return TevCheckLockProc(TextBefore(g)); }},
    {"TevSender", '1', TEV_ERR_DESTINATION, [](TevHandle h, char* g) { return TevSender(h, 1, TextBefore(g)); }},
    {"TevCoverPageMessage", 'm', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevCoverPageMessage(h, TextBefore(g)); }},
    {"TevUserCode", '1', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevUserCode(h, TextBefore(g)); }},
    {"TevUserID", '1', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevUserID(h, TextBefore(g)); }},
    {"TevSpecifyCoverPage", 'c', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevSpecifyCoverPage(h, TextBefore(g)); }},
    {"TevSaveAsFile", 'f', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevSaveAsFile(h, 1, TextBefore(g), 1); }},
    {"TevSetAuthInfo user", 'u', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevSetAuthInfo(h, TextBefore(g), "pw"); }},
    {"TevSetAuthInfo password", 'p', TEV_ERR_PARAM,
     [](TevHandle h, char* g) { return TevSetAuthInfo(h, "user", TextBefore(g)); }},
    {"TevMailNotification mail address", 'a', TEV_ERR_PARAM,
     [](TevHandle h, char* g) { return TevMailNotification(h, 0, TextBefore(g)); }},
    // Leading zeros are dropped from a machine address: zeros are what keeps a scan going.
    {"TevMailNotification machine address", '0', TEV_ERR_PARAM,
     [](TevHandle h, char* g) { return TevMailNotification(h, 2, TextBefore(g)); }},
    {"TevSetSenderInfo address", '0', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevSetSenderInfo(h, TextBefore(g), "1"); }},
    {"TevSetSenderInfo code", '1', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevSetSenderInfo(h, "1", TextBefore(g)); }},
    {"TevSetPincode", '1', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevSetPincode(h, TextBefore(g)); }},
    {"TevGetSendResult host", 'h', TEV_ERR_PARAM,
     [](TevHandle, char* g) {
       SendResult r{};
       return TevGetSendResult(TextBefore(g), "result.txt", &r);
     }},
    {"TevGetSendResult file", 'r', TEV_ERR_PARAM,
     [](TevHandle, char* g) {
       SendResult r{};
       return TevGetSendResult("127.0.0.1", TextBefore(g), &r);
     }},
    // Records whose fields fill them to their end, none terminated.
    {"TevSenderIndiv destination", '1', TEV_ERR_PARAM,
     [](TevHandle h, char* g) {
       TevRecipientNames names{};
       return TevSenderIndiv(h, RecordBefore<TevDestination>(g), &names);
     }},
    {"TevSenderIndiv names", 'n', TEV_ERR_PARAM,
     [](TevHandle h, char* g) {
       TevDestination destination{1, "0123456"};
       return TevSenderIndiv(h, &destination, RecordBefore<TevRecipientNames>(g));
     }},
    {"TevCoverPageTo", 't', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevCoverPageTo(h, RecordBefore<TevCoverRecipient>(g)); }},
    {"TevCoverPageFrom", 's', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevCoverPageFrom(h, RecordBefore<TevCoverSender>(g)); }},
    {"TevDocumentBox", '1', TEV_ERR_PARAM, [](TevHandle h, char* g) { return TevDocumentBox(h, RecordBefore<TevDocumentBoxInfo>(g)); }},
};

}  // namespace tevtexts
