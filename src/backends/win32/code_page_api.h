#pragma once
// <windows.h> for the Windows backend, without the parts it never uses. WCHAR is wchar_t here,
// a UTF-16 code unit.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
