/*
 * Hosts the system's web browser control inside a container window and keeps it to web pages.
 * BrowserHost acts as the control's client site, in-place site and frame, and as its event sink.
 * create first writes the browser-emulation registry value, then start creates the control,
 * activates it in place, fetches IWebBrowser2 and subscribes to its events. Each address passes
 * is_web_address before the browser gets it, Invoke cancels navigation and new windows that the
 * check refuses, and close takes down what start set up in the opposite order.
 */
#include "html_view.h"

#include <exdispid.h>

#include <string>

#include "text/web_address.h"
#include "wide_text.h"

namespace quavik::win32 {

namespace {

// The string a browser event argument carries, directly or by reference (empty when none).
std::wstring_view event_text(const VARIANT& argument) {
    // A null BSTR becomes an empty view, never a view built from a null pointer.
    const auto view = [](const wchar_t* text) {
        return text != nullptr ? std::wstring_view(text) : std::wstring_view();
    };
    const VARIANT* value = &argument;
    // A variant held by reference is followed one level; the string inside may be a BSTR stored
    // directly or by reference.
    if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal != nullptr) {
        value = value->pvarVal;
    }
    if (value->vt == VT_BSTR) {
        return view(value->bstrVal);
    }
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal != nullptr) {
        return view(*value->pbstrVal);
    }
    return {};
}

// Only a VT_BOOL held by reference is set; any other argument is left untouched.
void cancel(const VARIANT& argument) {
    if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal != nullptr) {
        *argument.pboolVal = VARIANT_TRUE;
    }
}

// The browser control renders in the engine's oldest document mode unless the program asks
// for another: under FEATURE_BROWSER_EMULATION, a value named after the program's file name
// (its name only, "quavik.exe") holds the mode. 11001 is the newest engine's own standards
// mode, whatever a page declares. The control reads the value when it starts in the process,
// so it is written before the first one is created; a failure leaves the default mode.
constexpr const wchar_t* kBrowserEmulationKey =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr DWORD kNewestBrowserMode = 11001;

// The static flag limits the attempt to once per process, even when the registry write fails.
void ask_for_newest_browser_mode() {
    static bool asked = false;
    if (asked) {
        return;
    }
    asked = true;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    // The buffer doubles while the path fills it completely; from 260 it grows 520, 1040 … 33280,
    // and the loop stops once the size reaches 32768.
    for (;;) {
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0 || length < path.size() || path.size() >= 32768) {
            break;
        }
        path.resize(path.size() * 2);
    }
    // Zero means failure, and a length equal to the buffer means the path still did not fit;
    // either way nothing is written.
    if (length == 0 || length >= path.size()) {
        return;
    }
    path.resize(length);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
    // becomes the name.
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    RegistryKey key;
    // The key is created under the current user if missing, with only set-value access requested.
    if (name.empty() || RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserEmulationKey, 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.out(),
                                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const DWORD mode = kNewestBrowserMode;
    RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                   sizeof mode);
}

// A URL from the browser, as UTF-16 for the check.
std::u16string utf16(std::wstring_view text) {
    // Each wchar_t unit is copied as a char16_t; both are UTF-16 units here, so nothing is
    // converted.
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// On success the caller receives the host's reference through release(); on failure close undoes
// whatever start managed before the host is dropped.
BrowserHost* BrowserHost::create(HWND container) {
    ask_for_newest_browser_mode();
    ComPtr<BrowserHost> host(new BrowserHost(container));
    if (!host->start()) {
        host->close();
        return nullptr;
    }
    return host.release();
}

bool BrowserHost::start() {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                object_.out_void())) ||
        !object_) {
        // Reset so close finds no half-created object.
        object_.reset();
        return false;
    }
    // The site must be in place before the in-place activation below.
    if (FAILED(object_->SetClientSite(this))) {
        return false;
    }
    // The control is marked as embedded in this container before it is activated.
    OleSetContainedObject(object_.get(), TRUE);
    RECT area;
    GetClientRect(container_, &area);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, container_, &area))) {
        return false;
    }
    // Without IWebBrowser2 the host cannot navigate, so start fails.
    browser_ = object_.query<IWebBrowser2>(IID_IWebBrowser2);
    if (!browser_) {
        return false;
    }
    // The browser goes to the network and may show its own dialogs, script errors among them.
    browser_->put_Offline(VARIANT_FALSE);
    browser_->put_Silent(VARIANT_FALSE);

    const auto points = browser_.query<IConnectionPointContainer>(IID_IConnectionPointContainer);
    // With no connection point container the host runs without events; a failed subscription is
    // dropped, yet start still succeeds.
    if (points &&
        (FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.out())) || !events_ ||
         FAILED(events_->Advise(static_cast<IDispatch*>(this), &events_cookie_)))) {
        events_.reset();
    }
    return true;
}

