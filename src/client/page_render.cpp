/*
 * Draws image pages and plain text pages onto a device context. ImageFile::Open has the headers
 * probed before the system's imaging component sees the file; after that Verify, Place and Draw
 * work through Impl, where Frame fetches a page and records its properties once, and Bands decodes
 * it strip by strip into a callback. Frame must succeed before Bands, which relies on the recorded
 * size. TextPrinter measures its font and margins in Prepare and uses them in each Draw.
 */
#include "client/page_render.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/image_probe.h"
#include "platform/unique.h"

namespace tev::client {
namespace {

// A band of a page is decoded and drawn at a time: memory stays this whatever
// the page's size.
constexpr size_t kBandBytes = 4u << 20;
constexpr int kFontPoints = 10;
// 20 mm. Prepare converts it with 254 tenths of a millimetre to the inch: 200 * 600 / 254 is 472
// dots at 600 dpi.
constexpr int kMarginTenthsOfMm = 200;
// What a page that states no usable resolution is taken to have: the
// screen's, which is what a screenshot means.
constexpr double kAssumedDpi = 96.0;

// Owns one COM reference and releases it at the end of the scope. Copying is barred because both
// copies would release the same reference.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // For calls that return an interface through a pointer: what was held is released first, as the
  // call overwrites the pointer.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

using UniqueHandle = os::UniqueOf<HANDLE, CloseHandle>;

std::string Hresult(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Laid out like BITMAPINFO but with room for two colours, where that has one. Bands passes it on
// by a cast, so the header must stay first and the colours directly behind it.
struct BandInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[2];
};

}  // namespace

// HORZRES and VERTRES are the printable area in dots, not the whole sheet.
PageArea DeviceArea(HDC dc) {
  PageArea area;
  area.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
  area.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
  area.width = GetDeviceCaps(dc, HORZRES);
  area.height = GetDeviceCaps(dc, VERTRES);
  return area;
}

// ---- images -----------------------------------------------------------------------

struct ImageFile::Impl {
  struct Page {
    bool known = false;  // what the decoder says of the page below has been read
    UINT width = 0, height = 0;
    double dpi_x = kAssumedDpi, dpi_y = kAssumedDpi;
    bool bilevel = false;
    bool indexed = false;  // 1 bit a pixel with a palette of its own
  };
  Com<IWICImagingFactory> factory;
  Com<IWICBitmapDecoder> decoder;
  std::vector<Page> pages;
  ImageFormat format = ImageFormat::Unknown;
  bool many = false;  // for words: "page 3 ..." or "it ..."

  RECT Place(size_t index, const PageArea& area) const;

  std::string Which(size_t index) const {
    return many ? "page " + std::to_string(index + 1) : std::string("the image");
  }

  // Page index's frame, and what it says of the page the first time; a
  // frame is had only when it is drawn, once a pass.
  bool Frame(size_t index, Com<IWICBitmapFrameDecode>& frame, std::string* why) {
    Page& page = pages[index];
    WICPixelFormatGUID pixels{};
    HRESULT hr = decoder->GetFrame(static_cast<UINT>(index), frame.put());
    // known is set only at the very end, so a page refused below is read and refused again at the
    // next call.
    if (SUCCEEDED(hr) && !page.known) hr = frame->GetSize(&page.width, &page.height);
    if (SUCCEEDED(hr) && !page.known) hr = frame->GetPixelFormat(&pixels);
    if (FAILED(hr)) {
      *why = Which(index) + " cannot be decoded (" + Hresult(hr) + ")";
      return false;
    }
    if (page.known) return true;
    // The decoder's size is checked too: it is the one it allocates for.
    if (page.width == 0 || page.height == 0 || uint64_t{page.width} * page.height > kMaxPagePixels) {
      *why = Which(index) + " is " + std::to_string(page.width) + " x " + std::to_string(page.height) +
             " pixels; the send road renders at most " + std::to_string(kMaxPagePixels) + " pixels a page";
      return false;
    }
    double dx = 0, dy = 0;
    // Both resolutions are taken or neither. The range also keeps Place from dividing by zero or
    // by an absurdly small value.
    if (SUCCEEDED(frame->GetResolution(&dx, &dy)) && std::isfinite(dx) && std::isfinite(dy) && dx >= 10 && dy >= 10 &&
        dx <= 10000 && dy <= 10000) {
      page.dpi_x = dx;
      page.dpi_y = dy;
    }
    page.indexed = IsEqualGUID(pixels, GUID_WICPixelFormat1bppIndexed) != 0;
    page.bilevel = page.indexed || IsEqualGUID(pixels, GUID_WICPixelFormatBlackWhite) != 0;
    page.known = true;
    return true;
  }

