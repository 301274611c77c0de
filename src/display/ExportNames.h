#pragma once

#include <string>

namespace orv {

// The identification parts exported pictures are named after.
struct ExportNameParts {
    std::string eventDate;      // "|" removed
    std::string asteroidNumber; // as it is
    std::string asteroidName;   // spaces become "-"
    std::string observer;       // spaces become "_"
    std::string resultCell;     // first cell of the result summary; its first character + "_"
};

// D_N_A_CO.png, D_N_A_O.png (without the result code) and D_N_A_CO-Image.png.
std::string graphFileName(const ExportNameParts& parts, bool withResultCode);
std::string frameFileName(const ExportNameParts& parts);

} // namespace orv
