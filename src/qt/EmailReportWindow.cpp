/*
 * Shows two read-only text areas above a row of buttons, all tied to one form. A click runs the
 * form's handler, after which follow() refreshes both texts and shows or hides the window as the
 * form's visible flag says. The form is held by reference and must outlive the window.
 */
#include "qt/EmailReportWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "qt/WindowFit.h"

namespace orv::qt {

EmailReportWindow::EmailReportWindow(ui::TEmailReport& form, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), binder_([this] { follow(); }) {
    setWindowTitle(QString::fromUtf8(form_.caption.c_str()));
    const QFont fixedPitch = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* layout = new QVBoxLayout(this);
    const std::pair<const char*, ui::Memo*> areas[] = {{"XML for report", &form_.Memo1},
                                                       {"EMail report", &form_.Memo2}};
    for (const auto& [label, memo] : areas) {
        layout->addWidget(new QLabel(label));
        auto* text = new QPlainTextEdit;
        text->setObjectName(memo == &form_.Memo1 ? "Memo1" : "Memo2");
        text->setReadOnly(true);
        text->setFont(fixedPitch);
        // Long lines scroll sideways instead of wrapping, so fixed-pitch columns stay aligned.
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Bound as not editable, so text flows only from the form to the widget; a sync with
        // unchanged lines returns early and leaves the scroll position alone.
        binder_.memo(text, *memo);
        layout->addWidget(text, 1);
    }
    auto* buttons = new QHBoxLayout;
    // The order here is the order on screen, not that of the button numbers.
    const std::tuple<ui::Button*, const char*, Binder::Handler> actions[] = {
        {&form_.Button3, "Button3", [this] { form_.Button3Click(); }},
        {&form_.Button1, "Button1", [this] { form_.Button1Click(); }},
        {&form_.Button4, "Button4", [this] { form_.Button4Click(); }},
        {&form_.Button5, "Button5", [this] { form_.Button5Click(); }},
        {&form_.Button2, "Button2", [this] { form_.Button2Click(); }},
    };
    for (const auto& [control, name, handler] : actions) {
        auto* b = new QPushButton(QString::fromUtf8(control->caption.c_str()));
        b->setObjectName(name);
        binder_.button(b, *control, handler);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    fitToScreen(this, QSize(form_.clientWidth, form_.clientHeight));
    follow();
}

void EmailReportWindow::follow() {
    binder_.syncAll();
    if (form_.visible && !isVisible()) {
        show();
        keepOnScreen(this);
    }
    if (!form_.visible && isVisible()) hide();
}

void EmailReportWindow::closeEvent(QCloseEvent* event) {
    // Without this the next follow() would find the form still visible and reopen the window.
    form_.visible = false;
    event->accept();
}

} // namespace orv::qt
