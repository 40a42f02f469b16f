// The one list of the kinds of file the send road takes, and its words for
// them: tevfax's help and refusals, the automation's errors and the
// documents all read them here. Pure code, built on the host too.
#pragma once

#include <string>
#include <string_view>

namespace tev::client {

enum class DocumentKind {
  Text,     // printed by the road itself, as plain text
  Image,    // decoded by the system's imaging component and printed by the road itself
  Program,  // handed to the program registered for the type's "printto" verb
};

// The kind by the file's name: its extension, any case.
DocumentKind KindOfName(std::wstring_view path);

// The extension of a path, its dot included ("" when it has none), for words.
std::wstring ExtensionOf(std::wstring_view path);

// "text (.txt .text .log), TIFF (.tif .tiff, every page), PNG (.png), ..."
const char* RenderedTypesWords();

// Why a file of this extension (".pdf", "" for none) cannot be sent when no
// program registers "printto" for it.
std::string NoProgramWords(std::string_view extension);

}  // namespace tev::client
