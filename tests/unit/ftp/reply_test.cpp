// The reply reader on its own: where a reply ends, however the device's
// bytes are cut into receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ftp/ftp_client.h"

namespace {

using tev::ftp::kReplyBufferSize;
using tev::ftp::kReplyFailed;
using tev::ftp::ReplyReader;

// Drives ReplyReader with hand-cut pieces of text and checks where it finds the end of a reply,
// which code and last line it reports, and which bytes it leaves alone. A reader is used in a
// fixed order: Begin, then Take for the received bytes until ended() is true, or Closed when the
// connection goes away first. Read follows the first path and collects what it saw in an Outcome;
// the later tests call the reader directly to look at states in between.
struct Outcome {
  bool ended = false;
  int code = 0;
  std::string line;  // the last line
  std::string rest;  // the bytes left for the next reply
};

// Feeds the pieces one by one, as receives would bring them, until the reply ends.
Outcome Read(const std::vector<std::string>& pieces) {
  ReplyReader reader;
  reader.Begin();
  Outcome out;
  for (const std::string& piece : pieces) {
    // Once the reply has ended, further pieces belong to the next one and must not be given to
    // Take.
    if (reader.ended()) {
      out.rest += piece;
      continue;
    }
    // Take returns how many bytes it used. It may stop short only at the end of the reply: from
    // "331 y\r\n230 z\r\n" after an opening "331-x" line it leaves "230 z\r\n".
    size_t taken = reader.Take(piece.data(), piece.size());
    EXPECT_TRUE(taken == piece.size() || reader.ended()) << "bytes left over inside a reply";
    out.rest += piece.substr(taken);
  }
  out.ended = reader.ended();
  out.code = reader.code();
  out.line = reader.line();
  return out;
}

std::string Line(const std::string& text) { return text + "\r\n"; }

TEST(ReplyReader, EndsWhereTheReplyEnds) {
  // With a four-character prefix such as "250-" this makes 2048 characters without a line end. The
  // last row expects line() to keep exactly these and to drop the "more" that follows.
  const std::string banner_2044(2044, 'b');
  struct Case {
    const char* shows;
    std::vector<std::string> pieces;
    int code;
    std::string line;
    std::string rest = "";
  };
  const Case cases[] = {
      {"one line", {"220 Ready\r\n"}, 220, "220 Ready\r\n"},
      {"one line in pieces, CR LF cut apart", {"2", "20 Re", "ady\r", "\n"}, 220, "220 Ready\r\n"},
      {"a line without its LF has not ended", {"220 Ready\r", "\r\n"}, 220, "220 Ready\r\r\n"},
      {"the code is the first three characters", {"2301 welcome\r\n"}, 230, "2301 welcome\r\n"},
      {"a first line that is not ddd- is the whole reply", {"220x\r\n", "220 more\r\n"}, 220, "220x\r\n",
       "220 more\r\n"},
      {"multi-line in pieces",
       {"220-Welcome\r\n", "220-to the device\r", "\n", "220 Ready\r\n"}, 220, "220 Ready\r\n"},
      {"inner lines that look like other replies are text",
       {"250-Directory\r\n 250 indented\r\n226 another code\r\n250-still open\r\n250 changed\r\n"}, 250,
       "250 changed\r\n"},
      {"the closing line needs the blank", {"230-a\r\n230\r\n230-b\r\n230 in\r\n"}, 230, "230 in\r\n"},
      {"what follows the end is left for the next reply", {"331-x\r\n331 y\r\n230 z\r\n"}, 331, "331 y\r\n",
       "230 z\r\n"},
      {"the rest of an over-long inner line is not a line",
       {"250-" + banner_2044, "250 not the end\r\n", "250 changed\r\n"}, 250, "250 changed\r\n"},
      {"an over-long last line is skipped to its end",
       {"230 " + banner_2044, "more\r\n226 next\r\n"}, 230, "230 " + banner_2044, "226 next\r\n"},
  };
  for (const Case& c : cases) {
    Outcome out = Read(c.pieces);
    EXPECT_TRUE(out.ended) << c.shows;
    EXPECT_EQ(out.code, c.code) << c.shows;
    EXPECT_EQ(out.line, c.line) << c.shows;
    EXPECT_EQ(out.rest, c.rest) << c.shows;
  }
}

TEST(ReplyReader, ReadsAReplyOfAnyLength) {
  // 10 000 bytes of banner in lines of 100, the closing line last.
  std::string reply;
  while (reply.size() < 9900) reply += Line("220-" + std::string(94, 'w'));
  // Each line is 4 + 94 + 2 = 100 bytes: 99 lines with "220-" reach 9900, and this closing line
  // makes it 10000.
  reply += Line("220 " + std::string(94, 'r'));
  ASSERT_EQ(reply.size(), 10000u);
  ReplyReader reader;
  reader.Begin();
  size_t at = 0;
  while (at < reply.size() && !reader.ended()) {
    size_t n = std::min<size_t>(reply.size() - at, 1000);
    // Moving on by what Take used, not by n, lets the check on at below prove that the reader
    // ended on the very last byte.
    at += reader.Take(reply.data() + at, n);
  }
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(at, reply.size());
  EXPECT_EQ(reader.code(), 220);
}

TEST(ReplyReader, AFullBufferWithoutLineEndGivesItsCodeAtOnce) {
  // A device that sends a whole buffer and nothing more is answered as
  // before: the code is known, only the rest of the line is missing.
  const std::string full = "220" + std::string(kReplyBufferSize - 3, 'x');
  ReplyReader reader;
  reader.Begin();
  EXPECT_EQ(reader.Take(full.data(), full.size()), full.size());
  // Knowing the code and having reached the end are separate states. No LF has come, so ended()
  // stays false although 220 can already be reported.
  EXPECT_TRUE(reader.code_known());
  EXPECT_FALSE(reader.ended());
  EXPECT_EQ(reader.code(), 220);
}

TEST(ReplyReader, DeviceThatClosesTheConnection) {
  struct Case {
    const char* shows;
    std::string received;
    int code;
  };
  const Case cases[] = {
      {"without a word", "", 0},
      {"after a line without its CR LF", "220 Ready", 220},
      {"inside a multi-line reply", "220-Welcome\r\n220-more\r\n", kReplyFailed},
      {"in the closing line's last characters", "220-Welcome\r\n220 Rea", 220},
      {"inside an over-long inner line", "220-" + std::string(3000, 'x'), kReplyFailed},
      {"inside an over-long last line", "220 " + std::string(3000, 'x'), 220},
  };
  for (const Case& c : cases) {
    ReplyReader reader;
    reader.Begin();
    reader.Take(c.received.data(), c.received.size());
    // Closed settles a reply that was cut off. A last line that already shows its code counts,
    // even unfinished, so "220 Rea" gives 220; a reply still waiting for its closing line gives
    // kReplyFailed, and silence gives 0.
    EXPECT_EQ(reader.Closed(), c.code) << c.shows;
  }
}

}  // namespace
