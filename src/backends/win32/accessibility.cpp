/*
 * Gives a unit's window its own accessible object by subclassing the window. describe_unit
 * allocates an AccessibleState holding the unit's MSAA role and how its name is found, and passes
 * it to the subclass procedure as reference data. On WM_GETOBJECT for the client area, the
 * procedure wraps the system's standard object in a UnitAccessible that answers name and role
 * itself and forwards every other call. WM_SETTEXT raises a name-change event for units whose name
 * follows their text. WM_NCDESTROY removes the subclass and frees the state, so the state lives as
 * long as the subclass does.
 */
#include "accessibility.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>
#include <utility>

#include "owners.h"
#include "wide_text.h"

namespace quavik::win32 {

namespace {

// Paired with accessible_unit_procedure, this id identifies the subclass; the procedure later
// removes itself with the id it is handed.
constexpr UINT_PTR kSubclassId = 1;

enum class NameSource {
    Fixed,       // the definition's name
    WindowText,  // the window text at the time of asking (a painted label's caption)
    System,      // the standard object's (a button's caption, mnemonics taken out)
};

// What a unit's window keeps for its accessible object.
struct AccessibleState {
    // Already an MSAA role constant, mapped once by msaa_role.
    LONG role;
    NameSource source;
    std::wstring name;  // the Fixed name
};

// A role value outside the switch falls through to ROLE_SYSTEM_CLIENT.
LONG msaa_role(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::StaticText:
            return ROLE_SYSTEM_STATICTEXT;
        case AccessibleRole::Graphic:
            return ROLE_SYSTEM_GRAPHIC;
        case AccessibleRole::PushButton:
            return ROLE_SYSTEM_PUSHBUTTON;
        case AccessibleRole::Text:
            return ROLE_SYSTEM_TEXT;
        case AccessibleRole::Pane:
            return ROLE_SYSTEM_PANE;
    }
    return ROLE_SYSTEM_CLIENT;
}

// Only a VT_I4 holding CHILDID_SELF means the unit itself; any other child id or variant type goes
// to the standard object.
bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

std::wstring window_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // Room for the text plus its terminator; the string is then cut to what GetWindowTextW
    // actually copied, so a failed read gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// The system's standard object for the unit's client area with the unit's own name and role;
// everything else (place, state, value, children, navigation) is the standard object's.
class UnitAccessible final : public IAccessible {
  public:
    // The state is copied into the object, so a client holding the object past the window's
    // destruction never touches the freed state.
    UnitAccessible(ComPtr<IAccessible> standard, HWND window, const AccessibleState& state)
        : standard_(std::move(standard)), window_(window), state_(state) {}
    UnitAccessible(const UnitAccessible&) = delete;
    UnitAccessible& operator=(const UnitAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, IID_IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The children's enumeration and the window behind the object: the standard object's.
        if (IsEqualIID(iid, IID_IEnumVARIANT) || IsEqualIID(iid, IID_IOleWindow)) {
            // These interfaces come from the standard object itself, with its own reference count.
            return standard_->QueryInterface(iid, out);
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Interlocked, so counts changed from several threads stay consistent.
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // Deletion happens only here at zero; the private destructor keeps anything else from
        // ending the object.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrong_argument) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception,
                                 wrong_argument);
    }

    // IAccessible: the name and role of the unit itself are its own.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // Children, and units whose name the standard object already gives, are answered by the
        // standard object.
        if (!is_self(child) || state_.source == NameSource::System) {
            return standard_->get_accName(child, name);
        }
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = nullptr;
        // A client may still hold the object after the window is gone; then there is no name to
        // give.
        if (!IsWindow(window_)) {
            return E_FAIL;
        }
        const std::wstring text =
            state_.source == NameSource::WindowText ? window_text(window_) : state_.name;
        // No name is reported as S_FALSE with a null BSTR rather than as an empty string.
        if (text.empty()) {
            return S_FALSE;
        }
        *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!is_self(child)) {
            return standard_->get_accRole(child, role);
        }
        if (role == nullptr) {
            return E_POINTER;
        }
        // The role is stored as a VT_I4 variant holding the MSAA constant.
        VariantInit(role);
        role->vt = VT_I4;
        role->lVal = state_.role;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    // Names come from the definition or the window text only; clients cannot set one.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

  private:
    ~UnitAccessible() = default;

    // Starts at 1, the creator's reference.
    LONG references_ = 1;
    ComPtr<IAccessible> standard_;
    HWND window_;
    AccessibleState state_;
};

// data is the AccessibleState that describe_unit allocated; the window keeps it until
// WM_NCDESTROY.
LRESULT CALLBACK accessible_unit_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                           UINT_PTR id, DWORD_PTR data) {
    auto* state = reinterpret_cast<AccessibleState*>(data);
    switch (message) {
        case WM_GETOBJECT:
            // The object id arrives as a 32-bit value, sign-extended or not.
            if (static_cast<LONG>(static_cast<DWORD>(lparam)) == OBJID_CLIENT) {
                ComPtr<IAccessible> standard;
                if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                                        standard.out_void()))) {
                    // The ComPtr adopts the initial reference and LresultFromObject takes its own,
                    // so the wrapper lives only as long as the client holds it.
                    const ComPtr<UnitAccessible> object(
                        new UnitAccessible(std::move(standard), window, *state));
                    return LresultFromObject(IID_IAccessible, wparam, object.get());
                }
            }
            // Other object ids, or a failure to create the standard object, fall to the default
            // handling.
            break;
        case WM_SETTEXT:
            if (state->source != NameSource::Fixed) {
                // The text is changed before the event is raised, so a client that reacts to it
                // reads the new name.
                const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
                NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
                return result;
            }
            break;
        // The last message the window gets: the subclass is removed and the state freed, while
        // existing UnitAccessible objects keep their own copies.
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, accessible_unit_procedure, id);
            delete state;
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

// A push button whose name follows its text becomes System, any other unit following its text
// becomes WindowText, and the rest become Fixed, which alone stores a converted name.
bool describe_unit(HWND unit, const AccessibleUnit& info) {
    // A system button is named by its caption already; it gets its role here (not every
    // system's standard object knows the button class).
    const NameSource source = info.role == AccessibleRole::PushButton && info.name_follows_text
                                  ? NameSource::System
                              : info.name_follows_text ? NameSource::WindowText
                                                       : NameSource::Fixed;
    auto* state =
        new AccessibleState{msaa_role(info.role), source,
                            source == NameSource::Fixed ? to_wide(info.name) : std::wstring()};
    // If the subclass is refused the state has no owner, so it is freed here.
    if (!SetWindowSubclass(unit, accessible_unit_procedure, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(state))) {
        delete state;
        return false;
    }
    return true;
}

}  // namespace quavik::win32
