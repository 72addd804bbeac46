// Record layout of the LMK overlay format: a 1-byte type and a signed 32-bit
// size that counts the whole record; areas carry their box behind it.
// Little-endian throughout; no file header, no record count.
//
//   if (record.type == lmk::kLmkArea) ...   // see lmk_reader.h
#ifndef LMK_LMK_RECORD_H_
#define LMK_LMK_RECORD_H_

#include <cstdint>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

constexpr std::uint8_t kLmkDeleted = 0;
constexpr std::uint8_t kLmkArea = 1;
constexpr std::uint8_t kLmkPoint = 2;
constexpr std::uint8_t kLmkExtendedPoint = 3;

constexpr int kLmkHeadSize = 5;        // type and size
constexpr int kLmkAreaHeadSize = 21;   // type, size and the box
constexpr int kLmkPointFixedSize = 13; // type, size, longitude, latitude
constexpr std::int64_t kLmkMaxFileSize = 2147483647;

LMK_END_NAMESPACE

#endif  // LMK_LMK_RECORD_H_
