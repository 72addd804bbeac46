// Where the importers' messages go: each line to a callback of the caller,
// who writes it out (LmkBuild to standard output), keeps it or drops it.
#ifndef LMK_LIB_IMPORT_MESSAGES_H_
#define LMK_LIB_IMPORT_MESSAGES_H_

#include <functional>
#include <string>
#include <string_view>

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Called with one whole line at a time, its "\n" included, in the order the
// lines are meant to be read. An importer calls it on one thread at a time,
// though not always the thread that called the importer. It must not be
// empty.
using MessageSink = std::function<void(std::string_view line)>;

#if defined(__GNUC__) || defined(__clang__)
#define LMK_PRINTF_FORMAT(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#else
#define LMK_PRINTF_FORMAT(format_index, first_arg)
#endif

// A sink that puts `prefix` in front of every line before `messages` gets
// it: the lines of one input among several name their input.
MessageSink PrefixedSink(std::string prefix, MessageSink messages);

// Formats a line as std::printf would print it and hands it to `messages`.
void SendLine(const MessageSink& messages, const char* format, ...) LMK_PRINTF_FORMAT(2, 3);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_MESSAGES_H_
