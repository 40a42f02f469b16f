// Plain text laid out in pages for the text printer of the send road. Pure
// code, so the host tests can check it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev::client {

// The text of a file in UTF-16 when its bytes say which Unicode form they
// are: UTF-16LE with its byte-order mark, or UTF-8 (with or without a mark)
// that holds at least one non-ASCII character and decodes cleanly. Otherwise
// nullopt: plain ASCII or the system code page, which the caller decodes.
std::optional<std::u16string> DecodeUnicodeText(std::string_view bytes);

inline constexpr int kTabWidth = 8;

using TextPage = std::vector<std::u16string>;

// Pages of at most `rows` lines of at most `columns` characters. Lines end at
// LF, CR LF or CR; a tab moves to the next multiple of kTabWidth; a line too
// long is wrapped, at its last blank when that keeps at least half the line;
// a form feed starts a new page. Other control characters become blanks.
// Always at least one page; no empty page at the end.
std::vector<TextPage> LayOutPages(std::u16string_view text, int columns, int rows);

}  // namespace tev::client
