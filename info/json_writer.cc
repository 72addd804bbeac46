/*
 * Builds indented JSON in out_ and hands it to flush_ once a string or closing bracket leaves 64
 * KiB or more waiting, and at Finish. empty_ has one flag per open bracket, giving the indent and
 * the commas. Calls must nest, each object member needs Key before its value, and Finish must come
 * last or the tail is never handed over.
 */
#include "info/json_writer.h"

#include <cstdio>

#include "lmk/encoding.h"

namespace lmk {

namespace {

constexpr std::size_t kSpillSize = 1 << 16;

void AppendEscapedByte(unsigned char b, std::string* out) {
  char hex[8];
  std::snprintf(hex, sizeof(hex), "\\u%04x", b);
  out->append(hex);
}

}  // namespace

void AppendJsonString(std::string_view text, std::string* out) {
  const std::string utf8 = DecodeAuto(text);
  out->push_back('"');
  for (char c : utf8) {
    // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 is negative and would pass
    // for a control character.
    unsigned char b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (b < 0x20 || b == 0x7F) {
          AppendEscapedByte(b, out);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

void JsonWriter::NewLine() {
  out_.push_back('\n');
  out_.append(2 * empty_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  // A value after its key stays on the key's line; Key itself already wrote the comma and indent.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) out_.push_back(',');
    empty_.back() = false;
    NewLine();
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_.push_back(bracket);
  empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  bool wasEmpty = empty_.back();
  empty_.pop_back();
  // An empty pair stays on one line, as []. The pop comes first so that the closing bracket is
  // indented one level less than the contents.
  if (!wasEmpty) NewLine();
  out_.push_back(bracket);
  Spill();
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendJsonString(key, &out_);
  out_.append(": ");
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendJsonString(text, &out_);
  Spill();
}

void JsonWriter::Int(std::int64_t value) { Number(std::to_string(value)); }

void JsonWriter::Number(std::string_view text) {
  BeforeValue();
  out_.append(text);
}

void JsonWriter::Bool(bool value) { Number(value ? "true" : "false"); }

void JsonWriter::Null() { Number("null"); }

void JsonWriter::Spill() {
  if (out_.size() >= kSpillSize) {
    flush_(out_);
    out_.clear();
  }
}

void JsonWriter::Finish() {
  out_.push_back('\n');
  flush_(out_);
  out_.clear();
}

}  // namespace lmk
