// One table of cases run through every face: the C API (a C program on the
// kit's headers and libtevdialstr.a), tevfax, dialstr and the automation
// objects (cscript). Each row asserts that every face gives the row's verdict,
// fault name, fault position (counted from 1) and line-type name, where the
// face tells them; a face that cannot tell a field answers "*". A second
// table does the same for numbers as people write them, with the user's
// dialling settings unset and set.
#include <windows.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "linux_server.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

struct Case {
  const char* shows;
  const char* row;       // "dest|PRINTER|ADDRESS|LINE", "opt|PRINTER|OPTION|VALUE", "lock|PRINTER"
  const char* c_line;    // the C face's line type number (C has only TEV_LINE_*); "" for other rows
  const char* expected;  // "verdict|fault|position|line type name"
};

const std::string k255(255, '1');
const std::string kLongS = "555S" + std::string(21, '1');
const std::string kLongI = "555S1I" + std::string(21, '2');
const std::string kLongSadr = "555/" + std::string(20, '1');
const std::string kLongUui = "555U" + std::string(111, '1');
const std::string kPattern1 = std::string(250, '1') + "S1234";
const std::string kPattern2 = std::string(250, '1') + "P1234";
const std::string kPattern3 = std::string(240, '1') + "/1234567890S12345";
const std::string kPattern4 = std::string(240, '1') + "/1234567890P12345";
const std::string kPattern5 = std::string(245, '1') + "/1234567890";

struct Row {
  std::string shows, row, c_line, expected;
};