  // Every band of page index in turn, decoded; draw(y, rows, info, bits).
  template <typename Draw>
  bool Bands(size_t index, Com<IWICBitmapFrameDecode>& frame, std::string* why, Draw draw) {
    const Page& page = pages[index];
    HRESULT hr = S_OK;
    Com<IWICFormatConverter> converter;
    IWICBitmapSource* source = frame.get();
    // Black-and-white pages go to GDI in their own 1-bit form; others are converted to 32-bit
    // BGRA, so one layout serves for blending and drawing.
    if (SUCCEEDED(hr) && !page.bilevel) {
      hr = factory->CreateFormatConverter(converter.put());
      if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
      source = converter.get();
    }
    BandInfo info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = static_cast<LONG>(page.width);
    info.header.biPlanes = 1;
    info.header.biBitCount = page.bilevel ? 1 : 32;
    info.header.biCompression = BI_RGB;
    if (SUCCEEDED(hr) && page.bilevel) {
      info.header.biClrUsed = 2;
      info.colors[0] = {0, 0, 0, 0};
      info.colors[1] = {255, 255, 255, 0};
      if (page.indexed) {
        Com<IWICPalette> palette;
        // The colours used if the palette cannot be read: a failure here is not an error. WICColor
        // holds red in bits 16 to 23 and blue lowest, while RGBQUAD starts with blue, hence the
        // shifts.
        WICColor colors[2] = {0xFF000000u, 0xFFFFFFFFu};
        UINT got = 0;
        if (SUCCEEDED(factory->CreatePalette(palette.put())) && SUCCEEDED(frame->CopyPalette(palette.get())) &&
            SUCCEEDED(palette->GetColors(2, colors, &got)))
          for (UINT i = 0; i < got && i < 2; ++i)
            info.colors[i] = {static_cast<BYTE>(colors[i]), static_cast<BYTE>(colors[i] >> 8),
                              static_cast<BYTE>(colors[i] >> 16), 0};
      }
    }
    if (FAILED(hr)) {
      *why = Which(index) + " cannot be decoded (" + Hresult(hr) + ")";
      return false;
    }
    // Rows are padded to 4 bytes, as GDI expects: 1728 pixels at 1 bit give 1759 / 32 * 4 = 216
    // bytes. Frame's pixel limit caps the width at 64 million, so the product with 32 still fits a
    // UINT.
    const UINT stride = (page.width * info.header.biBitCount + 31) / 32 * 4;
    // A 5000-pixel colour row takes 20000 bytes, so a band holds 209 rows. The lower bound of 1
    // keeps the loop moving when a single row is larger than kBandBytes.
    const UINT band_rows = std::max<UINT>(1, std::min<UINT>(page.height, static_cast<UINT>(kBandBytes / stride)));
    std::vector<BYTE> bits(static_cast<size_t>(stride) * band_rows);
    for (UINT y = 0; y < page.height; y += band_rows) {
      // The last band may be shorter; asking for rows beyond the page would make CopyPixels fail.
      const UINT rows = std::min(band_rows, page.height - y);
      const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(page.width), static_cast<INT>(rows)};
      hr = source->CopyPixels(&rect, stride, stride * rows, bits.data());
      if (FAILED(hr)) {
        *why = Which(index) + " is damaged: it does not decode (" + Hresult(hr) + ")";
        return false;
      }
      if (!page.bilevel) {
        // Transparent parts on white paper, as a viewer shows them.
        for (size_t i = 0; i < static_cast<size_t>(stride) * rows; i += 4) {
          // Alpha is the fourth byte. A colour value of 100 at alpha 128 becomes (100 * 128 + 255
          // * 127) / 255 = 177.
          const unsigned a = bits[i + 3];
          if (a == 255) continue;
          for (int c = 0; c < 3; ++c) bits[i + c] = static_cast<BYTE>((bits[i + c] * a + 255 * (255 - a)) / 255);
        }
      }
      // Set anew for each band, because the last one can have fewer rows. The minus sign tells GDI
      // that the first row in memory is the top one.
      info.header.biHeight = -static_cast<LONG>(rows);  // top-down
      if (!draw(y, rows, reinterpret_cast<const BITMAPINFO*>(&info), bits.data())) {
        *why = Which(index) + " could not be drawn (error " + std::to_string(GetLastError()) + ")";
        return false;
      }
    }
    return true;
  }
};

