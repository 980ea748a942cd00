/*
 * Presents the bar's client area to screen readers as one COM object that answers IAccessible for
 * the client and, by child id, for each part on show, and that enumerates those children through
 * IEnumVARIANT. Win32BarAccessible owns one reference to the object and hands it out through
 * WM_GETOBJECT. After each model change it compares the story text and the part changes that
 * PartWatch reports, and raises WinEvents for them. Default actions go to ElementPresses rather
 * than clicking at once. When the owner goes, the object is disconnected: bar_ and presses_ become
 * null, and every later call fails with CO_E_OBJNOTCONNECTED.
 */
#include "platform/win32/win32_bar_accessible.h"

#include "platform/product.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_text.h"

#include <oleacc.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ticker {

namespace {

constexpr std::size_t index(BarPart part) {
    return static_cast<std::size_t>(part);
}

/// `text` as a string for the client: S_FALSE and no string when it is empty.
HRESULT answerText(const std::string& text, BSTR* out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    // An empty text answers S_FALSE with a null string rather than an empty BSTR.
    if (text.empty()) {
        return S_FALSE;
    }
    *out = ::SysAllocString(wideText(text).c_str());
    // SysAllocString gives null when it cannot allocate, so that case reports E_OUTOFMEMORY.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Wraps a LONG as a VT_I4 VARIANT, the form used here for child ids, roles and state flags.
HRESULT answerLong(LONG value, VARIANT* out) {
    if (!out) {
        return E_POINTER;
    }
    ::VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

// Leaves the VARIANT as VT_EMPTY and answers S_FALSE; callers that have failed return their own
// error instead of this result.
HRESULT answerNothing(VARIANT* out) {
    if (!out) {
        return E_POINTER;
    }
    ::VariantInit(out);
    return S_FALSE;
}

// The PushButton case breaks out to the default after the switch, so any role not mapped above
// also becomes a push button.
LONG roleOfPart(BarPart part) {
    switch (roleOf(part)) {
    case PartRole::Link:
        return ROLE_SYSTEM_LINK;
    case PartRole::Alert:
        return ROLE_SYSTEM_ALERT;
    case PartRole::PushButton:
        break;
    }
    return ROLE_SYSTEM_PUSHBUTTON;
}

/// The child ids of the parts on show, in reading order.
std::vector<LONG> childrenOnShow(const BarModel* model) {
    // With a null model the list is empty; otherwise it follows the order of kBarParts and keeps
    // only the parts on show.
    std::vector<LONG> children;
    for (const BarPart p : kBarParts) {
        if (model && onShow(*model, p)) {
            children.push_back(accessibleChildId(p));
        }
    }
    return children;
}

/// Hands out child ids from a list, as IEnumVARIANT does.
HRESULT nextChildren(const std::vector<LONG>& children, std::size_t& cursor, ULONG count,
                     VARIANT* out, ULONG* fetched) {
    // Fills `out` in order from `cursor`, moving the cursor on by one for each VARIANT filled. For
    // example, with 3 children, cursor 1 and count 5, it fills 2 VARIANTs, sets *fetched to 2 and
    // returns S_FALSE. A count of 0 fills nothing and returns S_OK. `fetched` may be null.
    if (!out) {
        return E_POINTER;
    }
    ULONG given = 0;
    while (given < count && cursor < children.size()) {
        answerLong(children[cursor++], &out[given++]);
    }
    if (fetched) {
        *fetched = given;
    }
    return given == count ? S_OK : S_FALSE;
}

/// A copy of the bar's list of children with a cursor of its own: what cloning the bar's own
/// enumeration gives.
class ChildList final : public IEnumVARIANT {
  public:
    // Starts with one reference, which goes to whoever asked for the clone.
    ChildList(std::vector<LONG> children, std::size_t cursor)
        : children_(std::move(children)), cursor_(cursor) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        // Answers only IUnknown and IEnumVARIANT; both come back as the same pointer.
        if (iid != IID_IUnknown && iid != IID_IEnumVARIANT) {
            return E_NOINTERFACE;
        }
        *object = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        return nextChildren(children_, cursor_, count, out, fetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Clamps at the end of the list. For example, with 3 children, cursor 2 and Skip(5), the
        // cursor becomes 3 and the result is S_FALSE. Skip(0) always returns S_OK.
        cursor_ = std::min(cursor_ + count, children_.size());
        return cursor_ < children_.size() || count == 0 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        cursor_ = 0;
        return S_OK;
    }
    // The copy starts where this enumeration stands, and its own reference passes to the caller.
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        if (!copy) {
            return E_POINTER;
        }
        *copy = new ChildList(children_, cursor_);
        return S_OK;
    }

  private:
    // The destructor is private, so only Release can delete the object, and the object must live
    // on the heap.
    ~ChildList() = default;

    ULONG references_ = 1;
    std::vector<LONG> children_;
    std::size_t cursor_;
};

} // namespace

LONG accessibleChildId(BarPart part) {
    return static_cast<LONG>(index(part)) + 1;
}

/// The COM object screen readers hold: the bar's client area and, as simple elements under
/// child ids, its parts. It enumerates its children itself (IEnumVARIANT, as
/// AccessibleChildren asks).
class Win32BarAccessible::Object final : public IAccessible, public IEnumVARIANT {
  public:
    // Holds the bar and the presses without owning them; both must outlive the object until
    // disconnect().
    Object(AccessibleBar& bar, ElementPresses& presses) : bar_(&bar), presses_(&presses) {}

