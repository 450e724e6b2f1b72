// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keyboard.h"

#if defined(ZUBO_HAVE_XKB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#endif

namespace platform {

#if defined(ZUBO_HAVE_XKB)

namespace {

// The keymap of the X server's core keyboard, fetched on first use and dropped whenever the server
// announces a new one (setxkbmap, a layout switch in the desktop), so the next key reads it afresh.
class XKeymap : public QAbstractNativeEventFilter {
public:
    // Releases the keymap before the context it was compiled in; either pointer is still null when
    // keymap() never got that far.
    ~XKeymap() override {
        if (m_keymap) xkb_keymap_unref(m_keymap);
        if (m_context) xkb_context_unref(m_context);
    }

    // Returns the cached keymap; once a setup step has failed, m_failed makes every later call
    // return null without retrying. The context, extension setup and event filter are made only on
    // the first successful pass, while the keymap itself is rebuilt whenever nativeEventFilter has
    // dropped it.
    xkb_keymap* keymap() {
        if (m_keymap || m_failed) return m_keymap;
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
        if (!conn) {
            m_failed = true;
            return nullptr;
        }
        if (!m_context) {
            m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // The xcb reply is malloc'd and owned by the caller, hence std::free as the deleter.
            const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> ext(
                xcb_query_extension_reply(conn, xcb_query_extension(conn, 9, "XKEYBOARD"), nullptr),
                &std::free);
            if (!m_context || !ext || !ext->present ||
                !xkb_x11_setup_xkb_extension(
                    conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
                m_failed = true;
                return nullptr;
            }
            // XKB events arrive with codes counted from this base, which the filter compares
            // against.
            m_firstEvent = ext->first_event;
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        // A negative id leaves the keymap null without setting m_failed, so the next key tries
        // again.
        const std::int32_t device = xkb_x11_get_core_keyboard_device_id(conn);
        if (device >= 0)
            m_keymap = xkb_x11_keymap_new_from_device(m_context, conn, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        return m_keymap;
    }

    // Never consumes an event (always false), and ignores everything while no keymap is cached,
    // since there is nothing to drop.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !m_keymap) return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        // Every XKB event has its own kind in the byte after the response type: 0 is a new keyboard,
        // 1 a changed map.
        if ((ev->response_type & 0x7F) == m_firstEvent && ev->pad0 <= 1) {
            xkb_keymap_unref(m_keymap);
            m_keymap = nullptr;
        }
        return false;
    }

private:
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    std::uint8_t m_firstEvent = 0;
    // Once set, never cleared for the life of the process.
    bool m_failed = false;
};

// Yields 0 unless the level holds exactly one keysym, and 0 as well for a keysym without a
// character.
char32_t symbolAt(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout, xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms) != 1) return 0;
    return xkb_keysym_to_utf32(syms[0]);
}

}  // namespace

KeyLevels keyLevels(std::uint32_t nativeScanCode, std::uint32_t nativeModifiers) {
    // One shared instance for every call, built on first use and kept until exit.
    static XKeymap xkeymap;
    // A scan code of 0 (offscreen, synthetic events) skips the keymap fetch entirely.
    xkb_keymap* keymap = nativeScanCode ? xkeymap.keymap() : nullptr;
    if (!keymap) return {};
    const xkb_keycode_t key = nativeScanCode;
    if (key < xkb_keymap_min_keycode(keymap) || key > xkb_keymap_max_keycode(keymap)) return {};
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layouts == 0) return {};
    // Example: state 0x4001 gives (0x4001 >> 13) & 3 = 2; for a key with 2 layouts, 2 is out of
    // range and layout 0 is used.
    xkb_layout_index_t layout = (nativeModifiers >> 13) & 3;
    if (layout >= layouts) layout = 0;
    // Level 0 is the key alone, level 1 the key with Shift.
    return {symbolAt(keymap, key, layout, 0), symbolAt(keymap, key, layout, 1)};
}

#else

// Without xkbcommon, both levels are always 0, so callers use the toolkit's key.
KeyLevels keyLevels(std::uint32_t, std::uint32_t) { return {}; }

#endif

}  // namespace platform
