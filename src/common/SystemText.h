#pragma once

// Text for a file that another program reads in the system's 8-bit code page:
// UTF-8 as it is where that is the system's code page (Linux), the ANSI code
// page on Windows, with '?' for a character the code page lacks. One
// implementation per platform (platform/posix/SystemText.cpp).

#include <string>
#include <string_view>

namespace orvanta {

std::string inSystemCodePage(std::string_view utf8);

}  // namespace orvanta
