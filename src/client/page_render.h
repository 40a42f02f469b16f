// The pages the send road draws itself: images decoded by the system's
// imaging component (WIC) and plain text. Each page is drawn onto any device
// context, so what goes to the printer can be drawn onto a bitmap too.
// Win32 only; no exceptions leave it except std::bad_alloc.
#pragma once

#include "client/win.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/text_layout.h"

namespace tev::client {

// The printable area of a device's page, in the device's pixels.
struct PageArea {
  int dpi_x = 0, dpi_y = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

// A printer's (or any device's) whole printable area.
PageArea DeviceArea(HDC dc);

// The system's imaging component for this thread; COM must be initialised.
class ImageFile {
 public:
  ImageFile();
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens path and reads what every page is, refusing a file whose headers
  // claim pages too large before any decoder sees it. false with the reason
  // in *why ("it is damaged: ...").
  bool Open(const wchar_t* path, std::string* why);
  // Decodes every page but a TIFF's, a band at a time, keeping none: a page
  // that does not decode is found before anything is printed. A TIFF's pages
  // were checked by Open to lie whole inside the file; one whose data is
  // damaged inside is found when it is drawn.
  bool Verify(std::string* why);
  size_t Pages() const;
  // Whether the open file holds little memory until a page is drawn (a
  // TIFF's decoder reads a page when it is asked for one; the others decode
  // the whole file at once), so that keeping it open from the check to the
  // print is cheap.
  bool HoldsLittle() const;
  // Draws page index onto dc in area, a band at a time; a bilevel page
  // without smoothing.
  bool Draw(HDC dc, const PageArea& area, size_t index, std::string* why);

 private:
  // Where page index lands in area: at its own physical size (its own
  // horizontal and vertical resolution), scaled down to fit where it does
  // not, proportions kept, centred.
  RECT Place(size_t index, const PageArea& area);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Text pages in a fixed-pitch font of 10 points with margins of 2 cm.
class TextPrinter {
 public:
  // Measures the font on dc; false with GetLastError() when it cannot be made.
  bool Prepare(HDC dc, const PageArea& area);
  ~TextPrinter();
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Draws one laid-out page onto dc, selecting the font (some drivers reset
  // the device context at each page).
  void Draw(HDC dc, const TextPage& page) const;

 private:
  HFONT font_ = nullptr;
  int left_ = 0, top_ = 0, line_height_ = 1, columns_ = 1, rows_ = 1;
};

}  // namespace tev::client
