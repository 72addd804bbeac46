// The decoding half of lmk/encoding.h: overlay bytes to UTF-8.
#include "lib/text/code_page_tables.h"
#include "lib/text/utf8_sequence.h"
#include "lmk/encoding.h"
#include "lmk/utf8.h"

LMK_BEGIN_NAMESPACE

std::string DecodeAuto(std::string_view bytes) {
  // ASCII reads the same either way.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // One malformed sequence sends the whole string through the code page, so a valid two-byte
  // letter elsewhere in it comes out as two characters.
  return DecodeCodePage(bytes, CodePage::kCp1252);
}

std::string DecodeCodePage(std::string_view bytes, CodePage page) {
  std::string out;
  // Only a first guess: a byte may take three, as 0x80 (the euro sign) does in kCp1252.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) AppendUtf8(CodePageChar(page, static_cast<unsigned char>(c)), &out);
  return out;
}

RecodedString DecodeUtf8(std::string_view bytes) {
  RecodedString result;
  if (IsValidUtf8(bytes)) {
    result.bytes = std::string(bytes);
    return result;
  }
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceAt(bytes, i);
    if (length > 0) {
      result.bytes.append(bytes.substr(i, length));
      i += length;
    } else {
      AppendUtf8(CodePageChar(CodePage::kCp1252, static_cast<unsigned char>(bytes[i])), &result.bytes);
      ++result.nonUtf8Bytes;
      // Moving on by one byte lets a sequence right behind the bad one still be found: E2 41 gives
      // "â", then "A".
      ++i;
    }
  }
  return result;
}

LMK_END_NAMESPACE
