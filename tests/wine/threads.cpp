// Threads of one process: several threads on one shared context, threads
// with a context each on one printer, and a close while other threads still
// call. Every run is bounded; a thread that does not finish in time fails
// the suite instead of hanging it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/layout.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;
namespace layout = tev::base::layout;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 150;
constexpr DWORD kThreadsMayTakeMs = 120000;

// Runs body(i) on n threads at once; false when one of them is not done in time.
bool RunThreads(int n, const std::function<void(int)>& body) {
  struct Start {
    const std::function<void(int)>* body;
    int index;
  };
  std::vector<Start> starts(n);
  std::vector<HANDLE> threads;
  for (int i = 0; i < n; ++i) {
    starts[i] = {&body, i};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* s = static_cast<Start*>(p);
          (*s->body)(s->index);
          return 0;
        },
        &starts[i], 0, nullptr);
    if (t) threads.push_back(t);
  }
  DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, kThreadsMayTakeMs);
  for (HANDLE t : threads) CloseHandle(t);
  if (waited == WAIT_TIMEOUT) {
    // The threads still use `starts`; nothing can be cleaned up safely.
    Report(false, __FILE__, __LINE__, "the threads finished in time");
    std::fflush(stdout);
    ExitProcess(static_cast<UINT>(Finish()));
  }
  return static_cast<int>(threads.size()) == n;
}

// Thread t's destination list: 1 to 4 numbers that all carry its own digits.
std::string ListOf(int t, int round, int* count) {
  *count = 1 + (t + round) % 4;
  std::string list;
  for (int k = 0; k < *count; ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "%s0%02d%03d", k ? " " : "", t, k);
    list += number;
  }
  return list;
}

constexpr int kMixedTicket = -1;
constexpr int kNoTicket = -2;

// The thread whose list the printer's published ticket holds: every record
// carries that thread's digits and its own position. kMixedTicket when the
// records disagree, kNoTicket when no ticket can be read.
int ThreadOfPublishedTicket(const char* printer) {
  std::string title = StoreString(printer, "FileTitle").value_or("");
  HANDLE mapping = title.empty() ? nullptr : OpenFileMappingA(FILE_MAP_READ, FALSE, title.c_str());
  if (!mapping) return kNoTicket;
  const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, layout::kMappingSize));
  int owner = kNoTicket;
  if (view) {
    const uint32_t count = layout::ReadNumber(view, layout::header::RecordCount);
    owner = count >= 1 && count <= 4 ? 0 : kMixedTicket;
    for (uint32_t k = 0; k < count && owner != kMixedTicket; ++k) {
      const uint8_t* record = view + layout::RecordsOffset() + k * layout::kRecordSize;
      int t = 0, index = 0;
      if (std::sscanf(reinterpret_cast<const char*>(record + layout::record::Address.offset), "0%2d%3d", &t, &index) != 2 ||
          index != static_cast<int>(k) || (k > 0 && t != owner))
        owner = kMixedTicket;
      else
        owner = t;
    }
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return owner;
}

struct Tally {
  LONG locks = 0;
  LONG unexpected = 0;     // a result outside what the call can give here
  LONG mixed_tickets = 0;  // a published ticket with records of two lists
  LONG overlaps = 0;       // two contexts holding the printer at once
  LONG holders = 0;
};

bool OneOf(int32_t rc, std::initializer_list<int32_t> allowed) {
  for (int32_t a : allowed)
    if (rc == a) return true;
  return false;
}

void SharedContext() {
  Group("threads sharing one context");
  const uint32_t open_count = StoreDword(kFaxF1, "OpenCount").value_or(0);
  TevHandle h = TevOpenEx(kFaxF1);
  if (!WT_CHECK(h != nullptr)) return;

  Tally tally;
  // Any thread may unlock what another one locked: they share the context.
  const bool finished = RunThreads(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      int count = 0;
      const std::string list = ListOf(t, round, &count);
      int32_t rc = TevSender(h, static_cast<uint32_t>(count), list.c_str());
      if (!OneOf(rc, {TEV_OK})) InterlockedIncrement(&tally.unexpected);
      TevCoverSender sender{};
      std::snprintf(sender.SndrName, sizeof sender.SndrName, "thread %d", t);
      if (TevCoverPageFrom(h, &sender) != TEV_OK) InterlockedIncrement(&tally.unexpected);
      if (TevResolution(h, 1 + round % 3) != TEV_OK) InterlockedIncrement(&tally.unexpected);

      rc = TevLock(h);
      if (rc == TEV_OK) {
        InterlockedIncrement(&tally.locks);
        if (ThreadOfPublishedTicket(kFaxF1) == kMixedTicket) InterlockedIncrement(&tally.mixed_tickets);
        rc = TevUnlock(h);
        if (!OneOf(rc, {TEV_OK, TEV_ERR_NOT_LOCKED})) InterlockedIncrement(&tally.unexpected);
      } else if (rc != TEV_ERR_LOCKED) {
        InterlockedIncrement(&tally.unexpected);
      }
    }
  });
  WT_CHECK(finished);
  std::printf("   %ld locks by %d threads on one context\n", tally.locks, kThreads);
  WT_CHECK_EQ(tally.unexpected, 0L);
  WT_CHECK_EQ(tally.mixed_tickets, 0L);
  WT_CHECK(tally.locks > 0);

  TevUnlock(h);  // the last unlock may have lost the race to a lock
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock"), std::optional<uint32_t>(0));
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(open_count));
}

