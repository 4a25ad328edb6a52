// The framework's window, dialog, control and GDI classes, on real windows of
// the test display.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>
#include <string>

#include "framework/ctrls.h"
#include "framework/dialog.h"
#include "framework/gdi.h"
#include "framework/winapp.h"
#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

// Private message the dialog posts to itself; WM_APP + 1 lies in the application range, so it
// cannot clash with system or control messages.
const UINT WM_RUN_SCRIPT = WM_APP + 1;

// A dialog on a test template whose controls are bound by data exchange. The
// test's script runs from a posted message once the dialog is up.
class ScriptedDialog : public CDialog
{
public:
    // Tests pass another template id to drive the failure paths, or a host window as pParent to
    // check that the owner is disabled.
    explicit ScriptedDialog(UINT nIDTemplate = IDD_CONTROLS, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    // Runs once, from the WM_RUN_SCRIPT handler; each script has to end the dialog itself, or
    // DoModal never returns.
    std::function<void(ScriptedDialog&)> script;
    // Called for every WM_TIMER before Default; when empty, timer messages only reach Default.
    std::function<void(ScriptedDialog&, UINT_PTR)> onTimer;
    // Set only after the base OnInitDialog succeeds, so a test can tell whether initialisation got
    // past control binding.
    bool initialised = false;
    // Counts DoDataExchange calls; the OK test expects one at start and one more for OK.
    int exchanges = 0;

    // Tied to the template's controls by DoDataExchange; the tests expect m_hWnd to be null again
    // once the dialog has ended.
    CButton m_push;
    CButton m_check;
    CStatic m_label;
    CProgressCtrl m_progress;
    CButton m_radio;

protected:
    // Binds the controls in this order; the missing-control template has no progress bar, and that
    // test expects DoModal to fail at this point.
    void DoDataExchange(CDataExchange* pDX) override
    {
        ++exchanges;
        DDX_Control(pDX, IDC_PUSH, m_push);
        DDX_Control(pDX, IDC_CHECK, m_check);
        DDX_Control(pDX, IDC_LABEL, m_label);
        DDX_Control(pDX, IDC_PROGRESS, m_progress);
        DDX_Control(pDX, IDC_RADIO, m_radio);
    }

    // The base call runs the data exchange; if it fails, initialised stays false and no script is
    // posted.
    BOOL OnInitDialog() override
    {
        if (!CDialog::OnInitDialog())
            return FALSE;
        initialised = true;
        // Posted rather than called, so the script runs from the modal loop after initialisation,
        // when the binding test can see the dialog visible.
        PostMessage(WM_RUN_SCRIPT);
        return TRUE;
    }

    // Handles the script and timer messages before the framework's own dispatch; every other
    // message goes to the base.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_RUN_SCRIPT:
            OnRunScript();
            return 0;
        case WM_TIMER:
            // WM_TIMER's wParam carries the id that was given to SetTimer.
            OnTimer(static_cast<UINT_PTR>(wParam));
            return 0;
        default:
            return CDialog::WindowProc(message, wParam, lParam);
        }
    }

    void OnRunScript()
    {
        if (script)
            script(*this);
    }

    void OnTimer(UINT_PTR nIDEvent)
    {
        if (onTimer)
            onTimer(*this, nIDEvent);
        // The message still goes on to Default after the test's handler, even if that handler has
        // just killed the timer or ended the dialog.
        Default();
    }
};

}  // namespace

