/*
 * Turns one string at a time from the input's encoding into the overlay's and counts what was lost
 * on the way. Recode returns the text itself where it can, and otherwise fills the caller's room
 * and notes changes in a RecodingReport. Reports of successive parts can be merged, in input
 * order, before Send writes the notes.
 */
#include "lib/import/string_recoder.h"

#include <algorithm>

#include "lmk/encoding.h"

LMK_BEGIN_NAMESPACE

void RecodingReport::Changed(std::int64_t number, std::string_view before, std::string_view after) {
  ++changed_;
  // The texts are copied because the views may point to temporaries, as they do in Recode.
  if (examples_.size() < kExamples) examples_.push_back({number, std::string(before), std::string(after)});
}

void RecodingReport::Merge(const RecodingReport& later) {
  changed_ += later.changed_;
  notUtf8_ += later.notUtf8_;
  // The examples already here come first, so merging out of order would leave later ones in place
  // of earlier ones.
  for (const Example& e : later.examples_) {
    if (examples_.size() == kExamples) break;
    examples_.push_back(e);
  }
}

void RecodingReport::Clear() {
  changed_ = 0;
  notUtf8_ = 0;
  examples_.clear();
}

void RecodingReport::Send(const MessageSink& messages, std::string_view unit, std::string_view encoding) const {
  if (changed_ > 0) {
    SendLine(messages, "Note: %lld strings changed to fit %.*s\n", static_cast<long long>(changed_),
             static_cast<int>(encoding.size()), encoding.data());
    for (const Example& e : examples_) {
      SendLine(messages, "\t%.*s %lld: \"%s\" -> \"%s\"\n", static_cast<int>(unit.size()), unit.data(),
               static_cast<long long>(e.number), e.before.c_str(), e.after.c_str());
    }
  }
  if (notUtf8_ > 0) {
    SendLine(messages, "Note: %lld bytes were not UTF-8 and were read as CP1252\n", static_cast<long long>(notUtf8_));
  }
}

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Equal code pages need no work, but UTF-8 into UTF-8 does: stray bytes must still be found and
// replaced.
StringRecoder::StringRecoder(std::optional<TextEncoding> from, TextEncoding to)
    : from_(from), to_(to), keep_(!from || (*from == to && !to.utf8)) {}

std::string_view StringRecoder::Recode(std::string_view text, std::int64_t number, std::string* room,
                                       RecodingReport* report) const {
  // ASCII is the same in every encoding there is to choose from.
  if (keep_ || IsAscii(text)) return text;
  if (from_->utf8) {
    if (to_.utf8) {
      RecodedString read = DecodeUtf8(text);
      // Valid text goes back as it came, without a copy.
      if (read.nonUtf8Bytes == 0) return text;
      report->NotUtf8(read.nonUtf8Bytes);
      *room = std::move(read.bytes);
      return *room;
    }
    RecodedString stored = EncodeCodePage(text, to_.page);
    report->NotUtf8(stored.nonUtf8Bytes);
    // The text before is decoded too, so that a note is valid UTF-8 even if the input had stray
    // bytes.
    if (stored.changed) report->Changed(number, DecodeUtf8(text).bytes, DecodeCodePage(stored.bytes, to_.page));
    *room = std::move(stored.bytes);
    return *room;
  }
  // Between two code pages the text passes through UTF-8.
  std::string read = DecodeCodePage(text, from_->page);
  if (to_.utf8) {
    *room = std::move(read);
    return *room;
  }
  RecodedString stored = EncodeCodePage(read, to_.page);
  if (stored.changed) report->Changed(number, read, DecodeCodePage(stored.bytes, to_.page));
  *room = std::move(stored.bytes);
  return *room;
}

LMK_END_NAMESPACE
