/*
 * Recodes UTF-8 into the system's ANSI code page through UTF-16.
 */
#include "common/SystemText.h"

#include "platform/win32/WideText.h"

namespace orvanta {

std::string inSystemCodePage(std::string_view utf8) { return win32::narrow(win32::widen(utf8), CP_ACP); }

}  // namespace orvanta