    /// The bar is going: from now on every call fails as on an object whose server has gone.
    void disconnect() {
        // resolve() and the methods that do not take an id check bar_, so clearing it is enough to
        // fail them all. presses_ is only used after resolve() has passed.
        bar_ = nullptr;
        presses_ = nullptr;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        // IUnknown and IDispatch are answered by the IAccessible base, so the object keeps one
        // IUnknown identity for COM.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
        } else if (iid == IID_IEnumVARIANT) {
            *object = static_cast<IEnumVARIANT*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: screen readers call IAccessible's methods directly; nothing by name.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) {
            return E_POINTER;
        }
        *parent = nullptr;
        // A disconnected object reports no parent. Otherwise the parent is the system's object for
        // the bar window.
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        // The window's own object, which the system makes.
        return ::AccessibleObjectFromWindow(bar_->hwnd(), static_cast<DWORD>(OBJID_WINDOW),
                                            IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        *count = static_cast<LONG>(childrenOnShow(bar_->barModel()).size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
        if (!child) {
            return E_POINTER;
        }
        *child = nullptr;
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return named;
        }
        // The parts are simple elements, known by their ids alone; the client is no child.
        return target.part ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return failText(named, name);
        }
        // resolve() gives a part only when the model is non-null, so the dereference is sound. The
        // client's name, kAppTitle, needs no model at all.
        return answerText(
            target.part ? partName(*bar_->barModel(), *target.part) : std::string(kAppTitle), name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return failText(named, value);
        }
        const BarModel* model = bar_->barModel();
        // Only the client has a value, its story text; a part, or a client with no model yet,
        // answers S_FALSE.
        return answerText(!target.part && model ? storyText(*model) : std::string(), value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return failText(named, description);
        }
        // Parts answer their description through partDescription; the client has none.
        return answerText(target.part ? partDescription(*bar_->barModel(), *target.part)
                                      : std::string(),
                          description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            answerNothing(role);
            return named;
        }
        return answerLong(target.part ? roleOfPart(*target.part) : ROLE_SYSTEM_CLIENT, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            answerNothing(state);
            return named;
        }
        // Visibility and minimisation come from the window, so every part shares them. Focus
        // belongs only to the client, and the linked state only to parts whose role is Link.
        LONG flags = 0;
        const HWND hwnd = bar_->hwnd();
        if (!::IsWindowVisible(hwnd)) {
            flags |= STATE_SYSTEM_INVISIBLE;
        }
        if (::IsIconic(hwnd)) {
            flags |= STATE_SYSTEM_OFFSCREEN;
        }
        if (!target.part && ::GetFocus() == hwnd) {
            flags |= STATE_SYSTEM_FOCUSED;
        }
        if (target.part && roleOf(*target.part) == PartRole::Link) {
            flags |= STATE_SYSTEM_LINKED;
        }
        return answerLong(flags, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override {
        Target target;
        const HRESULT named = resolve(id, target);
        // resolve() still runs, so an unknown id fails; a known id answers S_FALSE with no help
        // text.
        return FAILED(named) ? failText(named, help) : answerText({}, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file) {
            *file = nullptr;
        }
        if (topic) {
            *topic = 0;
        }
        // There is no help topic: S_FALSE while connected, with both outputs cleared.
        return bar_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override {
        Target target;
        const HRESULT named = resolve(id, target);
        return FAILED(named) ? failText(named, shortcut) : answerText({}, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!bar_) {
            answerNothing(focus);
            return CO_E_OBJNOTCONNECTED;
        }
        // Focus is reported as CHILDID_SELF only while the bar window holds keyboard focus;
        // otherwise the answer is VT_EMPTY with S_FALSE.
        return ::GetFocus() == bar_->hwnd() ? answerLong(CHILDID_SELF, focus)
                                            : answerNothing(focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        // Nothing here can be selected.
        answerNothing(selection);
        return bar_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return failText(named, action);
        }
        // The client has no default action and answers S_FALSE with no text.
        if (!target.part) {
            return answerText({}, action);
        }
        // The words of the system's own buttons and links.
        return answerText(roleOf(*target.part) == PartRole::Link ? "Jump" : "Press", action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT id) override {
        Target target;
        const HRESULT named = resolve(id, target);
        // A valid id still cannot be selected, so it returns DISP_E_MEMBERNOTFOUND; an invalid id
        // returns the error from resolve().
        return FAILED(named) ? named : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT id) override {
        if (!left || !top || !width || !height) {
            return E_POINTER;
        }
        *left = *top = *width = *height = 0;
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return named;
        }
        RECT place{};
        if (target.part) {
            // A part's place comes from its element in the model, in screen pixels. The client's
            // place is its client rectangle, mapped into screen coordinates.
            place = bar_->screenRectOf((*bar_->barModel())[elementOf(*target.part)]);
        } else {
            ::GetClientRect(bar_->hwnd(), &place);
            ::MapWindowPoints(bar_->hwnd(), nullptr, reinterpret_cast<POINT*>(&place), 2);
        }
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        answerNothing(end);
        Target target;
        if (const HRESULT named = resolve(start, target); FAILED(named)) {
            return named;
        }
        // An empty list answers S_FALSE for every direction before either switch runs.
        const std::vector<LONG> children = childrenOnShow(bar_->barModel());
        if (children.empty()) {
            return S_FALSE;
        }
        // For the client, only NAVDIR_FIRSTCHILD and NAVDIR_LASTCHILD are answered. For example,
        // with children {1, 3, 4}, these give 1 and 4.
        if (!target.part) {
            // From the client area to its first or last part; the rest is the window's.
            switch (direction) {
            case NAVDIR_FIRSTCHILD:
                return answerLong(children.front(), end);
            case NAVDIR_LASTCHILD:
                return answerLong(children.back(), end);
            default:
                return S_FALSE;
            }
        }
        // resolve() accepted only a part on show, so its id is in `children` and `at` never lands
        // on end().
        const auto at =
            std::find(children.begin(), children.end(), accessibleChildId(*target.part));
        switch (direction) {
        case NAVDIR_NEXT:
            // NAVDIR_NEXT and NAVDIR_PREVIOUS stop at either end with S_FALSE. For example, with
            // {1, 3, 4}, NAVDIR_NEXT from 3 gives 4, and from 4 gives S_FALSE.
            return at + 1 < children.end() ? answerLong(*(at + 1), end) : S_FALSE;
        case NAVDIR_PREVIOUS:
            return at > children.begin() ? answerLong(*(at - 1), end) : S_FALSE;
        default:
            return S_FALSE;
        }
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override {
        answerNothing(found);
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        RECT client{};
        ::GetClientRect(bar_->hwnd(), &client);
        ::MapWindowPoints(bar_->hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        const POINT screen{x, y};
        // A point outside the client rectangle answers VT_EMPTY with S_FALSE.
        if (!::PtInRect(&client, screen)) {
            return S_FALSE;
        }
        const BarModel* model = bar_->barModel();
        const BarPoint at = bar_->barPointAt(screen);
        // The point is first turned into bar coordinates. With no model, or with no part under the
        // point, the hit falls on the client itself.
        const std::optional<BarPart> part = model ? partAt(*model, at.x, at.y) : std::nullopt;
        return answerLong(part ? accessibleChildId(*part) : CHILDID_SELF, found);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        Target target;
        if (const HRESULT named = resolve(id, target); FAILED(named)) {
            return named;
        }
        // The client has no default action to run.
        if (!target.part) {
            return DISP_E_MEMBERNOTFOUND;
        }
        // The press is queued: ElementPresses runs the click later from the event loop, so this
        // call returns before anything is clicked.
        presses_->press(elementOf(*target.part));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // IEnumVARIANT: the children on show, in reading order.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        if (fetched) {
            *fetched = 0;
        }
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        return nextChildren(childrenOnShow(bar_->barModel()), cursor_, count, out, fetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        // Skip follows the same clamping rule as ChildList::Skip, measured against the current
        // number of children.
        const std::size_t children = childrenOnShow(bar_->barModel()).size();
        cursor_ = std::min(cursor_ + count, children);
        return cursor_ < children || count == 0 ? S_OK : S_FALSE;
    }
    // cursor_ is reset to 0 even when the object is disconnected, but the call then reports
    // CO_E_OBJNOTCONNECTED.
    HRESULT STDMETHODCALLTYPE Reset() override {
        cursor_ = 0;
        return bar_ ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    // The clone is a ChildList: a snapshot of today's children at the current cursor, which later
    // model changes do not affect.
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        if (!copy) {
            return E_POINTER;
        }
        *copy = nullptr;
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        *copy = new ChildList(childrenOnShow(bar_->barModel()), cursor_);
        return S_OK;
    }

  private:
    // Only Release deletes the object, once the last of the owner's and the clients' references is
    // gone.
    ~Object() = default;

    /// What a child id names: the client area itself, or a part on show.
    struct Target {
        std::optional<BarPart> part;
    };
    // Accepts only VT_I4 ids. CHILDID_SELF names the client. An id from 1 to kBarPartCount names
    // the part at kBarParts[id - 1], but only when a model exists and that part is on show. Every
    // other id returns E_INVALIDARG, and a disconnected object returns CO_E_OBJNOTCONNECTED.
    HRESULT resolve(const VARIANT& id, Target& target) const {
        if (!bar_) {
            return CO_E_OBJNOTCONNECTED;
        }
        if (id.vt != VT_I4) {
            return E_INVALIDARG;
        }
        if (id.lVal == CHILDID_SELF) {
            target.part.reset();
            return S_OK;
        }
        const BarModel* model = bar_->barModel();
        if (!model || id.lVal < 1 || id.lVal > static_cast<LONG>(kBarPartCount)) {
            return E_INVALIDARG;
        }
        const BarPart part = kBarParts[static_cast<std::size_t>(id.lVal - 1)];
        // A part not on show is no child: its element shows nothing, or another part.
        if (!onShow(*model, part)) {
            return E_INVALIDARG;
        }
        target.part = part;
        return S_OK;
    }
    // Clears the text output on every failure path, so the caller never frees a stale pointer.
    static HRESULT failText(HRESULT failure, BSTR* out) {
        if (out) {
            *out = nullptr;
        }
        return failure;
    }

    // Starts at 1: that reference belongs to Win32BarAccessible and is dropped in its destructor.
    ULONG references_ = 1;
    AccessibleBar* bar_;
    ElementPresses* presses_;
    // The position of the enumeration this object gives itself through IEnumVARIANT.
    std::size_t cursor_ = 0;
};

// The members are initialised in declaration order, so presses_ is built before object_ takes its
// address. A press clicks through the bar, and while the bar is dragging, presses wait.
Win32BarAccessible::Win32BarAccessible(AccessibleBar& bar)
    : bar_(bar), presses_(
                     win32RunSoon(), [this](ElementId id) { bar_.clickElement(id); },
                     [this] { return bar_.dragging(); }),
      object_(new Object(bar, presses_)) {}

// disconnect() comes first, so any call arriving from now on fails instead of reaching the bar.
Win32BarAccessible::~Win32BarAccessible() {
    object_->disconnect();
    // Clients in other processes let go of it; those in this one hold a dead object.
    ::CoDisconnectObject(static_cast<IAccessible*>(object_), 0);
    // Drops this side's reference; the object lives on only while clients still hold it.
    object_->Release();
}

std::optional<LRESULT> Win32BarAccessible::answerGetObject(WPARAM wParam, LPARAM lParam) {
    // The object id is a DWORD, however the message's parameter widened it.
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) {
        return std::nullopt;
    }
    // LresultFromObject gives the client its own reference and the result that WM_GETOBJECT must
    // return.
    return ::LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object_));
}

void Win32BarAccessible::modelChanged() {
    const BarModel* model = bar_.barModel();
    // Without a model, nothing is compared and watch_ is left as it was.
    if (!model) {
        return;
    }
    const HWND hwnd = bar_.hwnd();
    const auto tell = [hwnd](DWORD event, LONG child) {
        ::NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
    };
    const std::string story = storyText(*model);
    // The VALUECHANGE event is raised only when the story text differs from the one last told, and
    // that text is then stored.
    if (story != storyText_) {
        storyText_ = story;
        tell(EVENT_OBJECT_VALUECHANGE, CHILDID_SELF);
    }
    bool childrenChanged = false;
    // Each part that came on show, left show or was renamed raises its own event under its fixed
    // child id. The alert event follows the show event for a part whose change carries the alert
    // flag.
    for (const PartChange& change : watch_.look(*model)) {
        const LONG child = accessibleChildId(change.part);
        switch (change.kind) {
        case PartChange::Kind::CameOnShow:
            tell(EVENT_OBJECT_SHOW, child);
            if (change.alert) {
                tell(EVENT_SYSTEM_ALERT, child);
            }
            childrenChanged = true;
            break;
        case PartChange::Kind::LeftShow:
            tell(EVENT_OBJECT_HIDE, child);
            childrenChanged = true;
            break;
        case PartChange::Kind::Renamed:
            tell(EVENT_OBJECT_NAMECHANGE, child);
            break;
        }
    }
    // One REORDER for the whole client follows all show and hide events, however many parts
    // changed.
    if (childrenChanged) {
        tell(EVENT_OBJECT_REORDER, CHILDID_SELF);
    }
}

} // namespace ticker
