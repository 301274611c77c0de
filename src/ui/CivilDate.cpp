/*
 * Converts the system clock's current time to a local calendar date.
 */
#include "ui/CivilDate.h"

#include <ctime>

namespace orv::ui {

CivilDate localDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace orv::ui
