#include "platform/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/qt/controls_qt.h"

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

void InstallAccessibilityFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    static_cast<void>(installed);
}
