// What the send road knows of an image before a decoder sees it: the format
// by its first bytes, every page's size, and the refusals with their words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/document_types.h"
#include "client/image_probe.h"

namespace {

using tev::client::ImageFormat;
using tev::client::ImageProbe;
using tev::client::ProbeImage;

// Builds tiny images in memory, little more than headers, and runs ProbeImage over them to check
// format, page sizes and the exact words of a refusal. Probe supplies the two things ProbeImage
// takes: a read callback and the total size. The callback behaves like a file, giving fewer bytes
// near the end and none beyond it, so a shortened string acts as a truncated file. The last test
// needs no bytes, since KindOfName goes by the name alone.
ImageProbe Probe(const std::string& bytes) {
  return ProbeImage(
      [&](uint64_t offset, void* into, size_t n) -> size_t {
        if (offset >= bytes.size()) return 0;
        const size_t got = std::min<size_t>(n, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, got);
        return got;
      },
      bytes.size());
}

// Low byte first: 1728, which is 0x06C0, is written as C0 06. Only the low 16 bits of v are kept.
void Le16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8); }
void Le32(std::string& s, uint32_t v) { Le16(s, v & 0xFFFF), Le16(s, v >> 16); }
void Be32(std::string& s, uint32_t v) { s += char(v >> 24), s += char(v >> 16), s += char(v >> 8), s += char(v); }

// A TIFF of the page sizes given, each page's one strip the bytes from
// strip on; next_of_last points the last page somewhere.
std::string Tiff(std::vector<std::pair<uint32_t, uint32_t>> pages, uint32_t next_of_last = 0, uint32_t strip = 0,
                 uint32_t strip_bytes = 8) {
  // The length is given because the fourth byte is a zero, which would otherwise end the string
  // early.
  std::string t("II*\0", 4);
  // The first directory follows directly on the 8-byte header.
  Le32(t, 8);
  for (size_t i = 0; i < pages.size(); ++i) {
    // Four entries of 12 bytes each: tag, type, count and value.
    Le16(t, 4);
    Le16(t, 256), Le16(t, 4), Le32(t, 1), Le32(t, pages[i].first);
    // The height is a 16-bit type, unlike the width. Writing it as 32 bits still works, because in
    // little-endian order the value comes first in its field.
    Le16(t, 257), Le16(t, 3), Le32(t, 1), Le32(t, pages[i].second);
    Le16(t, 273), Le16(t, 4), Le32(t, 1), Le32(t, strip);  // one strip of strip_bytes at 0
    Le16(t, 279), Le16(t, 4), Le32(t, 1), Le32(t, strip_bytes);
    // The next directory starts right after this 4-byte link. For the first page the text is 58
    // bytes long here, so the link says 62; a zero ends the chain.
    Le32(t, i + 1 < pages.size() ? static_cast<uint32_t>(t.size() + 4) : next_of_last);
  }
  return t;
}

std::string Png(uint32_t w, uint32_t h) {
  std::string p("\x89PNG\r\n\x1A\n", 8);
  // The chunk's length: two sizes of 4 bytes and the five bytes that end the string. No checksum
  // or image data follows.
  Be32(p, 13);
  p += "IHDR";
  Be32(p, w), Be32(p, h);
  return p + std::string(5, '\0');
}

