// The send road's own pages, measured under Wine.
//
//   bench_sendroad.exe render [rounds]        20 pages of a Group 4 fax TIFF printed
//       by the road (its check before the lock, then the pages drawn band by
//       band) beside the floor: the same frames decoded whole and drawn
//       by one StretchDIBits a page. Both print to the same test printer and
//       take turns; the median of the rounds' ratios counts.
//   bench_sendroad.exe make|memory tiff PAGES
//   bench_sendroad.exe make|memory text MIB [dense]
//       make writes a Group 4 fax TIFF of PAGES pages, or a text of MIB MiB (pages of
//       text padded with form feeds, which make no page, unless dense); memory,
//       in another process, makes a whole send of it (check, lock, print,
//       unlock) and tells the process's peak memory before and after.
#include "client/win.h"
#include <objbase.h>
#include <psapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "client/page_render.h"
#include "client/send_road.h"
#include "fax_pages.h"
#include "printers.h"
#include "tevapi.h"

namespace {

using tevwine::kFaxF1;

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

std::string Here(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir = path;
  return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The road's drawing of every page, with the check it makes before the lock.
bool ByTheRoad(const std::wstring& file) {
  std::string why;
  // The check keeps a TIFF open for the print, as the road does.
  tev::client::ImageFile image;
  if (!image.Open(file.c_str(), &why) || !image.Verify(&why) || !image.HoldsLittle()) return false;
  HDC dc = CreateDCA(nullptr, kFaxF1, nullptr, nullptr);
  if (!dc) return false;
  const tev::client::PageArea area = tev::client::DeviceArea(dc);
  DOCINFOW doc{sizeof doc, L"bench road", nullptr, nullptr, 0};
  bool ok = StartDocW(dc, &doc) > 0;
  for (size_t i = 0; ok && i < image.Pages(); ++i)
    ok = StartPage(dc) > 0 && image.Draw(dc, area, i, &why) && EndPage(dc) > 0;
  ok = EndDoc(dc) > 0 && ok;
  DeleteDC(dc);
  return ok;
}

// The floor: each frame decoded whole, then one StretchDIBits onto the page.
bool ByPlainGdi(const std::wstring& file) {
  IWICImagingFactory* f = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  UINT frames = 0;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&f))) ||
      FAILED(f->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrameCount(&frames)))
    return false;
  HDC dc = CreateDCA(nullptr, kFaxF1, nullptr, nullptr);
  const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  DOCINFOW doc{sizeof doc, L"bench floor", nullptr, nullptr, 0};
  bool ok = StartDocW(dc, &doc) > 0;
  std::vector<BYTE> bits;
  for (UINT i = 0; ok && i < frames; ++i) {
    IWICBitmapFrameDecode* frame = nullptr;
    UINT w = 0, h = 0;
    ok = SUCCEEDED(decoder->GetFrame(i, &frame)) && SUCCEEDED(frame->GetSize(&w, &h));
    const UINT stride = (w + 31) / 32 * 4;
    bits.resize(static_cast<size_t>(stride) * h);
    ok = ok && SUCCEEDED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(bits.size()), bits.data()));
    if (frame) frame->Release();
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), static_cast<LONG>(w), -static_cast<LONG>(h), 1, 1, BI_RGB, 0, 0, 0, 2, 0},
           {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    SetStretchBltMode(dc, COLORONCOLOR);
    ok = ok && StartPage(dc) > 0 &&
         StretchDIBits(dc, 0, 0, width, height, 0, 0, w, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                       DIB_RGB_COLORS, SRCCOPY) != static_cast<int>(GDI_ERROR) &&
         EndPage(dc) > 0;
  }
  ok = EndDoc(dc) > 0 && ok;
  DeleteDC(dc);
  decoder->Release();
  f->Release();
  return ok;
}