void ContextEach() {
  Group("threads with a context each on one printer");
  const uint32_t open_count = StoreDword(kFaxF1, "OpenCount").value_or(0);
  Tally tally;
  LONG open_failures = 0, close_failures = 0;
  const bool finished = RunThreads(kThreads, [&](int t) {
    TevHandle h = TevOpenEx(kFaxF1);
    if (!h) {
      InterlockedIncrement(&open_failures);
      return;
    }
    for (int round = 0; round < kRounds / 3; ++round) {
      int count = 0;
      const std::string list = ListOf(t, round, &count);
      if (TevSender(h, static_cast<uint32_t>(count), list.c_str()) != TEV_OK) InterlockedIncrement(&tally.unexpected);
      int32_t rc = TevLock(h);
      if (rc == TEV_OK) {
        if (InterlockedIncrement(&tally.holders) > 1) InterlockedIncrement(&tally.overlaps);
        InterlockedIncrement(&tally.locks);
        // Held by this context: the store names it and the ticket is its own.
        if (StoreDword(kFaxF1, "Lock").value_or(0) != Mark(h)) InterlockedIncrement(&tally.unexpected);
        if (ThreadOfPublishedTicket(kFaxF1) != t) InterlockedIncrement(&tally.mixed_tickets);
        InterlockedDecrement(&tally.holders);
        if (TevUnlock(h) != TEV_OK) InterlockedIncrement(&tally.unexpected);
      } else if (rc != TEV_ERR_LOCKED) {
        InterlockedIncrement(&tally.unexpected);
      }
      Sleep(0);
    }
    if (TevClose(h) != TEV_OK) InterlockedIncrement(&close_failures);
  });
  WT_CHECK(finished);
  std::printf("   %ld locks by %d contexts\n", tally.locks, kThreads);
  WT_CHECK_EQ(open_failures, 0L);
  WT_CHECK_EQ(close_failures, 0L);
  WT_CHECK_EQ(tally.unexpected, 0L);
  WT_CHECK_EQ(tally.overlaps, 0L);
  WT_CHECK_EQ(tally.mixed_tickets, 0L);
  WT_CHECK(tally.locks > 0);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(open_count));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock"), std::optional<uint32_t>(0));
}

void CloseWhileOthersCall() {
  Group("a close while other threads still call");
  const uint32_t open_count = StoreDword(kFaxF1, "OpenCount").value_or(0);
  TevHandle h = TevOpenEx(kFaxF1);
  if (!WT_CHECK(h != nullptr)) return;
  LONG closes = 0, unexpected = 0, refused = 0;
  const bool finished = RunThreads(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      if (t == 0 && round == kRounds / 4) {
        if (TevClose(h) == TEV_OK) InterlockedIncrement(&closes);
        continue;
      }
      int32_t rc = TevHowToSend(h, 1 + round % 2);
      if (rc == TEV_ERR_HANDLE) InterlockedIncrement(&refused);
      else if (rc != TEV_OK) InterlockedIncrement(&unexpected);
      rc = TevSender(h, 1, "0123456");
      if (!OneOf(rc, {TEV_OK, TEV_ERR_HANDLE})) InterlockedIncrement(&unexpected);
    }
  });
  WT_CHECK(finished);
  WT_CHECK_EQ(closes, 1L);
  WT_CHECK_EQ(unexpected, 0L);
  WT_CHECK(refused > 0);
  WT_CHECK_EQ(TevHowToSend(h, 1), TEV_ERR_HANDLE);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(open_count));
}

}  // namespace

int main() {
  SharedContext();
  ContextEach();
  CloseWhileOthersCall();
  return Finish();
}
