// The send road's own pages under Wine: a fax TIFF, a PNG, a JPEG and a text
// sent as one fax with no program started; the same drawing code on a bitmap
// puts each source page's mark where its physical size says; files that
// cannot be sent are refused before the lock with the printer's store
// unchanged; a long text shows progress only where it is asked for.
//
//   wt_sendroad.exe                 the suite
//   wt_sendroad.exe mark-child F P  child: a "printto" program that only leaves a mark
#include "client/win.h"
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/page_render.h"
#include "fax_pages.h"
#include "printers.h"
#include "tevfax_run.h"
#include "registered_type.h"
#include "wine_test.h"

namespace {

using namespace tevwine;
using tev::client::ImageFile;
using tev::client::PageArea;

using Run = ToolRun;

std::string Put(const char* name, const std::string& content) {
  const std::string path = ProgramDirectory() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}


std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string MarkFile() { return ProgramDirectory() + "wt-sendroad-program-ran"; }

// ---- fixtures ------------------------------------------------------------------

// Every value of the printer's store, as one text.
std::string StoreValues(const char* printer) {
  HKEY key = nullptr;
  std::string all;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string("Software\\KOVRA\\TELDOC\\") + printer).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return "(no store)";
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    DWORD name_size = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    all += std::string(name) + "=" + std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), size) + "\n";
  }
  RegCloseKey(key);
  return all;
}

// ---- the pages on a bitmap -----------------------------------------------------

