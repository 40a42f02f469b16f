// The bridges to the driver's settings and print-notification libraries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "drivers/driver_bridge.h"
#include "platform/sim/sim.h"
#include "support/driver_libs.h"
#include "support/fixture.h"

namespace {

using namespace tevtest;
using tev::sim::Op;

// Drives the two driver bridges against fake libraries set up in a simulated platform and checks
// what comes back to the caller. For settings reads a test installs the fake, plants texts, values
// or errors in it, calls ReadDriverString or ReadDriverValue, then compares result code,
// destination bytes and the fake's call counters. Those counters show that whatever a read loaded,
// obtained or opened was given back, also when it failed halfway. The print-notification query is
// checked the same way with its own fake. The alternate read mode outlives a single call, so the
// fixture resets it around each test.
const char kPrinter[] = "Fax \xC4rzte";  // Latin-1: the name crosses to UTF-16 converted

class BridgeTest : public SimTest {
 protected:
  // The base fixture comes first, then the read mode goes back to 0. The table loops further down
  // call this again for each row, to start from a fresh simulation, while TearDown still runs once
  // per test.
  void SetUp() override {
    SimTest::SetUp();
    tev::drivers::SetAlternateReadMode(0);
  }
  // The module count is read before the base fixture tears down, while it still reflects what the
  // test left loaded.
  void TearDown() override {
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
    tev::drivers::SetAlternateReadMode(0);
    SimTest::TearDown();
  }
  // A destination with a guard byte on either side.
  struct Dest {
    // 129 is the largest destination size used here, so at()[129] is the last guard byte. With a
    // size of 9 the guard is at()[9], which still holds the fill character.
    char bytes[1 + 129 + 1];
    explicit Dest(char fill = 'x') { std::memset(bytes, fill, sizeof bytes); }
    char* at() { return bytes + 1; }
  };
};

TEST_F(BridgeTest, TextReads) {
  struct Case {
    const char* what;
    std::u16string text;
    uint32_t dest_size;
    std::string expected;
  };
  // A size of 9 leaves room for eight characters and the terminator. In the first surrogate row
  // seven letters and the pair make nine UTF-16 units, yet the pair becomes a single '?' and fits.
  // In the second, eight letters already fill the room, so the pair is dropped without leaving
  // half of it behind.
  const Case cases[] = {
      {"fits", u"jdoe", 129, "jdoe"},
      {"empty text", u"", 129, ""},
      {"longer than the destination: cut, terminated", u"ABCDEFGHIJKL", 9, "ABCDEFGH"},
      {"exactly the destination without its terminator", u"ABCDEFGHI", 9, "ABCDEFGH"},
      {"outside the code page", u"a\u4e2db", 9, "a?b"},
      {"a surrogate pair is not split", u"abcdefg\U0001F600", 9, "abcdefg?"},
      {"a surrogate pair that does not fit goes whole", u"abcdefgh\U0001F600", 9, "abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Installing again for each row starts the counters at zero, which the exact counts below
    // depend on.
    FakeSettingsLibrary& lib = InstallSettingsLibrary();
    lib.texts[9] = c.text;
    Dest d;
    EXPECT_EQ(tev::drivers::ReadDriverString(kPrinter, 9, d.at(), c.dest_size), 0u);
    EXPECT_EQ(std::string(d.at()), c.expected);
    // The whole rest of the destination must be zero, not just the terminator: "jdoe" in 129 bytes
    // is followed by 125 zeros.
    for (uint32_t i = static_cast<uint32_t>(c.expected.size()); i < c.dest_size; ++i)
      ASSERT_EQ(d.at()[i], 0) << "padding at " << i;
    EXPECT_EQ(d.bytes[0], 'x');
    EXPECT_EQ(d.at()[c.dest_size], 'x') << "written past the destination";
    // One load, one open, one close, one dispose, one unload; the name went as UTF-16.
    ASSERT_EQ(lib.opened_printers.size(), 1u);
    EXPECT_EQ(lib.opened_printers[0], Wide(kPrinter));
    EXPECT_EQ(lib.versions_asked, std::vector<uint32_t>{0x205});
    EXPECT_EQ(lib.loads, 1);
    EXPECT_EQ(lib.closes, 1);
    EXPECT_EQ(lib.disposes, 1);
    EXPECT_EQ(lib.unloads, 1);
    EXPECT_EQ(lib.foreign_handles, 0);
  }
  EXPECT_EQ(tev::sim::ModuleLoads().back(), SettingsLibraryPath());
}

TEST_F(BridgeTest, ResultsOfTheSizeQueryAndTheRead) {
  struct Case {
    const char* what;
    std::optional<uint32_t> needed_override;
    std::optional<uint32_t> size_query_result;
    std::optional<uint32_t> fill_result;
    uint32_t result;
    std::string dest;  // "x..." means untouched
  };
  // A read has two steps, a query for the needed size and then the read itself. The query's result
  // counts only when the size is 0, as no read follows. Otherwise the read's result is returned,
  // even after a failed query. The needed size is in bytes: 5 bytes hold two whole UTF-16 units,
  // so "user" arrives as "us" together with 122, the Windows code for a buffer that is too small.
  const Case cases[] = {
      {"needed size 0: destination untouched, the query's result", 0, 7, std::nullopt, 7, "untouched"},
      {"needed size 0 and success", 0, std::nullopt, std::nullopt, 0, "untouched"},
      {"size query fails but reports a size: the read decides", std::nullopt, 7, std::nullopt, 0, "user"},
      {"read fails after writing: the text, and its result", std::nullopt, std::nullopt, 9, 9, "user"},
      {"odd needed size: only whole units are read", 5, std::nullopt, std::nullopt, 122, "us"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSettingsLibrary& lib = InstallSettingsLibrary();
    lib.texts[9] = u"user";
    if (c.needed_override) lib.needed_override[9] = *c.needed_override;
    lib.size_query_result = c.size_query_result;
    lib.fill_result = c.fill_result;
    char d[129];
    std::memset(d, 'x', sizeof d);
    EXPECT_EQ(tev::drivers::ReadDriverString(kPrinter, 9, d, sizeof d), c.result);
    // The word "untouched" in a row is a marker, not expected text. Nothing may have been
    // terminated in that case, so the buffer is not read as a string.
    if (c.dest == "untouched")
      EXPECT_EQ(d[0], 'x');
    else
      EXPECT_EQ(std::string(d), c.dest);
  }
}

TEST_F(BridgeTest, FailuresReachTheCallerAndUnloadEverything) {
  struct Case {
    const char* what;
    std::function<void(FakeSettingsLibrary&)> arrange;
    uint32_t result;
    // How far the read got: the library loaded, the interface given back, the settings closed.
    int loads, disposes, closes;
  };
  // The rows follow the order of a read. A failed name allocation or conversion leaves loads at 0,
  // so the name is converted before the library is loaded. An interface that was never obtained is
  // not disposed, and settings that did not open are not closed. A call that reports success but
  // yields no interface still ends in 127.
  const Case cases[] = {
      {"no library", [](FakeSettingsLibrary&) { tev::sim::RemoveModule(SettingsLibraryPath()); }, 126, 0, 0, 0},
      {"driver directory unreadable", [](FakeSettingsLibrary&) { tev::sim::FailNth(Op::PrinterDriverDirectory, 1, 5); },
       5, 0, 0, 0},
      {"no dispose entry", [](FakeSettingsLibrary&) { InstallSettingsLibrary(false); }, 127, 1, 0, 0},
      {"interface refused", [](FakeSettingsLibrary& lib) { lib.get_interface_result = 44; }, 44, 1, 0, 0},
      {"success without an interface", [](FakeSettingsLibrary& lib) { lib.null_interface = true; }, 127, 1, 0, 0},
      {"printer's settings do not open", [](FakeSettingsLibrary& lib) { lib.open_result = 45; }, 45, 1, 1, 0},
      {"item unknown", [](FakeSettingsLibrary&) {}, 1168, 1, 1, 1},
      {"name allocation", [](FakeSettingsLibrary&) { tev::sim::FailNth(Op::MemAlloc, 1, 8); }, 8, 0, 0, 0},
      {"name conversion", [](FakeSettingsLibrary&) { tev::sim::FailNth(Op::AnsiToUtf16, 1, 1113); }, 1113, 0, 0, 0},
      {"text allocation",
       [](FakeSettingsLibrary& lib) {
         // The item has to exist, or the read would end with 1168 before it needs memory for the
         // text. The first allocation is the name's, so the second one is made to fail.
         lib.texts[3] = u"x";
         tev::sim::FailNth(Op::MemAlloc, 2, 8);
       },
       8, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FakeSettingsLibrary& lib = InstallSettingsLibrary();
    // Runs after the install because some rows take the library away again or replace it. The row
    // without a dispose entry installs a second time, and its counts are still read through the
    // same reference.
    c.arrange(lib);
    char d[9];
    std::memset(d, 'x', sizeof d);
    EXPECT_EQ(tev::drivers::ReadDriverString(kPrinter, 3, d, sizeof d), c.result);
    // Disarms the injected fault before the checks, so that it cannot hit a later call.
    tev::sim::ClearFaults();
    EXPECT_EQ(d[0], 'x') << "nothing written";
    EXPECT_EQ(lib.loads, c.loads);
    // Unloads are compared with the expected loads: a library that was loaded must be unloaded at
    // whatever step the read stopped.
    EXPECT_EQ(lib.unloads, c.loads);
    EXPECT_EQ(lib.disposes, c.disposes);
    EXPECT_EQ(lib.closes, c.closes);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Block), 0);
  }
}

TEST_F(BridgeTest, ReadModeGoesWithEveryRead) {
  FakeSettingsLibrary& lib = InstallSettingsLibrary();
  lib.texts[4] = u"id";
  lib.values[9] = 0x100;
  char d[9];
  uint32_t v = 0;
  tev::drivers::ReadDriverString(kPrinter, 4, d, sizeof d);
  tev::drivers::SetAlternateReadMode(1);
  tev::drivers::ReadDriverString(kPrinter, 4, d, sizeof d);
  tev::drivers::ReadDriverValue(kPrinter, 9, 1, &v, sizeof v);
  tev::drivers::SetAlternateReadMode(0);
  tev::drivers::ReadDriverValue(kPrinter, 9, 1, &v, sizeof v);
  using Mode = std::pair<uint32_t, uint32_t>;
  // Mode 0 reaches the library as {0, 2} and mode 1 as {2, 0}. The order 0, 1, 1, 0 over text and
  // value reads shows that both kinds follow the mode and that switching back takes effect.
  EXPECT_EQ(lib.modes, (std::vector<Mode>{{0, 2}, {2, 0}, {2, 0}, {0, 2}}));
  // Nothing is kept between reads: each one loaded, opened, closed and unloaded its own.
  const std::vector<int> calls = {lib.loads, static_cast<int>(lib.versions_asked.size()), lib.opens,
                                  lib.closes, lib.disposes, lib.unloads};
  EXPECT_EQ(calls, std::vector<int>(6, 4)) << "loads, interfaces, opens, closes, disposes, unloads";
}

TEST_F(BridgeTest, ValueReads) {
  FakeSettingsLibrary& lib = InstallSettingsLibrary();
  // Wider than one byte, so a read that kept only the low byte would give 0xFF and fail.
  lib.values[9] = 0x1FF;
  uint32_t v = 0;
  EXPECT_EQ(tev::drivers::ReadDriverValue(kPrinter, 9, 1, &v, sizeof v), 0u);
  EXPECT_EQ(v, 0x1FFu);
  ASSERT_EQ(lib.value_reads.size(), 1u);
  EXPECT_EQ(lib.value_reads[0].scope, 1u);
  EXPECT_EQ(lib.value_reads[0].type, 4u);
  EXPECT_EQ(lib.value_reads[0].size, 4u);

  // A recognisable value that must survive both failures below, the unknown item and the missing
  // library.
  v = 77;
  EXPECT_EQ(tev::drivers::ReadDriverValue(kPrinter, 5, 1, &v, sizeof v), 1168u);
  EXPECT_EQ(v, 77u);
  tev::sim::RemoveModule(SettingsLibraryPath());
  EXPECT_EQ(tev::drivers::ReadDriverValue(kPrinter, 9, 1, &v, sizeof v), 126u);
  EXPECT_EQ(v, 77u);
}

TEST_F(BridgeTest, PrintNotificationQuery) {
  struct Case {
    const char* what;
    bool library;
    bool capability_entry;
    bool value_entry;
    uint32_t capability_result;
    uint32_t capability;
    uint32_t value_result;
    int answer;
    uint32_t value;  // 99: untouched
  };
  // The answer and the value are separate results. Without a usable capability the answer is 0 and
  // the value stays 99. Once bit 0 or bit 1 is set the answer is 1, and a value that cannot be
  // fetched becomes 0. Capability 4 has neither bit, so it counts as not available.
  const Case cases[] = {
      {"no library", false, true, true, 0, 1, 0, 0, 99},
      {"no capability entry", true, false, true, 0, 1, 0, 0, 99},
      {"capability call fails", true, true, true, 5, 1, 0, 0, 99},
      {"not available", true, true, true, 0, 4, 0, 0, 99},
      {"available through bit 0", true, true, true, 0, 1, 0, 1, 3},
      {"available through bit 1 only", true, true, true, 0, 2, 0, 1, 3},
      {"value call fails", true, true, true, 0, 1, 6, 1, 0},
      {"no value entry", true, true, false, 0, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FakeNotificationLibrary* lib = nullptr;
    if (c.library) {
      lib = &InstallNotificationLibrary(c.capability_entry, c.value_entry);
      lib->capability_result = c.capability_result;
      lib->capability = c.capability;
      lib->value_result = c.value_result;
      lib->value = 3;
    }
    uint32_t value = 99;
    EXPECT_EQ(tev::drivers::QueryPrintNotification(kPrinter, &value), c.answer);
    EXPECT_EQ(value, c.value);
    // The attempt is recorded even when no library is installed, and the name is given without a
    // directory.
    EXPECT_EQ(tev::sim::ModuleLoads(), std::vector<std::string>{"NTFYINF.DLL"});
    if (lib) {
      EXPECT_EQ(lib->loads, 1);
      EXPECT_EQ(lib->unloads, 1);
    }
    // This library gets the printer name in its original bytes, whereas the settings library gets
    // it as UTF-16.
    if (lib && c.capability_entry) EXPECT_EQ(lib->printers_asked, std::vector<std::string>{kPrinter});
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
  }
}

}  // namespace
