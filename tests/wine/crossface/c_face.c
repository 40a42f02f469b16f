/* The C face of the cross-face table (wt_crossface): a C program built on
 * the kit's headers, the import library and libtevdialstr.a, as an
 * application would be. Each argument is one row; each answer is
 * "ROW=verdict|fault|position|*" (C has no line-type names to show).
 *   dest|PRINTER|ADDRESS|LINE   TevSenderIndiv on PRINTER, or TevDialCheck
 *                               alone when PRINTER is empty
 *   opt|PRINTER|OPTION|VALUE    resolution, at or mail
 *   lock|PRINTER                a cover page, one destination, TevLock
 *   num|PRINTER|NUMBER|LINE     TevDialConvert, then TevSenderIndiv with the
 *                               dial string on PRINTER, or TevDialCheck of it;
 *                               answered "ROW=verdict|dial string|why" */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tevapi.h"
#include "tevapi_text.h"
#include "tevdialstr.h"

#define FIELDS 4

static int split(char* row, char* field[FIELDS]) {
  int n = 0;
  char* at = row;
  field[n++] = at;
  while (*at && n < FIELDS) {
    if (*at == '|') {
      *at = 0;
      field[n++] = at + 1;
    }
    ++at;
  }
  return n;
}

static void answer(const char* row, const char* verdict, const char* fault, int position) {
  printf("%s=%s|%s|%d|*\n", row, verdict, fault, position);
}

static void dial_fault(const char* row, const char* address, int32_t line_type) {
  TevDialVerdict v;
  if (TevDialCheck(address, line_type, &v) == TEV_ERR_DESTINATION)
    answer(row, "refused", TevDialFaultName(v.Fault), (int)v.Position);
  else
    answer(row, "refused", "-", 0);
}

static void destination(const char* row, char* field[FIELDS]) {
  const int32_t line_type = (int32_t)atoi(field[3]);
  TevHandle h;
  TevDestination to;
  TevRecipientNames names;
  int32_t rc;
  if (field[1][0] == 0) {
    TevDialVerdict v;
    rc = TevDialCheck(field[2], line_type, &v);
    if (rc == TEV_OK) answer(row, "ok", "-", 0);
    else if (rc == TEV_ERR_DESTINATION) answer(row, "refused", TevDialFaultName(v.Fault), (int)v.Position);
    else answer(row, TevResultName(rc), "-", 0);
    return;
  }
  h = TevOpenEx(field[1]);
  if (!h) {
    answer(row, "no-open", "-", 0);
    return;
  }
  memset(&to, 0, sizeof to);
  memset(&names, 0, sizeof names);
  to.LineType = line_type;
  strncpy(to.Address, field[2], sizeof to.Address - 1);
  rc = TevSenderIndiv(h, &to, &names);
  if (rc == TEV_OK) answer(row, "ok", "-", 0);
  else dial_fault(row, field[2], line_type);
  TevClose(h);
}

static void option(const char* row, char* field[FIELDS]) {
  TevHandle h = TevOpenEx(field[1]);
  int32_t rc = TEV_ERR_PARAM;
  if (!h) {
    answer(row, "no-open", "-", 0);
    return;
  }
  if (strcmp(field[2], "resolution") == 0) rc = TevResolution(h, (int32_t)atoi(field[3]));
  else if (strcmp(field[2], "at") == 0) rc = TevStartTime(h, TEV_START_AT, (uint32_t)atoi(field[3]));
  else if (strcmp(field[2], "mail") == 0) rc = TevMailNotification(h, 0, field[3]);
  answer(row, rc == TEV_OK ? "ok" : "refused", rc == TEV_OK ? "-" : TevResultName(rc), 0);
  TevClose(h);
}

static void lock(const char* row, char* field[FIELDS]) {
  TevHandle h = TevOpenEx(field[1]);
  int32_t rc;
  if (!h) {
    answer(row, "no-open", "-", 0);
    return;
  }
  TevSender(h, 1, "0123456");
  TevCoverPage(h, 1, 1);
  rc = TevLock(h);
  if (rc == TEV_OK) TevUnlock(h);
  answer(row, rc == TEV_OK ? "ok" : "refused", rc == TEV_OK ? "-" : TevResultName(rc), 0);
  TevClose(h);
}

static void number(const char* row, char* field[FIELDS]) {
  TevDialConversion how;
  TevDestination to;
  TevRecipientNames names;
  TevHandle h;
  const char* dial = to.Address; /* a destination's dial string fits its record */
  int32_t rc;
  memset(&to, 0, sizeof to);
  memset(&names, 0, sizeof names);
  rc = TevDialConvert(field[2], (int32_t)atoi(field[3]), to.Address, sizeof to.Address, &how);
  if (rc != TEV_OK) {
    printf("%s=refused|-|%s at %d\n", row, how.Why, (int)how.Position);
    return;
  }
  if (field[1][0] == 0) {
    TevDialVerdict v;
    if (TevDialCheck(dial, (int32_t)atoi(field[3]), &v) != TEV_OK) {
      printf("%s=refused|%s|%s\n", row, dial, TevDialFaultName(v.Fault));
      return;
    }
  } else {
    h = TevOpenEx(field[1]);
    if (!h) {
      printf("%s=no-open|-|-\n", row);
      return;
    }
    to.LineType = (int32_t)atoi(field[3]);
    rc = TevSenderIndiv(h, &to, &names);
    TevClose(h);
    if (rc != TEV_OK) {
      printf("%s=refused|%s|%s\n", row, dial, TevResultName(rc));
      return;
    }
  }
  printf("%s=ok|%s|-\n", row, dial);
}

int main(int argc, char** argv) {
  int i;
  for (i = 1; i < argc; ++i) {
    char copy[1024];
    char* field[FIELDS] = {"", "", "", ""};
    strncpy(copy, argv[i], sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    split(copy, field);
    if (strcmp(field[0], "dest") == 0) destination(argv[i], field);
    else if (strcmp(field[0], "opt") == 0) option(argv[i], field);
    else if (strcmp(field[0], "lock") == 0) lock(argv[i], field);
    else if (strcmp(field[0], "num") == 0) number(argv[i], field);
    else answer(argv[i], "bad-row", "-", 0);
  }
  return 0;
}
