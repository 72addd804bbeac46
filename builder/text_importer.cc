#include "builder/text_importer.h"

#include <cstdio>
#include <cstring>

#include "builder/input_file.h"
#include "lib/file_reader.h"
#include "lmk/poi_line.h"

namespace lmk {

bool ImportPoiText(const std::string& inputName, const std::string& categoryPath,
                   CategoryFileWriter* category) {
  FileReader input;
  if (!OpenInputFile(inputName, &input)) return false;
  if (!category->Create(categoryPath)) {
    std::printf("Error, could not open output file %s\n", categoryPath.c_str());
    return false;
  }

  // Lines are handed to the parser in pieces of at most 1,023 bytes.
  char line[1024];
  std::int32_t lineNumber = 0;
  while (input.ReadLinePiece(line, sizeof(line)) > 0) {
    ++lineNumber;
    PoiLine point;
    switch (ParsePoiLine(line, &point)) {
      case kPoiPoint:
        category->AppendPointEntry(DegreesToUnits(point.longitude), DegreesToUnits(point.latitude),
                                   point.name, point.second, point.third);
        break;
      case kPoiOutOfRange:
        std::printf("Invalid coordinates on line %d: %s\n", lineNumber, line);
        break;
      case kPoiSyntaxError:
        std::printf("Error parsing expression on line %d: %s\n", lineNumber, line);
        break;
      default:
        break;
    }
  }
  if (input.readError()) {
    std::printf("Error, could not read input file %s\n", inputName.c_str());
    category->WriteCategoryTrailer();
    return false;
  }
  std::printf("%d locations successfully read\n", category->count());
  if (!category->WriteCategoryTrailer()) {
    std::printf("Error, could not write file %s\n", categoryPath.c_str());
    return false;
  }
  return true;
}

}  // namespace lmk
