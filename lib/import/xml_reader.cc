#include "lib/import/xml_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The limits on entity expansion are declared only with the document type
// support that expat is built with by default (and that they guard).
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include "lmk/code_page.h"
#include "lmk/encoding.h"

#if XML_MAJOR_VERSION < 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION < 4)
#error "expat 2.4 or later is needed: it limits the expansion of entities"
#endif

LMK_BEGIN_NAMESPACE

namespace {

// Bytes handed to expat at a time.
constexpr std::size_t kBlockBytes = 64 << 10;

// Entity expansion: once a document's entities have given this much text,
// at most this many bytes of output per byte of input. A "billion laughs"
// document is refused after a few megabytes instead of gigabytes.
constexpr float kMostAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8 << 20;

// Expat's memory, counted: its allocation functions take no context, so
// the count of the parse running on this thread is found through here.
struct MemoryCount {
  std::size_t now = 0, peak = 0;
};
thread_local MemoryCount* t_count = nullptr;

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedMalloc(std::size_t n) {
  auto* base = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (!base) return nullptr;
  std::memcpy(base, &n, sizeof(n));
  if (t_count) {
    t_count->now += n;
    if (t_count->now > t_count->peak) t_count->peak = t_count->now;
  }
  return base + kHeader;
}

void CountedFree(void* p) {
  if (!p) return;
  auto* base = static_cast<unsigned char*>(p) - kHeader;
  std::size_t n;
  std::memcpy(&n, base, sizeof(n));
  if (t_count) t_count->now -= n;
  std::free(base);
}

void* CountedRealloc(void* p, std::size_t n) {
  if (!p) return CountedMalloc(n);
  auto* base = static_cast<unsigned char*>(p) - kHeader;
  std::size_t old;
  std::memcpy(&old, base, sizeof(old));
  auto* moved = static_cast<unsigned char*>(std::realloc(base, n + kHeader));
  if (!moved) return nullptr;
  std::memcpy(moved, &n, sizeof(n));
  if (t_count) {
    t_count->now = t_count->now - old + n;
    if (t_count->now > t_count->peak) t_count->peak = t_count->now;
  }
  return moved + kHeader;
}

const XML_Memory_Handling_Suite kCountedMemory = {CountedMalloc, CountedRealloc, CountedFree};

// The code point of a character of at most four UTF-8 bytes.
int CodePointOf(std::string_view utf8) {
  if (utf8.empty()) return -1;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (b(0) < 0x80) return b(0);
  if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (utf8.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return -1;
}

// The 8-bit pages that expat does not know itself (it knows UTF-8, UTF-16,
// ISO-8859-1 and US-ASCII), by the library's tables: every byte one
// character, each undefined byte b the character U+00b.
int UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  std::optional<CodePage> page = FindCodePage(name);
  if (!page) return XML_STATUS_ERROR;
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    info->map[b] = CodePointOf(DecodeCodePage(std::string_view(&byte, 1), *page));
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// A parser with the safeguards every document is read with; none when
// there is no memory for one.
XML_Parser NewParser(const std::optional<TextEncoding>& encoding) {
  std::string name = encoding ? std::string(encoding->Name()) : std::string();
  XML_Parser parser = XML_ParserCreate_MM(encoding ? name.c_str() : nullptr, &kCountedMemory, nullptr);
  if (!parser) return nullptr;
  XML_SetUnknownEncodingHandler(parser, UnknownEncoding, nullptr);
  // External entities and parameter entities are never read: a document
  // names no other file that is opened for it.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMostAmplification);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
  return parser;
}

struct ParserOwner {
  XML_Parser parser;
  ~ParserOwner() {
    if (parser) XML_ParserFree(parser);
  }
};

// Calls from expat into a handler; a shortage of memory in the handler
// stops the parser and is thrown again once expat has returned, never
// through expat's own frames.
struct Dispatch {
  XML_Parser parser;
  XmlHandler* handler;
  bool outOfMemory = false;

  template <typename F>
  void Guarded(F&& f) {
    if (outOfMemory) return;
    try {
      f();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      XML_StopParser(parser, XML_FALSE);
    }
  }
  static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* d = static_cast<Dispatch*>(data);
    d->Guarded([&] { d->handler->Start(XmlLocalName(name), attributes); });
  }
  static void OnEnd(void* data, const XML_Char* name) {
    auto* d = static_cast<Dispatch*>(data);
    d->Guarded([&] { d->handler->End(XmlLocalName(name)); });
  }
  static void OnText(void* data, const XML_Char* text, int length) {
    auto* d = static_cast<Dispatch*>(data);
    d->Guarded([&] { d->handler->Text(std::string_view(text, static_cast<std::size_t>(length))); });
  }
};

// Expat 2.9 deprecates the line number of the platform's word size for a
// 64-bit one.
std::uint64_t CurrentLine(XML_Parser parser) {
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 9)
  return XML_GetCurrentLineNumber64(parser);
#else
  return XML_GetCurrentLineNumber(parser);
#endif
}

