#pragma once

// The platform's part of writing a file whole: create `temporary` (it must not
// exist), write `content`, make it durable, and put it in place of `path` in
// one step. On any failure the temporary file is removed, `path` is untouched,
// and the reason comes back in words. One implementation per platform
// (platform/posix/FileReplace.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

std::optional<std::string> writeAndReplace(const std::string& temporary, const std::string& path,
                                           std::string_view content);

}  // namespace orvanta
