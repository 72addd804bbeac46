#include "dumper/text_help.h"

namespace lmk {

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
    "\".lmq\" in any letter case is read as LMQ, every other as LMK.\n"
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
    "Exit status (as a POSIX shell sees it, with the program's own value):\n"
    "  0    every file was converted, or there was none to convert\n"
    "  1    an output already existed\n"
    "  255  (-1) three or more arguments, an input that cannot be opened or\n"
    "       read, an output that cannot be written\n"
    "  251  (-5) an LMK record longer than 4,101 bytes\n"
    "  250  (-6) an LMK record type above 3\n"
    "  245  (-11) an LMK file that ends inside a record's size field\n"
    "  244  (-12) an LMK point record shorter than 14 bytes\n"
    "  243  (-13) an LMK extended point record shorter than 16 bytes\n";

const char kLmkTextVersion[] = "LmkText 1.1\n";

}  // namespace lmk
