// The store is the driver's interface: every road writes its values in one
// order, with one content each. A table of roads, each with the writes it
// makes, as the driver would see them one after another.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevapi.h"

namespace {

namespace sim = tev::sim;

class StoreWrites : public tevtest::SimTest {
 protected:
  // One write as "name=content"; what differs from run to run (the
  // holder's mark, the mapping's handle and name, the multi-job file) by
  // what it stands for.
  std::string Shown(const sim::RegWrite& w) const {
    const std::vector<uint8_t>& d = w.value.data;
    std::string content;
    if (w.value.type == 4 && d.size() == 4) {
      const uint32_t n = d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24;
      if (n != 0 && w.name == "Lock")
        content = n == tev::base::LowHalf(h_) ? "<this context>" : "<another>";
      else if (n != 0 && w.name == "FaxSettings")
        content = "<mapping>";
      else
        content = std::to_string(n);
    } else if (w.value.type == 1) {
      content = std::string(d.begin(), d.end());
      if (!content.empty() && content.back() == '\0') content.pop_back();
      else content += "<no terminator>";
      if (w.name == "FileTitle" && !content.empty()) content = "<title>";
      if (w.name == "TevTempFileName" && !content.empty()) content = "<temp file>";
      content = '"' + content + '"';
    } else {
      content = "type " + std::to_string(w.value.type) + ", " + std::to_string(d.size()) + " bytes";
    }
    return w.name + "=" + content;
  }

  TevHandle h_ = nullptr;
};

void TenDestinations(TevHandle h) {
  for (int i = 0; i < 10; ++i) {
    TevDestination destination{1, {}};
    std::snprintf(destination.Address, sizeof destination.Address, "0301555%04d", i);
    TevRecipientNames names{};
    ASSERT_EQ(TevSenderIndiv(h, &destination, &names), TEV_OK);
  }
}

TEST_F(StoreWrites, EveryRoadWritesItsValuesInOneOrder) {
  const std::vector<std::string> kOpen = {"Version=\"2.5\"", "OpenCount=1"};
  const std::vector<std::string> kLock = {"FaxSettings=<mapping>", "FileTitle=\"<title>\"", "MultiJob=2",
                                          "MultiJobCount=0", "TaskName=\"C:\\Apps\\faxapp.exe\"",
                                          "Lock=<this context>"};
  const std::vector<std::string> kUnlock = {"Lock=0", "FaxSettings=0"};
  const std::vector<std::string> kClose = {"OpenCount=0"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* shows;
    uint16_t family;
    std::function<void(StoreWrites&, const std::string& printer)> prepare;  // before the open
    std::function<void(TevHandle)> road;                                    // after it
    std::vector<std::string> writes;
  } cases[] = {
      {"open, 3 options, 10 destinations, lock, unlock, close", 1, nullptr,
       [](TevHandle h) {
         ASSERT_EQ(TevResolution(h, 1), TEV_OK);
         ASSERT_EQ(TevTTI(h, 2), TEV_OK);
         ASSERT_EQ(TevCompress(h, 2), TEV_OK);
         TenDestinations(h);
         ASSERT_EQ(TevLock(h), TEV_OK);
         ASSERT_EQ(TevUnlock(h), TEV_OK);
         ASSERT_EQ(TevClose(h), TEV_OK);
       },
       join({kOpen, kLock, kUnlock, kClose})},
      {"a lock that reads the stored defaults", 3,
       [](StoreWrites& t, const std::string& p) {
         t.SetStoreDword(p, "Option", 0x20);
         t.SetStoreString(p, "SndrName", "Sender");
         t.SetStoreString(p, "OutputFileName", "C:\\out\\fax.tif");
         t.SetStoreDword(p, "ResultMailFlags", 0x5);
         t.SetStoreString(p, "RMMachineAddress", "mail@example.com");
         t.SetStoreString(p, "PinCode", "1234");
       },
       [](TevHandle h) {
         ASSERT_EQ(TevResolution(h, 1), TEV_OK);
         ASSERT_EQ(TevTTI(h, 2), TEV_OK);
         ASSERT_EQ(TevLock(h), TEV_OK);
         ASSERT_EQ(TevUnlock(h), TEV_OK);
         ASSERT_EQ(TevClose(h), TEV_OK);
       },
       join({kOpen, kLock, kUnlock, kClose})},
      {"a multi-job", 1, [](StoreWrites&, const std::string&) { sim::SetEscapeResult(1); },
       [](TevHandle h) {
         ASSERT_EQ(TevSender(h, 1, "5550100"), TEV_OK);
         ASSERT_EQ(TevStartMultiJob(h), TEV_OK);
         ASSERT_EQ(TevLock(h), TEV_OK);
         ASSERT_EQ(TevEndMultiJob(h, 0), TEV_OK);
         ASSERT_EQ(TevUnlock(h), TEV_OK);
         ASSERT_EQ(TevClose(h), TEV_OK);
       },
       join({kOpen,
             {"FaxSettings=<mapping>", "FileTitle=\"<title>\"", "MultiJob=1", "MultiJobCount=0",
              "TaskName=\"C:\\Apps\\faxapp.exe\"", "TevTempFileName=\"<temp file>\"", "Lock=<this context>"},
             {"Lock=0", "TevTempFileName=\"\"", "FaxSettings=0"},
             kClose})},
      {"a forced unlock, then the close", 1, nullptr,
       [](TevHandle h) {
         ASSERT_EQ(TevLock(h), TEV_OK);
         ASSERT_EQ(TevForcedUnlock(h), TEV_OK);
         ASSERT_EQ(TevClose(h), TEV_OK);
       },
       join({kOpen, kLock, {"OpenCount=1", "Lock=0"}, kClose})},
      {"a lock refused while another context holds the printer", 1, nullptr,
       [](TevHandle h) {
         ASSERT_EQ(TevLock(h), TEV_OK);
         TevHandle other = TevOpenEx("Fax 1");
         ASSERT_NE(other, nullptr);
         ASSERT_EQ(TevLock(other), TEV_ERR_LOCKED);
         ASSERT_EQ(TevUnlock(h), TEV_OK);
         ASSERT_EQ(TevClose(other), TEV_OK);
         ASSERT_EQ(TevClose(h), TEV_OK);
       },
       join({kOpen, kLock, {"Version=\"2.5\"", "OpenCount=2"}, kUnlock, {"OpenCount=1"}, kClose})},
      {"an open refused at the highest count", 1,
       [](StoreWrites& t, const std::string& p) { t.SetStoreDword(p, "OpenCount", 0x8000); }, nullptr,
       {"Version=\"2.5\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    NewMachine();
    sim::RecordRegWrites();
    const std::string printer = AddFaxPrinter(c.family);
    if (c.prepare) c.prepare(*this, printer);
    h_ = TevOpenEx(printer.c_str());
    if (c.road) {
      ASSERT_NE(h_, nullptr);
      c.road(h_);
    } else {
      EXPECT_EQ(h_, nullptr);
    }
    std::vector<std::string> writes;
    for (const sim::RegWrite& w : sim::RegWrites()) {
      EXPECT_TRUE(sim::GetRegValue(StorePath(printer), w.name)) << w.path << " " << w.name << " not under the key";
      writes.push_back(Shown(w));
    }
    std::string all;
    for (const std::string& w : writes) all += "\n  \"" + w + "\",";
    EXPECT_EQ(writes, c.writes) << all;
  }
}

}  // namespace
