#include "platform/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/qt/controls.h"

namespace {

class StaticTextAccessible final : public QAccessibleWidget {
public:
    explicit StaticTextAccessible(StaticText* text)
        : QAccessibleWidget(text, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        // The whole text, also when the control shows it elided.
        if (kind == QAccessible::Name) {
            return static_cast<StaticText*>(widget())->Text();
        }
        return QAccessibleWidget::text(kind);
    }
};

// A check box as it is: its role, caption and mark, and a toggle action only where
// a click toggles the mark. The toolkit's own interface would offer every box a
// toggle that sets the mark directly, also on the boxes whose mark only the
// program sets.
class CheckBoxAccessible final : public QAccessibleWidget {
public:
    explicit CheckBoxAccessible(CheckBox* box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return WithoutAccessMarks(Box().text());
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Box().isChecked();
        state.pressed = Box().isDown();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Box().IsAutomatic()) {
            names.prepend(toggleAction());
        }
        return names;
    }

    void doAction(const QString& name) override {
        if (name == toggleAction()) {
            // As a click: the box's own kind decides what happens to the mark.
            if (Box().IsAutomatic() && Box().isEnabled()) {
                Box().click();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    CheckBox& Box() const { return *static_cast<CheckBox*>(widget()); }

    // "&Name" is read "Name"; "&&" is a literal "&".
    static QString WithoutAccessMarks(const QString& caption) {
        QString plain;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption[i] == u'&' && i + 1 < caption.size()) {
                ++i;
            }
            plain += caption[i];
        }
        return plain;
    }
};

QAccessibleInterface* CreateAccessible(const QString& /*className*/, QObject* object) {
    if (auto* text = dynamic_cast<StaticText*>(object)) {
        return new StaticTextAccessible(text);  // owned by the accessibility cache
    }
    if (auto* icon = dynamic_cast<StaticIcon*>(object)) {
        return new QAccessibleWidget(icon, QAccessible::Graphic);
    }
    return nullptr;
}

}  // namespace

void RegisterAccessible(CheckBox& box) {
    // The toolkit's factories are asked before ours and know its check boxes; an
    // interface registered for the object is found before any factory is asked.
    // The accessibility cache owns it and deletes it with the box.
    QAccessible::registerAccessibleInterface(new CheckBoxAccessible(&box));
}

void InstallAccessibilityFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    static_cast<void>(installed);
}
