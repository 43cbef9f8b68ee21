// One export macro for the true-motion image library: a DLL export/import on
// Windows, default visibility on GCC and Clang (the build hides everything else).
// QRVPPITM_STATIC is set when the sources are compiled into a static library.
#pragma once

#if defined(QRVPPITM_STATIC)
#define QRVPPITM_EXPORT
#elif defined(_WIN32)
#if defined(QRVPPITM_BUILDING)
#define QRVPPITM_EXPORT __declspec(dllexport)
#else
#define QRVPPITM_EXPORT __declspec(dllimport)
#endif
#else
#define QRVPPITM_EXPORT __attribute__((visibility("default")))
#endif
