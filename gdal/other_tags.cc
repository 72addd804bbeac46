/*
 * Reads tag text in one forward pass. ParseOtherTags asks Scanner for a quoted key, an arrow and a
 * value in turn, and OtherTagValue searches the resulting list from the front.
 */
#include "gdal/other_tags.h"

#include <utility>

namespace lmk::ogr {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }
  // `token` after optional blanks.
  bool Take(std::string_view token) {
    SkipBlanks();
    // A failed match consumes at most blanks, so the caller can try another form at the same
    // place, as with NULL and then a quoted value.
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  // A quoted string with its escapes undone.
  bool Quoted(std::string* out) {
    if (!Take("\"")) return false;
    out->clear();
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (at_ == text_.size()) return false;
        // The escaped character is taken as it is, so \" adds a quote instead of ending the
        // string.
        c = text_[at_++];
      }
      out->push_back(c);
    }
    return false;  // no closing quote
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool ParseOtherTags(std::string_view text, std::vector<OtherTag>* tags) {
  tags->clear();
  Scanner scan(text);
  if (scan.AtEnd()) return true;
  for (;;) {
    OtherTag tag;
    if (!scan.Quoted(&tag.key) || !scan.Take("=>")) return false;
    if (scan.Take("NULL")) {
      tag.null = true;
    } else if (!scan.Quoted(&tag.value)) {
      return false;
    }
    tags->push_back(std::move(tag));
    if (scan.AtEnd()) return true;
    // After a comma another tag must follow: "a"=>"b", returns false with one tag in the list.
    if (!scan.Take(",")) return false;
  }
}

std::string_view OtherTagValue(const std::vector<OtherTag>& tags, std::string_view key) {
  for (const OtherTag& tag : tags) {
    // The view points into `tags`, so it holds only while that vector is unchanged.
    if (tag.key == key) return tag.null ? std::string_view() : std::string_view(tag.value);
  }
  return {};
}

}  // namespace lmk::ogr
