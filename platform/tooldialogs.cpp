// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tooldialogs.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <type_traits>

#include "zhost.h"

namespace platform {

namespace {

std::vector<QPointer<QWidget>>& registry() {
    static std::vector<QPointer<QWidget>> list;
    return list;
}

void (*g_arrange)(QWidget*) = nullptr;

void prune() {
    auto& list = registry();
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
        list.end());
}

bool ownedBy(const QObject* object, const QWidget* window) {
    for (const QObject* o = object ? object->parent() : nullptr; o; o = o->parent())
        if (o == window) return true;
    return false;
}

// Deletes the dialogs `which` picks. A dialog's destructor may destroy others, so the registry is
// taken out first and every entry checked for life before its turn.
template <class Pick>
void closeWhere(Pick which) {
    prune();
    std::vector<QPointer<QWidget>> doomed;
    auto& list = registry();
    for (auto it = list.begin(); it != list.end();) {
        if (which(it->data())) {
            doomed.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : doomed)
        if (!p.isNull()) delete p.data();
}

void closeAll() {
    closeWhere([](QWidget*) { return true; });
}

}  // namespace

void registerToolDialog(QWidget* dialog) {
    if (!dialog) return;
    setToolDialogCloser(&closeAll);
    prune();
    registry().emplace_back(dialog);
    if (g_arrange) g_arrange(dialog);
}

void setToolDialogArranger(void (*arrange)(QWidget* dialog)) { g_arrange = arrange; }

void closeToolDialogsOf(QWidget* window) {
    if (!window) return;
    closeWhere([window](QWidget* d) { return ownedBy(d, window); });
}

std::vector<QWidget*> toolDialogs() {
    prune();
    std::vector<QWidget*> out;
    for (auto& p : registry()) out.push_back(p.data());
    return out;
}

}  // namespace platform

// The host service of zhost.h behind it, exported from this library as the others are from
// zplatform (hostservices.cpp): a tool plug-in finds it in the process, and in a process without
// widgets (zubo-cli) does not, and keeps its dialogs to itself.
extern "C" __attribute__((visibility("default"))) void ZHOST_CALL ZHostRegisterToolDialog(void* dialog) {
    try {
        platform::registerToolDialog(static_cast<QWidget*>(dialog));
    } catch (...) {
    }
}

static_assert(std::is_same_v<decltype(&ZHostRegisterToolDialog), ZHostRegisterToolDialogFn>);
