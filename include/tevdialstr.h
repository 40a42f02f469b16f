/* tevdialstr.h: the dial-string check of tevapi64 for C and C++ programs.
 *
 * The same check that TevSenderIndiv makes of a destination's dial string on
 * the printers that check dial strings, with the same fault names, places
 * and words as the tools (tevfax check, dialstr) and the automation objects
 * (DialString.Check), and the conversion of numbers as people write them by
 * the user's dialling settings. It is a static library of its own,
 * libtevdialstr.a in the kit's lib/ folder (link it with ws2_32 and advapi32);
 * tevapi64.dll does not export it.
 *
 *   TevDialVerdict v;
 *   if (TevDialCheck("0123X45", TEV_LINE_G3, &v) == TEV_ERR_DESTINATION)
 *     printf("%s at character %d: %s\n", TevDialFaultName(v.Fault), (int)v.Position,
 *            TevDialFaultText(v.Fault));
 *   -> FAX_INVALID_DATA at character 5: a character that does not belong where it stands
 *
 * C89 or later, C++98 or later. Every function may be called from any thread. */
#ifndef TEVDIALSTR_H
#define TEVDIALSTR_H

#include "tevapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The verdict on one dial string. */
typedef struct TevDialVerdict {
  uint32_t Flags;   /* every fault the dial-string library reported, as its flags; 0 when valid */
  uint32_t Fault;   /* the first of them (the order of TevDialFaultName's table), 0 when valid */
  int32_t Position; /* where the library found the first fault, counted from 1; 0 when it names no place */
} TevDialVerdict;

/* Checks text as the dial string of a destination of line_type (TEV_LINE_*,
 * a dial or IP-fax line type: 1, 2, 4 to 9, 11, 12), on the line that
 * TevSenderIndiv checks it on, with the maximum length of a destination
 * (254 characters; SIP and H.323 addresses 128).
 *   TEV_OK               valid; *verdict is all zero
 *   TEV_ERR_DESTINATION  refused; *verdict says why
 *   TEV_ERR_PARAM        text or verdict is null, or line_type takes no dial
 *                        string (e-mail and machine addresses, 3); *verdict
 *                        (when given) is all zero
 * A text of more than 349 characters is FAX_LENGTH_TOO_LONG at character 350. */
int32_t TevDialCheck(const char* text, int32_t line_type, TevDialVerdict* verdict);

/* How TevDialConvert made a dial string. */
typedef struct TevDialConversion {
  int32_t Converted; /* 1: the text is a number as people write it and Dial its conversion;
                        0: the line takes the text as a dial string, and Dial is the text */
  int32_t Position;  /* where a written number went wrong, counted from 1; 0 when no place */
  const char* Why;   /* why a written number cannot be dialled, static; "" otherwise */
} TevDialConversion;

/* The dial string that a destination of line_type dials for text, by the
 * current user's dialling settings (set with tevfax dialing). Numbers as
 * people write them, "+49 30 1234567", "+44 (20) 7946 0958", "030/123 45 67",
 * become what the line dials: the outside-line digits, the international or
 * national prefix, the own area code left out. A text that the line takes as
 * a dial string is dialled as written. TevSenderIndiv and TevSender take only
 * dial strings: hand them dial.
 *   TEV_OK               dial holds the dial string (then check it with TevDialCheck)
 *   TEV_ERR_DESTINATION  a written number that cannot be dialled (a stray
 *                        character, no settings for a number after +, ...):
 *                        how->Why and how->Position say why; dial is ""
 *   TEV_ERR_PARAM        text, dial or how is null, line_type takes no dial
 *                        string, or dial_size is too small for the dial
 *                        string; dial (when it has room) is "", how (when
 *                        given) cleared
 * A dial string has at most 349 characters: 350 bytes always suffice. */
int32_t TevDialConvert(const char* text, int32_t line_type, char* dial, uint32_t dial_size,
                       TevDialConversion* how);

/* The library's name of a fault flag ("FAX_INVALID_DATA"), and what it means
 * in plain words; "" for 0 and for a value that is no single flag. The texts
 * are static. */
const char* TevDialFaultName(uint32_t fault);
const char* TevDialFaultText(uint32_t fault);

#ifdef __cplusplus
}
#endif

#endif /* TEVDIALSTR_H */
