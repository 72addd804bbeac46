// What every public header takes first: the namespace of this version of
// the library's ABI, and the mark of the names the shared library exports.
// Everything of the library lives in lmk::v1, an inline namespace, so that
// callers write lmk::... while the symbols carry the ABI's version: a later
// incompatible v2 can then sit beside v1 in one process.
#ifndef LMK_CONFIG_H_
#define LMK_CONFIG_H_

#define LMK_BEGIN_NAMESPACE \
  namespace lmk {           \
  inline namespace v1 {
#define LMK_END_NAMESPACE \
  }                       \
  }

// Only names marked LMK_API leave the shared library; everything else is
// hidden in it. A static library exports nothing of its own accord.
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(LMK_BUILDING_SHARED)
#define LMK_API __declspec(dllexport)
#elif defined(LMK_USING_SHARED)
#define LMK_API __declspec(dllimport)
#else
#define LMK_API
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define LMK_API [[gnu::visibility("default")]]
#else
#define LMK_API
#endif

#endif  // LMK_CONFIG_H_
