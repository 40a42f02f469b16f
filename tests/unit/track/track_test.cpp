// The tracking identifier: which families have one, how the library's
// answer reaches the caller and the job options, and every way it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/layout.h"
#include "job/job.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/ticket_access.h"
#include "support/ui_libs.h"
#include "tevapi.h"

namespace {

using namespace tevtest;
using tev::sim::Op;
namespace layout = tev::base::layout;

// Each test opens a fax context on a simulated machine with a fake tracking library, calls
// TevGetTrackID or the job function below it, and checks the two places the identifier goes: the
// caller's buffer and the TrackID field of the context's pending options. Both receive exactly
// kIdBytes bytes. The size argument is a different thing, the length of the work buffer handed to
// the library, which is why a 21-byte array is passed together with 64. Tables start a new machine
// per row, so options and recorded calls do not carry over.
constexpr size_t kIdBytes = 21;
constexpr uint8_t kUntouched = 0xCC;

class TrackTest : public SimTest {
 protected:
  // The TrackID field of the context's pending options, or nullopt without them.
  static std::optional<std::string> OptionsTrackId(TevHandle h) {
    tev::base::ContextLock ctx(h);
    if (!ctx->owned.OptionsBuffer) return std::nullopt;
    const uint8_t* f = ctx->owned.OptionsBuffer + layout::options::TrackID.offset;
    // Built from two pointers, so zeros inside the field are kept and a comparison covers the
    // padding as well. The bytes are copied while ctx is still in scope.
    return std::string(f, f + layout::options::TrackID.size);
  }
};

// The 21 bytes a caller is to receive: the text, then zeros.
std::string Padded(const std::string& text) {
  // "S2" becomes 2 characters and 19 zeros; 26 letters are cut to the first 21, with no
  // terminator.
  std::string s = text.substr(0, kIdBytes);
  s.resize(kIdBytes, '\0');
  return s;
}

TEST_F(TrackTest, OnlyFamiliesWithATrackingLibraryAsk) {
  for (uint16_t family : kAllFamilies) {
    SCOPED_TRACE("family " + std::to_string(family));
    NewMachine();
    TevHandle h = OpenFax(family);
    InstallTrackLibrary();
    // Families 1, 2, 4 and 8 must be refused before any module is loaded and before options are
    // created.
    const bool has_library = family != 1 && family != 2 && family != 4 && family != 8;
    char id[kIdBytes];
    std::memset(id, kUntouched, sizeof id);

    EXPECT_EQ(TevGetTrackID(h, id, 64), has_library ? TEV_OK : TEV_ERR_UNAVAILABLE);
    if (!has_library) {
      EXPECT_TRUE(tev::sim::ModuleLoads().empty()) << "a family without a library looked for one";
      EXPECT_EQ(OptionsTrackId(h), std::nullopt) << "no job options are made for nothing";
      EXPECT_TRUE(std::all_of(id, id + sizeof id, [](char b) { return static_cast<uint8_t>(b) == kUntouched; }));
    }
  }
}

TEST_F(TrackTest, IdentifierReachesCallerAndJobOptionsAsTwentyOneBytes) {
  struct Case {
    const char* what;
    std::string id;
    int32_t size;  // the work buffer handed to the library
    std::string expected;
  };
  // With 12 characters and a work buffer of 8, only "ABCDEFGH" can arrive, followed by 13 zeros.
  // Size 9 holds 8 characters and their terminator.
  const Case cases[] = {
      {"5 characters: 16 zero bytes follow", "AB123", 64, Padded("AB123")},
      {"21 characters: no terminator", "ABCDEFGHIJKLMNOPQRSTU", 64, "ABCDEFGHIJKLMNOPQRSTU"},
      {"longer than 21: the first 21", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 64, "ABCDEFGHIJKLMNOPQRSTU"},
      {"work buffer exactly the identifier", "ABCDEFGH", 9, Padded("ABCDEFGH")},
      {"work buffer smaller than the identifier: never read beyond it", "ABCDEFGHIJKL", 8, Padded("ABCDEFGH")},
      {"work buffer of one byte", "XYZ", 1, Padded("X")},
      {"empty identifier", "", 64, Padded("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = OpenFax(3);
    FakeTrackLibrary& lib = InstallTrackLibrary();
    lib.id = c.id;
    char buffer[32];
    std::memset(buffer, kUntouched, sizeof buffer);

    ASSERT_EQ(TevGetTrackID(h, buffer, c.size), TEV_OK);
    EXPECT_EQ(std::string(buffer, kIdBytes), c.expected);
    EXPECT_TRUE(std::all_of(buffer + kIdBytes, buffer + sizeof buffer,
                            [](char b) { return static_cast<uint8_t>(b) == kUntouched; }))
        << "written beyond the 21 bytes";
    EXPECT_EQ(OptionsTrackId(h), c.expected);
    {
      // The field ends where the next one begins.
      tev::base::ContextLock ctx(h);
      // Copying the 26-letter identifier without the cut would put its 22nd letter, V, here.
      EXPECT_EQ(ctx->owned.OptionsBuffer[layout::options::AuthUser.offset], 0);
    }
    ASSERT_EQ(lib.calls.size(), 1u);
    EXPECT_EQ(lib.calls[0].reserved, 0u);
    EXPECT_EQ(lib.calls[0].size, static_cast<uint32_t>(c.size));
  }
}

TEST_F(TrackTest, LaterIdentifierReplacesTheEarlierOne) {
  TevHandle h = OpenFax(3);
  FakeTrackLibrary& lib = InstallTrackLibrary();
  char id[kIdBytes];
  // 20 characters, so the later "S2" must also clear the 18 left behind it.
  lib.id = "LONG-IDENTIFIER-0001";
  ASSERT_EQ(TevGetTrackID(h, id, 64), TEV_OK);
  lib.id = "S2";
  ASSERT_EQ(TevGetTrackID(h, id, 64), TEV_OK);
  EXPECT_EQ(std::string(id, kIdBytes), Padded("S2"));
  EXPECT_EQ(OptionsTrackId(h), Padded("S2"));
}

TEST_F(TrackTest, IdentifierTravelsWithThePublishedTicket) {
  TevHandle h = OpenFax(3, "Track Fax");
  InstallTrackLibrary().id = "JOB-7781";
  char id[kIdBytes];
  ASSERT_EQ(TevGetTrackID(h, id, 64), TEV_OK);
  ASSERT_EQ(TevLock(h), TEV_OK);
  // Read between TevLock and TevUnlock, while the ticket is published.
  std::optional<tev::decoder::DecodedTicket> published = PublishedTicket("Track Fax");
  ASSERT_TRUE(published && published->options);
  EXPECT_EQ(published->options->TrackID, "JOB-7781");
  ASSERT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(TrackTest, FailuresLeaveCallerBufferAndOptionsAlone) {
  struct Case {
    const char* what;
    void (*arrange)(FakeTrackLibrary&);
    int32_t size;
    bool null_buffer;
    int32_t expected;
  };
  // The MemAlloc row gives TEV_ERR_UNAVAILABLE because the options already exist and the first
  // allocation is the work buffer. Without options the same fault gives TEV_ERR_MEMORY, as
  // JobOptionsThatCannotBeCreatedGiveMemoryError shows.
  const Case cases[] = {
      {"null buffer", [](FakeTrackLibrary&) {}, 64, true, TEV_ERR_PARAM},
      {"size 0", [](FakeTrackLibrary&) {}, 0, false, TEV_ERR_PARAM},
      {"negative size", [](FakeTrackLibrary&) {}, -21, false, TEV_ERR_PARAM},
      {"library answers nonzero", [](FakeTrackLibrary& lib) { lib.result = 31; }, 64, false, TEV_ERR_UNAVAILABLE},
      {"library without JtMakeTrackID", [](FakeTrackLibrary&) { InstallTrackLibrary(Where::V3, false); }, 64, false,
       TEV_OK},
      {"no library", [](FakeTrackLibrary&) { tev::sim::RemoveModule(TrackLibraryPath(Where::V3)); }, 64, false,
       TEV_ERR_UNAVAILABLE},
      {"Windows version unreadable", [](FakeTrackLibrary&) { tev::sim::FailNth(Op::WindowsVersion, 1, 5); }, 64,
       false, TEV_ERR_UNAVAILABLE},
      {"driver directory unreadable",
       [](FakeTrackLibrary&) { tev::sim::FailNth(Op::PrinterDriverDirectory, 1, 5); }, 64, false,
       TEV_ERR_UNAVAILABLE},
      {"work buffer not allocated", [](FakeTrackLibrary&) { tev::sim::FailNth(Op::MemAlloc, 1, 8); }, 64, false,
       TEV_ERR_UNAVAILABLE},
      {"work buffer larger than memory", [](FakeTrackLibrary&) {}, INT32_MAX, false, TEV_ERR_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = OpenFax(3);
    FakeTrackLibrary& lib = InstallTrackLibrary();
    lib.id = "NEW-ID";
    // An identifier from before, so that the options exist and show any change.
    char buffer[kIdBytes];
    ASSERT_EQ(TevGetTrackID(h, buffer, 64), TEV_OK);
    // Resets the installed fake through its reference. The new identifier differs from the stored
    // one, so a failing call that still wrote the options would show.
    lib = FakeTrackLibrary{};
    lib.id = "OTHER-ID";
    std::memset(buffer, kUntouched, sizeof buffer);
    c.arrange(lib);

    EXPECT_EQ(TevGetTrackID(h, c.null_buffer ? nullptr : buffer, c.size), c.expected);
    tev::sim::ClearFaults();
    EXPECT_TRUE(std::all_of(buffer, buffer + sizeof buffer,
                            [](char b) { return static_cast<uint8_t>(b) == kUntouched; }));
    // Also checked for the library without JtMakeTrackID: TEV_OK there changes neither the buffer
    // nor the options.
    EXPECT_EQ(OptionsTrackId(h), Padded("NEW-ID"));
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
  }
}

TEST_F(TrackTest, JobOptionsThatCannotBeCreatedGiveMemoryError) {
  TevHandle h = OpenFax(3);
  InstallTrackLibrary();
  char id[kIdBytes];
  // No identifier was asked for before, so the options must be created first, and that allocation
  // fails. The empty load list shows that they come before the search for the library.
  tev::sim::FailNth(Op::MemAlloc, 1, 8);
  EXPECT_EQ(TevGetTrackID(h, id, 64), TEV_ERR_MEMORY);
  EXPECT_TRUE(tev::sim::ModuleLoads().empty());
  EXPECT_EQ(OptionsTrackId(h), std::nullopt);
}

TEST_F(TrackTest, ContextThatCannotBeLockedGivesHandleError) {
  TevHandle h = OpenFax(3);
  FakeTrackLibrary& lib = InstallTrackLibrary();
  char id[kIdBytes];
  // The call frame locks the record once; that first lock is the one that fails.
  tev::sim::FailNth(Op::MemLock, 1, 8);
  // Enters at the job layer, and the lock fails before the library is asked.
  EXPECT_EQ(tev::job::GetTrackID(h, id, 64), TEV_ERR_HANDLE);
  EXPECT_TRUE(lib.calls.empty());
}

}  // namespace