std::string Jpeg(uint32_t w, uint32_t h) {
  std::string j("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8);  // SOI, an APP0 of two bytes
  // A frame header of 11 bytes, counted from its length field: length 2, precision 1, sizes 4 and
  // one component's 4.
  j += std::string("\xFF\xC0\x00\x0B\x08", 5);
  // JPEG stores the height before the width, each with its high byte first.
  j += char(h >> 8), j += char(h), j += char(w >> 8), j += char(w);
  return j + std::string("\x01\x01\x11\x00", 4);
}

std::string Gif(std::vector<std::pair<uint32_t, uint32_t>> frames) {
  std::string g = "GIF89a";
  Le16(g, 100), Le16(g, 50);
  g += std::string("\0\0\0", 3);  // no global colour table
  for (const auto& [w, h] : frames) {
    g += ',';
    Le16(g, 0), Le16(g, 0), Le16(g, w), Le16(g, h);
    g += std::string("\0\x02\x01\x00\x00", 5);  // flags, code size, one sub-block of one byte, the end
  }
  return g + ";";
}

TEST(ImageProbe, FormatsAndPagesAreToldFromTheHeaders) {
  const struct {
    const char* shows;
    std::string bytes;
    ImageFormat format;
    size_t pages;
    uint32_t width, height;  // of the first page
  } cases[] = {
      {"a multi-page TIFF: every page", Tiff({{1728, 1100}, {1728, 2200}, {1728, 1100}}), ImageFormat::Tiff, 3, 1728, 1100},
      {"a PNG", Png(640, 480), ImageFormat::Png, 1, 640, 480},
      {"a JPEG, its frame header after other segments", Jpeg(800, 600), ImageFormat::Jpeg, 1, 800, 600},
      {"a GIF: its first frame is the page", Gif({{100, 50}, {100, 50}}), ImageFormat::Gif, 1, 100, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    const ImageProbe p = Probe(c.bytes);
    // A fault must stop the case, and so must a wrong page count below, before the first page is
    // read.
    ASSERT_TRUE(p.ok()) << p.fault;
    EXPECT_EQ(p.format, c.format);
    ASSERT_EQ(p.pages.size(), c.pages);
    EXPECT_EQ(p.pages[0].width, c.width);
    EXPECT_EQ(p.pages[0].height, c.height);
  }
}

// Each row breaks one rule. The circle is a last link of 8, which leads back to the first
// directory. The cut at 12 bytes falls inside the first directory entry. The strip at 20 with 1000
// bytes reaches far past a file of 62. Each GIF frame has 40,000,000 pixels and would pass alone,
// but the two together exceed the limit.
TEST(ImageProbe, WhatCannotBeSentIsRefusedWithItsReason) {
  const struct {
    const char* shows;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"a decompression bomb's claim", Png(30000, 30000),
       "it is 30000 x 30000 pixels (900,000,000); the send road renders at most 64,000,000 pixels a page"},
      {"one page too large among others", Tiff({{1728, 1100}, {60000, 60000}}),
       "page 2 is 60000 x 60000 pixels (3,600,000,000); the send road renders at most 64,000,000 pixels a page"},
      {"pages in a circle", Tiff({{10, 10}}, 8), "it is damaged: its pages run in a circle"},
      {"a TIFF cut in its headers", Tiff({{10, 10}}).substr(0, 12), "it is damaged: it ends inside its headers"},
      {"a page of no size", Tiff({{0, 10}}), "it is damaged: its page has no size"},
      {"a TIFF cut short: its data beyond the end", Tiff({{10, 10}}, 0, 20, 1000),
       "page 1 is damaged: its image data lies beyond the end of the file (cut short?)"},
      {"a GIF's frames together too large", Gif({{8000, 5000}, {8000, 5000}}),
       "its frames hold 80,000,000 pixels or more; the send road renders at most 64,000,000"},
      {"a JPEG without a frame header", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), "it is damaged: it has no frame header"},
      {"no image at all", "%PDF-1.4", "it is no TIFF, PNG, JPEG, BMP or GIF image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    EXPECT_EQ(Probe(c.bytes).fault, c.fault);
  }
}

TEST(DocumentTypes, TheKindIsTheExtensionsAnyCase) {
  using tev::client::DocumentKind;
  using tev::client::KindOfName;
  // Case does not matter, and an extension that is neither text nor image, or none at all, falls
  // to Program.
  EXPECT_EQ(KindOfName(L"C:\\faxes\\report.TXT"), DocumentKind::Text);
  EXPECT_EQ(KindOfName(L"scan.Tiff"), DocumentKind::Image);
  EXPECT_EQ(KindOfName(L"photo.jpeg"), DocumentKind::Image);
  EXPECT_EQ(KindOfName(L"letter.pdf"), DocumentKind::Program);
  EXPECT_EQ(KindOfName(L"C:\\dir.tif\\README"), DocumentKind::Program);  // a folder's dot is no extension
  EXPECT_EQ(tev::client::NoProgramWords(".pdf"),
            "no program on this machine prints .pdf files; install one that registers \"printto\", or send it as TIFF");
}

}  // namespace
