#include "display/ExportNames.h"

#include <algorithm>

#include "base/FileNames.h"

namespace orv {

namespace {

struct Parts {
    std::string d, n, a, o, c;
};

Parts transformed(const ExportNameParts& p) {
    Parts t;
    for (char ch : p.eventDate)
        if (ch != '|') t.d += ch;
    t.n = p.asteroidNumber;
    t.a = p.asteroidName;
    std::replace(t.a.begin(), t.a.end(), ' ', '-');
    t.o = p.observer;
    std::replace(t.o.begin(), t.o.end(), ' ', '_');
    t.c = p.resultCell.empty() ? "_" : std::string(1, p.resultCell.front()) + "_";
    return t;
}

} // namespace

// The names are made of what was typed in the identification window; a "/" in the observer's
// name would otherwise make the save dialog look for a folder.
std::string graphFileName(const ExportNameParts& parts, bool withResultCode) {
    const Parts t = transformed(parts);
    return portableFileName(t.d + "_" + t.n + "_" + t.a + "_" + (withResultCode ? t.c : std::string()) + t.o +
                            ".png");
}

std::string frameFileName(const ExportNameParts& parts) {
    const Parts t = transformed(parts);
    return portableFileName(t.d + "_" + t.n + "_" + t.a + "_" + t.c + t.o + "-Image.png");
}

} // namespace orv
