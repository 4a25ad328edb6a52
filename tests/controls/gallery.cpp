// Shows every skin control in every state on one window, for a screenshot.
//
// usage: gallery.exe READY_FILE DONE_FILE
// Once everything is drawn (the hover state needs the pointer on its button),
// the window's screen rectangle is written to READY_FILE as WxH+X+Y; the
// program ends when DONE_FILE appears, or after a minute.
#include <windows.h>

#include <stdio.h>

#include <memory>
#include <vector>
#include <string>

#include "controls/bmp_btn_ctrl.h"
#include "controls/skin_label.h"
#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

const COLORREF kTitleStrip = RGB(232, 232, 232);
const COLORREF kHeaderBlue = RGB(0, 56, 85);
const COLORREF kContentBlue = RGB(71, 93, 173);
const COLORREF kBottomGrey = RGB(89, 89, 89);
const int kWidth = 800;
const int kHeight = 560;

// The window face: bands like the wizard's, behind the controls.
class GalleryWindow : public CWnd
{
public:
    struct Band
    {
        int top, bottom;
        COLORREF colour;
    };
    std::vector<Band> bands;
    HFONT font = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_ERASEBKGND:
            return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font);
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }

    BOOL OnEraseBkgnd(HDC hdc)
    {
        CDCHandle dc(hdc);
        for (const Band& band : bands)
            dc.FillSolidRect(RECT{0, band.top, kWidth, band.bottom}, band.colour);
        return TRUE;
    }
};

class Gallery
{
public:
    bool Create();
    // Puts the pointer on the hover button and waits for its repaint.
    void ShowHover();
    RECT WindowRect() const
    {
        RECT rc;
        GetWindowRect(m_window, &rc);
        return rc;
    }

private:
    CBmpBtnCtrl& Button(DWORD type, const wchar_t* caption, int x, int y, int w = 100, int h = 20);
    CSkinLabel& Label(const wchar_t* text, int x, int y, int w, int h, DWORD style = SS_LEFT);
    // A small white caption naming what lies under it.
    void Caption(const wchar_t* text, int x, int y, int w = 150);

    GalleryWindow m_window;
    CFont m_font;
    std::vector<std::unique_ptr<CBmpBtnCtrl>> m_buttons;
    std::vector<std::unique_ptr<CSkinLabel>> m_labels;
    CBmpBtnCtrl* m_hover = nullptr;
    UINT m_nextID = 1000;
};

CBmpBtnCtrl& Gallery::Button(DWORD type, const wchar_t* caption, int x, int y, int w, int h)
{
    m_buttons.push_back(std::make_unique<CBmpBtnCtrl>());
    CBmpBtnCtrl& button = *m_buttons.back();
    button.Create(caption, WS_CHILD | WS_VISIBLE | type, RECT{x, y, x + w, y + h}, &m_window, m_nextID++);
    return button;
}

CSkinLabel& Gallery::Label(const wchar_t* text, int x, int y, int w, int h, DWORD style)
{
    m_labels.push_back(std::make_unique<CSkinLabel>());
    CSkinLabel& label = *m_labels.back();
    label.Create(text, WS_CHILD | WS_VISIBLE | style, RECT{x, y, x + w, y + h}, &m_window, m_nextID++);
    return label;
}

void Gallery::Caption(const wchar_t* text, int x, int y, int w)
{
    Label(text, x, y, w, 16)
        .SetFontName(L"Arial", 0)
        .SetFontSize(8)
        .SetTextColor(RGB(235, 235, 235))
        .SetTransparent(TRUE);
}

