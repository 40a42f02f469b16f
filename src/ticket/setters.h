// What the ticket layer offers the exports: the option setters of a printer
// context and the capability queries by printer name.
#pragma once

#include <cstdint>

#include "tevapi.h"

namespace tev::ticket {
// A value out of range returns TEV_ERR_PARAM and leaves the context unchanged; the same holds for
// the other single-value options.
int32_t HowToSend(TevHandle h, int32_t value);
int32_t Compress(TevHandle h, int32_t value);
int32_t Resolution(TevHandle h, int32_t value);
// Unlike the three setters above, this drops an assembled ticket, because the value goes into its
// header.
int32_t TTI(TevHandle h, int32_t value);
int32_t LineType(TevHandle h, int32_t line_type);  // SetLineType
int32_t Duplicate(TevHandle h, int32_t value);
int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm);
// count must equal the number of addresses in list. A count above the printer's maximum keeps the
// previous list; any later failure has already emptied it.
int32_t Sender(TevHandle h, uint32_t count, const char* list);
// Adds one record per call and empties the list set by Sender. destination is not const because
// its Address may be rewritten in place, even when the call then fails.
int32_t SenderIndiv(TevHandle h, TevDestination* destination, const TevRecipientNames* names);

int32_t CoverPage(TevHandle h, int32_t type, int32_t on);
int32_t CoverPageTo(TevHandle h, const TevCoverRecipient* recipient);
int32_t CoverPageFrom(TevHandle h, const TevCoverSender* sender);
int32_t CoverPageMessage(TevHandle h, const char* message);
int32_t UserCode(TevHandle h, const char* user_code);
int32_t UserID(TevHandle h, const char* user_id);
int32_t DocumentBox(TevHandle h, const TevDocumentBoxInfo* box);
int32_t SpecifyCoverPage(TevHandle h, const char* path);
int32_t SaveAsFile(TevHandle h, uint16_t mode, const char* path, uint16_t on);

int32_t SetAuthInfo(TevHandle h, const char* user, const char* password);
int32_t MailNotification(TevHandle h, uint32_t flags, const char* address);
int32_t SetSenderInfo(TevHandle h, const char* address, const char* code);
int32_t SetPincode(TevHandle h, const char* pin);
int32_t GetPincodeOption(TevHandle h, int32_t* option);
// Works from a printer name, without a context; line_types is written only on success.
int32_t GetLineType(const char* printer_name, int32_t* line_types);
int32_t CheckAuthentication(const char* printer_name);
int32_t CheckMailNotification(const char* printer_name);
int32_t CheckDirectAddress(const char* printer_name);
}  // namespace tev::ticket
