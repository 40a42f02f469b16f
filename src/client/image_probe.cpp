/*
 * Tells an image's format by its leading bytes and reads page sizes straight from the headers,
 * without decoding. ProbeImage wraps the caller's reader in Bytes, matches the signature and hands
 * over to one walker per format. A walker adds to probe.pages and returns true, or returns false
 * through Refuse with probe.fault set. The size checks common to the formats run afterwards in
 * ProbeImage, so a walker may push a page of zero or huge size.
 */
#include "client/image_probe.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace tev::client {
namespace {

// The file through a window of kWindow bytes: headers are read in many small
// pieces, a file read each would cost more than the decoding.
class Bytes {
 public:
  // Keeps a reference to the reader, not a copy, so the reader must outlive this object.
  Bytes(const ByteReader& read, uint64_t size) : read_(read), size_(size) {}
  uint64_t size() const { return size_; }
  // n bytes at offset, all or nothing.
  bool At(uint64_t offset, void* into, size_t n) const {
    // The order matters: once offset <= size_ is known, size_ - offset cannot wrap, whereas offset
    // + n could for an offset taken from a damaged file.
    if (offset > size_ || n > size_ - offset) return false;
    if (n > kWindow) return read_(offset, into, n) == n;
    // A miss refills the window from the asked offset onwards, so walking forward costs about one
    // read per 64 KB, while a step back before start_ costs a new one.
    if (offset < start_ || offset + n > start_ + window_.size()) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindow, size_ - offset));
      window_.resize(want);
      // The second resize cuts the window to what was really read, so a short read is never served
      // as stale or zero bytes.
      window_.resize(read_(offset, window_.data(), want));
      start_ = offset;
      if (window_.size() < n) return false;
    }
    std::memcpy(into, window_.data() + (offset - start_), n);
    return true;
  }
  bool U8(uint64_t offset, uint32_t* v) const {
    uint8_t b[1];
    if (!At(offset, b, 1)) return false;
    *v = b[0];
    return true;
  }
  bool U16(uint64_t offset, bool big, uint32_t* v) const {
    uint8_t b[2];
    if (!At(offset, b, 2)) return false;
    *v = big ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
    return true;
  }
  // The top byte is widened to uint32_t before its shift: as an int, a byte of 0x80 or more
  // shifted by 24 would reach the sign bit. On failure *v keeps its old value.
  bool U32(uint64_t offset, bool big, uint32_t* v) const {
    uint8_t b[4];
    if (!At(offset, b, 4)) return false;
    *v = big ? (uint32_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3])
             : (uint32_t{b[3]} << 24 | b[2] << 16 | b[1] << 8 | b[0]);
    return true;
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;
  const ByteReader& read_;
  uint64_t size_;
  // Mutable because the const readers refill the window. Two threads must therefore not share one
  // Bytes.
  mutable std::vector<uint8_t> window_;
  mutable uint64_t start_ = 0;
};

constexpr char kCut[] = "it is damaged: it ends inside its headers";

// Returns false so that a walker can set the reason and leave in one statement.
bool Refuse(ImageProbe& probe, std::string why) {
  probe.fault = std::move(why);
  return false;
}