// A white page of a memory device context at 100 dpi, A4's printable size.
class Bitmap {
 public:
  Bitmap() {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  ~Bitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear() { std::memset(bits_, 0xFF, static_cast<size_t>(kWidth) * kHeight * 4); }
  HDC dc() const { return dc_; }
  PageArea area() const {
    PageArea a;
    a.dpi_x = a.dpi_y = 100;
    a.width = kWidth;
    a.height = kHeight;
    return a;
  }
  bool Dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
    const uint32_t p = bits_[static_cast<size_t>(y) * kWidth + x];
    return (p & 0xFF) < 100 && (p >> 8 & 0xFF) < 100 && (p >> 16 & 0xFF) < 100;
  }
  // The dark run through (x, y) along one axis.
  int Run(int x, int y, bool across) const {
    if (!Dark(x, y)) return 0;
    int a = 0, b = 0;
    while (Dark(across ? x - a - 1 : x, across ? y : y - a - 1)) ++a;
    while (Dark(across ? x + b + 1 : x, across ? y : y + b + 1)) ++b;
    return a + b + 1;
  }
  static constexpr int kWidth = 827, kHeight = 1169;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

// Where a mark of a page of size w x h at dpi_x x dpi_y must land on the
// bitmap: the page at its physical size, reduced to fit, centred.
struct Expected {
  double x, y, w, h;
};
Expected Where(const PageMark& m, int w, int h, double dpi_x, double dpi_y, const PageArea& a) {
  double pw = w * a.dpi_x / dpi_x, ph = h * a.dpi_y / dpi_y;
  const double fit = std::fmin(1.0, std::fmin(a.width / pw, a.height / ph));
  pw *= fit, ph *= fit;
  const double left = (a.width - std::lround(pw)) / 2, top = (a.height - std::lround(ph)) / 2;
  return {left + m.x * pw / w, top + m.y * ph / h, m.w * pw / w, m.h * ph / h};
}

// The mark is there, of its size, and nothing dark just around it.
bool MarkShows(const Bitmap& b, const Expected& e, const char* what) {
  const int cx = static_cast<int>(e.x + e.w / 2), cy = static_cast<int>(e.y + e.h / 2);
  const int across = b.Run(cx, cy, true), down = b.Run(cx, cy, false);
  const bool ok = std::fabs(across - e.w) <= 3 && std::fabs(down - e.h) <= 3 &&
                  !b.Dark(static_cast<int>(e.x - 4), cy) && !b.Dark(static_cast<int>(e.x + e.w + 4), cy) &&
                  !b.Dark(cx, static_cast<int>(e.y - 4)) && !b.Dark(cx, static_cast<int>(e.y + e.h + 4));
  if (!ok)
    std::printf("# %s: expected %.1f x %.1f at (%.1f, %.1f); found a run of %d across and %d down\n", what, e.w, e.h,
                e.x, e.y, across, down);
  return ok;
}

void PagesOnABitmap(const std::string& tiff, const std::string& raw, const std::string& png, const std::string& jpeg) {
  Group("the road's drawing on a bitmap: each page's mark at its place and size");
  Bitmap b;
  std::string why;
  for (const std::string& file : {tiff, raw}) {
    ImageFile fax;
    if (!WT_CHECK(fax.Open(Wide(file).c_str(), &why))) std::printf("# %s: %s\n", file.c_str(), why.c_str());
    WT_CHECK_EQ(fax.Pages(), 3u);
    for (size_t p = 0; p < fax.Pages(); ++p) {
      b.Clear();
      if (!WT_CHECK(fax.Draw(b.dc(), b.area(), p, &why))) std::printf("# %s\n", why.c_str());
      // A one-inch square stays square: the page's two resolutions are kept.
      const Expected e = Where(FaxMark(static_cast<int>(p)), kFaxWidth, kFaxHeight, kFaxDpiX, kFaxDpiY, b.area());
      WT_CHECK(std::fabs(e.w - e.h) < 1.5);
      WT_CHECK(MarkShows(b, e, "fax page"));
      // Only this page's mark: the others' places are white.
      const Expected other = Where(FaxMark(static_cast<int>((p + 1) % 3)), kFaxWidth, kFaxHeight, kFaxDpiX, kFaxDpiY, b.area());
      WT_CHECK(!b.Dark(static_cast<int>(other.x + other.w / 2), static_cast<int>(other.y + other.h / 2)));
    }
  }
  const struct {
    const std::string& file;
    PageMark mark;
    int w, h;
    double dpi;
  } images[] = {{png, kPngMark, kPngWidth, kPngHeight, 96}, {jpeg, kJpegMark, kJpegWidth, kJpegHeight, 72}};
  for (const auto& i : images) {
    ImageFile image;
    b.Clear();
    if (!WT_CHECK(image.Open(Wide(i.file).c_str(), &why) && image.Pages() == 1)) continue;
    WT_CHECK(image.Draw(b.dc(), b.area(), 0, &why));
    WT_CHECK(MarkShows(b, Where(i.mark, i.w, i.h, i.dpi, i.dpi, b.area()), i.file.c_str()));
  }
}

// ---- through tevfax ---------------------------------------------------------------

void OneFaxOfFourFiles(const std::string& tiff, const std::string& png, const std::string& jpeg,
                       const std::string& text) {
  Group("send: a fax TIFF (Group 4), a PNG, a JPEG and a text as one fax, no program started");
  DeleteStore(kFaxF1);
  DeleteFileA(kTestPort);
  DeleteFileA(MarkFile().c_str());
  const RegisteredType tif(".tif", "wt_sendroad.exe", "mark-child"), png_type(".png", "wt_sendroad.exe", "mark-child"),
      jpg(".jpg", "wt_sendroad.exe", "mark-child"), txt(".txt", "wt_sendroad.exe", "mark-child");
  Run sent = Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 \"" + tiff + "\" \"" + png + "\" \"" + jpeg +
                    "\" \"" + text + "\"");
  WT_CHECK_EQ(sent.exit, 0);
  if (!WT_CHECK(Contains(sent.out, "sent 4 files to \"TEV Fax F1\" as one fax: ") &&
                Contains(sent.out, "wt-scan.tif 3 pages, ") && Contains(sent.out, "wt-photo.png 1 page, ") &&
                Contains(sent.out, "wt-photo.jpg 1 page, ") && Contains(sent.out, "wt-note.txt 1 page")))
    std::printf("# tevfax said: %s\n", sent.out.c_str());
  WT_CHECK(!Contains(sent.out, "page 1"));  // no progress in a pipe
  const std::string port = ReadWhole(kTestPort);
  WT_CHECK(Contains(port, "%%Title: wt-scan.tif, wt-photo.png, wt-photo.jpg, wt-note.txt"));
  WT_CHECK(Contains(port, "%%Pages: 6"));
  // The pages in order, each of its source: the three fax pages, the PNG, the
  // JPEG (by their widths in pixels), then the text's first glyph.
  const std::vector<std::string> pages = PageSections(port);
  const char* shows[] = {"/Width 1728", "/Width 1728", "/Width 1728", "/Width 300", "/Width 240", "/M glyphshow"};
  if (WT_CHECK_EQ(pages.size(), 6u))
    for (size_t i = 0; i < 6; ++i)
      if (!WT_CHECK(Contains(pages[i], shows[i]))) std::printf("# page %zu lacks %s\n", i + 1, shows[i]);
  WT_CHECK(GetFileAttributesA(MarkFile().c_str()) == INVALID_FILE_ATTRIBUTES);  // no program ran
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
}

