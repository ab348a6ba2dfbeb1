#pragma once
// A window's part that is made the first time it is used: a dialog that nothing on screen
// needs at start. It reads as a pointer: -> and a conversion to the pointer make the part
// (null when no maker was given), made() tells whether it exists without making it.
#include <functional>
#include <utility>

template <class T>
class TMadeWhenUsed
{
public:
    TMadeWhenUsed() = default;
    TMadeWhenUsed(const TMadeWhenUsed &) = delete;
    TMadeWhenUsed &operator=(const TMadeWhenUsed &) = delete;

    // How the part is made (it owns nothing: the part belongs to its parent widget).
    void setMaker(std::function<T *()> maker) { m_maker = std::move(maker); }

    T *get()
    {
        if (!m_made && m_maker)
            m_made = m_maker();
        return m_made;
    }
    T *operator->() { return get(); }
    operator T *() { return get(); }

    // The part when it has been made, else null.
    T *made() const { return m_made; }

private:
    std::function<T *()> m_maker;
    T *m_made = nullptr;
};