TEST(Dialog, DoModalBindsTheControlsAndReturnsHowItEnded)
{
    // Each case ends the dialog a different way and gives the result DoModal should return; Esc is
    // posted because keys are turned into commands by the modal loop, not by the window procedure.
    const struct
    {
        const char* name;
        std::function<void(ScriptedDialog&)> end;
        INT_PTR expected;
    } cases[] = {
        {"OK button", [](ScriptedDialog& d) { SendMessageW(d.GetDlgItem(IDOK), BM_CLICK, 0, 0); }, IDOK},
        {"Cancel button", [](ScriptedDialog& d) { SendMessageW(d.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0); }, IDCANCEL},
        {"close command", [](ScriptedDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
        {"Esc key", [](ScriptedDialog& d) { d.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"EndDialog", [](ScriptedDialog& d) { d.EndDialog(42); }, 42},
    };
    for (const auto& c : cases)
    {
        // A fresh dialog for each case, so exchange counts and bindings cannot carry over from one
        // case to the next.
        ScriptedDialog dialog;
        // Copied inside the script, because after DoModal the object's handles are null and only
        // these copies can show that the window is gone.
        HWND dialogWindow = nullptr, push = nullptr;
        bool bound = false;
        dialog.script = [&](ScriptedDialog& d) {
            dialogWindow = d.m_hWnd;
            push = d.GetDlgItem(IDC_PUSH);
            // Checks the binding both ways, handle to object and object to handle, for the dialog
            // and the push button, plus a control bound later in the exchange.
            bound = CWnd::FromHandlePermanent(d.m_hWnd) == &d && d.m_push.m_hWnd == push &&
                    CWnd::FromHandlePermanent(push) == &d.m_push &&
                    d.m_progress.m_hWnd == d.GetDlgItem(IDC_PROGRESS) && d.IsWindowVisible();
            c.end(d);
        };
        EXPECT_EQ(c.expected, dialog.DoModal()) << c.name;
        EXPECT_TRUE(bound) << c.name << ": controls not bound by data exchange";
        // Gone, and every object unbound on the way.
        EXPECT_FALSE(IsWindow(dialogWindow)) << c.name;
        EXPECT_EQ(nullptr, dialog.m_hWnd);
        EXPECT_EQ(nullptr, dialog.m_push.m_hWnd);
        EXPECT_EQ(nullptr, dialog.m_progress.m_hWnd);
    }
}

// Sending IDOK as a command goes through the OK handler, which runs a second exchange before
// ending, unlike calling EndDialog.
TEST(Dialog, OnOkExchangesDataBeforeEnding)
{
    ScriptedDialog dialog;
    dialog.script = [](ScriptedDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(2, dialog.exchanges) << "one exchange at start, one for OK";
}

TEST(Dialog, DoModalFailsWithoutTemplateOrControls)
{
    // No template exists for this id, so creation fails before OnInitDialog and DoModal returns
    // -1.
    ScriptedDialog noTemplate(IDD_NOT_THERE);
    EXPECT_EQ(-1, noTemplate.DoModal());
    EXPECT_FALSE(noTemplate.initialised);

    // The progress bar is missing from this template: binding fails and the
    // dialog ends before it is shown.
    ScriptedDialog missing(IDD_MISSING_CONTROL);
    // Stays false because the script is only posted from a successful OnInitDialog.
    bool ran = false;
    missing.script = [&](ScriptedDialog& d) {
        ran = true;
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(-1, missing.DoModal());
    EXPECT_FALSE(missing.initialised);
    EXPECT_FALSE(ran);
    EXPECT_EQ(nullptr, missing.m_hWnd);
    EXPECT_EQ(nullptr, missing.m_push.m_hWnd) << "a control bound before the failure stays bound";
}

TEST(Dialog, OwnerIsDisabledWhileTheDialogRuns)
{
    HostWindow owner;
    ASSERT_TRUE(owner.Create(10, 10, 100, 100));
    // Passing &owner makes the host the dialog's owner window.
    ScriptedDialog dialog(IDD_CONTROLS, &owner);
    BOOL ownerEnabled = TRUE;
    HWND ownerSeen = nullptr;
    dialog.script = [&](ScriptedDialog& d) {
        // Read while the modal loop is running; after DoModal the test expects the owner to be
        // enabled again.
        ownerEnabled = owner.IsWindowEnabled();
        ownerSeen = GetWindow(d, GW_OWNER);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(owner.m_hWnd, ownerSeen);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(Dialog, TimerMessagesReachTheHandler)
{
    ScriptedDialog dialog;
    int ticks = 0;
    // Timer 100 fires every 20 ms; it is set from the script, so it starts only once the modal
    // loop runs.
    dialog.script = [](ScriptedDialog& d) { d.SetTimer(100, 20); };
    dialog.onTimer = [&](ScriptedDialog& d, UINT_PTR id) {
        // Other timer ids are ignored; the timer is killed before ending, so ticks stops at
        // exactly 3.
        if (id == 100 && ++ticks == 3)
        {
            d.KillTimer(100);
            d.EndDialog(IDOK);
        }
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(3, ticks);
}

TEST(ProgressCtrl, StepsUpToTheRequestedPosition)
{
    ScriptedDialog dialog;
    // Sentinels of -1 show a value the script never reached.
    int afterSteps = -1, previous = -1, high = -1, step = -1;
    dialog.script = [&](ScriptedDialog& d) {
        d.m_progress.SetRange(0, 100);
        step = d.m_progress.SetStep(5);
        d.m_progress.SetPos(0);
        // 19 steps of 5 from position 0 give 19 × 5 = 95, one step short of the top of the 0..100
        // range.
        for (int i = 0; i < 19; ++i)
            d.m_progress.StepIt();
        afterSteps = d.m_progress.GetPos();
        // SetPos returns the position it replaces, so this reads back 95.
        previous = d.m_progress.SetPos(100);
        // With wParam FALSE, PBM_GETRANGE returns the high limit of the range.
        high = static_cast<int>(d.m_progress.SendMessage(PBM_GETRANGE, FALSE, 0));
        d.EndDialog(IDOK);
    };
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(10, step) << "SetStep returns the previous step (10 by default)";
    EXPECT_EQ(95, afterSteps);
    EXPECT_EQ(95, previous);
    EXPECT_EQ(100, high);
}

// Windows bound and let go in any order: each lookup finds its own object,
// or none once it is let go, and a message reaches the object of its window.
TEST(Wnd, EveryBoundWindowFindsItsOwnObject)
{
    HostWindow host;
    ASSERT_TRUE(host.Create(10, 10, 200, 100));
    HWND boxes[4] = {};
    // Four windows of the same class, each bound to its own CButton, so a lookup has to tell
    // several bound handles apart.
    CButton objects[4];
    for (int i = 0; i < 4; ++i)
    {
        // No WS_VISIBLE; only messages are exchanged with these boxes.
        boxes[i] = CreateWindowExW(0, L"BUTTON", L"Box", WS_CHILD | BS_AUTOCHECKBOX, 0, 20 * i, 80, 20, host, nullptr,
                                   nullptr, nullptr);
        ASSERT_TRUE(objects[i].SubclassWindow(boxes[i]));
    }
    const int letGo[] = {2, 0, 3, 1};   // a middle one, the first, the last, the only one
    for (int step = 0; step < 4; ++step)
    {
        // UnsubclassWindow returns the handle it lets go.
        EXPECT_EQ(boxes[letGo[step]], objects[letGo[step]].UnsubclassWindow());
        for (int i = 0; i < 4; ++i)
        {
            bool gone = false;
            // gone is true when box i is among the first step + 1 entries of letGo; for example,
            // at step 1 boxes 2 and 0 are gone.
            for (int j = 0; j <= step; ++j)
                gone = gone || letGo[j] == i;
            EXPECT_EQ(gone ? nullptr : &objects[i], CWnd::FromHandlePermanent(boxes[i])) << "step " << step << ", box " << i;
            // Neighbours differ, so a message handed to another box's object
            // (which forwards it with its own window) answers wrongly.
            const LRESULT state = (i + step) % 2 == 0 ? BST_CHECKED : BST_UNCHECKED;
            // At step 0, boxes 0 and 2 are checked and 1 and 3 unchecked; each later step flips
            // every box.
            SendMessageW(boxes[i], BM_SETCHECK, state, 0);
        }
        // Read back only after all four are set, so a message that went to the wrong window shows
        // up as a wrong neighbour state.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((i + step) % 2 == 0 ? BST_CHECKED : BST_UNCHECKED, SendMessageW(boxes[i], BM_GETCHECK, 0, 0));
    }
    // A null handle maps to no object.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(nullptr));
}

TEST(Wnd, SubclassingPutsTheOriginalProcedureBack)
{
    HostWindow host;
    ASSERT_TRUE(host.Create(10, 10, 200, 100));
    HWND box = CreateWindowExW(0, L"BUTTON", L"Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 20, host,
                               nullptr, nullptr, nullptr);
    // Saved before any subclassing, so later checks can compare against the class's own procedure.
    const LONG_PTR original = GetWindowLongPtrW(box, GWLP_WNDPROC);
    {
        CButton first;
        ASSERT_TRUE(first.SubclassWindow(box));
        EXPECT_NE(original, GetWindowLongPtrW(box, GWLP_WNDPROC));
        EXPECT_EQ(&first, CWnd::FromHandlePermanent(box));
        CButton second;
        // The window is already bound to first, so a second object must be refused.
        EXPECT_FALSE(second.SubclassWindow(box)) << "a window has one object at a time";
        // The control still works through the framework's procedure.
        first.SetCheck(BST_CHECKED);
        EXPECT_EQ(BST_CHECKED, first.GetCheck());
        // Letting go returns the handle and puts the saved procedure back.
        EXPECT_EQ(box, first.UnsubclassWindow());
        EXPECT_EQ(original, GetWindowLongPtrW(box, GWLP_WNDPROC));
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(box));
        // Bound again, then the object goes while the window stays.
        ASSERT_TRUE(first.SubclassWindow(box));
    }
    // The CButton left scope while still bound; the window outlives it, gets its own procedure
    // back and keeps the check set earlier.
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(original, GetWindowLongPtrW(box, GWLP_WNDPROC));
    EXPECT_EQ(BST_CHECKED, SendMessageW(box, BM_GETCHECK, 0, 0));
}

namespace {

// Records what reaches it, from creation to destruction.
class RecordingWnd : public CWnd
{
public:
    // Every message in the order WindowProc received it, nested ones included.
    std::vector<UINT> seen;
    // Counts calls only; the object is not deleted here, since the tests keep it on the stack.
    int postNcDestroy = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(message);
        if (message == WM_GETTEXT)
        {
            // A nested message while this one is handled: Default must still
            // act on WM_GETTEXT.
            SendMessage(WM_GETTEXTLENGTH);
            // Default must act on the outer WM_GETTEXT and its buffer, not on the WM_GETTEXTLENGTH
            // just sent from inside it.
            return Default();
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The tests expect exactly one call, after WM_NCDESTROY.
    void PostNcDestroy() override { ++postNcDestroy; }
};

}  // namespace

TEST(Wnd, CreatedWindowIsBoundFromNcCreateToNcDestroy)
{
    RecordingWnd wnd;
    // No class name, no parent and id 0: a bare popup window created by the object itself.
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"Recorder", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    ASSERT_FALSE(wnd.seen.empty());
    // WM_NCCREATE coming first shows the object is bound before the window's first message.
    EXPECT_EQ(static_cast<UINT>(WM_NCCREATE), wnd.seen.front());
    EXPECT_NE(wnd.seen.end(), std::find(wnd.seen.begin(), wnd.seen.end(), static_cast<UINT>(WM_CREATE)));
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    // WM_NCDESTROY is the last message recorded, after which the handle is cleared and
    // PostNcDestroy has run once.
    EXPECT_EQ(static_cast<UINT>(WM_NCDESTROY), wnd.seen.back());
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(1, wnd.postNcDestroy);
    EXPECT_FALSE(IsWindow(hWnd));

    // A window the object created goes with the object.
    HWND owned = nullptr;
    {
        // The object leaves scope while its window still exists; the test expects the window
        // destroyed with it.
        RecordingWnd scoped;
        ASSERT_TRUE(scoped.CreateEx(0, nullptr, L"Scoped", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
        owned = scoped.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(owned));
}

TEST(Wnd, DefaultActsOnTheMessageBeingHandled)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"Title text", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    // Poison text, so a buffer the call never wrote shows up as a failure.
    wchar_t buffer[32] = L"poison";
    // WM_GETTEXT returns the number of characters copied, without the terminator: 10 for "Title
    // text".
    EXPECT_EQ(10, wnd.SendMessage(WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_STREQ(L"Title text", buffer);
}

TEST(Wnd, ModifyStyleReportsChangesAndUpdatesTheFrame)
{
    HostWindow host;
    ASSERT_TRUE(host.Create(10, 10, 200, 100));
    CStatic label;
    ASSERT_TRUE(label.Create(L"x", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &host));
    RECT before;
    // Client size before any border, used as the baseline.
    label.GetClientRect(&before);
    // TRUE because the style really changed; SWP_FRAMECHANGED makes the frame recalculate, so the
    // client area shrinks.
    EXPECT_TRUE(label.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED));
    // Adding a bit that is already set changes nothing, so FALSE.
    EXPECT_FALSE(label.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED)) << "no change to report";
    RECT after;
    label.GetClientRect(&after);
    // The client width of 100 loses one pixel on each side: before.right 100 becomes after.right
    // 98.
    EXPECT_EQ(before.right - 2, after.right) << "the border takes a pixel on each side";
    // No SWP flags are passed, so the edge is added to the extended style while the client
    // rectangle stays as it was.
    EXPECT_TRUE(label.ModifyStyleEx(0, WS_EX_STATICEDGE));
    EXPECT_NE(0u, label.GetExStyle() & WS_EX_STATICEDGE);
    label.GetClientRect(&after);
    EXPECT_EQ(before.right - 2, after.right) << "without flags the frame is not recalculated";
    EXPECT_TRUE(label.ModifyStyleEx(WS_EX_STATICEDGE, 0));
    EXPECT_FALSE(label.ModifyStyleEx(WS_EX_STATICEDGE, 0));
}

namespace {

// A static text that picks its own background colour when the parent asks.
class ColouredStatic : public CStatic
{
public:
    // Same colour as the SetBkColor below; the brush lives as long as the control, because its
    // handle is handed out as the parent's answer.
    CBrush brush{RGB(200, 30, 40)};
    // When true, a reflected WM_COMMAND is reported as handled, so the parent records nothing.
    bool swallowCommands = false;

    // Receives messages the parent passes back to the child; returning TRUE marks them handled,
    // with *pResult as the parent's answer.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_CTLCOLORSTATIC)
        {
            // For WM_CTLCOLORSTATIC, wParam is the device context the static is about to paint
            // with.
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(200, 30, 40));
            *pResult = reinterpret_cast<LRESULT>(static_cast<HBRUSH>(brush));
            return TRUE;
        }
        if (message == WM_COMMAND && swallowCommands)
            return TRUE;
        // Everything else gets the base class's handling.
        return CStatic::OnChildNotify(message, wParam, lParam, pResult);
    }
};

}  // namespace

TEST(Wnd, ParentReflectsNotificationsToTheControl)
{
    HostWindow host;
    ASSERT_TRUE(host.Create(10, 10, 300, 100));
    ColouredStatic coloured;
    // Id 7 is what the parent's notice should report; SS_NOTIFY lets the static send click
    // notifications.
    ASSERT_TRUE(coloured.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 110, 40}, &host, 7));
    CStatic plain;
    ASSERT_TRUE(plain.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{150, 10, 250, 40}, &host, 8));
    // Invalidating and updating forces a paint now, so the captures below see the painted colours.
    host.Invalidate();
    host.UpdateWindow();
    // The static paints its background with what its parent answered to
    // WM_CTLCOLORSTATIC, and the parent answered with the child's brush.
    EXPECT_EQ(RGB(200, 30, 40), CaptureWindow(coloured).At(50, 15));
    // The plain static has no handler, so it keeps the default background colour.
    EXPECT_NE(RGB(200, 30, 40), CaptureWindow(plain).At(50, 15));

    // A command the control handles itself does not reach the parent.
    coloured.swallowCommands = true;
    // Sends the notification a click would produce, with the control's handle in lParam so the
    // parent can find the child object.
    host.SendMessage(WM_COMMAND, MAKEWPARAM(7, STN_CLICKED), reinterpret_cast<LPARAM>(coloured.m_hWnd));
    EXPECT_TRUE(host.notices.empty());
    coloured.swallowCommands = false;
    host.SendMessage(WM_COMMAND, MAKEWPARAM(7, STN_CLICKED), reinterpret_cast<LPARAM>(coloured.m_hWnd));
    ASSERT_EQ(1u, host.notices.size());
    // The id comes from the low word of wParam.
    EXPECT_EQ(7u, host.notices[0].id);
}

TEST(ToolTipCtrl, UpdatesTheTextOfATool)
{
    HostWindow host;
    ASSERT_TRUE(host.Create(10, 10, 200, 100));
    CButton button;
    ASSERT_TRUE(button.Create(L"b", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 30}, &host, 5));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&host));
    ASSERT_TRUE(tip.AddTool(&button, L"First"));
    // Changes the text of the tool that AddTool registered for the button.
    tip.UpdateTipText(L"Second", &button);

    wchar_t text[64] = L"poison";
    TOOLINFOW ti = {};
    // TTF_IDISHWND with the button's handle as uId and the host as hwnd addresses the tool that
    // AddTool registered for the button.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = host;
    ti.uId = reinterpret_cast<UINT_PTR>(button.m_hWnd);
    ti.lpszText = text;
    // TTM_GETTEXTW copies the tool's text into lpszText; wParam gives the buffer size in
    // characters.
    tip.SendMessage(TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(L"Second", text);
}

TEST(MessageBox, ShowsTheTextUnderTheApplicationsName)
{
    // The application's name becomes the message box caption, which the helper thread searches
    // for.
    CWinApp app(L"ControlsTest");
    std::wstring seen;
    // The message box is modal on this thread, so a second thread has to find it and close it.
    std::thread answer([&] {
        // 500 tries with 20 ms sleeps give the box about ten seconds to appear.
        for (int i = 0; i < 500; ++i)
        {
            // #32770 is the standard dialog class that message boxes use.
            HWND box = FindWindowW(L"#32770", L"ControlsTest");
            if (box != nullptr)
            {
                wchar_t text[128] = L"";
                GetDlgItemTextW(box, 0xFFFF, text, 128);
                seen = text;
                // Posting an IDOK command closes the box, and AfxMessageBox returns IDOK.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    EXPECT_EQ(IDOK, AfxMessageBox(L"Error loading bitmap"));
    // Joined before seen is read, so the string is no longer being written.
    answer.join();
    EXPECT_EQ(L"Error loading bitmap", seen);
}

TEST(Gdi, OwningWrappersDeleteAndDetachGivesUp)
{
    HGDIOBJ deleted = nullptr, kept = nullptr, replaced = nullptr;
    {
        CBrush brush(RGB(1, 2, 3));
        // The constructor creates the brush; the handle is kept to check that it is deleted at the
        // end of the scope.
        deleted = brush.m_hObject;
        CPen pen;
        ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(4, 5, 6)));
        // Detach hands over the handle and ownership, so the pen survives the scope and the test
        // deletes it itself.
        kept = pen.Detach();
        CBrush other(RGB(7, 8, 9));
        replaced = other.m_hObject;
        // Attach deletes the brush it held before taking the new one; GetObjectType returns 0 for
        // a deleted handle.
        other.Attach(CreateSolidBrush(RGB(9, 9, 9)));   // the first brush goes
        EXPECT_EQ(0u, GetObjectType(replaced));
    }
    EXPECT_EQ(0u, GetObjectType(deleted));
    EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), GetObjectType(kept));
    DeleteObject(kept);

    HDC memory = nullptr;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        // The memory DC belongs to the CDC and must be gone once the object leaves scope.
        memory = dc.m_hDC;
        EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(memory));
    }
    EXPECT_EQ(0u, GetObjectType(memory));
}