bool SendXmlError(XML_Parser parser, const MessageSink& messages) {
  SendLine(messages, "Error, %s at line %d\n", XML_ErrorString(XML_GetErrorCode(parser)),
           static_cast<int>(CurrentLine(parser)));
  return false;
}

}  // namespace

std::string_view XmlLocalName(std::string_view name) {
  std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string_view> XmlAttribute(const char** attributes, std::string_view name) {
  for (const char** a = attributes; a && a[0]; a += 2) {
    if (XmlLocalName(a[0]) == name) return std::string_view(a[1]);
  }
  return std::nullopt;
}

bool ParseXml(const std::string& inputName, FileReader* input, const std::optional<TextEncoding>& encoding,
              XmlHandler* handler, const MessageSink& messages, XmlParseStats* stats) {
  MemoryCount count;
  MemoryCount* outer = t_count;
  t_count = &count;
  struct Restore {
    MemoryCount* outer;
    ~Restore() { t_count = outer; }
  } restore{outer};
  ParserOwner owner{NewParser(encoding)};
  if (!owner.parser) throw std::bad_alloc();
  XML_Parser parser = owner.parser;
  Dispatch dispatch{parser, handler};
  XML_SetUserData(parser, &dispatch);
  XML_SetElementHandler(parser, Dispatch::OnStart, Dispatch::OnEnd);
  XML_SetCharacterDataHandler(parser, Dispatch::OnText);
  bool ok = true;
  for (;;) {
    void* block = XML_GetBuffer(parser, static_cast<int>(kBlockBytes));
    if (!block) throw std::bad_alloc();
    std::size_t got = input->Read(block, kBlockBytes);
    if (input->readError()) {
      SendLine(messages, "Error, could not read input file %s\n", inputName.c_str());
      ok = false;
      break;
    }
    bool last = got < kBlockBytes;
    XML_Status status = XML_ParseBuffer(parser, static_cast<int>(got), last);
    if (dispatch.outOfMemory) throw std::bad_alloc();
    if (status != XML_STATUS_OK) {
      if (XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
      ok = SendXmlError(parser, messages);
      break;
    }
    if (last) break;
  }
  if (stats) stats->peakBytes = count.peak;
  return ok;
}

std::optional<std::string> XmlRootName(std::string_view head, const std::optional<TextEncoding>& encoding) {
  ParserOwner owner{NewParser(encoding)};
  if (!owner.parser) throw std::bad_alloc();
  struct Root {
    XML_Parser parser;
    std::optional<std::string> name;
    bool outOfMemory = false;
  } root{owner.parser, std::nullopt};
  XML_SetUserData(owner.parser, &root);
  XML_SetStartElementHandler(owner.parser, [](void* data, const XML_Char* name, const XML_Char**) {
    auto* r = static_cast<Root*>(data);
    try {
      r->name.emplace(XmlLocalName(name));
    } catch (const std::bad_alloc&) {
      r->outOfMemory = true;
    }
    XML_StopParser(r->parser, XML_FALSE);
  });
  // The head is the file's beginning, not all of it: it is not final, so
  // a root element that is still open at its end is no error.
  XML_Parse(owner.parser, head.data(), static_cast<int>(head.size()), XML_FALSE);
  if (root.outOfMemory) throw std::bad_alloc();
  return root.name;
}

LMK_END_NAMESPACE
