/*
 * Maps the names users give to code pages onto CodePage values and back. A name is first folded to
 * upper case without dashes and underscores, then compared with a table of names already in that
 * form, so spelling variants need no rows of their own. The way back gives one canonical name per
 * page, which FindCodePage accepts again.
 */
#include "lmk/code_page.h"

#include <string>

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// A name that is not stored folded could never match, since only the folded input is compared with
// it.
struct PageName {
  std::string_view name;  // folded: upper case, without '-' and '_'
  CodePage page;
};

// The names and aliases glibc's iconv gives these pages, folded.
constexpr PageName kNames[] = {
    {"CP1250", CodePage::kCp1250},       {"WINDOWS1250", CodePage::kCp1250},
    {"MSEE", CodePage::kCp1250},         {"CP1251", CodePage::kCp1251},
    {"WINDOWS1251", CodePage::kCp1251},  {"MSCYRL", CodePage::kCp1251},
    {"CP1252", CodePage::kCp1252},       {"WINDOWS1252", CodePage::kCp1252},
    {"MSANSI", CodePage::kCp1252},       {"CP1253", CodePage::kCp1253},
    {"WINDOWS1253", CodePage::kCp1253},  {"MSGREEK", CodePage::kCp1253},
    {"CP1254", CodePage::kCp1254},       {"WINDOWS1254", CodePage::kCp1254},
    {"MSTURK", CodePage::kCp1254},       {"CP1257", CodePage::kCp1257},
    {"WINDOWS1257", CodePage::kCp1257},  {"WINBALTRIM", CodePage::kCp1257},
    {"ISO88591", CodePage::kIso8859_1},  {"ISO88591:1987", CodePage::kIso8859_1},
    {"LATIN1", CodePage::kIso8859_1},    {"L1", CodePage::kIso8859_1},
    {"ISOIR100", CodePage::kIso8859_1},  {"IBM819", CodePage::kIso8859_1},
    {"CP819", CodePage::kIso8859_1},     {"CSISOLATIN1", CodePage::kIso8859_1},
    {"ISO88592", CodePage::kIso8859_2},  {"ISO88592:1987", CodePage::kIso8859_2},
    {"LATIN2", CodePage::kIso8859_2},    {"L2", CodePage::kIso8859_2},
    {"ISOIR101", CodePage::kIso8859_2},  {"CSISOLATIN2", CodePage::kIso8859_2},
    {"ISO885915", CodePage::kIso8859_15}, {"ISO885915:1998", CodePage::kIso8859_15},
    {"LATIN9", CodePage::kIso8859_15},   {"ISOIR203", CodePage::kIso8859_15},
};

// Names differ in letter case and in their dashes and underscores only.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    // Only ASCII letters change, whatever the locale. Other characters stay, so "ISO_8859-1:1987"
    // becomes "ISO88591:1987", while a trailing space prevents a match.
    folded.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return folded;
}

}  // namespace

std::optional<CodePage> FindCodePage(std::string_view name) {
  const std::string folded = Folded(name);
  for (const PageName& n : kNames) {
    if (n.name == folded) return n.page;
  }
  return std::nullopt;
}

std::string_view CodePageName(CodePage page) {
  switch (page) {
    case CodePage::kCp1250: return "CP1250";
    case CodePage::kCp1251: return "CP1251";
    case CodePage::kCp1252: return "CP1252";
    case CodePage::kCp1253: return "CP1253";
    case CodePage::kCp1254: return "CP1254";
    case CodePage::kCp1257: return "CP1257";
    case CodePage::kIso8859_1: return "ISO-8859-1";
    case CodePage::kIso8859_2: return "ISO-8859-2";
    case CodePage::kIso8859_15: return "ISO-8859-15";
  }
  // Reached only by a value that is none of the enumerators.
  return "CP1252";
}

std::string_view CodePageNames() {
  // Written out by hand, so a new page must be added here as well as in kNames and CodePageName.
  return "CP1250, CP1251, CP1252, CP1253, CP1254, CP1257, ISO-8859-1, ISO-8859-2, ISO-8859-15";
}

// UTF-8 has no CodePage value and FindCodePage refuses it, so callers have to ask for it
// separately.
bool IsUtf8Name(std::string_view name) { return Folded(name) == "UTF8"; }

LMK_END_NAMESPACE