int Render(int rounds) {
  const std::string path = Here("bench-fax-20.tif");
  std::ofstream(path, std::ios::binary) << tevwine::FaxTiffG4(20);
  const std::wstring file = Wide(path);
  if (!ByTheRoad(file) || !ByPlainGdi(file)) {  // both once before the rounds
    std::puts("render: a road failed");
    return 1;
  }
  std::vector<double> ratios, road, floor;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = Now();
    ByTheRoad(file);
    const double t1 = Now();
    ByPlainGdi(file);
    const double t2 = Now();
    road.push_back(t1 - t0);
    floor.push_back(t2 - t1);
    ratios.push_back((t1 - t0) / (t2 - t1));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("render 20 bilevel pages (CCITT Group 4, 1728 x 1100, 204 x 98 dpi): road %.1f ms, plain GDI %.1f ms, ratio %.2f "
              "(median of %d rounds; target <= 1.2)\n",
              median(road) * 1000, median(floor) * 1000, median(ratios), rounds);
  DeleteFileA(path.c_str());
  return median(ratios) <= 1.2 ? 0 : 2;
}

std::string FileOf(const char* kind, int amount, bool dense) {
  return Here(("bench-" + std::string(kind) + "-" + std::to_string(amount) + (dense ? "-dense" : "") +
               (std::strcmp(kind, "tiff") == 0 ? ".tif" : ".txt")).c_str());
}

// The file a memory run sends, made by a process of its own so that what
// making it took counts in no peak of the send.
int Make(const char* kind, int amount, bool dense) {
  const std::string path = FileOf(kind, amount, dense);
  std::ofstream out(path, std::ios::binary);
  if (std::strcmp(kind, "tiff") == 0) {
    out << tevwine::FaxTiffG4(amount);
  } else {
    const std::string line = "The quarterly figures, line by line, as the ledger has them.\r\n";
    std::string page;
    for (int i = 0; i < 60; ++i) page += line;
    const std::string padding(dense ? 0 : (1u << 20) - page.size(), '\f');
    for (uint64_t written = 0; written < (uint64_t{static_cast<unsigned>(amount)} << 20);
         written += page.size() + padding.size())
      out << page << padding;
  }
  return out.flush() ? 0 : 1;
}

int Memory(const char* kind, int amount, bool dense) {
  const std::string path = FileOf(kind, amount, dense);
  PROCESS_MEMORY_COUNTERS before{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  TevHandle h = TevOpenEx(kFaxF1);
  TevDestination destination{1, {}};
  std::strcpy(destination.Address, "0123456789");
  TevRecipientNames names{};
  if (!h || TevSenderIndiv(h, &destination, &names) != TEV_OK) return 1;
  const double t0 = Now();
  const tev::client::SendOutcome outcome = tev::client::SendFile(h, kFaxF1, Wide(path).c_str(), {});
  const double t1 = Now();
  TevClose(h);
  PROCESS_MEMORY_COUNTERS after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  std::printf("memory: %s %d%s%s: %s, %d pages in %.1f s; peak working set %.1f MiB (%.1f MiB before the send), "
              "peak private %.1f MiB\n",
              kind, amount, std::strcmp(kind, "tiff") == 0 ? " pages" : " MiB", dense ? " dense" : "",
              outcome.ok() ? "sent" : tev::client::Describe(outcome).c_str(), outcome.pages, t1 - t0,
              after.PeakWorkingSetSize / 1048576.0, before.PeakWorkingSetSize / 1048576.0,
              after.PeakPagefileUsage / 1048576.0);
  DeleteFileA(path.c_str());
  return outcome.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int rc = 1;
  if (argc >= 2 && std::strcmp(argv[1], "render") == 0) rc = Render(argc >= 3 ? std::atoi(argv[2]) : 9);
  else if (argc >= 4 && std::strcmp(argv[1], "make") == 0)
    rc = Make(argv[2], std::atoi(argv[3]), argc >= 5 && std::strcmp(argv[4], "dense") == 0);
  else if (argc >= 4 && std::strcmp(argv[1], "memory") == 0)
    rc = Memory(argv[2], std::atoi(argv[3]), argc >= 5 && std::strcmp(argv[4], "dense") == 0);
  else std::puts("usage: bench_sendroad render [rounds] | make|memory tiff PAGES | make|memory text MIB [dense]");
  CoUninitialize();
  return rc;
}
