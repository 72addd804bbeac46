// Writes one JSON value piece by piece, two-space indented, into a buffer
// that is handed on in pieces, so that a long array never sits in memory.
#ifndef LMK_INFO_JSON_WRITER_H_
#define LMK_INFO_JSON_WRITER_H_

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace lmk {

// Appends the overlay string `text` as a JSON string, decoded by the readers'
// AUTO rule (valid UTF-8 as it is, anything else as CP1252); quote,
// backslash and control characters escaped.
void AppendJsonString(std::string_view text, std::string* out);

class JsonWriter {
 public:
  using Flush = std::function<void(std::string_view)>;
  explicit JsonWriter(Flush flush) : flush_(std::move(flush)) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next member of the innermost object.
  void Key(std::string_view key);
  void String(std::string_view text);
  void Int(std::int64_t value);
  // A number already in JSON form, such as a degree value "-0.12755".
  void Number(std::string_view text);
  void Bool(bool value);
  void Null();
  // Ends the text with a line feed and hands over the rest of the buffer.
  void Finish();

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void NewLine();
  void Spill();

  Flush flush_;
  std::string out_;
  std::vector<bool> empty_;  // per open bracket: nothing inside yet
  bool afterKey_ = false;
};

}  // namespace lmk

#endif  // LMK_INFO_JSON_WRITER_H_
