#include "lib/import/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

LMK_BEGIN_NAMESPACE

MessageSink PrefixedSink(std::string prefix, MessageSink messages) {
  return [prefix = std::move(prefix), messages = std::move(messages)](std::string_view line) {
    std::string whole;
    whole.reserve(prefix.size() + line.size());
    whole.append(prefix).append(line);
    messages(whole);
  };
}

void SendLine(const MessageSink& messages, const char* format, ...) {
  // Most lines fit here; a longer one (a bad line of the input, quoted
  // whole) is formatted again into room of its size.
  char small[256];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;  // nothing that printf would have printed either
  }
  if (static_cast<std::size_t>(length) < sizeof(small)) {
    va_end(again);
    messages(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), format, again);
  va_end(again);
  line.pop_back();
  messages(line);
}

LMK_END_NAMESPACE
