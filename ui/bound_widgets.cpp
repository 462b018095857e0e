/*
 * Binds Qt widgets to control models: a line edit mirrors an edit box, and a radio button mirrors
 * a radio-button model. User input is written straight into the model. Each widget owns a
 * ChangeRelay child that pushes the model's changes back into the widget on the window's thread.
 */
#include "ui/bound_widgets.h"

#include "ui/accessibility.h"
#include "ui/change_relay.h"
#include "ui/qt_text.h"

namespace lumora {

EditBoxWidget::EditBoxWidget(EditBox& box, QWidget* parent) : QLineEdit(parent), m_box(box) {
    setObjectName(QString::fromStdString(box.name()));
    setText(ToQt(box.ReadText()));
    // textEdited fires only for user edits, not for setText, so ShowModel writing the model's text
    // back does not loop into SetText.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_box.SetText(FromQt(text)); });
    new ChangeRelay(
        box, [this](const ChangeRelay::Pending&) { ShowModel(); }, this);
}

void EditBoxWidget::ShowModel() {
    // Compared as GBK, so a character GBK lacks does not bounce back as "?"
    // while the user is typing it.
    const Text text = m_box.ReadText();
    if (FromQt(this->text()) != text) setText(ToQt(text));
}

RadioButtonWidget::RadioButtonWidget(RadioButton& button, std::function<void()> onClick, QWidget* parent)
    : QRadioButton(ToQt(button.caption()), parent), m_button(button) {
    InstallAccessibility();
    setObjectName(QString::fromStdString(button.name()));
    // Without auto-exclusion, Qt does not uncheck sibling buttons; which buttons stay checked
    // comes from the model through the relay.
    setAutoExclusive(false);
    setChecked(button.IsChecked());
    connect(this, &QAbstractButton::clicked, this, [this, onClick = std::move(onClick)] {
        // A click on a checked, non-exclusive button toggles it off in Qt, so it is checked again
        // here. A click never unchecks; then the model is told and the optional callback runs.
        setChecked(true);
        m_button.SetChecked(true);
        if (onClick) onClick();
    });
    new ChangeRelay(
        button, [this](const ChangeRelay::Pending&) { setChecked(m_button.IsChecked()); }, this);
}

}  // namespace lumora