std::vector<Row> Table() {
  auto dest = [](const std::string& printer, const std::string& address, const std::string& line) {
    return "dest|" + printer + "|" + address + "|" + line;
  };
  const std::string f1 = kFaxF1, f3 = kFaxF3, f5 = kFaxF5;
  return {
      // Destinations with and without codes, on printers of two kinds and on none.
      {"a plain number", dest("", "0123456", "g3"), "1", "ok|-|0|g3"},
      {"a sub-address, dial string only", dest("", "0301234S11", "g3"), "1", "ok|-|0|g3"},
      {"a sub-address on family 1", dest(f1, "0301234S11", "g3"), "1", "ok|-|0|g3"},
      {"a sub-address on family 5", dest(f5, "0301234S11", "G3"), "1", "ok|-|0|g3"},
      {"every code on family 3", dest(f3, "0301234S11I22", "1"), "1", "ok|-|0|g3"},
      {"a bad character on family 5", dest(f5, "0123X45", "1"), "1", "refused|FAX_INVALID_DATA|5|g3"},
      {"a bad character on family 1", dest(f1, "0123X45", "TEV_LINE_G3"), "1", "refused|FAX_INVALID_DATA|5|g3"},
      {"a line type family 1 does not offer", dest(f1, "0123", "sip"), "11", "refused|-|0|sip"},
      {"a machine address on family 3", dest(f3, "123", "13"), "13", "ok|-|0|machine"},
      // One bad dial string for each fault a check can raise.
      {"FAX_INVALID_COBINATION", dest("", "55I45", "g3"), "1", "refused|FAX_INVALID_COBINATION|3|g3"},
      {"FAX_LINE_EXT_MISSMATCH", dest("", "0123U45", "g3"), "1", "refused|FAX_LINE_EXT_MISSMATCH|5|g3"},
      {"FAX_FAX_CODE_OVER", dest("", k255, "g3"), "1", "refused|FAX_FAX_CODE_OVER|255|g3"},
      {"FAX_FCODE_CODE1_OVER", dest("", kLongS, "g3"), "1", "refused|FAX_FCODE_CODE1_OVER|0|g3"},
      {"FAX_FCODE_CODE2_OVER", dest("", kLongI, "g3"), "1", "refused|FAX_FCODE_CODE2_OVER|0|g3"},
      {"FAX_G4CODE_CODE1_OVER", dest("", kLongSadr, "ig3"), "8", "refused|FAX_G4CODE_CODE1_OVER|0|ig3"},
      {"FAX_G4CODE_CODE2_OVER", dest("", kLongUui, "ig3"), "8", "refused|FAX_G4CODE_CODE2_OVER|0|ig3"},
      {"FAX_INVALID_DATA", dest("", "0123X45", "g3"), "1", "refused|FAX_INVALID_DATA|5|g3"},
      {"FAX_EXTCODE_NONE", dest("", "03SI5", "g3"), "1", "refused|FAX_EXTCODE_NONE|4|g3"},
      {"FAX_ILLEGAL_PRIORITY", dest("", "55/12U34", "g4"), "2", "refused|FAX_ILLEGAL_PRIORITY|0|g4"},
      {"FAX_ERR__PATTERN_1", dest("", kPattern1, "g3"), "1", "refused|FAX_ERR__PATTERN_1|0|g3"},
      {"FAX_ERR__PATTERN_2", dest("", kPattern2, "g3"), "1", "refused|FAX_ERR__PATTERN_2|0|g3"},
      {"FAX_ERR__PATTERN_3", dest("", kPattern3, "ig3"), "8", "refused|FAX_ERR__PATTERN_3|0|ig3"},
      {"FAX_ERR__PATTERN_4", dest("", kPattern4, "ig3"), "8", "refused|FAX_ERR__PATTERN_4|0|ig3"},
      {"FAX_ERR__PATTERN_5", dest("", kPattern5, "g4"), "2", "refused|FAX_ERR__PATTERN_5|0|g4"},
      {"FAX_ILLEGAL_USE", dest("", "", "g3"), "1", "refused|FAX_ILLEGAL_USE|1|g3"},
      {"FAX_FCODE_SUB_OR_SEP_DOUBLE", dest("", "03S1P2P3", "g3"), "1", "refused|FAX_FCODE_SUB_OR_SEP_DOUBLE|7|g3"},
      {"FAX_FCODE_SID_OR_PWD_DOUBLE", dest("", "03S1I2P3W4W5", "g3"), "1",
       "refused|FAX_FCODE_SID_OR_PWD_DOUBLE|11|g3"},
      // Line types by number and by every spelling.
      {"7 by number", dest("", "0123456", "7"), "7", "ok|-|0|g3_auto"},
      {"g3_auto", dest("", "0123456", "g3_auto"), "7", "ok|-|0|g3_auto"},
      {"G3-AUTO", dest("", "0123456", "G3-AUTO"), "7", "ok|-|0|g3_auto"},
      {"the header's name", dest("", "0123456", "TEV_LINE_G3_AUTO"), "7", "ok|-|0|g3_auto"},
      {"the dial-string library's name", dest("", "0123456", "LIBFAX_LINE_G3_AUTO"), "7", "ok|-|0|g3_auto"},
      {"the enable-line name", dest("", "0123456", "g3_emp"), "7", "ok|-|0|g3_auto"},
      {"12 by number is h323 everywhere", dest("", "0123456", "12"), "12", "ok|-|0|h323"},
      {"the header's IP-fax name", dest("", "0123456", "tev_line_ipfax_h323"), "12", "ok|-|0|h323"},
      {"2 by number is g4 everywhere", dest("", "0123456", "2"), "2", "ok|-|0|g4"},
      // Option values in and out of range, on printers of different families.
      {"resolution 3", "opt|" + f1 + "|resolution|3", "", "ok|-|0|*"},
      {"resolution 4", "opt|" + f1 + "|resolution|4", "", "refused|TEV_ERR_PARAM|0|*"},
      {"the last minute of the day", "opt|" + f5 + "|at|2359", "", "ok|-|0|*"},
      {"no minute 60", "opt|" + f5 + "|at|2360", "", "refused|TEV_ERR_PARAM|0|*"},
      {"result mail on family 3", "opt|" + f3 + "|mail|ops@example.com", "", "ok|-|0|*"},
      {"no result mail on family 1", "opt|" + f1 + "|mail|ops@example.com", "", "refused|TEV_ERR_UNAVAILABLE|0|*"},
      // A refused lock with a known reason: a cover page and no cover-page file named.
      {"a cover page without its file", "lock|" + f5, "", "refused|TEV_ERR_LOCK_FAILED|0|*"},
  };
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

int Run(const std::string& line, std::string* output) { return RunCaptured(line, output); }

std::string ScriptPath() {
  const std::string here = __FILE__;  // .../tests/wine/crossface.cpp
  return WindowsPath(here.substr(0, here.find_last_of("/\\")) + "/automation/crossface.js");
}

std::string Exe(const char* name) { return Quoted(ProgramDirectory() + name); }

// "ROW=answer" lines of a face that takes every row at once.
std::map<std::string, std::string> Answers(const std::string& command, const std::vector<std::string>& rows) {
  std::string line = command, out;
  for (const std::string& r : rows) line += " " + Quoted(r);
  Run(line, &out);
  std::map<std::string, std::string> answers;
  for (const std::string& l : Split(out, '\n'))
    if (size_t eq = l.find('='); eq != std::string::npos) answers[l.substr(0, eq)] = l.substr(eq + 1);
  return answers;
}

std::string Match(const std::string& text, const char* pattern, size_t group = 1, const char* none = "-") {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(pattern)) && m[group].matched) return m[group].str();
  return none;
}

