/*
 * Turns the lines of a POI text file into entries of a category file, followed by a trailer. Each
 * line goes through the parser, and a point that fits an overlay record is converted to integer
 * units and appended. A bad line is reported by number and skipped, while a failure to open, read
 * or write ends the import.
 */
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
  // The output is created only after the input has opened, so a missing input leaves no new file
  // behind.
  if (!category->Create(categoryPath)) {
    std::printf("Error, could not open output file %s\n", categoryPath.c_str());
    return false;
  }

  // Each line is read whole, whatever its length; the parser sees it up to
  // its first zero byte, and so do the messages.
  std::string text;
  std::int32_t lineNumber = 0;
  while (input.ReadLine(&text)) {
    ++lineNumber;
    char* line = text.data();
    PoiLine point;
    switch (ParsePoiLine(line, &point)) {
      case kPoiPoint:
        if (!EntryFits(point.name, point.second, point.third)) {
          std::printf("Skipping line %d: point too long for an overlay record\n", lineNumber);
          break;
        }
        category->AppendPointEntry(DegreesToUnits(point.longitude), DegreesToUnits(point.latitude),
                                   point.name, point.second, point.third);
        break;
      case kPoiOutOfRange:
        std::printf("Invalid coordinates on line %d: %s\n", lineNumber, line);
        break;
      case kPoiSyntaxError:
        std::printf("Error parsing expression on line %d: %s\n", lineNumber, line);
        break;
      // Blank and comment lines are neither stored nor reported, though they still advance
      // lineNumber.
      default:
        break;
    }
  }
  if (input.readError()) {
    std::printf("Error, could not read input file %s\n", inputName.c_str());
    category->WriteCategoryTrailer();
    return false;
  }
  // This tells of the reading alone; a write error may still follow it.
  std::printf("%d locations successfully read\n", category->count());
  if (!category->WriteCategoryTrailer()) {
    std::printf("Error, could not write file %s\n", categoryPath.c_str());
    return false;
  }
  return true;
}

}  // namespace lmk