TEST(Gdi, SelectionsAndSavedStatesRestoreThemselves)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // The bitmap that a new memory DC starts with, against which the restore is checked.
    const HGDIOBJ originalBitmap = GetCurrentObject(dc, OBJ_BITMAP);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(dc, 4, 4));
    {
        // Select returns a guard that puts the previous object back when it leaves scope; Previous
        // reports that object.
        auto selected = dc.Select(bitmap);
        EXPECT_EQ(bitmap.m_hObject, GetCurrentObject(dc, OBJ_BITMAP));
        EXPECT_EQ(originalBitmap, selected.Previous());
    }
    EXPECT_EQ(originalBitmap, GetCurrentObject(dc, OBJ_BITMAP));

    dc.SetTextColor(RGB(1, 1, 1));
    {
        // The guard restores the saved DC state when it leaves scope, undoing both the colour and
        // the mode set inside.
        auto saved = dc.Save();
        dc.SetTextColor(RGB(2, 2, 2));
        dc.SetBkMode(TRANSPARENT);
    }
    EXPECT_EQ(RGB(1, 1, 1), dc.GetTextColor());
    // OPAQUE is the device context's default background mode.
    EXPECT_EQ(OPAQUE, dc.GetBkMode());
}

TEST(Gdi, PointFontHeightTruncatesToWholePixels)
{
    HDC screen = GetDC(nullptr);
    // The expected heights below hold only at 96 dots per inch.
    ASSERT_EQ(96, GetDeviceCaps(screen, LOGPIXELSY)) << "the cases are for 96 dots per inch";
    const struct
    {
        int tenths;
        int height;
    } cases[] = {{90, 12}, {100, 13}, {110, 14}};
    for (const auto& c : cases)
    {
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(c.tenths, L"Arial"));
        LOGFONTW lf = {};
        ASSERT_NE(0, font.GetLogFont(&lf));
        // A negative lfHeight asks for the character height rather than the cell height.
        EXPECT_EQ(-c.height, lf.lfHeight) << c.tenths;
        EXPECT_STREQ(L"Arial", lf.lfFaceName);
        // The character height the platform gives the font.
        HGDIOBJ old = SelectObject(screen, font);
        TEXTMETRICW tm = {};
        GetTextMetricsW(screen, &tm);
        SelectObject(screen, old);
        // tmHeight minus tmInternalLeading is the character height, which should equal the
        // requested pixels.
        EXPECT_EQ(c.height, tm.tmHeight - tm.tmInternalLeading) << c.tenths;
    }
    ReleaseDC(nullptr, screen);

    CFont tooLong;
    // The 41-character name is longer than LOGFONT's 31-character face field, so creation fails
    // and leaves no handle.
    EXPECT_FALSE(tooLong.CreatePointFont(90, L"A face name of more than thirty-one chars"));
    EXPECT_EQ(nullptr, tooLong.m_hObject);
}

TEST(String, LoadsFindsAndJoins)
{
    CString name;
    ASSERT_TRUE(name.LoadString(IDS_NAME));
    EXPECT_STREQ(L"Strandvue", name);
    CString missing(L"poison");
    // No string resource has id 999; the failed load empties the string instead of keeping
    // "poison".
    EXPECT_FALSE(missing.LoadString(999));
    EXPECT_TRUE(missing.IsEmpty());

    CString tabbed;
    ASSERT_TRUE(tabbed.LoadString(IDS_TABBED));
    // Tab at index 4, with "Right" starting right after it at 5.
    EXPECT_EQ(4, tabbed.Find(L'\t'));
    EXPECT_EQ(5, tabbed.Find(L"Right"));
    EXPECT_EQ(-1, tabbed.Find(L"\r\n"));
    // A start index past the end returns -1.
    EXPECT_EQ(-1, tabbed.Find(L'x', 99));

    CString title = name + CString(L" - Installation Wizard");
    EXPECT_STREQ(L"Strandvue - Installation Wizard", title);
    // The loaded name's 9 characters plus the 22 of the suffix give 31.
    EXPECT_EQ(31, title.GetLength());
}
