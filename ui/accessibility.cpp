/*
 * Gives the program's own widgets accessibility interfaces of the right role by installing one
 * factory into Qt. A radio-button widget is exposed as a checkable radio button whose press and
 * toggle actions click it. The keyword window is exposed as a window. InstallAccessibility
 * installs the factory once per process, however many times it is called.
 */
#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace lumora {
namespace {

// A lone radio button: announced as one, checkable, pressed like a button.
class RadioAccessible : public QAccessibleWidget {
public:
    explicit RadioAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }

    // Adds the checkable flag to the base widget's state and reads the checked flag from the
    // button on each call, so the announced state follows the button.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // Without an explicit accessible name, the button's visible caption serves as its name.
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // A disabled widget ignores every action, including the base class's.
        if (!widget()->isEnabled()) return;
        // Press and toggle both end in a real click, so assistive tools go through the same
        // clicked handler as the mouse.
        if (action == pressAction() || action == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt calls this for each object it needs an interface for. Returning null leaves the object to
// other factories and Qt's defaults. Class names are matched with their namespace.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("lumora::RadioButtonWidget"))
        return new RadioAccessible(static_cast<QAbstractButton*>(widget));
    if (className == QLatin1String("lumora::KeywordWindow")) return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    // The static local's initializer runs only once, so calls from every radio-button constructor
    // do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace lumora
