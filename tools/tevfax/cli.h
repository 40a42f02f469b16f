// Command-line arguments of one tevfax command: its options, as a table the
// command declares, and its positional arguments.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "args.h"

namespace tevtools::tevfax {

struct OptionRule {
  const char* name;        // "--to"
  const char* value_name;  // "NUMBER"; null for a switch
  bool repeatable;
  const char* help;
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> values;  // option name -> values in order; a switch has one ""
  const tevtools::Arguments* line = nullptr;  // the whole command line, for paths and messages
  std::vector<std::pair<std::string, std::string>> in_order;  // every option as given, for those that follow another

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // The option's only (or last) value.
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& All(const std::string& name) const;
};

// Parses argv after the command name. "--name value" and "--name=value" both
// work; "--" ends the options. nullopt with the one-line reason in *error.
std::optional<Args> ParseArgs(std::span<char* const> argv, std::span<const OptionRule> options, std::string* error);

// The options block of a command's help.
std::string OptionsHelp(std::span<const OptionRule> options);

}  // namespace tevtools::tevfax
