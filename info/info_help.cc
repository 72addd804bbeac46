/*
 * Holds the fixed texts LmkInfo prints about itself, with no logic of its own. RunLmkInfo picks
 * among them once the arguments are parsed: a usage error sends the short usage to standard error
 * with status 2, while help or the version goes to standard output with status 0, before the
 * overlay is opened. Help wins when both are asked for.
 */
#include "info/info_help.h"

#include "lmk/version.h"

namespace lmk {

// Printed between the line that names the problem and the one that points to --help, so it must
// end in its own newline. The help text opens with the same line as a separate literal: a change
// to the options has to be made in both.
const char kLmkInfoUsage[] = "Usage: LmkInfo [--check] [--json] [--points W,S,E,N] [--svg OUT.svg] FILE\n";

// Nothing ties these words to the code, so they are kept in step by hand: the 20 faults are
// kMaxShownFaults, and the exit statuses come from VerdictStatus and the driver's kStatusBroken
// and kStatusUsage. A shape verdict's 3 does not replace a 1 already set by a failed read.
const char kLmkInfoHelp[] =
    "Usage: LmkInfo [--check] [--json] [--points W,S,E,N] [--svg OUT.svg] FILE\n"
    "  or:  LmkInfo OPTION\n"
    "Check, describe and draw an LMK or LMQ overlay file of points of interest.\n"
    "\n"
    "With no option, print a summary of FILE: its kind, size, records by type,\n"
    "points, areas, tree depth (the root counts as 1), leaves and the largest\n"
    "leaf, point record type, root box, the points' own bounds in degrees, and\n"
    "deleted records with their bytes. FILE is read as LMQ when its name contains\n"
    "\".lmq\" in any letter case, and as LMK otherwise, as LmkText does. A named\n"
    "pipe (FIFO) is read whole into memory first and then described as the\n"
    "same bytes in a file; a directory, a device or a socket is refused.\n"
    "Options come before FILE and combine.\n"
    "\n"
    "Options:\n"
    "      --check           after the summary, check FILE against the format\n"
    "                        rules and the rules of the shape LmkBuild writes;\n"
    "                        print each fault as FILE: offset N: rule R: text\n"
    "                        (at most 20, then a count of the rest)\n"
    "      --json            write the summary (with --check the faults, with\n"
    "                        --points the points) as one JSON object\n"
    "      --points W,S,E,N  print the points with W <= longitude < E and\n"
    "                        S <= latitude < N (decimal degrees) as POI text\n"
    "                        lines, and nothing else; with --check the faults\n"
    "                        go to standard error\n"
    "      --svg OUT.svg     draw FILE into OUT.svg: graticule, area boxes by\n"
    "                        depth, the points (a density raster above 50,000)\n"
    "      --overlay-encoding=ENC\n"
    "                        read the overlay's strings as ENC (UTF-8, CP1250,\n"
    "                        CP1251, CP1252, CP1253, CP1254, CP1257, ISO-8859-1,\n"
    "                        ISO-8859-2, ISO-8859-15; any letter case, with or\n"
    "                        without the dash); without it a string that is\n"
    "                        valid UTF-8 with a byte above ASCII is UTF-8, any\n"
    "                        other CP1252. The points of --points as text keep\n"
    "                        their stored bytes\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Errors go to standard error as LmkInfo: FILE: message.\n"
    "\n"
    "Exit status:\n"
    "  0  FILE was read whole (with --check: and no rule is broken)\n"
    "  1  FILE could not be read whole, or (with --check) a format rule is\n"
    "     broken\n"
    "  2  a usage error, a file that cannot be opened or written, or too little\n"
    "     memory\n"
    "  3  with --check: FILE is well formed but not in the shape LmkBuild\n"
    "     writes (an empty file, say), or an LMQ file whose points LmkBuild\n"
    "     would not all carry\n";

// The adjacent literals join at compile time, so LMK_VERSION_STRING must expand to a string
// literal.
const char kLmkInfoVersion[] = "LmkInfo " LMK_VERSION_STRING "\n";

}  // namespace lmk
