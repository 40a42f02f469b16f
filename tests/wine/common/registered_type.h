// A file type whose "printto" program is a suite beside the DLL in one of
// its child modes, registered for the life of the object. Wine hands %2 over
// cut at its first blank, so the command takes the printer name from %*,
// which Wine passes whole.
#pragma once

#include <windows.h>

#include <string>

#include "wine_test.h"

namespace tevwine {

class RegisteredType {
 public:
  // program: "wt_tevfax.exe", run as `program mode "<file>" <printer>`.
  RegisteredType(const char* extension, const char* program, const char* mode) : extension_(extension) {
    class_ = std::string("WtType") + (extension + 1);
    Set(extension_, class_);
    Set(class_ + "\\shell\\printto\\command", "\"" + ProgramDirectory() + program + "\" " + mode + " \"%1\" %*");
  }
  ~RegisteredType() {
    for (const char* sub : {"\\shell\\printto\\command", "\\shell\\printto", "\\shell", ""})
      RegDeleteKeyA(HKEY_CLASSES_ROOT, (class_ + sub).c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, extension_.c_str());
  }
  RegisteredType(const RegisteredType&) = delete;
  RegisteredType& operator=(const RegisteredType&) = delete;

 private:
  static void Set(const std::string& key, const std::string& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != 0)
      return;
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  }
  std::string extension_, class_;
};

}  // namespace tevwine
