/*
 * Holds the two texts that RunLmkText prints instead of converting anything. It writes them with
 * fputs, which adds no line end, so each text carries its own. The header must stay included: its
 * extern declarations give these arrays external linkage, which a const at namespace scope
 * otherwise lacks.
 */
#include "dumper/text_help.h"

#include "lmk/version.h"

namespace lmk {

// The text restates behaviour set elsewhere, so a change to the scan order, the output name or a
// status must be made here too. The shell's figures are 256 plus the negative status: -5 gives 251
// and -13 gives 243.
const char kLmkTextHelp[] =
    "Usage: LmkText [FILENAME.LMx] [OUTPUT-FILE]\n"
    "  or:  LmkText OPTION\n"
    "Convert LMK and LMQ overlay files of points of interest into POI text\n"
    "files.\n"
    "\n"
    "With no argument, every *.lmk and then every *.lmq file of the current\n"
    "directory is converted (letter case ignored, no subdirectories). With\n"
    "FILENAME alone, the output is its name with the extension replaced by\n"
    "\".asc\"; with OUTPUT-FILE, it is that name. A file whose name contains\n"
    "\".lmq\" in any letter case is read as LMQ, every other as LMK. A named\n"
    "pipe (FIFO) is read to its end as a file would be; a directory, a device\n"
    "or a socket cannot be opened as an input.\n"
    "\n"
    "Each text has a header, one line per point and a closing count; every\n"
    "line ends in CR LF. An existing file is never replaced: it is reported\n"
    "as already existing and counted as failed. When anything failed or\n"
    "nothing was converted, the run ends with a note of both counts and, when\n"
    "standard input is a terminal, waits for a key.\n"
    "\n"
    "Options:\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0    every file was converted, or there was none to convert\n"
    "  1    an output already existed\n"
    "  255  three or more arguments, an input that cannot be opened or read, an\n"
    "       output that cannot be written\n"
    "  251  an LMK record longer than 4,101 bytes\n"
    "  250  an LMK record type above 3\n"
    "  245  an LMK file that ends inside a record's size field\n"
    "  244  an LMK point record shorter than 14 bytes\n"
    "  243  an LMK extended point record shorter than 16 bytes\n"
    "\n"
    "255 and 251 to 243 are the program's negative statuses -1, -5, -6, -11,\n"
    "-12 and -13 as a POSIX shell shows them (modulo 256); Windows shows the\n"
    "negative values.\n";

// Adjacent literals join at compile time, so the macro has to be a string literal.
const char kLmkTextVersion[] = "LmkText " LMK_VERSION_STRING "\n";

}  // namespace lmk