void BrowserHost::navigate(std::string_view url) {
    // Without the browser's events, nothing could hold a page's own navigation to web pages;
    // the program's own addresses are checked here in any case.
    if (!is_web_address(url)) {
        return;
    }
    navigate_wide(to_wide(url));
}

void BrowserHost::navigate_wide(std::wstring_view url) {
    // Checked as it stands, in UTF-16: a conversion to the ANSI code page first would lose or
    // best-fit the characters it lacks.
    if (!browser_ || !is_web_address(utf16(url))) {
        return;
    }
    // Bstr owns the copy; if the allocation fails, the navigation is skipped.
    const Bstr address(SysAllocStringLen(url.data(), static_cast<UINT>(url.size())));
    if (!address) {
        return;
    }
    // One empty variant serves for flags, target frame, post data and headers.
    VARIANT empty;
    VariantInit(&empty);
    browser_->Navigate(address.get(), &empty, &empty, &empty, &empty);
    // Applied now, and again at DISPID_DOCUMENTCOMPLETE once the page is loaded.
    apply_text_size();
}

void BrowserHost::apply_text_size() {
    // The zoom applies to the document loaded; it is set again whenever a page is complete.
    if (!browser_) {
        return;
    }
    VARIANT level;
    VariantInit(&level);
    level.vt = VT_I4;
    level.lVal = kTextSizeLevel;
    browser_->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &level, nullptr);
}

// Sizes the control to the container's current client area, so it should be called after the
// container is resized.
void BrowserHost::fit() {
    if (const auto in_place = object_.query<IOleInPlaceObject>(IID_IOleInPlaceObject)) {
        RECT area;
        GetClientRect(container_, &area);
        in_place->SetObjectRects(&area, &area);
    }
}

// UI activation gives the control the keyboard focus.
void BrowserHost::take_focus() {
    if (!object_) {
        return;
    }
    RECT area;
    GetClientRect(container_, &area);
    object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, this, 0, container_, &area);
}

// Any descendant of the container counts, since the control's windows are created under it.
bool BrowserHost::contains(HWND window) const {
    return object_ && window != nullptr && IsChild(container_, window);
}

// True only when the control consumed the key with S_OK, so the caller skips its own handling of
// the message.
bool BrowserHost::translate_key(MSG& message) {
    const auto active = object_.query<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
    return active && active->TranslateAccelerator(&message) == S_OK;
}

// Events are unsubscribed first so none arrives during teardown; navigation is stopped, then the
// control is deactivated, closed and its site cleared so it no longer holds this host.
void BrowserHost::close() {
    if (events_) {
        events_->Unadvise(events_cookie_);
        events_.reset();
    }
    if (browser_) {
        browser_->Stop();
        browser_.reset();
    }
    if (object_) {
        if (const auto in_place = object_.query<IOleInPlaceObject>(IID_IOleInPlaceObject)) {
            in_place->InPlaceDeactivate();
        }
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.reset();
    }
}

// Each IID maps to the base that declares it; DWebBrowserEvents2 is answered by IDispatch, so
// Advise and the event calls reach Invoke.
HRESULT STDMETHODCALLTYPE BrowserHost::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
        *object = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
        *object = static_cast<IDispatch*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE BrowserHost::AddRef() {
    return ++references_;
}

