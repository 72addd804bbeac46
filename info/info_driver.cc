#include "info/info_driver.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <string_view>

#include "info/box_points.h"
#include "info/check_result.h"
#include "info/info_help.h"
#include "info/json_writer.h"
#include "info/output_file.h"
#include "info/overlay_picture.h"
#include "info/overlay_summary.h"
#include "info/summary_json.h"
#include "info/summary_text.h"
#include "lib/io/held_stream.h"
#include "lib/platform/platform.h"
#include "lmk/overlay_kind.h"
#include "runtime/thread_setting.h"

namespace lmk {

namespace {

// Files from this size on have their summary made beside the check.
constexpr std::int64_t kSummaryAsideBytes = 4 << 20;

constexpr int kStatusBroken = 1;  // not read whole, or a format rule broken
constexpr int kStatusUsage = 2;   // usage, or a file not opened or written
constexpr std::size_t kLineBuffer = 1 << 20;

std::string ErrorLine(const std::string& file, const std::string& message) {
  return "LmkInfo: " + file + ": " + message + "\n";
}

// Why a file did not open as an overlay.
const char* OpenFailureText(PathKind kind) {
  switch (kind) {
    case PathKind::kMissing:
      return "no such file";
    case PathKind::kDirectory:
      return "is a directory, not an overlay file";
    case PathKind::kDevice:
      return "is a device, not an overlay file";
    case PathKind::kSocket:
      return "is a socket, not an overlay file";
    default:
      return "cannot be opened for reading";
  }
}

// What a failed open found: the source says when it refused a directory, a
// device or a socket by the kind of the file it opened (a link to a device,
// Windows' NUL); otherwise the name tells whether there is anything at all.
PathKind RefusedKind(const Error& e, const std::string& file) {
  std::string_view reason = e.reason;
  if (reason.ends_with(": is a device")) return PathKind::kDevice;
  if (reason.ends_with(": is a socket")) return PathKind::kSocket;
  if (reason.ends_with(": is a directory")) return PathKind::kDirectory;
  PathKind kind = KindOfPath(file);
  return kind == PathKind::kMissing ? kind : PathKind::kFile;
}

std::string OffsetLine(const std::string& file, const Error& e) {
  return ErrorLine(file, "offset " + std::to_string(e.offset) + ": " + e.reason);
}

// Writes to a standard stream and remembers a failure.
class StandardStream {
 public:
  explicit StandardStream(std::FILE* file) : file_(file) {}
  void Write(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
  }
  bool Finish() { return std::fflush(file_) == 0 && !failed_ && !std::ferror(file_); }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

// --points as text: the lines and nothing else.
Error PrintPoints(ByteSource* source, bool lmq, const UnitBox& box, const Emit& out) {
  std::string lines;
  Error e = VisitPointsInBox(source, lmq, box, [&](const BoxPoint& p) {
    AppendBoxPointLine(p, &lines);
    if (lines.size() >= kLineBuffer) {
      out(lines);
      lines.clear();
    }
  });
  out(lines);
  return e;
}

Error WritePointsJson(ByteSource* source, bool lmq, const UnitBox& box,
                      const std::optional<TextEncoding>& encoding, JsonWriter* json) {
  json->Key("pointsInBox");
  json->BeginObject();
  json->Key("box");
  WriteBoxJson(box.west, box.south, box.east, box.north, json);
  json->Key("points");
  json->BeginArray();
  std::uint64_t count = 0;
  Error e = VisitPointsInBox(source, lmq, box, [&](const BoxPoint& p) {
    WritePointJson(p.x, p.y, p.name, p.second, p.third, json, encoding);
    ++count;
  });
  json->EndArray();
  json->Key("count");
  json->Int(static_cast<std::int64_t>(count));
  json->Key("complete");
  json->Bool(!e);
  json->EndObject();
  return e;
}

// The summary and the check read the file each with readers of their own.
// On a large file with threads to spare, the summary is made on one thread
// while the check runs on the others.
void SummaryAndCheck(ByteSource* source, bool lmq, bool wantSummary, OverlaySummary* summary,
                     CheckResult* check) {
  const int threads = PoolThreadsFor(ThreadSetting());
  if (!wantSummary || threads < 2 || source->Size() < kSummaryAsideBytes) {
    WorkerPool pool(threads);
    if (wantSummary) *summary = SummarizeOverlay(source, lmq);
    *check = CheckFile(source, lmq, pool);
    return;
  }
  WorkerPool pool(threads - 1);
  std::exception_ptr failure;
  std::thread aside([&] {
    try {
      *summary = SummarizeOverlay(source, lmq);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    *check = CheckFile(source, lmq, pool);
  } catch (...) {
    aside.join();
    throw;
  }
  aside.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

int InspectOverlay(ByteSource* source, const InfoOptions& options, const Emit& out, const Emit& err,
                   std::string* svg) {
  const std::string& file = options.file;
  bool lmq = NamesLmqOverlay(file);
  int status = 0;
  auto broken = [&](const Error& e) {
    err(OffsetLine(file, e));
    status = kStatusBroken;
  };

  // A box of points alone as text needs no pass over the whole file.
  bool wantSummary = !options.points || options.json || !options.svgPath.empty();
  OverlaySummary summary;
  CheckResult check;
  if (options.check) {
    SummaryAndCheck(source, lmq, wantSummary, &summary, &check);
  } else if (wantSummary) {
    summary = SummarizeOverlay(source, lmq);
  }

  if (options.json) {
    JsonWriter json(out);
    json.BeginObject();
    WriteSummaryJson(file, summary, &json);
    if (options.check) WriteCheckJson(check, lmq, &json);
    Error pointsError;
    if (options.points) pointsError = WritePointsJson(source, lmq, options.box, options.overlayEncoding, &json);
    json.EndObject();
    json.Finish();
    if (summary.error) broken(summary.error);
    if (pointsError && !summary.error) broken(pointsError);
  } else if (options.points) {
    Error e = PrintPoints(source, lmq, options.box, out);
    if (e) broken(e);
    // Standard output holds the points alone: the verdict goes with the errors.
    if (options.check) err(CheckText(file, check, lmq));
  } else {
    out(SummaryText(file, summary));
    if (options.check) out(CheckText(file, check, lmq));
    if (summary.error) broken(summary.error);
  }

  if (options.check) {
    if (check.report.error && !summary.error) broken(check.report.error);
    int verdict = VerdictStatus(check.verdict);
    if (verdict == kStatusBroken || status == 0) status = verdict;
  }
  if (!options.svgPath.empty() && svg != nullptr) {
    Error e;
    *svg = DrawOverlay(source, summary, file, &e);
    if (e) broken(e);
  }
  return status;
}

int RunLmkInfo(const std::vector<std::string>& args) {
  StandardStream stdoutStream(stdout), stderrStream(stderr);
  Emit out = [&](std::string_view text) { stdoutStream.Write(text); };
  Emit err = [&](std::string_view text) { stderrStream.Write(text); };
  auto finish = [&](int status) {
    if (!stdoutStream.Finish()) {
      err("LmkInfo: standard output: write failed\n");
      status = kStatusUsage;
    }
    stderrStream.Finish();
    return status;
  };

  InfoOptions options;
  std::string usage = ParseInfoOptions(args, &options);
  if (!usage.empty()) {
    err("LmkInfo: " + usage + "\n" + kLmkInfoUsage + "Try 'LmkInfo --help' for more information.\n");
    return finish(kStatusUsage);
  }
  if (options.help || options.version) {
    out(options.help ? kLmkInfoHelp : kLmkInfoVersion);
    return finish(0);
  }

  const std::string& file = options.file;
  // A directory is told before anything else, as it always was; the open
  // below refuses it too when it became one since.
  if (KindOfPath(file) == PathKind::kDirectory) {
    err(ErrorLine(file, OpenFailureText(PathKind::kDirectory)));
    return finish(kStatusUsage);
  }
  // The picture never takes the place of the overlay it shows.
  if (!options.svgPath.empty() && SameFile(options.svgPath, file)) {
    err(ErrorLine(options.svgPath, "is the overlay file itself; the picture needs another name"));
    return finish(kStatusUsage);
  }
  FileSource source;
  if (Error e = source.Open(file)) {
    err(ErrorLine(file, OpenFailureText(RefusedKind(e, file))));
    return finish(kStatusUsage);
  }
  // Every mode needs the length first or more than one pass: a pipe is read
  // whole first, and then read as the same bytes in a file.
  HeldStream held;
  ByteSource* overlay = &source;
  if (source.isStream()) {
    if (Error e = held.Hold(&source)) {
      if (e.kind == ErrorKind::kOutOfMemory) {
        err(ErrorLine(file, e.reason));
        return finish(kStatusUsage);
      }
      err(OffsetLine(file, e));
      return finish(kStatusBroken);
    }
    source.Close();
    overlay = &held;
  }
  // POI text lines carry their own "\r\n".
  if (options.points && !options.json) UseBinaryStandardOutput();
  std::string svg;
  int status = InspectOverlay(overlay, options, out, err, &svg);
  source.Close();
  // No picture is made of a file that failed between its two walks.
  if (!options.svgPath.empty() && !svg.empty()) {
    std::string leftOver;
    if (Error e = WriteOutputFile(options.svgPath, svg, &leftOver)) {
      err(ErrorLine(options.svgPath, e.reason));
      status = kStatusUsage;
    }
    if (!leftOver.empty()) err(ErrorLine(leftOver, "could not remove this temporary file"));
  }
  return finish(status);
}

}  // namespace lmk