// What a tool printed, as a tuple: the exit code gives the verdict.
std::string ToolTuple(int exit, const std::string& out, bool codes, const char* line_pattern) {
  const std::string verdict = exit == 0 ? "ok" : "refused";
  std::string fault = exit == 0 ? "-" : Match(out, "(FAX_[A-Z0-9_]+)");
  if (fault == "-" && codes) fault = exit == 0 ? "-" : Match(out, "(TEV_ERR_[A-Z_]+)", 1, "*");
  const std::string position = Match(out, "at character ([0-9]+)", 1, "0");
  const std::string name = line_pattern ? Match(out, line_pattern, 1, "*") : "*";
  return verdict + "|" + fault + "|" + position + "|" + name;
}

std::string Tevfax(const std::vector<std::string>& f) {
  std::string out;
  if (f[0] == "dest") {
    const std::string printer = f[1].empty() ? "" : " --printer " + Quoted(f[1]);
    const int exit = Run(Exe("tevfax.exe") + " check" + printer + " --line " + Quoted(f[3]) + " -- " + Quoted(f[2]), &out);
    return ToolTuple(exit, out, false, " as ([a-z0-9_]+) \\(");
  }
  std::string options;
  if (f[0] == "opt") options = " --" + std::string(f[2] == "at" ? "at" : f[2]) + " " + Quoted(f[3]);
  if (f[0] == "lock") options = " --cover 1";
  const int exit = Run(Exe("tevfax.exe") + " send " + Quoted(f[1]) + " --to 0123456" + options + " --dry-run", &out);
  return ToolTuple(exit, out, true, nullptr);
}

// tevfax send takes the destination as check --printer judged it.
std::string TevfaxSend(const std::vector<std::string>& f) {
  std::string out;
  const int exit = Run(Exe("tevfax.exe") + " send " + Quoted(f[1]) + " --to " + Quoted(f[2]) + " --to-line " +
                           Quoted(f[3]) + " --dry-run",
                       &out);
  return ToolTuple(exit, out, false, " as ([a-z0-9_]+) \\(");
}

std::string Dialstr(const std::vector<std::string>& f) {
  std::string out;
  const int exit = Run(Exe("dialstr.exe") + " check --line " + Quoted(f[3]) + " " + Quoted(f[2]), &out);
  // The first fault is the first named under "result".
  std::string tuple = ToolTuple(exit, out, false, "line type +([a-z0-9_]+) \\(");
  const std::string first = Match(out, "\n  (FAX_[A-Z0-9_]+) ");
  if (exit != 0 && first != "-") tuple = "refused|" + first + tuple.substr(tuple.find('|', 8));
  return tuple;
}

