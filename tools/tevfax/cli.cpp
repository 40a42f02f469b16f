#include "cli.h"

#include <cstring>

namespace tevtools::tevfax {

std::optional<std::string> Args::Value(const std::string& name) const {
  auto it = values.find(name);
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

const std::vector<std::string>& Args::All(const std::string& name) const {
  // Static, so the reference returned for an absent option stays valid after the call.
  static const std::vector<std::string> kNone;
  auto it = values.find(name);
  return it == values.end() ? kNone : it->second;
}

std::optional<Args> ParseArgs(std::span<char* const> argv, std::span<const OptionRule> options, std::string* error) {
  Args args;
  bool options_done = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-' || arg == "-") {
      args.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionRule* rule = nullptr;
    for (const OptionRule& o : options)
      if (name == o.name) rule = &o;
    if (!rule) {
      *error = "unknown option " + name;
      return std::nullopt;
    }
    std::string value;
    if (rule->value_name) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argv.size()) {
        value = argv[++i];
      } else {
        *error = name + " needs a value (" + rule->value_name + ")";
        return std::nullopt;
      }
    } else if (eq != std::string::npos) {
      *error = name + " takes no value";
      return std::nullopt;
    }
    std::vector<std::string>& slot = args.values[name];
    if (!slot.empty() && !rule->repeatable) {
      *error = name + " given twice";
      return std::nullopt;
    }
    slot.push_back(value);
    args.in_order.emplace_back(name, value);
  }
  return args;
}

std::string OptionsHelp(std::span<const OptionRule> options) {
  std::string out;
  for (const OptionRule& o : options) {
    std::string left = std::string("  ") + o.name;
    if (o.value_name) left += std::string(" ") + o.value_name;
    // A 29-character left part gets one space before its help; at 30 or more the help moves to the
    // next line.
    if (left.size() < 30) left.resize(30, ' ');
    else left += "\n" + std::string(30, ' ');
    out += left + o.help + "\n";
  }
  return out;
}

}  // namespace tevtools::tevfax