ImageFile::ImageFile() : impl_(std::make_unique<Impl>()) {}
ImageFile::~ImageFile() = default;

bool ImageFile::Open(const wchar_t* path, std::string* why) {
  {
    // The inner scope closes this handle before the decoder opens the file by its path.
    UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (file.get() == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.get(), &size)) {
      *why = "it cannot be read (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    // A failed seek or read counts as 0 bytes, which the probe takes for a read that fell short.
    const ByteReader read = [&](uint64_t offset, void* into, size_t n) -> size_t {
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(offset);
      DWORD got = 0;
      if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) ||
          !::ReadFile(file.get(), into, static_cast<DWORD>(n), &got, nullptr))
        return 0;
      return got;
    };
    const ImageProbe probe = ProbeImage(read, static_cast<uint64_t>(size.QuadPart));
    if (!probe.ok()) {
      *why = probe.fault;
      return false;
    }
    impl_->many = probe.pages.size() > 1;
    impl_->format = probe.format;
    // Only the number of pages is taken over. The sizes stay unknown until Frame reads them from
    // the decoder.
    impl_->pages.resize(probe.pages.size());
  }
  // Needs COM to be initialised on the calling thread.
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(impl_->factory.put()));
  if (FAILED(hr)) {
    *why = "the system's imaging component is not available (" + Hresult(hr) + ")";
    return false;
  }
  hr = impl_->factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                 impl_->decoder.put());
  UINT frames = 0;
  if (SUCCEEDED(hr)) hr = impl_->decoder->GetFrameCount(&frames);
  // A decoder can succeed and still report no frames; E_FAIL then gives the message a code, as hr
  // itself holds a success.
  if (FAILED(hr) || frames == 0) {
    *why = "it is damaged: the system's imaging component cannot read it (" + Hresult(FAILED(hr) ? hr : E_FAIL) + ")";
    return false;
  }
  // A GIF's frames are an animation, not pages: its first is sent.
  impl_->pages.resize(std::min<size_t>(frames, impl_->pages.size()));
  return true;
}

bool ImageFile::Verify(std::string* why) {
  // A TIFF's pages were checked to lie whole inside the file (ProbeImage);
  // the decoder's every frame asked for twice, let alone decoded, would
  // double the time of a long fax.
  if (impl_->format == ImageFormat::Tiff) return true;
  // Decodes each page in full with a callback that draws nothing, so damage shows before any
  // output. The price is a second decoding when the page is drawn.
  for (size_t i = 0; i < impl_->pages.size(); ++i) {
    Com<IWICBitmapFrameDecode> frame;
    if (!impl_->Frame(i, frame, why) ||
        !impl_->Bands(i, frame, why, [](UINT, UINT, const BITMAPINFO*, const BYTE*) { return true; }))
      return false;
  }
  return true;
}

size_t ImageFile::Pages() const { return impl_->pages.size(); }

bool ImageFile::HoldsLittle() const { return impl_->format == ImageFormat::Tiff; }

RECT ImageFile::Place(size_t index, const PageArea& area) {
  Com<IWICBitmapFrameDecode> frame;
  std::string why;
  // Frame runs only for a page not yet read. Its reason for a failure is dropped here, because
  // Draw calls Frame again and reports it.
  if (!impl_->pages[index].known) impl_->Frame(index, frame, &why);
  return impl_->Place(index, area);
}

RECT ImageFile::Impl::Place(size_t index, const PageArea& area) const {
  const Page& page = pages[index];
  // Each axis uses its own resolution, which keeps fax pages with unequal ones in proportion: 1728
  // x 2200 at 204 x 196 dpi is about 5082 x 6735 dots at 600 dpi.
  double w = page.width * area.dpi_x / page.dpi_x, h = page.height * area.dpi_y / page.dpi_y;
  // The 1.0 means a page is shrunk to fit but never enlarged. The page above on an area 4800 wide
  // and 6800 high gets 4800 / 5082 = 0.944 and ends as 4800 x 6361.
  const double fit = std::min({1.0, area.width / w, area.height / h});
  w *= fit;
  h *= fit;
  // At least one dot each way, so that a very thin image does not vanish.
  const int width = std::max(1, static_cast<int>(std::lround(w))), height = std::max(1, static_cast<int>(std::lround(h)));
  const int left = area.left + (area.width - width) / 2, top = area.top + (area.height - height) / 2;
  return RECT{left, top, left + width, top + height};
}