bool Same(const std::string& face, const std::string& expected) {
  const std::vector<std::string> a = Split(face, '|'), e = Split(expected, '|');
  if (a.size() != 4 || e.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (a[i] != "*" && a[i] != e[i]) return false;
  return true;
}

// ---- Numbers as people write them ----------------------------------------

struct WrittenRow {
  const char* shows;
  const char* number;
  const char* line;    // a name, and the C face's number after the '/'
  const char* unset;   // "ok|DIAL" or "refused|WORDS" with no dialling settings
  const char* set;     // the same from an office in Berlin: 49, 30, 00, 0, outside line 0
};

const WrittenRow kWrittenRows[] = {
    {"own area", "+49 30 1234567", "g3/1", "refused|neither is set", "ok|01234567"},
    {"own country, another area", "+49 40 1234567", "g3/1", "refused|neither is set", "ok|00401234567"},
    {"abroad, the area in brackets", "+44 (20) 7946 0958", "g3/1", "refused|neither is set", "ok|000442079460958"},
    {"abroad, the (0) of national readers", "+44 (0)20 7946 0958", "g3/1", "refused|neither is set",
     "ok|000442079460958"},
    {"a national form with a slash", "030/123 45 67", "g3/1", "ok|0301234567", "ok|01234567"},
    {"brackets, dash and dot", "(040) 123-45.67", "g3/1", "ok|0401234567", "ok|00401234567"},
    {"a dial string is dialled as written", "0301234567", "g3/1", "ok|0301234567", "ok|0301234567"},
    {"codes stay codes", "0301234S11", "g3/1", "ok|0301234S11", "ok|0301234S11"},
    {"a G4 sub-address stays one", "0301234/567", "g4/2", "ok|0301234/567", "ok|0301234/567"},
    {"a G4 sub-address too long stays a fault", "555/12345678901234567890", "ig3/8",
     "refused|FAX_G4CODE_CODE1_OVER", "refused|FAX_G4CODE_CODE1_OVER"},
    {"a number after + on G4", "+49 40/1234567", "g4/2", "refused|neither is set", "ok|00401234567"},
    {"a stray letter", "+49 30 12X4567", "g3/1", "refused|a character that a written number does not take",
     "refused|a character that a written number does not take"},
    {"a bracket not closed", "+44 (20 7946", "g3/1", "refused|a bracket that is not closed",
     "refused|a bracket that is not closed"},
    {"more digits than any number", "+49 3012345678901234", "g3/1", "refused|more than 15 digits",
     "refused|more than 15 digits"},
};

// A face's answer "verdict|dial string|words" against the table's "ok|DIAL"
// or "refused|WORDS".
bool WrittenSame(const std::string& face, const std::string& expected) {
  const std::vector<std::string> a = Split(face, '|'), e = Split(expected, '|');
  if (a.size() < 3 || e.size() != 2 || a[0] != e[0]) return false;
  return e[0] == "ok" ? a[1] == e[1] : face.find(e[1]) != std::string::npos;
}

std::string Flat(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '|') c = ' ';
  return text;
}

// tevfax check, with --printer when one is named; the dial string it names,
// or the number itself when it was dialled as written.
std::string TevfaxCheckWritten(const std::string& printer, const std::string& number, const std::string& line) {
  std::string out;
  const std::string on = printer.empty() ? "" : " --printer " + Quoted(printer);
  const int exit = Run(Exe("tevfax.exe") + " check" + on + " --line " + line + " -- " + Quoted(number), &out);
  if (exit != 0) return "refused|-|" + Flat(out);
  return "ok|" + Match(out, "dialled ([0-9*#]+)", 1, number.c_str()) + "|-";
}

// tevfax send's dry run: the address in the published ticket.
std::string TevfaxSendWritten(const std::string& printer, const std::string& number, const std::string& line) {
  std::string out;
  const int exit = Run(Exe("tevfax.exe") + " send " + Quoted(printer) + " --to " + Quoted(number) + " --to-line " +
                           line + " --dry-run",
                       &out);
  if (exit != 0) return "refused|-|" + Flat(out);
  return "ok|" + Match(out, "Record\\[0\\]\\.Address: \"([^\"]*)\"") + "|-";
}

