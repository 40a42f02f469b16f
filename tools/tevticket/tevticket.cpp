// tevticket: shows what an application sent to the fax driver, field by
// field, with the names of the ticket format.
//
//   tevticket FILE               a ticket saved in a file (the whole mapping
//                                or just the ticket's own bytes)
//   tevticket --printer NAME     the ticket the printer has published right now
//                                (Windows build)
//
// Passwords, the PIN and the sender code are shown only as set or empty.
// Exit status: 0 decoded, 1 the bytes are no ticket, 2 nothing to read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "published.h"
#include "decoder/decoder.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tevticket FILE\n"
               "       tevticket --printer NAME\n");
  return 2;
}

int Decode(const std::vector<uint8_t>& bytes, const std::string& source) {
  std::string why;
  auto ticket = tev::ticket::DecodeTicket(bytes, tev::ticket::TicketShape::kWhole, &why);
  if (!ticket) {
    std::fprintf(stderr, "tevticket: %s holds no ticket: %s\n", source.c_str(), why.c_str());
    return 1;
  }
  std::printf("%s", tev::ticket::FormatTicket(*ticket).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--printer") == 0) {
    std::string why;
    auto published = tevtools::ReadPublishedTicket(argv[2], &why);
    if (!published) {
      std::fprintf(stderr, "tevticket: %s\n", why.c_str());
      return 2;
    }
    std::printf("Mapping: %s (FaxSettings 0x%08X)\n", published->title.c_str(),
                static_cast<unsigned>(published->fax_settings));
    return Decode(published->bytes, "the mapping");
  }
  if (argc != 2 || argv[1][0] == '-') return Usage();

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "tevticket: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return Decode(bytes, argv[1]);
}
