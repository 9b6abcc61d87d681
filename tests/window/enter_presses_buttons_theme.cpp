/*
 * Wraps the application's platform theme so that its ButtonPressKeys hint lists Return, Enter and
 * Select besides Space. Every other hint, palette and font is forwarded to the wrapped theme.
 * Install replaces Qt's private platform_theme pointer with the wrapper. Uninstall puts the base
 * theme back before destroying the wrapper.
 */
#include "tests/window/enter_presses_buttons_theme.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>

#include <memory>

namespace {

class EnterPressesButtonsTheme final : public QPlatformTheme {
public:
    explicit EnterPressesButtonsTheme(QPlatformTheme* base) : m_base(base) {}

    QPlatformTheme* Base() const { return m_base; }

    QVariant themeHint(ThemeHint hint) const override {
        if (hint == ButtonPressKeys) {
            return QVariant::fromValue(
                QList<Qt::Key>{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select});
        }
        // Every hint other than ButtonPressKeys comes unchanged from the wrapped theme.
        return m_base->themeHint(hint);
    }
    const QPalette* palette(Palette type) const override { return m_base->palette(type); }
    const QFont* font(Font type) const override { return m_base->font(type); }

private:
    QPlatformTheme* m_base;  // the application's, which it deletes
};

std::unique_ptr<EnterPressesButtonsTheme> g_theme;

}  // namespace

void InstallEnterPressesButtonsTheme() {
    // The wrapper keeps the current theme as its base, so installing it twice would wrap the first
    // wrapper.
    g_theme = std::make_unique<EnterPressesButtonsTheme>(QGuiApplicationPrivate::platform_theme);
    QGuiApplicationPrivate::platform_theme = g_theme.get();
}

void UninstallEnterPressesButtonsTheme() {
    // This does nothing unless the theme was installed, so the test main can call it whether or
    // not the environment variable was set.
    if (g_theme != nullptr) {
        QGuiApplicationPrivate::platform_theme = g_theme->Base();
        g_theme.reset();
    }
}
