// Loadable modules.
#include <string>

#include "machine.h"

namespace simtest {
namespace {

// Registers modules with the simulator through sim:: calls, loads them through the os:: layer, and
// checks the handles, the error codes and what the simulator recorded. Answer serves as an entry
// point of such a module, so that a looked-up symbol can be called and its result compared. A
// module has to be added before a load can find it, and the tests balance each successful load
// with one free.
int Answer() { return 42; }

using Modules = Machine;

TEST_F(Modules, UnregisteredPathFailsWith126AndIsRecorded) {
  EXPECT_EQ(os::ModuleLoad("C:\\Drivers\\kovfaxui64.dll"), nullptr);
  EXPECT_EQ(os::LastError(), 126u);
  EXPECT_EQ(os::ModuleLoad("JOBTRACE.DLL"), nullptr);
  sim::AddModule("PRNLOC64.DLL", {});
  // The count starts here, not at the first load of the test: two loads have already run, and 1
  // still hits the next one.
  sim::FailNth(sim::Op::ModuleLoad, 1, 8);
  EXPECT_EQ(os::ModuleLoad("PRNLOC64.DLL"), nullptr);
  EXPECT_EQ(sim::ModuleLoads(),
            (std::vector<std::string>{"C:\\Drivers\\kovfaxui64.dll", "JOBTRACE.DLL", "PRNLOC64.DLL"}))
      << "every path asked, also when the load was made to fail";
}

TEST_F(Modules, PathsMatchIgnoringCaseAndSeparator) {
  sim::AddModule(sim::DriverDir() + "/KovFaxUI64.dll", {{"Entry", reinterpret_cast<void*>(&Answer)}});
  EXPECT_EQ(os::ModuleLoad("kovfaxui64.dll"), nullptr) << "a bare name does not search the driver folder";
  std::string asked = sim::DriverDir() + "\\kovfaxui64.DLL";
  os::Handle m = os::ModuleLoad(asked.c_str());
  ASSERT_NE(m, nullptr);
  auto entry = reinterpret_cast<int (*)()>(os::ModuleSymbol(m, "Entry"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(), 42);
  EXPECT_EQ(os::ModuleSymbol(m, "entry"), nullptr) << "entry names are case-sensitive";
  EXPECT_EQ(os::LastError(), 127u);
  EXPECT_EQ(os::ModuleLoad("KOVFAXUI64.dll"), m) << "but finds the module once it is loaded";
  // Both loads gave the same handle, so it has to be freed twice.
  os::ModuleFree(m);
  os::ModuleFree(m);
}

TEST_F(Modules, BareNamesAndTheSystemDirectory) {
  sim::AddModule("NTFYINF.DLL", {});
  sim::AddModule(sim::SystemDir() + "/prnloc64.dll", {});
  // "NTFYINF" loads because a name without extension gets .DLL added, while the trailing dot of
  // "ntfyinf." prevents that. PRNLOC64.DLL was added only with its full system path, so the bare
  // name must be looked up there.
  struct Case {
    const char* name;
    bool loads;
  } cases[] = {{"ntfyinf.dll", true}, {"NTFYINF", true}, {"PRNLOC64.DLL", true}, {"ntfyinf.", false}};
  for (const Case& c : cases) {
    os::Handle m = os::ModuleLoad(c.name);
    EXPECT_EQ(m != nullptr, c.loads) << c.name;
    if (m) os::ModuleFree(m);
  }
}

TEST_F(Modules, LoadsAreCountedPerModule) {
  sim::AddModule("a.dll", {});
  os::Handle first = os::ModuleLoad("a.dll");
  os::Handle second = os::ModuleLoad("A.DLL");
  EXPECT_EQ(first, second) << "one module, loaded twice";
  // Live counts loads here, not distinct modules.
  EXPECT_EQ(sim::Live(sim::Resource::Module), 2);
  EXPECT_TRUE(os::ModuleFree(first));
  EXPECT_EQ(sim::Live(sim::Resource::Module), 1);
  EXPECT_TRUE(os::ModuleFree(second));
  EXPECT_FALSE(os::ModuleFree(second)) << "no longer loaded";
  EXPECT_EQ(os::ModuleSymbol(first, "x"), nullptr);
}

TEST_F(Modules, LoadErrorCanBeChosen) {
  sim::AddModule("b.dll", {});
  sim::SetModuleLoadError("B.dll", 193);
  EXPECT_EQ(os::ModuleLoad("b.dll"), nullptr);
  EXPECT_EQ(os::LastError(), 193u);
  // Error 0 lifts the chosen failure again. The name matches in either spelling, "B.dll" or
  // "b.dll".
  sim::SetModuleLoadError("b.dll", 0);
  os::Handle m = os::ModuleLoad("b.dll");
  EXPECT_NE(m, nullptr);
  os::ModuleFree(m);
}

}  // namespace
}  // namespace simtest
