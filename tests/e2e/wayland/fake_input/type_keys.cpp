// type-keys: presses and releases keys, one after the other, in the seat of the
// compositor that WAYLAND_DISPLAY names, through its fake-input protocol; they
// reach the window that has the keyboard focus. Keys given on the command line
// are typed at once. Without any, it reads lines of keys from standard input
// and keeps its input device in the seat until that ends, so that the seat
// stays the same while the windows under test come and go.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace {

constexpr std::string_view kProgramName = "type-keys";
constexpr int kExitCompositor = 1;
constexpr int kExitUsage = 2;

// keyboard_key came with version 4, and every request sent here is of version
// 4 or older; later versions only add to them. So 4 is what is bound, of any
// compositor that offers at least that.
constexpr std::uint32_t kKeyboardKeyVersion = 4;

struct NamedKey {
    std::string_view name;
    std::uint32_t code;  // evdev, as the protocol takes it
};

constexpr std::array kKeys{
    NamedKey{"Return", KEY_ENTER},
    NamedKey{"Escape", KEY_ESC},
};

constexpr std::string_view kUsage =
    "Usage: type-keys [KEY...]\n"
    "Presses and releases each KEY in turn in the seat of the Wayland compositor that\n"
    "WAYLAND_DISPLAY names, through its org_kde_kwin_fake_input protocol.\n"
    "Without KEYs: prints \"ready\" once its input device is in the seat, then types\n"
    "the KEYs of each line of standard input, answering \"done\" when the compositor\n"
    "has handled them, until the input ends.\n"
    "KEY is Return or Escape.\n"
    "Exit status: 0 the compositor has handled the keys, 1 it could not be reached,\n"
    "offers no such protocol or cut the connection, 2 wrong usage.\n";

int Fail(std::string_view message, int status) {
    std::fprintf(stderr, "%s: %.*s\n", kProgramName.data(), static_cast<int>(message.size()),
                 message.data());
    return status;
}

// The codes of the keys named, or nothing if a name is not known (said on stderr).
std::optional<std::vector<std::uint32_t>> KeyCodes(const std::vector<std::string_view>& names) {
    std::vector<std::uint32_t> codes;
    for (const std::string_view name : names) {
        const auto* key = std::find_if(kKeys.begin(), kKeys.end(),
                                       [name](const NamedKey& k) { return k.name == name; });
        if (key == kKeys.end()) {
            std::fprintf(stderr, "%s: unknown key '%.*s' (see --help)\n", kProgramName.data(),
                         static_cast<int>(name.size()), name.data());
            return std::nullopt;
        }
        codes.push_back(key->code);
    }
    return codes;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const auto end = std::min(line.find_first_of(" \t"), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

struct Global {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
};

void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        *static_cast<std::optional<Global>*>(data) = Global{name, version};
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

struct DisplayDisconnect {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDestroy {
    void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
// Only our side's proxy: a destructor request exists in later versions of the
// protocol only, and the compositor lets go of its side when the client leaves.
struct FakeInputRelease {
    void operator()(org_kde_kwin_fake_input* input) const {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(input));
    }
};

// The connection to the compositor and the fake input device in its seat.
class FakeKeyboard {
public:
    // Empty once the device is in the seat; else why it is not.
    std::string Connect();
    // Types the keys and returns once the compositor has handled them; false if
    // it cut the connection.
    bool Type(const std::vector<std::uint32_t>& codes);
    std::string ConnectionError() const;

private:
    std::unique_ptr<wl_display, DisplayDisconnect> m_display;
    std::unique_ptr<wl_registry, RegistryDestroy> m_registry;
    std::unique_ptr<org_kde_kwin_fake_input, FakeInputRelease> m_input;
};

std::string FakeKeyboard::Connect() {
    m_display.reset(wl_display_connect(nullptr));
    if (!m_display) {
        return "cannot connect to the Wayland display (is WAYLAND_DISPLAY set?)";
    }
    std::optional<Global> fakeInput;
    m_registry.reset(wl_display_get_registry(m_display.get()));
    wl_registry_add_listener(m_registry.get(), &kRegistryListener, &fakeInput);
    if (wl_display_roundtrip(m_display.get()) < 0) {
        return "the compositor's globals could not be read: " + ConnectionError();
    }
    if (!fakeInput) {
        return "the compositor offers no org_kde_kwin_fake_input";
    }
    if (fakeInput->version < kKeyboardKeyVersion) {
        return "the compositor's org_kde_kwin_fake_input is older than version 4, which types "
               "keys";
    }
    m_input.reset(static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(m_registry.get(), fakeInput->name, &org_kde_kwin_fake_input_interface,
                         kKeyboardKeyVersion)));
    // A compositor ignores the input of a client that has not said who it is.
    org_kde_kwin_fake_input_authenticate(m_input.get(), "dashmere tests",
                                         "types keys into the program under test");
    if (wl_display_roundtrip(m_display.get()) < 0) {
        return "the compositor refused the fake input device: " + ConnectionError();
    }
    return {};
}

bool FakeKeyboard::Type(const std::vector<std::uint32_t>& codes) {
    for (const std::uint32_t code : codes) {
        org_kde_kwin_fake_input_keyboard_key(m_input.get(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(m_input.get(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    // The reply to a round trip comes after the compositor has handled every
    // request before it.
    return wl_display_roundtrip(m_display.get()) >= 0;
}

std::string FakeKeyboard::ConnectionError() const {
    return std::strerror(wl_display_get_error(m_display.get()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs(kUsage.data(), stdout);
        return 0;
    }
    const auto codes = KeyCodes(arguments);
    if (!codes) {
        return kExitUsage;
    }
    FakeKeyboard keyboard;
    if (const std::string error = keyboard.Connect(); !error.empty()) {
        return Fail(error, kExitCompositor);
    }
    if (!codes->empty()) {
        return keyboard.Type(*codes)
                   ? 0
                   : Fail("the compositor cut the connection: " + keyboard.ConnectionError(),
                          kExitCompositor);
    }

    std::puts("ready");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        const auto lineCodes = KeyCodes(Words(line));
        if (!lineCodes) {
            return kExitUsage;
        }
        if (!keyboard.Type(*lineCodes)) {
            return Fail("the compositor cut the connection: " + keyboard.ConnectionError(),
                        kExitCompositor);
        }
        std::puts("done");
        std::fflush(stdout);
    }
    return 0;
}
