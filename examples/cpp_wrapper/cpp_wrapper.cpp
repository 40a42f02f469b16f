// cpp_wrapper: one fax job with the C++ owner of tev_context.hpp.
//
//   cpp_wrapper PRINTER     (a fax printer, e.g. the one of `tevfax devprinter add`)
//
// Opens the printer, sets the options and two destinations, locks it for
// the time the document would be printed, then lets the owners unlock and
// close in reverse order, also when a call throws.
#include <cstdio>

#include "tev_context.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: cpp_wrapper PRINTER   (a fax printer, e.g. \"TEV Development Fax\" of tevfax devprinter add)\n");
    return 2;
  }
  const char* printer = argv[1];
  try {
    tev::Context fax = tev::Context::Open(printer);
    fax.Check(TevResolution(fax.get(), TEV_RESOLUTION_FINE), "TevResolution");
    fax.Check(TevStartTime(fax.get(), TEV_START_AT, TEV_START_TIME(22, 30)), "TevStartTime");
    fax.Check(TevSender(fax.get(), 2, "0123456 0234567"), "TevSender");
    {
      tev::PrinterLock lock(fax);
      std::printf("\"%s\" is locked; the job's options are published to the driver.\n", printer);
      // Print the document to the printer here (StartDoc ... EndDoc).
    }
    std::printf("Unlocked; the context closes as it leaves its scope.\n");
    return 0;
  } catch (const tev::Error& e) {
    std::printf("%s\n", e.what());
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
  }
  return 1;
}
