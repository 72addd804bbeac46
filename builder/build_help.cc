/*
 * Holds the two fixed texts that the build driver puts on standard output for the help and version
 * actions. Both are complete before the program starts, and the driver returns 0 right after
 * writing one, before it prints its banner or creates a work directory.
 */
#include "builder/build_help.h"

#include "lmk/version.h"

namespace lmk {

// The adjacent literals are joined into one string, so each line carries its own newline and a
// missing one would run two lines together. The driver writes it with fputs, not as a printf
// format, so a percent sign needs no doubling. The text is kept by hand: nothing derives it from
// the option table or from the exit codes in the driver.
const char kLmkBuildHelp[] =
    "Usage: LmkBuild INPUTFILE [OUTPUTFILE]\n"
    "  or:  LmkBuild [OPTION]... -o OUTPUT INPUTFILE...\n"
    "  or:  LmkBuild OPTION\n"
    "Build an LMK overlay file of points of interest, and a 22 x 22 icon beside\n"
    "it, from a POI text file or a legacy LMQ overlay file.\n"
    "\n"
    "INPUTFILE is read as an LMQ overlay when its name ends in \"lmq\" (in any\n"
    "letter case), otherwise as POI text: one point per line, the longitude,\n"
    "the latitude and up to three strings, which are quoted with \" or ' or\n"
    "end at the next comma; lines starting with ';' are comments. Bad lines\n"
    "and points too long for an overlay record are reported with their line\n"
    "number and skipped. A named pipe (FIFO) is read to its end as a file\n"
    "would be; a directory, a device or a socket cannot be an input.\n"
    "\n"
    "The outputs are the base name followed by \".lmk\" (the overlay) and by\n"
    "\".bmp\" (the icon). The base name is OUTPUTFILE when given, else\n"
    "INPUTFILE, without its last extension. An existing overlay is replaced in\n"
    "one step once the new one is complete, and never when it is the input\n"
    "itself; an existing icon is kept. An OUTPUTFILE or OUTPUT that ends in\n"
    "\"/\" (or \"\\\" on Windows) names a directory: the outputs go there,\n"
    "named after the (first) input without its directory and last extension.\n"
    "\n"
    "Options come before the file names; \"--\" ends them, and so does the\n"
    "first file name. A file whose name starts with \"-\" is given after \"--\"\n"
    "or as ./-name.\n"
    "\n"
    "Options:\n"
    "  -o OUTPUT      build one overlay from every INPUTFILE, their points in the\n"
    "                 order given; OUTPUT names the outputs as OUTPUTFILE does,\n"
    "                 and each line of an import starts with its input's name\n"
    "      --icon=FILE.bmp\n"
    "                 make the icon from FILE.bmp, a BMP of 22 x 22 pixels (1, 4,\n"
    "                 8, 16, 24 or 32 bits), its colours reduced to 16 if it has\n"
    "                 more, instead of the fixed one; an existing icon stays\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the overlay was made\n"
    "  1  an error: a wrong command line or option, an input that cannot be\n"
    "     read, no valid point, an output that is the input, a file that\n"
    "     cannot be written, an overlay too large for the format\n";

// Joined at compile time, which works only while LMK_VERSION_STRING is a string literal. The
// driver's banner uses the same macro, so both show the same version. The newline is part of the
// text because fputs adds none.
const char kLmkBuildVersion[] = "LmkBuild " LMK_VERSION_STRING "\n";

}  // namespace lmk
