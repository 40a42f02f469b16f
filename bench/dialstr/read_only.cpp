// The floors of the batch benchmark: a program that reads standard input to
// its end and does nothing with it but count its lines.
//   bench_read_only lines   line by line with the C library (getline), as a
//                           line-oriented program reads its input
//   bench_read_only blocks  in 64 KiB blocks, finding the line ends; the
//                           least any reader of the lines must do

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool blocks = argc == 2 && std::strcmp(argv[1], "blocks") == 0;
  if (argc != 2 || (!blocks && std::strcmp(argv[1], "lines") != 0)) {
    std::fprintf(stderr, "usage: bench_read_only lines|blocks < FILE\n");
    return 2;
  }
  unsigned long lines = 0;
  if (blocks) {
    static char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
      for (const char *at = buffer, *end = buffer + n;
           (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))); ++at) {
        ++lines;
      }
    }
  } else {
    char* line = nullptr;
    size_t room = 0;
    while (getline(&line, &room, stdin) >= 0) ++lines;
    std::free(line);
  }
  std::printf("%lu\n", lines);
  return 0;
}
