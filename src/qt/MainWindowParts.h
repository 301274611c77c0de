#pragma once

// Small helpers the main window's builders share (MainWindow*.cpp).

#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <initializer_list>
#include <string>

#include "qt/WindowFit.h"

namespace orv::qt {

inline QString toQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline QLineEdit* readOnlyField(int width) {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setFixedWidth(width);
    return e;
}

// A box of fixed width that holds values no longer than the longest sample.
inline QLineEdit* readOnlyField(std::initializer_list<const char*> samples) {
    auto* e = readOnlyField(0);
    e->setMinimumWidth(0);
    e->setMaximumWidth(0);
    widenFor(e, samples);
    return e;
}

// A coloured panel with a centred caption (step indicators, the run indicator).
inline QLabel* indicator() {
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(24);
    return l;
}

} // namespace orv::qt