std::string DialstrWritten(const std::string& number, const std::string& line) {
  std::string out;
  const int exit = Run(Exe("dialstr.exe") + " check --line " + line + " " + Quoted(number), &out);
  if (exit != 0) return "refused|-|" + Flat(out);
  return "ok|" + Match(out, "dial string  ([^\r\n]*)") + "|-";
}

// The whole table through every face, without a printer and, for G3 rows, on
// one that checks dial strings.
void WrittenTable(bool settings) {
  std::vector<std::string> c_rows, script_rows;
  auto printers = [](const WrittenRow& r) {
    return std::string(r.line) == "g3/1" ? std::vector<std::string>{"", kFaxF5} : std::vector<std::string>{""};
  };
  for (const WrittenRow& r : kWrittenRows) {
    const std::string line = r.line;
    const std::string name = line.substr(0, line.find('/')), number = line.substr(line.find('/') + 1);
    for (const std::string& p : printers(r)) {
      c_rows.push_back("num|" + p + "|" + r.number + "|" + number);
      script_rows.push_back("num|" + p + "|" + r.number + "|" + name);
    }
  }
  const auto c_answers = Answers(Exe("crossface_c.exe"), c_rows);
  const auto script_answers = Answers("cscript.exe //nologo " + Quoted(ScriptPath()), script_rows);
  size_t i = 0;
  for (const WrittenRow& r : kWrittenRows) {
    const std::string line = r.line, name = line.substr(0, line.find('/'));
    const std::string expected = settings ? r.set : r.unset;
    for (const std::string& p : printers(r)) {
      std::vector<std::pair<std::string, std::string>> faces;
      auto c = c_answers.find(c_rows[i]);
      faces.emplace_back("C", c == c_answers.end() ? "(no answer)" : c->second);
      auto s = script_answers.find(script_rows[i]);
      faces.emplace_back("automation", s == script_answers.end() ? "(no answer)" : s->second);
      faces.emplace_back("tevfax check", TevfaxCheckWritten(p, r.number, name));
      if (p.empty()) faces.emplace_back("dialstr", DialstrWritten(r.number, name));
      else faces.emplace_back("tevfax send", TevfaxSendWritten(p, r.number, name));
      for (const auto& [face, answer] : faces)
        Report(WrittenSame(answer, expected), __FILE__, __LINE__,
               std::string(r.shows) + (settings ? " (settings set)" : " (nothing set)") + (p.empty() ? "" : " on " + p) +
                   ": " + face + " says " + answer + ", the table " + expected);
      ++i;
    }
  }

  // A legacy context (the default printer on a legacy driver) takes its
  // destinations as one TevSender list of plain numbers: the G3 rows that
  // dial digits alone, or that the conversion refuses, hold for it too.
  std::vector<std::string> legacy_rows;
  std::vector<const WrittenRow*> legacy_of;
  for (const WrittenRow& r : kWrittenRows) {
    const std::string expected = settings ? r.set : r.unset;
    const bool digits = expected.rfind("ok|", 0) == 0 && expected.find_first_not_of("0123456789", 3) == std::string::npos;
    if (std::string(r.line) != "g3/1" || !(digits || expected.rfind("refused|", 0) == 0)) continue;
    legacy_rows.push_back(std::string("num|(legacy)|") + r.number + "|g3");
    legacy_of.push_back(&r);
  }
  const std::string default_before = DefaultPrinter();
  WT_CHECK(SetDefaultPrinter(kLegacyPrinter));
  const auto legacy_answers = Answers("cscript.exe //nologo " + Quoted(ScriptPath()), legacy_rows);
  if (!default_before.empty()) SetDefaultPrinter(default_before.c_str());
  for (size_t k = 0; k < legacy_rows.size(); ++k) {
    const std::string expected = settings ? legacy_of[k]->set : legacy_of[k]->unset;
    auto a = legacy_answers.find(legacy_rows[k]);
    const std::string answer = a == legacy_answers.end() ? "(no answer)" : a->second;
    Report(WrittenSame(answer, expected), __FILE__, __LINE__,
           std::string(legacy_of[k]->shows) + (settings ? " (settings set)" : " (nothing set)") +
               " on the legacy printer: automation says " + answer + ", the table " + expected);
  }
}

