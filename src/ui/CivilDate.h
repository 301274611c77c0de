#pragma once

namespace orv::ui {

// A calendar date as people write it.
struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Today in the computer's local time zone.
CivilDate localDate();

} // namespace orv::ui
