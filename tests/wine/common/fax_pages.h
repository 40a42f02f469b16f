// Pages that the send road's suites fax: a bilevel fax TIFF, PNG and JPEG
// files made by the system's encoders, each with a known mark, and the
// PostScript pages the test printers' port receives.
#pragma once

#include "client/win.h"
#include <objbase.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace tevwine {

// A mark: a black rectangle on a white page, in the page's pixels.
struct PageMark {
  int x, y, w, h;
};

inline constexpr int kFaxWidth = 1728, kFaxHeight = 1100;  // 204 x 98 dpi: a standard-resolution fax page
inline constexpr double kFaxDpiX = 204, kFaxDpiY = 98;
// Page p's mark: one inch square on paper, 204 x 98 pixels, further right on each of three pages.
PageMark FaxMark(int page);

// A bilevel fax TIFF as a fax machine stores it: white is zero, one strip a
// page, uncompressed. strip_beyond_end damages it: every strip points past
// the end; without data the pages claim their size and hold nothing.
std::string FaxTiff(int pages, uint32_t width, uint32_t height, bool strip_beyond_end = false, bool with_data = true);
// The same pages of FaxMark as a fax machine codes them: CCITT Group 4;
// undecodable_last names for the last page a coding that no decoder knows.
std::string FaxTiffG4(int pages, bool undecodable_last = false);

// An image in a format the system encodes (GUID_ContainerFormatPng, ...Jpeg),
// white with a mark; empty when it cannot be made. COM must be initialised.
std::string Encoded(const GUID& container, int width, int height, double dpi, const PageMark& m);

inline constexpr PageMark kPngMark{100, 50, 96, 48};  // one inch by half an inch at 96 dpi
inline constexpr int kPngWidth = 300, kPngHeight = 200;
inline constexpr PageMark kJpegMark{40, 40, 72, 72};  // one inch square at 72 dpi
inline constexpr int kJpegWidth = 240, kJpegHeight = 160;

// The PostScript of each page, in order.
std::vector<std::string> PageSections(const std::string& port);

}  // namespace tevwine
