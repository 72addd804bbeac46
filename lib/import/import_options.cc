/*
 * Turns an encoding's name into a TextEncoding, trying UTF-8 before the code pages.
 */
#include "lib/import/import_options.h"

LMK_BEGIN_NAMESPACE

std::optional<TextEncoding> FindTextEncoding(std::string_view name) {
  // The page equals the member's default, so this compares equal to TextEncoding{true}.
  if (IsUtf8Name(name)) return TextEncoding{true, CodePage::kCp1252};
  if (std::optional<CodePage> page = FindCodePage(name)) return TextEncoding{false, *page};
  return std::nullopt;
}

LMK_END_NAMESPACE
