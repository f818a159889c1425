// CWindowObject: the C++ state of a window, and the one helper that ties it
// to the window's life. The object is attached while the window is created
// (WM_NCCREATE) and the window system releases it right after WM_NCDESTROY
// (or when the window vanishes without messages, because its thread ended or
// the display closed). The system's own windows and every control keep their
// state this way; GWLP_USERDATA stays free for the program.
//
// A window class whose windows each carry a T registers ObjectWindowProc<T> as
// its procedure. On WM_NCCREATE it makes the object with T::Create(hwnd,
// create) when T has one (for instance to use an object the creator owns,
// see BorrowWindowObject), else with std::make_shared<T>(hwnd, create); every
// message then goes to T::WindowProc. While a message is handled the
// procedure holds a reference, so a handler that destroys its own window
// still runs to the end on a live object.
#pragma once

#include "platform/gui/WinUser.h"

#include <memory>

class CWindowObject {
public:
    CWindowObject() = default;
    CWindowObject(const CWindowObject&) = delete;
    CWindowObject& operator=(const CWindowObject&) = delete;
    virtual ~CWindowObject() = default;

    // The window, or null before it is attached and once it is destroyed.
    HWND Window() const { return m_window; }
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProc(m_window, message, wParam, lParam);
    }

private:
    friend bool AttachWindowObject(HWND hwnd, std::shared_ptr<CWindowObject> object);
    friend void DetachWindowObject(const std::shared_ptr<CWindowObject>& object);
    HWND m_window = nullptr;
};

// Attaches an object to a window of the calling thread that has none yet.
bool AttachWindowObject(HWND hwnd, std::shared_ptr<CWindowObject> object);
// The window's object (null for a window without one or another thread's
// window that is gone).
std::shared_ptr<CWindowObject> WindowObjectOf(HWND hwnd);
// Called by the window system when it lets go of an object: clears its window.
void DetachWindowObject(const std::shared_ptr<CWindowObject>& object);

template<typename T>
std::shared_ptr<T> WindowObjectAs(HWND hwnd)
{
    return std::dynamic_pointer_cast<T>(WindowObjectOf(hwnd));
}

// A reference to an object that someone else owns and that outlives the
// window (a program's main window object, say): the window system releases
// the reference at WM_NCDESTROY and the object stays.
template<typename T>
std::shared_ptr<T> BorrowWindowObject(T* object)
{
    return std::shared_ptr<T>(object, [](T*) {});
}

template<typename T>
LRESULT CALLBACK ObjectWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto& create = *reinterpret_cast<const CREATESTRUCT*>(lParam);
        std::shared_ptr<T> made;
        if constexpr (requires { T::Create(hwnd, create); })
            made = T::Create(hwnd, create);
        else
            made = std::make_shared<T>(hwnd, create);
        if (!made || !AttachWindowObject(hwnd, made))
            return FALSE;
    }
    auto object = WindowObjectAs<T>(hwnd);
    if (!object)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return object->WindowProc(message, wParam, lParam);
}
