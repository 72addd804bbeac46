// XML read by expat as a stream of start tags, end tags and character data,
// all in UTF-8 whatever the file's own encoding: a GPX or KML file of any
// size is read in blocks, never held whole.
#ifndef LMK_LIB_IMPORT_XML_READER_H_
#define LMK_LIB_IMPORT_XML_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/import/import_options.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// What a reader of one XML vocabulary is told. Names are local names: a
// prefix ("gpx:wpt") is dropped, so a document reads the same with or
// without namespaces. Attributes come as expat gives them: name, value,
// name, value, ..., then a null pointer (names with their prefix).
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void Start(std::string_view name, const char** attributes) = 0;
  virtual void End(std::string_view name) = 0;
  // A piece of character data, entities and CDATA resolved; one run of text
  // may come in several pieces.
  virtual void Text(std::string_view text) = 0;
};

// The name without its prefix: "gpx:wpt" -> "wpt".
std::string_view XmlLocalName(std::string_view name);

// The value of the attribute whose local name is `name`, or none.
std::optional<std::string_view> XmlAttribute(const char** attributes, std::string_view name);

// What a parse cost: the most memory expat held at one time.
struct XmlParseStats {
  std::size_t peakBytes = 0;
};

// Parses the whole of `input` into `handler`. `encoding`, when given,
// overrides the document's own declaration. On XML that is not well formed
// (a file cut short included, and a document whose entities would expand
// out of all proportion) sends "Error, %s at line %d" with expat's reason;
// on a read error "Error, could not read input file %s"; then false.
bool ParseXml(const std::string& inputName, FileReader* input, const std::optional<TextEncoding>& encoding,
              XmlHandler* handler, const MessageSink& messages, XmlParseStats* stats = nullptr);

// The local name of the root element of a document that begins with
// `head`, or none when `head` is no XML up to its first start tag.
std::optional<std::string> XmlRootName(std::string_view head, const std::optional<TextEncoding>& encoding);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_XML_READER_H_
