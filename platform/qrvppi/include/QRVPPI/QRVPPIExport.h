// Export macro of the plain PPI library: a DLL export/import on Windows,
// default visibility on GCC and Clang.
#pragma once

#if defined(_WIN32)
#if defined(QRVPPI_BUILDING)
#define QRVPPI_EXPORT __declspec(dllexport)
#else
#define QRVPPI_EXPORT __declspec(dllimport)
#endif
#else
#define QRVPPI_EXPORT __attribute__((visibility("default")))
#endif
