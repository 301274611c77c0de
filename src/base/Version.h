#pragma once

namespace orv {

// The version both programs print for --version; the same as the project's version in
// CMakeLists.txt.
inline constexpr const char* orvantaVersion = "2.0.0";

} // namespace orv
