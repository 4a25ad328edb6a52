// Owning wrappers of the platform's handles: each lets go of what it holds
// when it goes out of scope, on every path out of a function, so a path
// added later cannot leak it.
#pragma once

#include <windows.h>

template <typename Traits>
class Owned
{
public:
    using Value = typename Traits::Value;

    Owned() = default;
    explicit Owned(Value value) : m_value(value) {}
    ~Owned() { Reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Value Get() const { return m_value; }
    bool Held() const { return m_value != Traits::Empty(); }
    // The place a platform call writes a new value to (what was held is let go).
    Value* Put()
    {
        Reset();
        return &m_value;
    }
    void Reset(Value value = Traits::Empty())
    {
        if (Held())
            Traits::Release(m_value);
        m_value = value;
    }

private:
    Value m_value = Traits::Empty();
};

struct HandleTraits   // a process, thread, token, job or mutex: null when none
{
    using Value = HANDLE;
    static Value Empty() { return nullptr; }
    static void Release(Value value) { CloseHandle(value); }
};

struct FileHandleTraits   // a file or a snapshot: INVALID_HANDLE_VALUE when none
{
    using Value = HANDLE;
    static Value Empty() { return INVALID_HANDLE_VALUE; }
    static void Release(Value value) { CloseHandle(value); }
};

struct KeyTraits
{
    using Value = HKEY;
    static Value Empty() { return nullptr; }
    static void Release(Value value) { RegCloseKey(value); }
};

struct LocalTraits   // memory the platform allocated for the caller to LocalFree
{
    using Value = void*;
    static Value Empty() { return nullptr; }
    static void Release(Value value) { LocalFree(value); }
};

using OwnedHandle = Owned<HandleTraits>;
using OwnedFile = Owned<FileHandleTraits>;
using OwnedKey = Owned<KeyTraits>;
using OwnedLocal = Owned<LocalTraits>;
