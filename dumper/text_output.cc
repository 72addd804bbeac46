#include "dumper/text_output.h"

#include "lmk/point_line.h"

namespace lmk {

void TextOutput::Text(std::string_view text) {
  std::string converted;
  AppendPoiText(&converted, text);
  Raw(converted);
}

}  // namespace lmk