ULONG STDMETHODCALLTYPE BrowserHost::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE BrowserHost::SaveObject() {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE BrowserHost::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE BrowserHost::GetContainer(IOleContainer** container) {
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}
HRESULT STDMETHODCALLTYPE BrowserHost::ShowObject() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::OnShowWindow(BOOL) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE BrowserHost::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = container_;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE BrowserHost::CanInPlaceActivate() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::OnInPlaceActivate() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::OnUIActivate() {
    return S_OK;
}
// The frame is this host, with a reference added for the caller; there is no separate document
// window. Position and clip are the whole client area, and the frame window is the container's
// top-level window.
HRESULT STDMETHODCALLTYPE BrowserHost::GetWindowContext(IOleInPlaceFrame** frame,
                                                        IOleInPlaceUIWindow** document,
                                                        LPRECT position, LPRECT clip,
                                                        LPOLEINPLACEFRAMEINFO info) {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
        info == nullptr) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(container_, position);
    GetClientRect(container_, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(container_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::Scroll(SIZE) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE BrowserHost::OnUIDeactivate(BOOL) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::OnInPlaceDeactivate() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::DiscardUndoState() {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE BrowserHost::DeactivateAndUndo() {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE BrowserHost::OnPosRectChange(LPCRECT position) {
    // The view never moves, but the browser may ask; it gets the rectangle it asked for.
    if (position == nullptr) {
        return S_OK;
    }
    if (const auto in_place = object_.query<IOleInPlaceObject>(IID_IOleInPlaceObject)) {
        in_place->SetObjectRects(position, position);
    }
    return S_OK;
}

// The control is offered no toolbar space, either here or in RequestBorderSpace.
HRESULT STDMETHODCALLTYPE BrowserHost::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}
HRESULT STDMETHODCALLTYPE BrowserHost::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}
HRESULT STDMETHODCALLTYPE BrowserHost::SetBorderSpace(LPCBORDERWIDTHS) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BrowserHost::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::RemoveMenus(HMENU) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::SetStatusText(LPCOLESTR) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::EnableModeless(BOOL) {
    return S_OK;
}
// S_FALSE: the host has no accelerators of its own, so the key goes on.
HRESULT STDMETHODCALLTYPE BrowserHost::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}

// No type information: the browser calls Invoke with event DISPIDs directly.
HRESULT STDMETHODCALLTYPE BrowserHost::GetTypeInfoCount(UINT* count) {
    if (count != nullptr) {
        *count = 0;
    }
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BrowserHost::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE BrowserHost::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE BrowserHost::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                              VARIANT*, EXCEPINFO*, UINT*) {
    // Arguments stand in reverse order in rgvarg.
    const auto argument = [parameters](UINT index_from_last) -> const VARIANT* {
        if (parameters == nullptr || parameters->rgvarg == nullptr ||
            index_from_last >= parameters->cArgs) {
            return nullptr;
        }
        return &parameters->rgvarg[index_from_last];
    };
    switch (id) {
        case DISPID_BEFORENAVIGATE2: {
            // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel): only web pages,
            // and the browser's own blank page.
            const VARIANT* url = argument(5);
            // With seven arguments in reverse order, URL is index 5 from the last and Cancel is
            // index 0.
            const VARIANT* stop = argument(0);
            if (url != nullptr && stop != nullptr) {
                const std::wstring_view address = event_text(*url);
                if (!is_web_address(utf16(address)) && address != L"about:blank") {
                    cancel(*stop);
                }
            }
            break;
        }
        case DISPID_NEWWINDOW2: {
            // (ppDisp, Cancel): no window of the browser's own.
            if (const VARIANT* stop = argument(0)) {
                cancel(*stop);
            }
            break;
        }
        case DISPID_NEWWINDOW3: {
            // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): a page that asks for a new
            // window is shown in this view instead.
            const VARIANT* stop = argument(3);
            // With five arguments in reverse order, Cancel is index 3 and bstrUrl is index 0; the
            // URL still passes navigate_wide's own check.
            const VARIANT* url = argument(0);
            if (stop != nullptr) {
                cancel(*stop);
            }
            if (url != nullptr) {
                navigate_wide(event_text(*url));
            }
            break;
        }
        case DISPID_DOCUMENTCOMPLETE:
            apply_text_size();
            break;
        default:
            break;
    }
    // S_OK for every event, handled or not.
    return S_OK;
}

}  // namespace quavik::win32
