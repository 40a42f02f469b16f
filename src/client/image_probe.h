// What an image file says about its pages before any decoder sees it: the
// format by its first bytes and the size of every page by its headers. The
// system's decoders allocate a page's pixels whole (some all of a file's
// frames at once), so a page too large, or a few bytes that claim a huge one,
// must be refused here. Pure code, built on the host too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tev::client {

enum class ImageFormat { Unknown, Tiff, Png, Jpeg, Bmp, Gif };

// The largest page the road renders, in pixels: an A4 page at 600 dpi in
// colour is 35 million.
inline constexpr uint64_t kMaxPagePixels = 64'000'000;
// The most pages of one file.
inline constexpr size_t kMaxImagePages = 10000;

struct ImagePageSize {
  uint32_t width = 0, height = 0;
};

struct ImageProbe {
  ImageFormat format = ImageFormat::Unknown;
  std::vector<ImagePageSize> pages;  // a GIF: its first frame only, the one that is sent
  std::string fault;                 // why the file cannot be sent; empty when it can
  bool ok() const { return fault.empty(); }
};

// Up to n bytes of the file at offset into `into`; the number read.
using ByteReader = std::function<size_t(uint64_t offset, void* into, size_t n)>;

ImageProbe ProbeImage(const ByteReader& read, uint64_t file_size);

}  // namespace tev::client
