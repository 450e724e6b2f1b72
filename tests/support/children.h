// SPDX-License-Identifier: GPL-3.0-or-later
// A window's controls, reached by the object names the window gives them where it makes them.
#pragma once

#include <QLatin1String>
#include <QObject>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>

namespace testing_support {

// True when `object` is part of `window` itself, not of another window that `window` parents (the
// main window's document windows, a document window's edit windows); pop-up menus are part of the
// window that owns them.
inline bool partOf(const QObject* object, const QObject* window) {
    for (const QObject* p = object->parent(); p && p != window; p = p->parent()) {
        const auto* w = qobject_cast<const QWidget*>(p);
        if (w && w->isWindow() && w->windowType() != Qt::Popup) return false;
    }
    return true;
}

// The control of `window` named `name`, of type T. Fails the test, and ends it, when the window has
// none or more than one such control.
template <class T>
T* child(const QObject* window, const char* name, std::source_location at = std::source_location::current()) {
    T* found = nullptr;
    int count = 0;
    if (window) {
        for (QObject* o : window->findChildren<QObject*>(QLatin1String(name))) {
            auto* t = dynamic_cast<T*>(o);
            if (t && partOf(o, window)) {
                found = t;
                ++count;
            }
        }
    }
    if (count == 1) return found;
    const std::string what = std::string(count ? "more than one control named " : "no control named ") +
                             name + " of the wanted type in " +
                             (window ? window->metaObject()->className() : "a null window");
    QTest::qFail(what.c_str(), at.file_name(), static_cast<int>(at.line()));
    throw std::runtime_error(what);
}

template <class T>
T* child(const QObject& window, const char* name, std::source_location at = std::source_location::current()) {
    return child<T>(&window, name, at);
}

template <class T, class W>
T* child(const std::unique_ptr<W>& window, const char* name,
         std::source_location at = std::source_location::current()) {
    return child<T>(window.get(), name, at);
}

}  // namespace testing_support
