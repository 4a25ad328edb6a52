/*
 * Builds the object a screen reader receives for a self-painted control's client area.
 * AnswerAccessibleObject makes the platform's standard proxy for the window, wraps it in a
 * ReaderObject and passes that to LresultFromObject. Queries about the window itself (name, value,
 * role, state, default action) send WM_DESCRIBE_FOR_READER at the moment of the call and answer
 * from the filled AccessibleFacts; child IDs and every other property go straight to the proxy.
 * The object holds the window handle and one proxy reference, dropped when its own count reaches
 * zero. AnnounceChange raises the event that makes readers ask again, and CaptionWithoutMarks
 * turns a caption into a readable name.
 */
#include "controls/accessible.h"

#include <ole2.h>
#include <oleacc.h>

#include <new>

namespace {

// Returns true only for a VT_I4 child ID equal to CHILDID_SELF; any other variant type or child ID
// is handed to the proxy by the callers.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The object a reader gets for the window: what the window says of itself,
// the proxy for everything else.
class ReaderObject final : public IAccessible, public IOleWindow
{
public:
    // Takes over the caller's proxy reference without adding one, and Release gives it back. The
    // count starts at 1, and that reference belongs to the creator.
    ReaderObject(HWND window, IAccessible* proxy) : m_window(window), m_proxy(proxy) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        // IUnknown and IDispatch resolve to the IAccessible base, so every identity query returns
        // the same pointer; IOleWindow needs its own base pointer because its vtable is a
        // different one.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IAccessible))
            *out = static_cast<IAccessible*>(this);
        else if (IsEqualIID(riid, IID_IOleWindow))
            *out = static_cast<IOleWindow*>(this);
        else
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&m_references);
        // At zero the proxy reference is dropped, then the object is destroyed in place and its
        // block is returned to the process heap, matching the placement new in
        // AnswerAccessibleObject. The result comes from the local left, never from the freed
        // object.
        if (left == 0)
        {
            m_proxy->Release();
            this->~ReaderObject();
            HeapFree(GetProcessHeap(), 0, this);
        }
        return static_cast<ULONG>(left);
    }

    // IOleWindow: lets WindowFromAccessibleObject find the window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (window == nullptr)
            return E_POINTER;
        *window = m_window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch: readers use the interface's methods, not late binding.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // What the window says of itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!IsSelf(child))
            return m_proxy->get_accName(child, name);
        return FromFacts([&](const AccessibleFacts& facts) { return Text(facts.name, name); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (!IsSelf(child))
            return m_proxy->get_accValue(child, value);
        return FromFacts([&](const AccessibleFacts& facts) {
            // An empty value means the control has none to give, so the proxy's value is returned
            // in its place.
            return facts.value.IsEmpty() ? m_proxy->get_accValue(child, value) : Text(facts.value, value);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!IsSelf(child))
            return m_proxy->get_accRole(child, role);
        return FromFacts([&](const AccessibleFacts& facts) { return Number(facts.role, role); });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!IsSelf(child))
            return m_proxy->get_accState(child, state);
        return FromFacts([&](const AccessibleFacts& facts) {
            // Position and focus as the proxy sees them; what the control's
            // picture shows (checked, unavailable, default) as it says.
            VARIANT seen;
            VariantInit(&seen);
            const LONG ours = STATE_SYSTEM_CHECKED | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_READONLY |
                              STATE_SYSTEM_DEFAULT | STATE_SYSTEM_PRESSED;
            // Example: the proxy reports FOCUSABLE|FOCUSED|CHECKED (0x100000|0x4|0x10). The ours
            // mask removes CHECKED, and facts.state adds it back only if the control says it is
            // checked. A failed call, or an answer that is not VT_I4, starts from 0.
            LONG bits = SUCCEEDED(m_proxy->get_accState(child, &seen)) && seen.vt == VT_I4 ? seen.lVal & ~ours : 0;
            VariantClear(&seen);
            bits |= facts.state;
            // A disabled window overrides whatever the control said: it is unavailable and not
            // focusable.
            if (!IsWindowEnabled(m_window))
                bits = (bits | STATE_SYSTEM_UNAVAILABLE) & ~STATE_SYSTEM_FOCUSABLE;
            return Number(bits, state);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (!IsSelf(child))
            return m_proxy->get_accDefaultAction(child, action);
        return FromFacts([&](const AccessibleFacts& facts) { return Text(facts.defaultAction, action); });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!IsSelf(child))
            return m_proxy->accDoDefaultAction(child);
        return FromFacts([&](const AccessibleFacts& facts) -> HRESULT {
            // With no default action named there is nothing to carry out, and this is reported
            // before the window's enabled state is checked.
            if (facts.defaultAction.IsEmpty())
                return DISP_E_MEMBERNOTFOUND;
            if (!IsWindowEnabled(m_window))
                return E_FAIL;
            // Posted: the reader's call returns before whatever the click starts.
            return PostMessageW(m_window, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
        });
    }

    // Everything else is the proxy's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_proxy->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return m_proxy->get_accChildCount(count); }
    // The window describes only itself, so child IDs pass to the proxy unchanged.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return m_proxy->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return m_proxy->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override
    {
        return m_proxy->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return m_proxy->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override
    {
        return m_proxy->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_proxy->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return m_proxy->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return m_proxy->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return m_proxy->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return m_proxy->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return m_proxy->accHitTest(x, y, child);
    }
    // Readers cannot rename the control or set its value through this object.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~ReaderObject() = default;

    // answer(facts) with what the window says of itself; a failure once the
    // window is gone.
    template <typename Answer>
    HRESULT FromFacts(Answer answer) const
    {
        // The window's own procedure fills facts. SendMessageW returns only after that procedure
        // has, so the stack object stays valid for the whole exchange. A window that ignores the
        // message returns 0, and the query fails just as it does for a destroyed window.
        AccessibleFacts facts;
        const bool told = IsWindow(m_window) &&
                          SendMessageW(m_window, WM_DESCRIBE_FOR_READER, 0, reinterpret_cast<LPARAM>(&facts));
        return told ? answer(facts) : E_FAIL;
    }

    static HRESULT Number(LONG number, VARIANT* out)
    {
        if (out == nullptr)
            return E_POINTER;
        // Writes only the type and the value; whatever the variant held before is not cleared.
        out->vt = VT_I4;
        out->lVal = number;
        return S_OK;
    }

    // An empty text is no text: S_FALSE with none, as the platform answers.
    static HRESULT Text(const CString& text, BSTR* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (text.IsEmpty())
            return S_FALSE;
        *out = SysAllocStringLen(text, static_cast<UINT>(text.GetLength()));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    LONG m_references = 1;
    HWND m_window;
    IAccessible* m_proxy;
};

}  // namespace

LRESULT AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Only the client object is answered, and every other object ID returns 0 so that the caller's
    // default handling runs. Both sides are cast to LONG because OBJID values are negative LONGs
    // carried in a wider LPARAM.
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return 0;
    // The platform's proxy for the window's own class (what
    // CreateStdAccessibleProxyW gives for that class name, which Wine lacks).
    IAccessible* proxy = nullptr;
    // A failed HRESULT or a null pointer both mean there is no proxy, and nothing is allocated in
    // that case.
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&proxy))) ||
        proxy == nullptr)
        return 0;
    // On the process heap, as everything of the program: the C++ run time's
    // allocator would bring its exception support into setup.exe.
    void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(ReaderObject));
    if (memory == nullptr)
    {
        proxy->Release();
        return 0;
    }
    // Constructed in the raw block with its count at 1; from here on the object owns the proxy
    // reference.
    auto* object = new (memory) ReaderObject(window, proxy);
    // LresultFromObject takes its own reference for the answer, so the creation reference is
    // released next. If it took none, that Release frees both the object and the proxy.
    const LRESULT answer = LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object));
    object->Release();   // the answer holds its own reference
    // An error result is not positive and becomes 0, so the window procedure falls back to its
    // default handling.
    return answer > 0 ? answer : 0;
}

void AnnounceChange(HWND window, DWORD event)
{
    // Always raised for the client object itself, the only object AnswerAccessibleObject answers.
    NotifyWinEvent(event, window, OBJID_CLIENT, CHILDID_SELF);
}

CString CaptionWithoutMarks(const wchar_t* caption)
{
    CString read;
    // A null caption gives an empty string. Example: "Save && E&xit" becomes "Save & Exit": the
    // first & of the pair is skipped and the second kept, the & before x is skipped and x kept,
    // and a lone & at the end is dropped.
    for (const wchar_t* at = caption; at != nullptr && *at != L'\0'; ++at)
    {
        if (*at == L'&')
        {
            ++at;   // "&&" reads as "&"; a mark before another character goes
            if (*at == L'\0')
                break;
        }
        read += *at;
    }
    return read;
}
