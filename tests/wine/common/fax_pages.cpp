#include "fax_pages.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "wine_test.h"

namespace tevwine {

namespace {

void Le16(std::string& s, uint32_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8 & 0xFF); }
void Le32(std::string& s, uint32_t v) { Le16(s, v & 0xFFFF), Le16(s, v >> 16); }

// The bits of a fax page coded as CCITT Group 4 (T.6): a white page with
// one black rectangle, from_x to to_x on rows from_y to to_y, of the few run
// lengths that FaxMark needs.
class G4Writer {
 public:
  void Bits(const char* code) {
    for (const char* c = code; *c; ++c) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | (*c == '1'));
      if (++used_ == 8) out_ += static_cast<char>(byte_), byte_ = 0, used_ = 0;
    }
  }
  // A white run, then a black run, in horizontal mode.
  void Horizontal(int white, int black) {
    Bits("001");
    Run(white, true);
    Run(black, false);
  }
  std::string Finish() {
    Bits("000000000001000000000001");  // end of the facsimile block
    while (used_) Bits("0");
    return out_;
  }

 private:
  void Run(int n, bool white) {
    struct Code {
      int length;
      const char* bits;
    };
    static const Code kWhite[] = {{960, "011010100"}, {576, "01101000"}, {192, "010111"}, {40, "00101001"},
                                  {24, "0101000"},    {8, "10011"},      {0, "00110101"}};
    static const Code kBlack[] = {{192, "000011001001"}, {12, "0000111"}, {0, "0000110111"}};
    const Code* table = white ? kWhite : kBlack;
    const size_t size = white ? std::size(kWhite) : std::size(kBlack);
    // A make-up code, then a terminating one: the lengths FaxMark uses only.
    for (size_t i = 0; i < size; ++i)
      if (table[i].length >= 64 && table[i].length <= n) {
        Bits(table[i].bits);
        n -= table[i].length;
        break;
      }
    for (size_t i = 0; i < size; ++i)
      if (table[i].length < 64 && table[i].length == n) return Bits(table[i].bits);
  }
  std::string out_;
  uint8_t byte_ = 0;
  int used_ = 0;
};

std::string G4Page(const PageMark& m, int height) {
  G4Writer g;
  for (int y = 0; y < height; ++y) {
    if (y == m.y) {
      g.Horizontal(m.x, m.w);  // the mark's first row under a white one
      g.Bits("1");             // then V0 to the end
    } else if (y > m.y && y < m.y + m.h) {
      g.Bits("111");  // the same changes as the row above: V0 three times
    } else if (y == m.y + m.h) {
      g.Bits("00011");  // the first white row passes the mark, then V0
    } else {
      g.Bits("1");  // a white row under a white one
    }
  }
  return g.Finish();
}

}  // namespace

PageMark FaxMark(int page) { return {200 + 400 * (page % 3), 100, 204, 98}; }

namespace {

// The TIFF of pages whose strips are given: compression(p) page p's coding,
// strip(p) its bytes, claimed(p) what its header says their count is.
template <typename Coding, typename Strip, typename Claimed>
std::string Tiff(int pages, uint32_t width, uint32_t height, Coding compression, bool strip_beyond_end, Strip strip,
                 Claimed claimed) {
  std::string t = "II*";
  t += '\0';
  Le32(t, 8);
  for (int p = 0; p < pages; ++p) {
    const std::string bits = strip(p);
    const uint32_t ifd = static_cast<uint32_t>(t.size());
    const uint32_t rationals = ifd + 2 + 12 * 12 + 4, data = rationals + 16;
    const uint32_t next = p + 1 < pages ? data + static_cast<uint32_t>(bits.size()) : 0;
    Le16(t, 12);
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
      Le16(t, tag), Le16(t, type), Le32(t, 1), Le32(t, value);
    };
    entry(256, 4, width), entry(257, 4, height), entry(258, 3, 1), entry(259, 3, compression(p)), entry(262, 3, 0);
    entry(273, 4, strip_beyond_end ? data + 50000000 : data), entry(277, 3, 1), entry(278, 4, height);
    entry(279, 4, claimed(p, bits)), entry(282, 5, rationals), entry(283, 5, rationals + 8), entry(296, 3, 2);
    Le32(t, next);
    Le32(t, static_cast<uint32_t>(kFaxDpiX)), Le32(t, 1), Le32(t, static_cast<uint32_t>(kFaxDpiY)), Le32(t, 1);
    t += bits;
  }
  return t;
}

}  // namespace

std::string FaxTiff(int pages, uint32_t width, uint32_t height, bool strip_beyond_end, bool with_data) {
  const uint32_t row = (width + 7) / 8;
  return Tiff(
      pages, width, height, [](int) { return 1u; }, strip_beyond_end,
      [&](int p) {
        std::string bits(with_data ? row * height : 16, '\0');
        if (with_data) {
          const PageMark m = FaxMark(p);
          for (int y = m.y; y < m.y + m.h; ++y)
            for (int x = m.x; x < m.x + m.w; ++x) bits[y * row + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
        return bits;
      },
      [&](int, const std::string&) { return row * height; });
}

std::string FaxTiffG4(int pages, bool undecodable_last) {
  return Tiff(
      pages, kFaxWidth, kFaxHeight, [&](int p) { return undecodable_last && p + 1 == pages ? 99u : 4u; }, false,
      [](int p) { return G4Page(FaxMark(p), kFaxHeight); },
      [](int, const std::string& bits) { return static_cast<uint32_t>(bits.size()); });
}

// An image in a format the system encodes (PNG, JPEG), white with a mark.
std::string Encoded(const GUID& container, int width, int height, double dpi, const PageMark& m) {
  std::string out;
  IWICImagingFactory* f = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  const std::string path = ProgramDirectory() + "wt-sendroad-encoded.tmp";
  const std::wstring wide(path.begin(), path.end());
  std::vector<BYTE> bits(static_cast<size_t>(width) * 3 * height, 0xFF);
  for (int y = m.y; y < m.y + m.h; ++y)
    for (int x = m.x; x < m.x + m.w; ++x)
      for (int c = 0; c < 3; ++c) bits[(static_cast<size_t>(y) * width + x) * 3 + c] = 0;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&f))) &&
            SUCCEEDED(f->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE)) &&
            SUCCEEDED(f->CreateEncoder(container, nullptr, &encoder)) &&
            SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
            SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
            SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetResolution(dpi, dpi)) &&
            SUCCEEDED(frame->SetPixelFormat(&format)) &&
            IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
            SUCCEEDED(frame->WritePixels(height, width * 3, static_cast<UINT>(bits.size()), bits.data())) &&
            SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  if (frame) frame->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (f) f->Release();
  if (ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
  }
  DeleteFileA(path.c_str());
  return out;
}


// The PostScript of each page, in order.
std::vector<std::string> PageSections(const std::string& port) {
  std::vector<std::string> pages;
  const std::string end = port.substr(0, port.find("%%Trailer"));
  for (size_t at = end.find("%%Page: "); at != std::string::npos;) {
    const size_t next = end.find("%%Page: ", at + 1);
    pages.push_back(end.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return pages;
}

}  // namespace tevwine