// A comma goes wherever the digits still to come are a multiple of three: "64000000" has 6 left at
// i = 2 and 3 left at i = 5, giving "64,000,000".
std::string Thousands(uint64_t v) {
  std::string digits = std::to_string(v), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// page counts from 0 and is shown from 1. The product is taken in 64 bits, since two 32-bit sides
// can overflow 32.
std::string TooLarge(size_t page, const ImagePageSize& s, size_t pages) {
  const uint64_t pixels = uint64_t{s.width} * s.height;
  return (pages > 1 ? "page " + std::to_string(page + 1) + " is " : std::string("it is ")) +
         std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels (" + Thousands(pixels) +
         "); the send road renders at most " + Thousands(kMaxPagePixels) + " pixels a page";
}

// One value of an array entry of a TIFF page: inline when it fits four bytes.
bool ArrayValue(const Bytes& f, bool big, uint64_t entry, uint32_t type, uint32_t count, uint32_t i, uint32_t* v) {
  // Type 3 is a 16-bit value and anything else is read as 32-bit, so callers check the type first.
  // Two 16-bit values take 4 bytes and lie in the entry itself, the second at entry + 10; three
  // take 6, and the entry then holds their offset in the file.
  const uint32_t size = type == 3 ? 2 : 4;
  uint64_t at = entry + 8;
  if (uint64_t{count} * size > 4) {
    uint32_t offset = 0;
    if (!f.U32(entry + 8, big, &offset)) return false;
    at = offset;
  }
  at += uint64_t{i} * size;
  return size == 2 ? f.U16(at, big, v) : f.U32(at, big, v);
}

// Every strip (or tile) of a TIFF page lies inside the file: a file cut
// short, the commonest damage, is found here rather than half-way through
// the print.
bool DataInside(const Bytes& f, bool big, uint64_t places, uint64_t lengths, size_t page, ImageProbe& probe) {
  const std::string which = "page " + std::to_string(page + 1);
  uint32_t type = 0, count = 0, length_type = 0, length_count = 0;
  // Zero can stand for a missing entry because an entry lies at least 2 bytes after its page's
  // nonzero offset. The two arrays run in parallel, so unequal counts cannot be paired.
  if (!places || !lengths || !f.U16(places + 2, big, &type) || !f.U32(places + 4, big, &count) ||
      !f.U16(lengths + 2, big, &length_type) || !f.U32(lengths + 4, big, &length_count) || count == 0 ||
      count != length_count || (type != 3 && type != 4) || (length_type != 3 && length_type != 4))
    return Refuse(probe, which + " is damaged: it does not say where its image data is");
  // count comes from the file and may be huge, but an array that runs past the end makes
  // ArrayValue fail, so the file's size bounds the loop.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0, bytes = 0;
    if (!ArrayValue(f, big, places, type, count, i, &at) || !ArrayValue(f, big, lengths, length_type, count, i, &bytes))
      return Refuse(probe, kCut);
    if (uint64_t{at} + bytes > f.size())
      return Refuse(probe, which + " is damaged: its image data lies beyond the end of the file (cut short?)");
  }
  return true;
}

// data_fault: a page whose data is not inside the file, told after the
// sizes, so that a page too large is refused for its size.
bool Tiff(const Bytes& f, bool big, ImageProbe& probe, std::string& data_fault) {
  uint32_t offset = 0;
  if (!f.U32(4, big, &offset)) return Refuse(probe, kCut);
  // Offsets of the pages already visited. Pages form a linked list that may point backwards, so
  // only a repeated offset shows a loop.
  std::set<uint32_t> seen;
  while (offset != 0) {
    if (probe.pages.size() == kMaxImagePages)
      return Refuse(probe, "it has more than " + std::to_string(kMaxImagePages) + " pages");
    if (!seen.insert(offset).second) return Refuse(probe, "it is damaged: its pages run in a circle");
    uint32_t entries = 0;
    if (!f.U16(offset, big, &entries)) return Refuse(probe, kCut);
    ImagePageSize page;
    uint64_t places = 0, lengths = 0;  // the entries of the strips' (or tiles') offsets and byte counts
    for (uint32_t i = 0; i < entries; ++i) {
      // A page is a 2-byte entry count followed by 12-byte entries: for a page at 8 the first
      // entry is at 10, the second at 22.
      const uint64_t entry = uint64_t{offset} + 2 + 12 * uint64_t{i};
      uint32_t tag = 0, type = 0, value = 0;
      if (!f.U16(entry, big, &tag) || !f.U16(entry + 2, big, &type)) return Refuse(probe, kCut);
      // 273 and 279 are the offsets and byte counts of strips, 324 and 325 those of tiles. Only
      // the entry's place is kept, as DataInside needs its type and count too.
      if (tag == 273 || tag == 324) places = entry;
      if (tag == 279 || tag == 325) lengths = entry;
      if (tag != 256 && tag != 257) continue;
      // The width of the read must follow the type: in a big-endian file a 16-bit 1728 fills the
      // first two bytes of the field, and read as 32 bits it would come out 65536 times too large.
      const bool read = type == 3 ? f.U16(entry + 8, big, &value) : type == 4 && f.U32(entry + 8, big, &value);
      if (!read) return Refuse(probe, "it is damaged: a page's size is not a number");
      (tag == 256 ? page.width : page.height) = value;
    }
    // The next page's offset follows the last entry, and 0 ends the chain. This overwrites offset,
    // so nothing below may use it for the current page.
    if (!f.U32(uint64_t{offset} + 2 + 12 * uint64_t{entries}, big, &offset)) return Refuse(probe, kCut);
    // DataInside reports through probe.fault. The swap moves its words to data_fault and leaves
    // probe.fault empty, so the walk goes on; the first such page is the one told.
    if (data_fault.empty() && !DataInside(f, big, places, lengths, probe.pages.size(), probe))
      std::swap(probe.fault, data_fault);
    probe.pages.push_back(page);
  }
  return true;
}

bool Png(const Bytes& f, ImageProbe& probe) {
  uint8_t type[4];
  ImagePageSize page;
  // After the 8-byte signature come a chunk's 4-byte length and its type at 12; in the header
  // chunk the width and height follow at 16 and 20, big-endian.
  if (!f.At(12, type, 4) || !f.U32(16, true, &page.width) || !f.U32(20, true, &page.height))
    return Refuse(probe, kCut);
  if (type[0] != 'I' || type[1] != 'H' || type[2] != 'D' || type[3] != 'R')
    return Refuse(probe, "it is damaged: its first part is not the image header");
  probe.pages.push_back(page);
  return true;
}

bool Jpeg(const Bytes& f, ImageProbe& probe) {
  // Starts behind the two bytes of the start marker and goes from segment to segment until a frame
  // header gives the size.
  uint64_t at = 2;
  for (;;) {
    uint32_t ff = 0, marker = 0;
    if (!f.U8(at, &ff) || !f.U8(at + 1, &marker)) return Refuse(probe, kCut);
    if (ff != 0xFF) return Refuse(probe, "it is damaged: its headers are out of step");
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    // End of image or start of scan: a frame header has to come before either, so searching on
    // would only run into compressed data.
    if (marker == 0xD9 || marker == 0xDA) return Refuse(probe, "it is damaged: it has no frame header");
    uint32_t length = 0;
    // The length counts its own two bytes, so a value below 2 cannot be true.
    if (!f.U16(at + 2, true, &length) || length < 2) return Refuse(probe, kCut);
    // C4, C8 and CC lie in the range of the frame markers but are no frame headers; reading a size
    // from a Huffman table (C4) would give nonsense.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      ImagePageSize page;
      // Marker (2 bytes), length (2) and sample precision (1) come first, then height before
      // width.
      if (!f.U16(at + 5, true, &page.height) || !f.U16(at + 7, true, &page.width)) return Refuse(probe, kCut);
      probe.pages.push_back(page);
      return true;
    }
    // The 2 is the marker itself: a segment at 2 with length 16 is followed by a marker at 20.
    at += 2 + length;
  }
}

