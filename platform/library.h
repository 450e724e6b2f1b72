// SPDX-License-Identifier: GPL-3.0-or-later
// A dynamic library loaded by path; unloaded when the owner goes.
#pragma once

#include <string>

namespace platform {

class Library {
public:
    Library() = default;
    // Empty on failure; `why`, when given, receives the loader's reason.
    static Library open(const std::string& path, std::string* why = nullptr);

    explicit operator bool() const { return m_handle != nullptr; }
    void* handle() const { return m_handle; }
    // The export's address, or nullptr when the library lacks it.
    void* symbolAddress(const char* name) const;
    template <class Fn>
    Fn symbol(const char* name) const {
        return reinterpret_cast<Fn>(symbolAddress(name));
    }
    void close();

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Library& operator=(Library&& other) noexcept;
    ~Library() { close(); }

private:
    explicit Library(void* handle) : m_handle(handle) {}
    void* m_handle = nullptr;
};

}  // namespace platform
