#include "qt/Binder.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>

#include "qt/WindowFit.h"

namespace orv::qt {

namespace {

QString toQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString colourStyle(const char* type, ui::Colour c) {
    return QString("%1 { background-color: rgb(%2, %3, %4); }").arg(type).arg(c.r).arg(c.g).arg(c.b);
}

// Style sheets are costly to apply; only a change is applied.
void setStyle(QWidget* w, const QString& css) {
    if (w->styleSheet() != css) w->setStyleSheet(css);
}

// A value the program puts into a box is shown whole: the box grows to hold it, up to a width
// that keeps the window on a laptop screen; a longer value can be read in full from its tip.
void widenToShow(QLineEdit* w, const QString& text) {
    constexpr int widest = 420;
    const int need = text.isEmpty() ? 0 : boxWidthFor(w, text);
    if (need > w->minimumWidth() && need <= widest) {
        w->setMinimumWidth(need);
        if (w->maximumWidth() < need) w->setMaximumWidth(need);
    }
    w->setToolTip(need > widest ? text : QString());
}

} // namespace

void Binder::run(const Handler& handler) {
    if (syncing_) return;
    if (handler) handler();
    if (afterHandler_) afterHandler_();
}

void Binder::syncAll() {
    syncing_ = true;
    for (auto& sync : syncers_) sync();
    syncing_ = false;
}

void Binder::button(QAbstractButton* w, ui::Button& c, Handler onClick) {
    QObject::connect(w, &QAbstractButton::clicked, w, [this, onClick] { run(onClick); });
    syncers_.push_back([w, &c] {
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
    });
}

void Binder::check(QCheckBox* w, ui::CheckBox& c, Handler onChange) {
    QObject::connect(w, &QCheckBox::toggled, w, [this, &c, onChange](bool on) {
        if (syncing_) return;
        c.checked = on;
        run(onChange);
    });
    syncers_.push_back([w, &c] {
        QSignalBlocker block(w);
        w->setChecked(c.checked);
        w->setEnabled(c.enabled);
    });
}

namespace {

// Up-downs, scroll bars and track bars are all a position within limits; one binding serves them.
template <class Widget, class Signal, class Control>
void bindRanged(Binder& binder, Widget* w, Signal changed, Control& c, const bool& syncing,
                std::vector<std::function<void()>>& syncers, Binder::Handler onChange) {
    QObject::connect(w, changed, w, [&binder, &c, &syncing, onChange](int v) {
        if (syncing) return;
        c.position = v;
        binder.run(onChange);
    });
    syncers.push_back([w, &c] {
        QSignalBlocker block(w);
        w->setRange(c.min, c.max);
        w->setValue(c.position);
        w->setEnabled(c.enabled);
        if constexpr (requires { c.visible; }) w->setVisible(c.visible);
        if constexpr (requires { c.increment; }) w->setSingleStep(c.increment);
    });
}

} // namespace

void Binder::spin(QSpinBox* w, ui::UpDown& c, Handler onChange) {
    bindRanged(*this, w, &QSpinBox::valueChanged, c, syncing_, syncers_, std::move(onChange));
}

void Binder::slider(QAbstractSlider* w, ui::ScrollBar& c, Handler onChange) {
    bindRanged(*this, w, &QAbstractSlider::valueChanged, c, syncing_, syncers_, std::move(onChange));
}

void Binder::slider(QAbstractSlider* w, ui::TrackBar& c, Handler onChange, Handler onRelease) {
    bindRanged(*this, w, &QAbstractSlider::valueChanged, c, syncing_, syncers_, std::move(onChange));
    QObject::connect(w, &QAbstractSlider::sliderReleased, w, [this, onRelease] { run(onRelease); });
}

void Binder::combo(QComboBox* w, ui::ComboBox& c, Handler onChange) {
    // The list's entries are set after the window is laid out; the box keeps as wide as the longest.
    w->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QObject::connect(w, &QComboBox::activated, w, [this, &c, onChange](int index) {
        if (syncing_) return;
        c.itemIndex = index;
        run(onChange);
    });
    syncers_.push_back([w, &c] {
        QSignalBlocker block(w);
        bool same = w->count() == static_cast<int>(c.items.size());
        for (int i = 0; same && i < w->count(); ++i) same = w->itemText(i) == toQt(c.items[std::size_t(i)]);
        if (!same) {
            w->clear();
            for (const auto& item : c.items) w->addItem(toQt(item));
            // Layouts may squeeze a list box below its entries; it keeps room for the longest, within
            // a width that leaves the window on a laptop screen.
            w->setMinimumWidth(std::min(w->sizeHint().width(), 420));
        }
        w->setCurrentIndex(c.itemIndex);
        w->setEnabled(c.enabled);
        setStyle(w, c.colour == ui::white ? QString() : colourStyle("QComboBox", c.colour));
    });
}

void Binder::radio(QButtonGroup* group, ui::RadioGroup& c, Handler onChange) {
    QObject::connect(group, &QButtonGroup::idClicked, group, [this, &c, onChange](int id) {
        if (syncing_) return;
        c.itemIndex = id;
        run(onChange);
    });
    syncers_.push_back([group, &c] {
        for (QAbstractButton* b : group->buttons()) {
            QSignalBlocker block(b);
            b->setChecked(group->id(b) == c.itemIndex);
            b->setEnabled(c.enabled);
        }
    });
}

void Binder::checkList(QListWidget* w, ui::CheckListBox& c, Handler onChange) {
    QObject::connect(w, &QListWidget::itemChanged, w, [this, w, &c, onChange](QListWidgetItem* item) {
        if (syncing_) return;
        const int row = w->row(item);
        if (row < 0 || row >= static_cast<int>(c.checked.size())) return;
        c.checked[static_cast<std::size_t>(row)] = item->checkState() == Qt::Checked;
        run(onChange);
    });
    syncers_.push_back([w, &c] {
        QSignalBlocker block(w);
        if (w->count() != static_cast<int>(c.items.size())) {
            w->clear();
            for (const auto& item : c.items) {
                auto* entry = new QListWidgetItem(toQt(item), w);
                entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            }
        }
        for (int i = 0; i < w->count(); ++i)
            w->item(i)->setCheckState(c.checked[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        w->setEnabled(c.enabled);
    });
}

void Binder::edit(QLineEdit* w, ui::Edit& c) {
    QObject::connect(w, &QLineEdit::textEdited, w,
                     [&c](const QString& text) { c.text = text.toUtf8().toStdString(); });
    syncers_.push_back([w, &c] {
        QSignalBlocker block(w);
        const QString text = toQt(c.text);
        if (w->text() != text) {
            w->setText(text);
            widenToShow(w, text);
            // A text the program puts into a box starts at its beginning, as a long source or date
            // in a narrow box should; a box being typed in keeps its cursor where the typing is.
            if (!w->hasFocus()) w->setCursorPosition(0);
        }
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        setStyle(w, c.colour == ui::white ? QString() : colourStyle("QLineEdit", c.colour));
    });
}

void Binder::panel(QLabel* w, ui::Panel& c) {
    w->setAutoFillBackground(true);
    syncers_.push_back([w, &c] {
        const QString caption = toQt(c.caption);
        if (w->text() != caption) w->setText(caption);
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        setStyle(w, colourStyle("QLabel", c.colour) + " QLabel { border: 1px solid rgb(160,160,160); }");
    });
}

void Binder::memo(QPlainTextEdit* w, ui::Memo& c, bool editable) {
    // What the widget shows, kept to compare with: two texts of the same length and the same last
    // line (two prediction files, say) must still replace each other.
    auto shownLines = std::make_shared<std::vector<std::string>>();
    if (editable)
        QObject::connect(w, &QPlainTextEdit::textChanged, w, [this, w, &c, shownLines] {
            if (syncing_) return;
            std::vector<std::string> lines;
            for (const QString& line : w->toPlainText().split('\n')) lines.push_back(line.toUtf8().toStdString());
            c.lines = lines;
            *shownLines = std::move(lines);
        });
    syncers_.push_back([w, &c, shownLines] {
        std::vector<std::string>& shown = *shownLines;
        if (shown == c.lines) return;
        // New lines are appended when the earlier ones are unchanged, so long diagnostics stay cheap
        // to follow; anything else rebuilds the text.
        const bool extends = shown.size() < c.lines.size() && std::equal(shown.begin(), shown.end(), c.lines.begin());
        if (!extends) {
            w->clear();
            shown.clear();
        }
        for (std::size_t i = shown.size(); i < c.lines.size(); ++i) w->appendPlainText(toQt(c.lines[i]));
        shown = c.lines;
    });
}

void Binder::grid(QTableWidget* w, ui::StringGrid& c, Handler onChoose) {
    QObject::connect(w, &QTableWidget::currentCellChanged, w, [this, &c](int row, int, int, int) {
        if (!syncing_) c.row = row;
    });
    if (onChoose)
        QObject::connect(w, &QTableWidget::cellClicked, w, [this, &c, onChoose](int row, int) {
            c.row = row;
            run(onChoose);
        });
    syncers_.push_back([w, &c] {
        QSignalBlocker block(w);
        const int rows = static_cast<int>(c.cells.size());
        int columns = 0;
        for (const auto& r : c.cells) columns = std::max(columns, static_cast<int>(r.size()));
        if (w->rowCount() != rows) w->setRowCount(rows);
        if (w->columnCount() != columns) w->setColumnCount(columns);
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < columns; ++col) {
                const auto& cells = c.cells[std::size_t(r)];
                const QString text =
                    col < static_cast<int>(cells.size()) ? toQt(cells[std::size_t(col)]) : QString();
                QTableWidgetItem* item = w->item(r, col);
                if (!item) {
                    item = new QTableWidgetItem(text);
                    w->setItem(r, col, item);
                } else if (item->text() != text) {
                    item->setText(text);
                }
            }
        if (c.row >= 0 && c.row < rows && w->currentRow() != c.row) w->setCurrentCell(c.row, 0);
    });
}

} // namespace orv::qt