bool Bmp(const Bytes& f, ImageProbe& probe) {
  uint32_t header = 0;
  ImagePageSize page;
  if (!f.U32(14, false, &header)) return Refuse(probe, kCut);
  // The old 12-byte header holds 16-bit sizes; those of 40 bytes or more hold signed 32-bit ones.
  if (header == 12) {
    if (!f.U16(18, false, &page.width) || !f.U16(20, false, &page.height)) return Refuse(probe, kCut);
  } else {
    uint32_t w = 0, h = 0;
    if (header < 40 || !f.U32(18, false, &w) || !f.U32(22, false, &h)) return Refuse(probe, kCut);
    // Stored upside down when the height is negative; the width never is.
    page.width = static_cast<int32_t>(w) < 0 ? 0 : w;
    // Negated in unsigned arithmetic: 0xFFFFFFF6 (-10) becomes 10, and the most negative height
    // does not overflow.
    page.height = static_cast<int32_t>(h) < 0 ? 0u - h : h;
  }
  probe.pages.push_back(page);
  return true;
}

// The decoder keeps every frame of a GIF in memory at once, so all of them
// count, though only the first is sent.
bool Gif(const Bytes& f, ImageProbe& probe) {
  ImagePageSize screen;
  uint32_t flags = 0;
  if (!f.U16(6, false, &screen.width) || !f.U16(8, false, &screen.height) || !f.U8(10, &flags))
    return Refuse(probe, kCut);
  // 13 bytes of signature and screen description, then the global colour table if the top flag bit
  // is set: size bits of 7 give 3 << 8 = 768 bytes, so the first block is at 781.
  uint64_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
  uint64_t pixels = 0;
  bool framed = false;
  // Steps over a chain of sub-blocks, each led by its length, up to and including the zero length
  // that ends it. False when the file ends first.
  auto skip_blocks = [&]() {
    for (;;) {
      uint32_t n = 0;
      if (!f.U8(at++, &n)) return false;
      if (n == 0) return true;
      at += n;
    }
  };
  for (;;) {
    uint32_t kind = 0;
    if (!f.U8(at++, &kind) || kind == 0x3B) break;  // the trailer, or a file cut after its last frame
    if (kind == 0x21) {
      if (!f.U8(at++, &kind) || !skip_blocks()) return Refuse(probe, kCut);
    } else if (kind == 0x2C) {
      uint32_t w = 0, h = 0, local = 0;
      // at is already past the 0x2C, so 4 bytes of position come first, then width, height and
      // flags.
      if (!f.U16(at + 4, false, &w) || !f.U16(at + 6, false, &h) || !f.U8(at + 8, &local))
        return Refuse(probe, kCut);
      at += 9 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0) + 1;  // and the code size
      if (!skip_blocks()) return Refuse(probe, kCut);
      pixels += uint64_t{w} * h;
      framed = true;
      // Tested after every frame, so a long animation is refused as soon as its sum passes the
      // limit.
      if (pixels > kMaxPagePixels)
        return Refuse(probe, "its frames hold " + Thousands(pixels) + " pixels or more; the send road renders at most " +
                             Thousands(kMaxPagePixels));
    } else {
      return Refuse(probe, "it is damaged: its frames are out of step");
    }
  }
  if (!framed) return Refuse(probe, "it is damaged: it holds no image");
  // The page gets the screen's size, which ProbeImage holds to the limit separately from the
  // frames' sum.
  probe.pages.push_back(screen);
  return true;
}

}  // namespace

