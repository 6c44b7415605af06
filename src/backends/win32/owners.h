#pragma once
// Small owners for the system's resources: each releases what it holds when it goes, on every
// path, so no function has to pair a release with each of its returns.
//   ComPtr<I>          one COM reference (Release)
//   Owned<H, close>    a handle that one call ends: KernelHandle, RegistryKey, GdiObject<H>,
//                      MemoryDc, Bstr
//   SelectedObject     a GDI object selected into a DC; the DC's earlier one is put back
//   ScreenDc           the screen's DC (GetDC / ReleaseDC)
//   PaintDc            the DC of a paint (BeginPaint / EndPaint)
#include "code_page_api.h"  // <windows.h>, which <oleauto.h> needs first

#include <oleauto.h>

#include <utility>

namespace quavik::win32 {

template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    // Takes over a reference the caller holds (it is not added to).
    explicit ComPtr(Interface* pointer) : pointer_(pointer) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }

    // For a call that hands out a new reference: what was held is released first.
    Interface** out() {
        reset();
        return &pointer_;
    }
    void** out_void() { return reinterpret_cast<void**>(out()); }
    void reset() {
        if (pointer_ != nullptr) {
            std::exchange(pointer_, nullptr)->Release();
        }
    }
    // Hands the reference over to the caller.
    Interface* release() { return std::exchange(pointer_, nullptr); }
    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // Another interface of the same object, or an empty pointer.
    template <typename Other>
    ComPtr<Other> query(REFIID iid) const {
        ComPtr<Other> other;
        if (pointer_ == nullptr || FAILED(pointer_->QueryInterface(iid, other.out_void()))) {
            return ComPtr<Other>();
        }
        return other;
    }

  private:
    Interface* pointer_ = nullptr;
};

// A handle that `close` ends; a null handle is none.
template <typename Handle, auto close>
class Owned {
  public:
    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }

    void reset(Handle handle = nullptr) {
        if (handle_ != nullptr) {
            close(handle_);
        }
        handle_ = handle;
    }
    Handle* out() {
        reset();
        return &handle_;
    }
    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    Handle handle_ = nullptr;
};

using KernelHandle = Owned<HANDLE, &CloseHandle>;
using RegistryKey = Owned<HKEY, &RegCloseKey>;
template <typename Object>
using GdiObject = Owned<Object, &DeleteObject>;
using MemoryDc = Owned<HDC, &DeleteDC>;
using Bstr = Owned<BSTR, &SysFreeString>;

class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), earlier_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, earlier_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ earlier_;
};

class ScreenDc {
  public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_ != nullptr) {
            ReleaseDC(nullptr, dc_);
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HDC dc_;
};

class PaintDc {
  public:
    explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintDc() { EndPaint(window_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

}  // namespace quavik::win32
