#!/usr/bin/env bash
# Builds the library and the three programs' drivers for WebAssembly and
# links them with the module's glue (web/module/):
#   BUILD/web/lmk.js, lmk.wasm     the module, loaded by lmk_worker.js
#   BUILD/web/lmk_worker.js        the worker that answers the page
#   BUILD/web-single/lmk_single.js the module with the wasm inside, for the
#                                  one-file page
#   BUILD/web-test/lmk_small.js    the module with 64 MB at most, for the
#                                  tests of running out of memory
# Usage: web/build.sh BUILD. Needs Debian's emscripten and nlohmann-json3-dev;
# expat is built from Debian's source package (.ci/expat). Single-threaded:
# the library's worker pool then makes do with the calling thread.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIRECTORY" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${LMK_WEB_JOBS:-4}
# WebAssembly's own exceptions: with Emscripten's JavaScript ones every call
# that may throw out of a frame with something to destroy leaves the module
# through JavaScript; LmkBuild takes a tenth less time without that in
# Chromium. Every browser the page runs in, and node 20, have them.
# LMK_WEB_FLAGS adds flags for trying others (e.g. --profiling-funcs).
eh=-fwasm-exceptions
extra=${LMK_WEB_FLAGS:-}

cd "$root"
# shellcheck source=.ci/expat
. .ci/expat
expat_cross wasm emcmake cmake >/dev/null

libs=$build/web-lib
emcmake cmake -S "$root" -B "$libs" -DLMK_TESTS=OFF -DLMK_GDAL=OFF -DLMK_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$eh" -DEXPAT_INCLUDE_DIR="$expat_include" -DEXPAT_LIBRARY="$expat_library" \
  -DLMK_NLOHMANN_INCLUDE_DIR=/usr/include >/dev/null
cmake --build "$libs" --parallel "$jobs" --target lmk_builder lmk_dumper lmk_info >/dev/null

objects=$build/web-obj
mkdir -p "$objects" "$build/web" "$build/web-single" "$build/web-test"
glue=()
for source in "$root"/web/module/*.cc; do
  object=$objects/$(basename "$source" .cc).o
  features=()
  # The C library's own functions: built so that no loop becomes a call
  # to the function it is in.
  case $(basename "$source") in
    memory_copy.cc) features=(-mbulk-memory -fno-builtin) ;;
    string_scan.cc) features=(-fno-builtin) ;;
  esac
  em++ -std=c++20 -O2 $eh "${features[@]}" -Wall -Wextra -Werror -I"$root" -I"$root/lib/include" -I"$libs/lib/include" \
    -c "$source" -o "$object"
  glue+=("$object")
done

functions=_malloc,_free,_lmk_web_run,_lmk_web_points,_lmk_web_points_lon,_lmk_web_points_lat
functions+=,_lmk_web_points_strings,_lmk_web_points_strings_size,_lmk_web_points_offsets,_lmk_web_points_clear,_lmk_web_error
functions+=,_lmk_web_box,_lmk_web_box_indices,_lmk_web_export,_lmk_web_export_error
link() {  # link OUTPUT FLAGS...
  local output=$1
  shift
  # A failed allocation returns no memory instead of aborting, which
  # operator new turns into std::bad_alloc: the programs report it in one
  # line as on any other system.
  em++ -O2 $eh $extra "${glue[@]}" "$libs/builder/liblmk_builder.a" "$libs/dumper/liblmk_dumper.a" \
    "$libs/info/liblmk_info.a" "$libs/runtime/liblmk_runtime.a" "$libs/lib/liblmk.a" "$expat_library" \
    -sMODULARIZE=1 -sEXPORT_NAME=createLmkModule -sENVIRONMENT=web,worker,node -sFORCE_FILESYSTEM=1 \
    -sALLOW_MEMORY_GROWTH=1 -sABORTING_MALLOC=0 -sEXIT_RUNTIME=0 \
    -sEXPORTED_FUNCTIONS="$functions" \
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8 \
    --post-js "$root/web/module/memfs_growth.js" "$@" -o "$output"
}
link "$build/web/lmk.js" -sMAXIMUM_MEMORY=2GB
link "$build/web-single/lmk_single.js" -sMAXIMUM_MEMORY=2GB -sSINGLE_FILE=1
link "$build/web-test/lmk_small.js" -sMAXIMUM_MEMORY=64MB
cp "$root/web/src/lmk_worker.js" "$build/web/lmk_worker.js"
echo "web: $build/web/lmk.js, $build/web-single/lmk_single.js"