ImageProbe ProbeImage(const ByteReader& read, uint64_t file_size) {
  ImageProbe probe;
  const Bytes f(read, file_size);
  uint8_t head[8] = {};
  // A file shorter than 8 bytes is read as far as it goes, so it is refused for its format and not
  // as unreadable.
  const size_t n = file_size < sizeof head ? static_cast<size_t>(file_size) : sizeof head;
  if (!f.At(0, head, n)) {
    probe.fault = "it cannot be read";
    return probe;
  }
  // The length is passed because the TIFF signatures contain a zero byte, at which a string
  // comparison would stop.
  auto starts = [&](const char* magic, size_t len) {
    if (len > n) return false;
    for (size_t i = 0; i < len; ++i)
      if (head[i] != static_cast<uint8_t>(magic[i])) return false;
    return true;
  };
  bool read_ok = false;
  std::string data_fault;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) {
    probe.format = ImageFormat::Tiff;
    read_ok = Tiff(f, head[0] == 'M', probe, data_fault);
  } else if (starts("\x89PNG\r\n\x1A\n", 8)) {
    probe.format = ImageFormat::Png;
    read_ok = Png(f, probe);
  } else if (starts("\xFF\xD8\xFF", 3)) {
    probe.format = ImageFormat::Jpeg;
    read_ok = Jpeg(f, probe);
  } else if (starts("BM", 2)) {
    probe.format = ImageFormat::Bmp;
    read_ok = Bmp(f, probe);
  } else if (starts("GIF87a", 6) || starts("GIF89a", 6)) {
    probe.format = ImageFormat::Gif;
    read_ok = Gif(f, probe);
  } else {
    probe.fault = "it is no TIFF, PNG, JPEG, BMP or GIF image";
    return probe;
  }
  if (!read_ok) return probe;
  // A TIFF whose first page offset is 0 gets here; the other walkers push a page before they
  // return true.
  if (probe.pages.empty()) {
    probe.fault = "it is damaged: it holds no page";
    return probe;
  }
  for (size_t i = 0; i < probe.pages.size(); ++i) {
    const ImagePageSize& s = probe.pages[i];
    if (s.width == 0 || s.height == 0) {
      probe.fault = "it is damaged: " + (probe.pages.size() > 1 ? "page " + std::to_string(i + 1) : std::string("its page")) +
                    " has no size";
      return probe;
    }
    if (uint64_t{s.width} * s.height > kMaxPagePixels) {
      probe.fault = TooLarge(i, s, probe.pages.size());
      return probe;
    }
  }
  // Empty when the data of every page checked out, which leaves ok() true.
  probe.fault = std::move(data_fault);
  return probe;
}

}  // namespace tev::client
