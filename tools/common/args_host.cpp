// The host takes the arguments as they came: there is no ANSI code page to cross.
#include "args.h"

namespace tevtools {

Arguments::Arguments(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
  refusals_.resize(texts_.size());
  for (std::string& t : texts_) pointers_.push_back(t.data());
  pointers_.push_back(nullptr);
}

bool Arguments::Carried(const std::string&, std::string*) const { return true; }

std::string Arguments::Display(const std::string& arg) const { return arg; }

std::FILE* Arguments::OpenArgument(const std::string& arg) const { return std::fopen(arg.c_str(), "rb"); }

}  // namespace tevtools
