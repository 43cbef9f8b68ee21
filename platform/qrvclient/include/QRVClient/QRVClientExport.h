// Symbol export of the QRVClient shared library. The build hides symbols by
// default, so everything the station calls carries QRVCLIENT_API.
#pragma once

#if defined(_WIN32)
#  if defined(QRVCLIENT_BUILDING)
#    define QRVCLIENT_API __declspec(dllexport)
#  else
#    define QRVCLIENT_API __declspec(dllimport)
#  endif
#else
#  define QRVCLIENT_API __attribute__((visibility("default")))
#endif
