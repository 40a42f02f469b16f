// Null pointers where the exports take texts, records or outputs: every
// export answers with a code and touches nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/context.h"
#include "support/fixture.h"
#include "tevapi.h"

namespace {

// Calls the exports with a null in place of a text, record or output and checks that each one
// refuses. Exports that return a result code must give one of three errors; the printer queries
// must answer 0, and the open must return null. The calls that need a context share a single
// handle, and its state is examined once after all of them have run.
class NullArguments : public tevtest::SimTest {};

TEST_F(NullArguments, EveryPointerArgumentMayBeNull) {
  TevHandle h = OpenFax(5);
  ASSERT_NE(h, nullptr);
  // Both values are published before any call, so that no refusal below can come from one of them
  // being missing.
  tev::sim::SetPrinterDword("Fax 5", "SecureFlag", 1);
  tev::sim::SetPrinterDword("Fax 5", "PinCodeOption", 3);
  struct Case {
    const char* call;
    std::function<int32_t()> run;
  };
  // Where an export takes two pointers, most rows set one to null and keep the other usable, so
  // the refusal is down to that one argument. TevSenderIndiv gets both nulls at once.
  const Case cases[] = {
      {"TevSender", [&] { return TevSender(h, 1, nullptr); }},
      {"TevSenderIndiv", [&] { return TevSenderIndiv(h, nullptr, nullptr); }},
      {"TevCoverPageTo", [&] { return TevCoverPageTo(h, nullptr); }},
      {"TevCoverPageFrom", [&] { return TevCoverPageFrom(h, nullptr); }},
      {"TevCoverPageMessage", [&] { return TevCoverPageMessage(h, nullptr); }},
      {"TevUserCode", [&] { return TevUserCode(h, nullptr); }},
      {"TevUserID", [&] { return TevUserID(h, nullptr); }},
      {"TevDocumentBox", [&] { return TevDocumentBox(h, nullptr); }},
      {"TevSpecifyCoverPage", [&] { return TevSpecifyCoverPage(h, nullptr); }},
      {"TevSaveAsFile", [&] { return TevSaveAsFile(h, 1, nullptr, 1); }},
      {"TevSetAuthInfo user", [&] { return TevSetAuthInfo(h, nullptr, "pw"); }},
      {"TevSetAuthInfo password", [&] { return TevSetAuthInfo(h, "user", nullptr); }},
      {"TevMailNotification", [&] { return TevMailNotification(h, 0, nullptr); }},
      {"TevSetSenderInfo address", [&] { return TevSetSenderInfo(h, nullptr, "1"); }},
      {"TevSetSenderInfo code", [&] { return TevSetSenderInfo(h, "1", nullptr); }},
      {"TevSetPincode", [&] { return TevSetPincode(h, nullptr); }},
      {"TevGetPincodeOption", [&] { return TevGetPincodeOption(h, nullptr); }},
      {"TevGetTrackID", [&] { return TevGetTrackID(h, nullptr, 21); }},
      {"TevGetPrinterAddress", [&] { return TevGetPrinterAddress(h, nullptr, 64); }},
      {"TevGetLineType name", [&] { int32_t t; return TevGetLineType(nullptr, &t); }},
      {"TevGetLineType output", [&] { return TevGetLineType("Fax 5", nullptr); }},
      {"TevGetSendResult host", [&] { SendResult r; return TevGetSendResult(nullptr, "f", &r); }},
      {"TevGetSendResult file", [&] { SendResult r; return TevGetSendResult("127.0.0.1", nullptr, &r); }},
      {"TevGetSendResult record", [&] { return TevGetSendResult("127.0.0.1", "f", nullptr); }},
  };
  for (const Case& c : cases) {
    int32_t rc = c.run();
    // Which of the three errors an export picks is left open here; success or any other code fails
    // and is reported with the export's name.
    EXPECT_TRUE(rc == TEV_ERR_PARAM || rc == TEV_ERR_UNAVAILABLE || rc == TEV_ERR_DESTINATION) << c.call << " gave " << rc;
  }
  // These take a printer name and no handle, and they answer yes or no: a null name has to read as
  // "no", not as an error code.
  const std::pair<const char*, std::function<int32_t()>> queries[] = {
      {"TevCheckPrinterDriver", [] { return TevCheckPrinterDriver(nullptr); }},
      {"TevCheckAuthentication", [] { return TevCheckAuthentication(nullptr); }},
      {"TevCheckMailNotification", [] { return TevCheckMailNotification(nullptr); }},
      {"TevCheckDirectAddress", [] { return TevCheckDirectAddress(nullptr); }},
      {"TevCheckLockProc", [] { return TevCheckLockProc(nullptr); }},
  };
  for (const auto& [call, run] : queries) EXPECT_EQ(run(), 0) << call;
  EXPECT_EQ(TevOpenEx(nullptr), nullptr);
  // Nothing reached the job: no option buffer was made, no destination kept.
  tev::base::ContextLock ctx(h);
  // One look covers all the calls above, since they worked on the same handle. If a check below
  // fails, it does not say which call left something behind; running the rows singly will.
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->owned.HeaderBuffer, nullptr);
  EXPECT_EQ(ctx->owned.OptionsBuffer, nullptr);
  EXPECT_EQ(ctx->owned.RecordsBuffer, nullptr);
  EXPECT_EQ(ctx->Send, 0);
}

}  // namespace
