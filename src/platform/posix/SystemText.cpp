/*
 * Here the text comes back unchanged, as a copy.
 */
#include "common/SystemText.h"

namespace orvanta {

std::string inSystemCodePage(std::string_view utf8) { return std::string(utf8); }

}  // namespace orvanta