void FramedWithAProgramsJob(const std::string& tiff, const std::string& text) {
  Group("send: a file that its program prints frames the jobs as one multi-job");
  DeleteStore(kFaxF1);
  DeleteFileA(MarkFile().c_str());
  const RegisteredType letter(".wtletter", "wt_sendroad.exe", "mark-child");
  const std::string other = Put("wt-cover.wtletter", "printed by its own program");
  Run sent = Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 --timeout 30 \"" + text + "\" \"" + other +
                    "\" \"" + tiff + "\"");
  // Wine's PostScript driver refuses the pass-through escape that ends a
  // series (the dialog suite shows TevEndMultiJob's answer), so the road
  // must say that the driver was not told; a fax driver takes it.
  WT_CHECK_EQ(sent.exit, 1);
  if (!WT_CHECK(Contains(sent.out, "send of " + tiff + " failed at print: every file was printed, but the driver could "
                                   "not be told that the series is complete (TEV_ERR_UNAVAILABLE)")))
    std::printf("# tevfax said: %s\n", sent.out.c_str());
  WT_CHECK(GetFileAttributesA(MarkFile().c_str()) != INVALID_FILE_ATTRIBUTES);  // its program ran
  WT_CHECK_EQ(StoreDword(kFaxF1, "MultiJob").value_or(0), 1u);                  // the lock framed a series
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
}

// A TIFF page that the decoder cannot read (here: a coding it does not
// know) is found as it is printed, since the check before the lock decodes
// no TIFF page: the print job is given up, so nothing is faxed.
void UndecodablePageGivenUp(const std::string& good) {
  Group("send: a TIFF page that does not decode gives the print job up, the printer unlocked");
  DeleteStore(kFaxF1);
  const std::string file = Put("wt-undecodable.tif", FaxTiffG4(2, true));
  DeleteFileA(kTestPort);
  Run run = Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 \"" + good + "\" \"" + file + "\"");
  WT_CHECK_EQ(run.exit, 1);
  if (!WT_CHECK(Contains(run.out, "send of " + file + " failed at print: page 2 ")))
    std::printf("# tevfax said: %s\n", run.out.c_str());
  WT_CHECK(!Contains(ReadWhole(kTestPort), "%%Pages:"));  // no job was finished
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
}

void RefusedBeforeTheLock(const std::string& good) {
  Group("send: files that cannot be sent are refused before the lock, the store unchanged");
  DeleteStore(kFaxF1);
  // A first send leaves the store as a fax job does; every refusal must leave it so.
  WT_CHECK_EQ(Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 \"" + good + "\"").exit, 0);
  std::string png = Encoded(GUID_ContainerFormatPng, kPngWidth, kPngHeight, 96, kPngMark);
  const struct {
    std::string file;
    const char* says;
  } cases[] = {
      {Put("wt-corrupt.tif", FaxTiff(2, kFaxWidth, kFaxHeight, true)),
       "page 1 is damaged: its image data lies beyond the end of the file (cut short?)"},
      {Put("wt-cut.png", png.substr(0, png.size() / 2)), "wt-cut.png failed at read file: "},
      {Put("wt-bomb.tif", FaxTiff(1, 60000, 60000, false, false)),
       "it is 60000 x 60000 pixels (3,600,000,000); the send road renders at most 64,000,000 pixels a page"},
      {Put("wt-letter.wtnone", "some bytes"),
       "no program on this machine prints .wtnone files; install one that registers \"printto\", or send it as TIFF"},
      {Put("wt-header.tif", std::string("II*\0\x08\0\0\0\x05", 9)), "it is damaged: it ends inside its headers"},
  };
  for (const auto& c : cases) {
    DeleteFileA(kTestPort);
    const std::string before = StoreValues(kFaxF1);
    Run run = Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 \"" + good + "\" \"" + c.file + "\"");
    WT_CHECK_EQ(run.exit, 1);
    const std::string name = c.file.substr(c.file.find_last_of('\\') + 1);
    if (!WT_CHECK(Contains(run.out, "send of " + c.file + " failed at read file: ") && Contains(run.out, c.says) &&
                  Contains(run.out, "; nothing was sent")))
      std::printf("# tevfax said: %s\n", run.out.c_str());
    WT_CHECK(!Contains(run.out, "%1"));
    WT_CHECK_EQ(StoreValues(kFaxF1), before);
    WT_CHECK(GetFileAttributesA(kTestPort) == INVALID_FILE_ATTRIBUTES);
  }
}