bool ImageFile::Draw(HDC dc, const PageArea& area, size_t index, std::string* why) {
  Com<IWICBitmapFrameDecode> frame;
  // Has to come before Place, which computes from the size and resolution recorded here.
  if (!impl_->Frame(index, frame, why)) return false;
  const Impl::Page& page = impl_->pages[index];
  const RECT place = impl_->Place(index, area);
  const LONG width = place.right - place.left, height = place.bottom - place.top;
  // Smoothing would turn a fax page's black and white into greys.
  SetStretchBltMode(dc, page.bilevel ? COLORONCOLOR : HALFTONE);
  // Win32 asks for the brush origin to be set again after HALFTONE is chosen, or the pattern may
  // be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  // Band edges are computed from the top of the page and not by adding up rounded heights, so each
  // band starts exactly where the last one ended. With 1000 rows on 500 dots, bands of 209 rows
  // meet at 104, 209 and so on, and the last edge is place.bottom.
  auto edge = [&](UINT row) { return place.top + static_cast<LONG>(int64_t{row} * height / page.height); };
  return impl_->Bands(index, frame, why, [&](UINT y, UINT rows, const BITMAPINFO* info, const BYTE* bits) {
    const LONG top = edge(y), bottom = edge(y + rows);
    if (bottom == top) return true;  // a band that a strong reduction leaves no row for
    return StretchDIBits(dc, place.left, top, width, bottom - top, 0, 0, static_cast<int>(page.width),
                         static_cast<int>(rows), bits, info, DIB_RGB_COLORS, SRCCOPY) != static_cast<int>(GDI_ERROR);
  });
}

// ---- text -------------------------------------------------------------------------

bool TextPrinter::Prepare(HDC dc, const PageArea& area) {
  // Margins are measured from the paper's edge; the printable area starts inside it.
  left_ = area.left +
          std::max(0, MulDiv(kMarginTenthsOfMm, area.dpi_x, 254) - GetDeviceCaps(dc, PHYSICALOFFSETX));
  // With a 472-dot margin and a physical offset of 100, 372 dots remain to be added. An offset
  // wider than the margin gives 0, not a negative inset.
  top_ = area.top + std::max(0, MulDiv(kMarginTenthsOfMm, area.dpi_y, 254) - GetDeviceCaps(dc, PHYSICALOFFSETY));
  // A negative height asks for the height of the characters without internal leading, the usual
  // meaning of a point size: 10 points at 600 dpi are 83 dots.
  font_ = CreateFontW(-MulDiv(kFontPoints, area.dpi_y, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                      L"Courier New");
  if (!font_) return false;
  // The font is selected only to be measured, then the former one is put back; Draw selects it
  // again for each page.
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  line_height_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
  const int char_width = std::max<int>(1, metrics.tmAveCharWidth);
  // The left inset is taken off twice, once for each side: 4800 dots less 2 * 372 at 50 dots a
  // character hold 81 columns. The minimum of 1 keeps a tiny area from giving zero or a negative
  // count.
  columns_ = std::max(1, (area.width - 2 * (left_ - area.left)) / char_width);
  rows_ = std::max(1, (area.height - 2 * (top_ - area.top)) / line_height_);
  return true;
}

TextPrinter::~TextPrinter() {
  if (font_) DeleteObject(font_);
}

// Needs a successful Prepare. Lines are neither wrapped nor counted here, so the page must already
// be broken to the columns and rows found there.
void TextPrinter::Draw(HDC dc, const TextPage& page) const {
  HGDIOBJ old = SelectObject(dc, font_);
  int y = top_;
  for (const std::u16string& line : page) {
    // An empty line draws nothing but still moves y down. The cast holds because wchar_t has 16
    // bits on Windows, like char16_t.
    if (!line.empty())
      TextOutW(dc, left_, y, reinterpret_cast<const wchar_t*>(line.c_str()), static_cast<int>(line.size()));
    y += line_height_;
  }
  // Puts the former font back, since the destructor deletes font_ and GDI does not allow that
  // while it is selected.
  SelectObject(dc, old);
}

}  // namespace tev::client
