// The 8-bit code pages an overlay's strings may be kept in, found by name:
// the name iconv gives each (CP1252, ISO-8859-1) and its usual aliases
// (windows-1252, latin1), in any letter case, with or without dashes and
// underscores. Names that iconv knows but that are no 8-bit page of this
// list (UTF-16, ISO-2022-JP, KOI8-R) are none.
#ifndef LMK_CODE_PAGE_H_
#define LMK_CODE_PAGE_H_

#include <optional>
#include <string_view>

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class CodePage { kCp1250, kCp1251, kCp1252, kCp1253, kCp1254, kCp1257, kIso8859_1, kIso8859_2, kIso8859_15 };

// The page that `name` names, or none.
[[nodiscard]] LMK_API std::optional<CodePage> FindCodePage(std::string_view name);

// The page's name as iconv spells it: "CP1252", "ISO-8859-15".
[[nodiscard]] LMK_API std::string_view CodePageName(CodePage page);

// Every page's name in the order above, joined by ", ", for messages.
[[nodiscard]] LMK_API std::string_view CodePageNames();

// True for UTF-8 by one of its names: UTF-8 or UTF8, in any letter case.
[[nodiscard]] LMK_API bool IsUtf8Name(std::string_view name);

LMK_END_NAMESPACE

#endif  // LMK_CODE_PAGE_H_
