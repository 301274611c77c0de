#pragma once

namespace orv {

// The version both programs print for --version. The build (CMakeLists.txt) and the Debian package
// take theirs from this line, so it is the only place the version is written.
inline constexpr const char* orvantaVersion = "2.0.0";

} // namespace orv
