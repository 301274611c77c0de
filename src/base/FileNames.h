#pragma once

#include <string>
#include <string_view>

namespace orv {

// `name` as one file name that Windows, macOS and Linux all accept: the characters Windows refuses
// in a name (< > : " / \ | ? * and control characters) become "_". Names made of what an observer
// typed (the observer's name in the .dat and picture names) are made safe with it, so a report
// folder can be copied to any of them.
std::string portableFileName(std::string_view name);

} // namespace orv
