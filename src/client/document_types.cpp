/*
 * Sorts files by the extension of their name alone, without opening them, and supplies the words
 * for what can be sent. KindOfName takes the extension from ExtensionOf and looks it up in kTypes
 * without regard to case.
 */
#include "client/document_types.h"

namespace tev::client {
namespace {

struct TypeRow {
  const wchar_t* extension;
  DocumentKind kind;
};

// RenderedTypesWords spells out these extensions by hand, so a row added or removed here needs the
// same change there.
constexpr TypeRow kTypes[] = {
    {L".txt", DocumentKind::Text},  {L".text", DocumentKind::Text}, {L".log", DocumentKind::Text},
    {L".tif", DocumentKind::Image}, {L".tiff", DocumentKind::Image}, {L".png", DocumentKind::Image},
    {L".jpg", DocumentKind::Image}, {L".jpeg", DocumentKind::Image}, {L".jpe", DocumentKind::Image},
    {L".bmp", DocumentKind::Image}, {L".dib", DocumentKind::Image}, {L".gif", DocumentKind::Image},
};

// Folds A to Z only, whatever the locale; that is enough for the extensions in kTypes.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool SameExtension(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::wstring ExtensionOf(std::wstring_view path) {
  // The folder is cut off first, or a dot in it would count: "C:\a.b\fax" has no extension, not
  // ".b\fax". The colon covers "C:fax.txt".
  const size_t base = path.find_last_of(L"\\/:");
  const std::wstring_view name = base == std::wstring_view::npos ? path : path.substr(base + 1);
  // The last dot decides, so "scan.txt.pdf" gives ".pdf".
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot));
}

DocumentKind KindOfName(std::wstring_view path) {
  const std::wstring extension = ExtensionOf(path);
  for (const TypeRow& row : kTypes)
    if (SameExtension(extension, row.extension)) return row.kind;
  // An extension not in the table, or none at all, is left to a registered program.
  return DocumentKind::Program;
}

const char* RenderedTypesWords() {
  return "text (.txt .text .log), TIFF (.tif .tiff, every page), PNG (.png), JPEG (.jpg .jpeg .jpe), "
         "BMP (.bmp .dib) and GIF (.gif, its first frame)";
}

std::string NoProgramWords(std::string_view extension) {
  const std::string type = extension.empty() ? std::string("files without an extension")
                                             : std::string(extension) + " files";
  return "no program on this machine prints " + type +
         "; install one that registers \"printto\", or send it as TIFF";
}

}  // namespace tev::client