bool Gallery::Create()
{
    m_window.bands = {{0, 34, kTitleStrip},  {34, 36, RGB(196, 214, 60)}, {36, 130, kBottomGrey},
                      {130, 132, RGB(200, 200, 210)}, {132, 290, kContentBlue}, {290, 292, RGB(200, 200, 210)},
                      {292, kHeight, kHeaderBlue}};
    LOGFONTW lf = {};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"Arial");
    m_font.CreateFontIndirect(&lf);
    m_window.font = m_font;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    if (!m_window.CreateEx(WS_EX_TOPMOST, nullptr, L"Control gallery", WS_POPUP | WS_CLIPCHILDREN,
                           RECT{x, y, x + kWidth, y + kHeight}, nullptr, 0))
        return false;

    // Title strip: the wizard's title label, and the close tab's states.
    Label(L"Strandvue - Installation Wizard", 14, 9, 400, 18)
        .SetTextColor(0x55)
        .SetFontName(L"Arial", 0)
        .SetFontSize(11)
        .SetFontBold(TRUE)
        .SetTransparent(TRUE);
    const struct
    {
        const wchar_t* name;
        int x;
    } tabs[] = {{L"normal", 640}, {L"hover", 690}, {L"disabled", 740}};
    for (const auto& tab : tabs)
    {
        CBmpBtnCtrl& close = Button(BS_PUSHBUTTON, L"", tab.x, 9);
        close.SetBitmaps(IDB_TAB_NORMAL, IDB_TAB_NORMAL, IDB_TAB_HOVER, 0, IDB_TAB_DISABLED, 0);
        close.SizeToBitmap(0, 0);
        if (tab.x == 690)
            close.SendMessage(WM_MOUSEHOVER);   // shown as hovered without the pointer
        if (tab.x == 740)
            close.EnableWindow(FALSE);
    }

    // Push buttons on the grey bar.
    Caption(L"Push: normal", 30, 50);
    Caption(L"hover", 170, 50);
    Caption(L"pressed", 310, 50);
    Caption(L"disabled", 450, 50);
    Caption(L"resized (nine-grid)", 590, 50, 200);
    const struct
    {
        const wchar_t* caption;
        int x;
    } pushes[] = {{L"Install", 30}, {L"Finish", 170}, {L"Cancel", 310}, {L"Remove", 450}};
    for (const auto& push : pushes)
    {
        CBmpBtnCtrl& button = Button(BS_PUSHBUTTON, push.caption, push.x, 72);
        button.SetBitmaps(IDB_FACE_NORMAL, IDB_FACE_PRESSED, IDB_FACE_HOVER, 0, 0, 0);
        button.SizeToBitmap(0, 0);
        if (push.x == 170)
            m_hover = &button;
        if (push.x == 310)
            button.SetState(TRUE);
        if (push.x == 450)
            button.EnableWindow(FALSE);
    }
    CBmpBtnCtrl& wide = Button(BS_PUSHBUTTON, L"Stretched to 170 x 30", 590, 68, 170, 30);
    wide.SetBitmaps(IDB_FACE_NORMAL, IDB_FACE_PRESSED, IDB_FACE_HOVER, 0, 0, 0);

    // Check boxes and radios on the content blue.
    Caption(L"Check box: unchecked", 30, 140);
    Caption(L"checked", 280, 140);
    Caption(L"disabled", 530, 140);
    Caption(L"disabled and checked (falls back)", 30, 210, 250);
    Caption(L"radio (9-point Arial)", 280, 210);
    Caption(L"focused", 530, 210);
    const struct
    {
        DWORD type;
        const wchar_t* caption;
        int x, y;
        int check;
        bool enabled;
        bool focus;
    } boxes[] = {
        {BS_AUTOCHECKBOX, L"Launch the application now", 30, 160, 0, true, false},
        {BS_AUTOCHECKBOX, L"Launch the application now", 280, 160, 1, true, false},
        {BS_AUTOCHECKBOX, L"Launch the application now", 530, 160, 0, false, false},
        {BS_AUTOCHECKBOX, L"Launch the application now", 30, 230, 1, false, false},
        {BS_AUTORADIOBUTTON, L"Restart the computer now", 280, 230, 1, true, false},
        {BS_AUTOCHECKBOX | WS_TABSTOP, L"Launch the application now", 530, 230, 0, true, true},
    };
    for (const auto& box : boxes)
    {
        CBmpBtnCtrl& button = Button(box.type, box.caption, box.x, box.y, 220, 16);
        button.SetBitmaps(IDB_BOX_OFF, IDB_BOX_OFF, IDB_BOX_OFF, IDB_BOX_ON, 0, 0);
        button.SizeToBitmap(0, 0);
        button.SetCheck(box.check);
        if (!box.enabled)
            button.EnableWindow(FALSE);
        if (box.focus)
            ::SetFocus(button);
    }

    // Labels on the dark band.
    Caption(L"Label: transparent", 30, 300);
    Caption(L"solid", 230, 300);
    Caption(L"gradient", 430, 300);
    Caption(L"default", 630, 300);
    Label(L"Transparent text", 30, 320, 180, 30)
        .SetFontName(L"Arial", 0)
        .SetFontSize(12)
        .SetFontBold(TRUE)
        .SetTextColor(RGB(255, 255, 255))
        .SetTransparent(TRUE);
    Label(L"Solid background", 230, 320, 180, 30, SS_CENTER)
        .SetFontName(L"Arial", 0)
        .SetFontSize(12)
        .SetTextColor(RGB(255, 230, 80))
        .SetBkColor(RGB(30, 30, 30));
    Label(L"Gradient", 430, 320, 180, 30, SS_CENTERIMAGE)
        .SetFontName(L"Arial", 0)
        .SetFontSize(12)
        .SetFontBold(TRUE)
        .SetTextColor(RGB(255, 255, 255))
        .SetBkColor(RGB(0, 0, 0), RGB(90, 170, 255), TRUE);
    Label(L"Default look", 630, 320, 140, 30);

    Caption(L"3D text", 30, 370);
    Caption(L"link (notifies)", 230, 370);
    Caption(L"blinking", 430, 370);
    Caption(L"rotated 90, from the centre", 600, 370, 190);
    Label(L"Embossed", 30, 390, 180, 40)
        .SetFontName(L"Arial", 0)
        .SetFontSize(18)
        .SetFontBold(TRUE)
        .SetTextColor(RGB(40, 40, 40))
        .SetText3DColor(RGB(230, 230, 230))
        .SetText3D(TRUE, TRUE)
        .SetBkColor(RGB(150, 160, 180));
    CSkinLabel& link = Label(L"www.example.com", 230, 390, 180, 24);
    link.SetFontName(L"Arial", 0)
        .SetFontSize(11)
        .SetFontUnderline(TRUE)
        .SetTextColor(RGB(120, 190, 255))
        .SetTransparent(TRUE)
        .SetLinkCursor(LoadCursorW(nullptr, IDC_HAND))
        .SetLink(TRUE, TRUE);
    Label(L"Blinking", 430, 390, 140, 30, SS_CENTERIMAGE)
        .SetFontName(L"Arial", 0)
        .SetFontSize(12)
        .SetFontBold(TRUE)
        .SetTextColor(RGB(255, 80, 80))
        .SetBkColor(RGB(20, 20, 20))
        .FlashText(TRUE);
    Label(L"Rotated", 640, 390, 120, 160)
        .SetFontName(L"Arial", 0)
        .SetFontSize(12)
        .SetFontBold(TRUE)
        .SetTextColor(RGB(255, 255, 255))
        .SetBkColor(RGB(40, 70, 120))
        .SetRotation(90, TRUE);

    Caption(L"sunken, bordered", 30, 450);
    Label(L"Sunken", 30, 470, 120, 24, SS_CENTERIMAGE).SetSunken(TRUE);
    Label(L"Bordered", 170, 470, 120, 24, SS_CENTERIMAGE).SetBorder(TRUE);

    m_window.ShowWindow(SW_SHOWNORMAL);
    m_window.UpdateWindow();
    return true;
}

void Gallery::ShowHover()
{
    MoveMouse(CentreOf(*m_hover));
    // The hover picture shows once the platform reports the pointer at rest.
    PumpUntil([&] { return CaptureWindow(*m_hover).At(55, 11) != CaptureWindow(*m_buttons[3]).At(55, 11); },
              3000);
    Pump(200);
}

bool Exists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (__argc < 3)
        return 2;
    const wchar_t* readyFile = __wargv[1];
    const wchar_t* doneFile = __wargv[2];
    Gallery gallery;
    if (!gallery.Create())
        return 1;
    Pump(300);
    gallery.ShowHover();

    // Ready: written whole, then renamed, so the reader never sees half.
    const RECT rc = gallery.WindowRect();
    std::wstring partial = std::wstring(readyFile) + L".part";
    FILE* f = _wfopen(partial.c_str(), L"w");
    if (f == nullptr)
        return 1;
    fprintf(f, "%ldx%ld+%ld+%ld\n", rc.right - rc.left, rc.bottom - rc.top, rc.left, rc.top);
    fclose(f);
    MoveFileW(partial.c_str(), readyFile);

    PumpUntil([&] { return Exists(doneFile); }, 60000);
    return 0;
}