void WrittenNumbers() {
  Group("numbers as people write them through every face, with the dialling settings unset and set");
  std::string out;
  WT_CHECK_EQ(Run(Exe("tevfax.exe") + " dialing --clear", &out), 0);
  WT_CHECK(out.find("country code           (not set)") != std::string::npos);
  WrittenTable(false);

  WT_CHECK_EQ(Run(Exe("tevfax.exe") + " dialing --country 49 --area 30 --international 00 --national 0 --outside 0",
                  &out),
              0);
  WT_CHECK(out.find("+49 30 1234567       -> 01234567") != std::string::npos);
  // A refused value changes nothing, not even the settings given beside it.
  WT_CHECK_EQ(Run(Exe("tevfax.exe") + " dialing --area 31 --country +49", &out), 2);
  WT_CHECK(out.find("--country takes 1 to 3 digits, the first not 0 (no + or 00) (\"\" unsets it), not \"+49\"") != std::string::npos);
  WrittenTable(true);

  // A stored value that breaks its rule stops every conversion, in every face alike.
  WT_CHECK(SetUserText("Software\\KOVRA\\TELDOC", "DialAreaCode", L"3O"));
  WT_CHECK_EQ(Run(Exe("dialstr.exe") + " check \"+49 40 1234567\"", &out), 1);
  WT_CHECK(out.find("the dialling settings' area code is not up to 8 digits") != std::string::npos);
  WT_CHECK_EQ(Run(Exe("tevfax.exe") + " dialing", &out), 0);
  WT_CHECK(out.find("area code              unusable") != std::string::npos);
  WT_CHECK_EQ(Run(Exe("tevfax.exe") + " dialing --clear", &out), 0);
}

}  // namespace

int main() {
  Group("one table of cases through the C API, tevfax, dialstr and the automation objects");
  std::string said;
  WT_CHECK_EQ(Run("regsvr32.exe /s " + Quoted(ProgramDirectory() + "tevauto64.dll"), &said), 0);
  // The cover-page case needs a printer that publishes no cover-page file,
  // whatever a driver stand-in run before left behind.
  WT_CHECK(DeletePrinterValue(kFaxF5, "CoverPageName0"));
  const std::vector<Row> table = Table();
  std::vector<std::string> c_rows, script_rows;
  for (const Row& r : table) {
    std::vector<std::string> f = Split(r.row, '|');
    if (f[0] == "dest") f[3] = r.c_line;
    std::string c_row = f[0];
    for (size_t i = 1; i < f.size(); ++i) c_row += "|" + f[i];
    c_rows.push_back(c_row);
    script_rows.push_back(r.row);
  }
  const auto c_answers = Answers(Exe("crossface_c.exe"), c_rows);
  const auto script_answers =
      Answers("cscript.exe //nologo " + Quoted(ScriptPath()), script_rows);

  for (size_t i = 0; i < table.size(); ++i) {
    const Row& r = table[i];
    const std::vector<std::string> f = Split(r.row, '|');
    std::vector<std::pair<std::string, std::string>> faces;
    auto c = c_answers.find(c_rows[i]);
    faces.emplace_back("C", c == c_answers.end() ? "(no answer)" : c->second);
    auto s = script_answers.find(r.row);
    faces.emplace_back("automation", s == script_answers.end() ? "(no answer)" : s->second);
    faces.emplace_back("tevfax", Tevfax(f));
    if (f[0] == "dest" && !f[1].empty()) faces.emplace_back("tevfax send", TevfaxSend(f));
    if (f[0] == "dest" && f[1].empty()) faces.emplace_back("dialstr", Dialstr(f));
    for (const auto& [face, tuple] : faces)
      Report(Same(tuple, r.expected), __FILE__, __LINE__,
             r.shows + ": " + face + " says " + tuple + ", the table " + r.expected);
  }
  WrittenNumbers();
  WT_CHECK_EQ(Run("regsvr32.exe /s /u " + Quoted(ProgramDirectory() + "tevauto64.dll"), &said), 0);
  return Finish();
}
