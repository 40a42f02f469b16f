// The smallest fake: shows that fakes/<NAME>/ becomes a DLL named <NAME>
// beside the test programs, exporting what its .def names.
#include <cstdint>

extern "C" int32_t __stdcall ProbeAnswer(void) { return 42; }
