#include "common/SystemText.h"

#include "platform/win32/WideText.h"

namespace orvanta {

std::string inSystemCodePage(std::string_view utf8) {
  const std::wstring wide = win32::widen(utf8);
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace orvanta
