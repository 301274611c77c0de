#pragma once

#include <functional>
#include <vector>

#include "ui/Controls.h"

class QAbstractButton;
class QAbstractSlider;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QButtonGroup;
class QWidget;

namespace orv::qt {

// Ties widgets to the window's control values. A user change is written into the control and its
// handler runs; afterwards, and whenever the window asks, every widget is set back from its
// control, with its signals blocked so that programme-made changes never look like user input.
class Binder {
public:
    using Handler = std::function<void()>;

    // Called after each handler so the whole window can follow.
    explicit Binder(std::function<void()> afterHandler) : afterHandler_(std::move(afterHandler)) {}

    void button(QAbstractButton* w, ui::Button& c, Handler onClick);
    void check(QCheckBox* w, ui::CheckBox& c, Handler onChange = {});
    void spin(QSpinBox* w, ui::UpDown& c, Handler onChange = {});
    void slider(QAbstractSlider* w, ui::ScrollBar& c, Handler onChange = {});
    void slider(QAbstractSlider* w, ui::TrackBar& c, Handler onChange = {}, Handler onRelease = {});
    void combo(QComboBox* w, ui::ComboBox& c, Handler onChange = {});
    void radio(QButtonGroup* group, ui::RadioGroup& c, Handler onChange = {});
    void checkList(QListWidget* w, ui::CheckListBox& c, Handler onChange = {});
    void edit(QLineEdit* w, ui::Edit& c);
    void panel(QLabel* w, ui::Panel& c);
    // An editable memo also takes what is typed into it back into the form's lines.
    void memo(QPlainTextEdit* w, ui::Memo& c, bool editable = false);
    // `onChoose` runs when the user chooses a row (a cell of it clicked).
    void grid(QTableWidget* w, ui::StringGrid& c, Handler onChoose = {});
    // Anything else the window must refresh from its values.
    void custom(std::function<void()> sync) { syncers_.push_back(std::move(sync)); }

    void syncAll();
    // Runs a handler as a user action: the handler, then the window follows.
    void run(const Handler& handler);

private:
    std::vector<std::function<void()>> syncers_;
    std::function<void()> afterHandler_;
    bool syncing_ = false;
};

} // namespace orv::qt