// 20 MiB of text, read in pieces: 400 pages of a ledger, each page's text
// followed by form feeds, which make no page of their own. Wine's PostScript
// driver takes some 30 ms a page, so a dense 20 MiB text (about 5,000 pages)
// would take minutes here; the bytes are what the road must get through.
void LongTextWithProgress() {
  Group("send: a 20 MiB text, progress only where it is asked for");
  const std::string line = "The quarterly figures, line by line, as the ledger has them.\r\n";
  std::string text;
  text.reserve(20u << 20);
  const size_t pages = 400, page_bytes = (20u << 20) / pages;
  for (size_t p = 0; p < pages; ++p) {
    for (int i = 0; i < 20; ++i) text += line;
    text.append(page_bytes - 20 * line.size(), '\f');
  }
  text.append((20u << 20) - text.size(), '\f');
  const std::string file = Put("wt-ledger.txt", text);
  WT_CHECK_EQ(text.size(), size_t{20u << 20});
  text.clear();
  text.shrink_to_fit();

  DeleteFileA(kTestPort);
  Run shown = Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 --progress \"" + file + "\"");
  WT_CHECK_EQ(shown.exit, 0);
  if (!WT_CHECK(Contains(shown.out, "sent " + file + " to \"TEV Fax F1\" (400 pages)")))
    std::printf("# tevfax said: %s\n", shown.out.substr(shown.out.size() > 300 ? shown.out.size() - 300 : 0).c_str());
  WT_CHECK(Contains(ReadWhole(kTestPort), "%%Pages: 400"));
  // --progress makes the decision a terminal makes: a line a page here.
  WT_CHECK(Contains(shown.out, file + ": page 1\n") && Contains(shown.out, file + ": page 400\n"));
  WT_CHECK(!Contains(shown.out, ": page 401"));

  Run piped = Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 \"" + file + "\"");
  WT_CHECK_EQ(piped.exit, 0);
  WT_CHECK(!Contains(piped.out, ": page "));
  WT_CHECK_EQ(Tevfax(std::string("send \"") + kFaxF1 + "\" --to 0123456789 --quiet --progress \"" + file + "\"").exit, 2);
  DeleteFileA(file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "mark-child") == 0) {
    std::ofstream(MarkFile()) << argv[2];
    return 0;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    WT_CHECK(!"COM");
    return Finish();
  }
  // The fax's own coding, and the same pages uncompressed.
  const std::string tiff = Put("wt-scan.tif", FaxTiffG4(3));
  const std::string raw = Put("wt-scan-raw.tif", FaxTiff(3, kFaxWidth, kFaxHeight));
  const std::string png = Put("wt-photo.png", Encoded(GUID_ContainerFormatPng, kPngWidth, kPngHeight, 96, kPngMark));
  const std::string jpeg = Put("wt-photo.jpg", Encoded(GUID_ContainerFormatJpeg, kJpegWidth, kJpegHeight, 72, kJpegMark));
  const std::string text = Put("wt-note.txt", "Memo for the fax\r\nSecond line\r\n");
  WT_CHECK(ReadWhole(png).size() > 100 && ReadWhole(jpeg).size() > 100);
  PagesOnABitmap(tiff, raw, png, jpeg);
  OneFaxOfFourFiles(tiff, png, jpeg, text);
  FramedWithAProgramsJob(tiff, text);
  UndecodablePageGivenUp(text);
  RefusedBeforeTheLock(text);
  LongTextWithProgress();
  DeleteStore(kFaxF1);
  CoUninitialize();
  return Finish();
}
