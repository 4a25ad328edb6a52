// The program's own resources, read from the built setup.exe as the platform
// hands them out: the wizard's dialog template, the pictures with the colours
// the layout lies on and the colour key only at the corners, the icon.
#include "app/language_library.h"
#include "res/resource.h"
#include "tests/resources/libraries.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- resources

struct Raw
{
    // Points into the loaded module's resource data rather than a copy, so it stays valid only
    // while s_program is loaded; both fields stay null and zero when the resource is missing.
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// Returns an empty Raw when the resource is absent, so callers check the size, or let the reader's
// bounds checks fail, before reading.
Raw FindRaw(HINSTANCE module, LPCWSTR type, UINT id)
{
    Raw raw;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr)
        return raw;
    HGLOBAL loaded = LoadResource(module, found);
    raw.data = static_cast<const BYTE*>(LockResource(loaded));
    raw.size = SizeofResource(module, found);
    return raw;
}

// Loads setup.exe once for the whole suite as data, and every TEST_F reads its resources through
// the shared s_program.
class ProgramResources : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A failed load leaves s_program null; SetUp then fails each test with the path, rather
        // than the suite stopping with no message.
        s_program = LoadLibraryAsData(SetupProgramFile().c_str());
    }
    static void TearDownTestSuite()
    {
        if (s_program != nullptr)
            FreeLibrary(s_program);
        // Reset so that a repeated run of the suite loads the file again instead of using a freed
        // handle.
        s_program = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_program) << "cannot load " << SetupProgramFile().c_str();
    }
    static HINSTANCE s_program;
};

HINSTANCE ProgramResources::s_program = nullptr;

// ---------------------------------------------------------------- dialog template

struct DialogItem
{
    // Fields of one extended item template, in the order they appear in the resource; the help ID
    // is skipped.
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::wstring windowClass;
    std::wstring text;
};

// Header fields of an extended dialog template; the font fields stay zero unless the style asks
// for a font.
struct DialogTemplate
{
    WORD version = 0, signature = 0;
    DWORD exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring menu, windowClass, title;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring typeface;
    std::vector<DialogItem> items;
};

// Reads an extended dialog template; the predefined classes given by ordinal
// are named as the platform names them.
class TemplateReader
{
public:
    // Reading starts at the template's first byte; an empty Raw makes m_p equal m_end, so the
    // first read fails and Read returns false.
    explicit TemplateReader(Raw raw) : m_p(raw.data), m_end(raw.data + raw.size) {}

    bool Read(DialogTemplate& t)
    {
        WORD items = 0;
        // Fields in stored order: version, signature, a 4-byte help ID that is skipped, both
        // styles, the item count, the position and size, then menu, class and title.
        if (!Word(t.version) || !Word(t.signature) || !Skip(4) || !Dword(t.exStyle) || !Dword(t.style) ||
            !Word(items) || !Short(t.x) || !Short(t.y) || !Short(t.cx) || !Short(t.cy) ||
            !NameOrOrdinal(t.menu) || !NameOrOrdinal(t.windowClass) || !String(t.title))
            return false;
        // The font block exists only when the style carries DS_SETFONT or DS_SHELLFONT; reading it
        // otherwise would shift every later field.
        if ((t.style & (DS_SETFONT | DS_SHELLFONT)) != 0)
        {
            if (!Word(t.pointSize) || !Word(t.weight) || !Byte(t.italic) || !Byte(t.charset) ||
                !String(t.typeface))
                return false;
        }
        for (WORD i = 0; i < items; ++i)
        {
            DialogItem item;
            WORD extra = 0;
            // Each item starts on a 4-byte boundary, so Align comes first; extra is the byte count
            // of the item's creation data, which is skipped.
            if (!Align() || !Skip(4) || !Dword(item.exStyle) || !Dword(item.style) || !Short(item.x) ||
                !Short(item.y) || !Short(item.cx) || !Short(item.cy) || !Dword(item.id) ||
                !NameOrOrdinal(item.windowClass) || !NameOrOrdinal(item.text) || !Word(extra) || !Skip(extra))
                return false;
            t.items.push_back(item);
        }
        return true;
    }

private:
    template <typename T>
    bool Get(T& value)
    {
        // Every read is bounds-checked, and memcpy copies the value so an unaligned position does
        // not matter.
        if (m_end - m_p < static_cast<ptrdiff_t>(sizeof(T)))
            return false;
        memcpy(&value, m_p, sizeof(T));
        m_p += sizeof(T);
        return true;
    }
    bool Byte(BYTE& v) { return Get(v); }
    bool Word(WORD& v) { return Get(v); }
    bool Short(short& v) { return Get(v); }
    bool Dword(DWORD& v) { return Get(v); }
    bool Skip(size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n)
            return false;
        m_p += n;
        return true;
    }
    bool Align()
    {
        // Aligns the absolute address, which equals alignment within the template as long as the
        // template starts on a 4-byte boundary; an address ending in 6 gives offset 2 and skips 2
        // bytes.
        size_t offset = reinterpret_cast<uintptr_t>(m_p) & 3;
        return offset == 0 || Skip(4 - offset);
    }
    bool String(std::wstring& s)
    {
        s.clear();
        // Reads UTF-16 units up to the zero terminator; running out of bytes first returns false.
        for (WORD c = 0;;)
        {
            if (!Word(c))
                return false;
            if (c == 0)
                return true;
            s.push_back(static_cast<wchar_t>(c));
        }
    }
    bool NameOrOrdinal(std::wstring& s)
    {
        WORD first = 0;
        // Peeks at the first unit without advancing, since a plain string must be read from this
        // same position.
        if (m_end - m_p < 2)
            return false;
        memcpy(&first, m_p, 2);
        // Anything but 0xFFFF is a string; a lone zero unit yields the empty string the tests
        // expect for menu, class and title.
        if (first != 0xFFFF)
            return String(s);
        WORD ordinal = 0;
        if (!Skip(2) || !Word(ordinal))
            return false;
        switch (ordinal)
        {
        case 0x0080: s = L"Button"; break;
        case 0x0081: s = L"Edit"; break;
        case 0x0082: s = L"Static"; break;
        // Any ordinal other than the three predefined classes keeps its number, for example 0x0085
        // becomes "#133", so it cannot equal an expected class name.
        default: s = L"#" + std::to_wstring(ordinal); break;
        }
        return true;
    }

    const BYTE* m_p;
    const BYTE* m_end;
};

bool SameClass(const std::wstring& a, const std::wstring& b)
{
    // Case-insensitive, so the template's "Button" matches however GetClassNameW spells the class.
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Position and size are in dialog units, as stored in the template.
struct ExpectedItem
{
    DWORD id;
    const wchar_t* windowClass;
    DWORD kind;   // style bits beyond WS_CHILD | WS_VISIBLE
    short x, y, cx, cy;
    const wchar_t* text;
};

// In template order, which is also the Z order and the tab order. The
// progress bar is not among them: the wizard makes it when the work starts.
const ExpectedItem kItems[] = {
    {IDOK, L"Button", BS_PUSHBUTTON | WS_TABSTOP, 135, 158, 50, 14, L""},
    {IDCANCEL, L"Button", BS_PUSHBUTTON | WS_TABSTOP, 230, 158, 50, 14, L""},
    {IDC_STATUS, L"Static", SS_LEFT | SS_NOPREFIX, 24, 39, 204, 23, L""},
    {IDC_INSTALL, L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 68, 158, 50, 14, L""},
    {IDC_DETAIL, L"Static", SS_LEFT | SS_NOPREFIX, 23, 71, 207, 29, L""},
    {IDC_CLOSE, L"Button", BS_PUSHBUTTON, 249, 7, 31, 13, L""},
    {IDC_TITLE, L"Static", SS_LEFT | SS_NOPREFIX, 20, 7, 208, 16, L""},
    {IDC_LAUNCH, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 23, 128, 180, 12, L""},
};

TEST_F(ProgramResources, WizardTemplateIsABorderlessTaskbarWindow)
{
    DialogTemplate t;
    ASSERT_TRUE(TemplateReader(FindRaw(s_program, RT_DIALOG, IDD_SETUP_DIALOG)).Read(t));
    EXPECT_EQ(1, t.version);
    EXPECT_EQ(0xFFFF, t.signature) << "an extended template";
    // The whole style must match exactly: with no caption, system menu or frame bits the window is
    // borderless, and WS_EX_APPWINDOW below puts it on the taskbar.
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_VISIBLE | DS_SETFONT), t.style);
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), t.exStyle);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(0, t.y);
    EXPECT_EQ(287, t.cx);
    EXPECT_EQ(179, t.cy);
    EXPECT_EQ(L"", t.menu);
    EXPECT_EQ(L"", t.windowClass);
    EXPECT_EQ(L"", t.title);
    EXPECT_EQ(9, t.pointSize);
    EXPECT_EQ(0, t.weight);
    EXPECT_EQ(0, t.italic);
    // 1 is DEFAULT_CHARSET.
    EXPECT_EQ(1, t.charset);
    EXPECT_EQ(L"System", t.typeface);
}

TEST_F(ProgramResources, WizardTemplateControlsInOrder)
{
    DialogTemplate t;
    ASSERT_TRUE(TemplateReader(FindRaw(s_program, RT_DIALOG, IDD_SETUP_DIALOG)).Read(t));
    // The counts are asserted first so the loop below cannot index past kItems.
    ASSERT_EQ(std::size(kItems), t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i)
    {
        const DialogItem& got = t.items[i];
        const ExpectedItem& want = kItems[i];
        SCOPED_TRACE(::testing::Message() << "control " << i + 1 << ", ID " << want.id);
        EXPECT_EQ(want.id, got.id);
        EXPECT_TRUE(SameClass(want.windowClass, got.windowClass)) << got.windowClass.c_str();
        // The style is compared whole, so any extra bit on a control, such as WS_DISABLED or
        // WS_GROUP, fails just as a missing one does.
        EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_VISIBLE) | want.kind, got.style) << std::hex << got.style;
        EXPECT_EQ(0u, got.exStyle);
        EXPECT_EQ(want.x, got.x);
        EXPECT_EQ(want.y, got.y);
        EXPECT_EQ(want.cx, got.cx);
        EXPECT_EQ(want.cy, got.cy);
        EXPECT_EQ(want.text, got.text);
    }
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // Answering TRUE to WM_INITDIALOG lets the platform set the default focus; every other message
    // is left to default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The platform builds the window from the template: its frame, and each
// control of the right class in template order. It needs no class of the
// common controls library.
TEST_F(ProgramResources, WizardTemplateCreatesItsWindow)
{
    Raw raw = FindRaw(s_program, RT_DIALOG, IDD_SETUP_DIALOG);
    ASSERT_NE(nullptr, raw.data);
    // The template bytes come straight from the data-loaded setup.exe, while the instance is the
    // test program's own, and the dialog is made modeless with no owner.
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(raw.data),
                                             nullptr, PlainDialogProc, 0);
    ASSERT_NE(nullptr, dialog) << "error " << GetLastError();

    LONG style = GetWindowLongW(dialog, GWL_STYLE);
    // None of the frame bits may be set on the created window, whatever the platform adds on its
    // own.
    EXPECT_EQ(0, style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER)) << std::hex << style;
    EXPECT_NE(0, GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    RECT window = {}, client = {};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // Without a non-client area the client rectangle starts at 0,0 and spans the whole window.
    EXPECT_EQ(window.right - window.left, client.right) << "no frame around the client area";
    EXPECT_EQ(window.bottom - window.top, client.bottom);

    // GW_CHILD gives the top of the Z order and GW_HWNDNEXT walks down it, which matches the
    // template order.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ExpectedItem& want : kItems)
    {
        SCOPED_TRACE(::testing::Message() << "ID " << want.id);
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(want.id, static_cast<DWORD>(GetDlgCtrlID(child)));
        wchar_t name[64] = L"";
        GetClassNameW(child, name, 64);
        EXPECT_TRUE(SameClass(want.windowClass, name)) << name;
        EXPECT_TRUE(IsWindowVisible(child));
        EXPECT_EQ((want.kind & WS_TABSTOP) != 0, (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0);
        // Position and size are converted from dialog units one by one.
        RECT expected = {want.x, want.y, want.cx, want.cy};
        // MapDialogRect converts each of the four values separately, so right and bottom come out
        // as the width and height in pixels, not as a corner.
        MapDialogRect(dialog, &expected);
        RECT placed = {};
        GetWindowRect(child, &placed);
        // Converts both screen corners of the control into the dialog's client coordinates, so
        // they compare with the mapped template values.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(expected.left, placed.left);
        EXPECT_EQ(expected.top, placed.top);
        EXPECT_EQ(expected.right, placed.right - placed.left);
        EXPECT_EQ(expected.bottom, placed.bottom - placed.top);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // After the eighth control there must be no further sibling.
    EXPECT_EQ(nullptr, child) << "no control beyond the eight";
    DestroyWindow(dialog);
}

TEST_F(ProgramResources, NoManifest)
{
    // A manifest would change the version the platform reports to the program.
    EXPECT_EQ(nullptr, FindResourceW(s_program, MAKEINTRESOURCEW(1), RT_MANIFEST));
    // Neither the process manifest ID nor the isolation-aware ID may be present.
    EXPECT_EQ(nullptr, FindResourceW(s_program, MAKEINTRESOURCEW(2), RT_MANIFEST));
}

// ---------------------------------------------------------------- pictures

struct Rgb
{
    // Signed ints, so channel differences can go negative before std::abs.
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The colour key that marks the cut-away corners.
const Rgb kMagenta = {255, 0, 255};
const Rgb kOutline = {56, 55, 61};
const Rgb kHeader = {0, 56, 85};
// The plain content blue, whose luminance works out to 95 (71*299 + 93*587 + 173*114 = 95542,
// divided by 1000).
const Rgb kContent = {71, 93, 173};

// A bitmap as LoadBitmapW gives it to the program, read back pixel by pixel.
struct Picture
{
    int width = 0, height = 0;
    // Filled by LoadPicture from a 32-bit top-down request, so row y starts at y * width.
    std::vector<DWORD> pixels;   // top-down, 0x00RRGGBB

    // No bounds check: callers assert the size first. For example 0x00475DAD splits into (71, 93,
    // 173), which is kContent.
    Rgb At(int x, int y) const
    {
        DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
};

Picture LoadPicture(HINSTANCE module, UINT id)
{
    Picture picture;
    // LoadBitmapW gives a bitmap compatible with the display, so the pixel values read back are
    // those the program itself would draw.
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    if (bitmap == nullptr)
        return picture;
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof(request.bmiHeader);
    request.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks GetDIBits for top-down rows, matching At's indexing.
    request.bmiHeader.biHeight = -info.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    // Only a full read is kept; otherwise the picture stays 0 by 0 with no pixels, and the
    // callers' width asserts fail before At is used.
    if (rows == info.bmHeight)
    {
        picture.width = info.bmWidth;
        picture.height = info.bmHeight;
        picture.pixels.swap(pixels);
    }
    return picture;
}

int Luminance(const Rgb& c)
{
    // Integer weights of 299, 587 and 114 per thousand, so the result runs from 0 to 255.
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

bool IsNeutralGrey(const Rgb& c, int tolerance)
{
    // All three pairwise differences must be within tolerance; a tolerance of 0 demands r == g ==
    // b.
    return std::abs(c.r - c.g) <= tolerance && std::abs(c.g - c.b) <= tolerance && std::abs(c.r - c.b) <= tolerance;
}

bool IsYellowGreen(const Rgb& c)
{
    // For example (180, 200, 60) passes: green is at least 150, red is at least 100 and below
    // green, and 60 + 80 = 140 is below 200.
    return c.g >= 150 && c.r >= 100 && c.r < c.g && c.b + 80 < c.g;
}

struct StoredSize
{
    UINT id;
    int width, height, bits;
};

// Checks the stored resource header and then the bitmap LoadBitmapW builds, so both the stored and
// the loaded sizes match.
TEST_F(ProgramResources, PicturesHaveTheirSizesAndDepths)
{
    const StoredSize kSizes[] = {
        {IDB_BACKGROUND, 584, 411, 24},     {IDB_BUTTON_NORMAL, 111, 22, 24}, {IDB_BUTTON_PRESSED, 111, 22, 24},
        {IDB_BUTTON_HOVER, 111, 22, 24},    {IDB_CLOSE_NORMAL, 20, 17, 32},   {IDB_CLOSE_HOVER, 20, 17, 32},
        {IDB_CLOSE_DISABLED, 20, 17, 24},   {IDB_CHECK_OFF, 21, 24, 24},      {IDB_CHECK_ON, 21, 24, 24},
    };
    for (const StoredSize& want : kSizes)
    {
        SCOPED_TRACE(::testing::Message() << "bitmap " << want.id);
        Raw raw = FindRaw(s_program, RT_BITMAP, want.id);
        // An RT_BITMAP resource starts directly with its BITMAPINFOHEADER; biHeight is taken
        // absolute because a stored bitmap can run bottom-up or top-down.
        ASSERT_GE(raw.size, sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        memcpy(&header, raw.data, sizeof(header));
        EXPECT_EQ(want.width, header.biWidth);
        EXPECT_EQ(want.height, std::abs(header.biHeight));
        EXPECT_EQ(want.bits, header.biBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);

        HBITMAP loaded = LoadBitmapW(s_program, MAKEINTRESOURCEW(want.id));
        ASSERT_NE(nullptr, loaded);
        BITMAP info = {};
        GetObjectW(loaded, sizeof(info), &info);
        EXPECT_EQ(want.width, info.bmWidth);
        EXPECT_EQ(want.height, info.bmHeight);
        DeleteObject(loaded);
    }
}

// Magenta pixels at the left and the right end of each corner row.
struct CornerRow
{
    // left and right count the magenta pixels at each end of a row; a row that is not listed has
    // none.
    int row, left, right;
};
// The top eight rows hold 36 key pixels and the bottom eight 35, which gives the total of 71
// checked below.
const CornerRow kCorners[] = {
    {0, 6, 7},   {1, 4, 5},   {2, 2, 3},   {3, 1, 2},   {4, 1, 2},   {5, 0, 1},   {6, 0, 1},   {7, 0, 1},
    {403, 0, 1}, {404, 1, 1}, {405, 1, 1}, {406, 1, 2}, {407, 2, 2}, {408, 2, 3}, {409, 3, 4}, {410, 5, 6},
};

TEST_F(ProgramResources, ColourKeyOnlyAtTheRoundedCorners)
{
    Picture face = LoadPicture(s_program, IDB_BACKGROUND);
    ASSERT_EQ(584, face.width);
    ASSERT_EQ(411, face.height);
    int total = 0;
    for (int y = 0; y < face.height; ++y)
    {
        int left = 0, right = 0;
        // Rows missing from kCorners keep 0 and 0, so no magenta is allowed anywhere in them.
        for (const CornerRow& corner : kCorners)
        {
            if (corner.row == y)
            {
                left = corner.left;
                right = corner.right;
            }
        }
        for (int x = 0; x < face.width; ++x)
        {
            // For row 0 (6, 7) this makes x 0 to 5 and 577 to 583 magenta, since 584 - 7 = 577,
            // and every other pixel of the row not magenta.
            bool cut = x < left || x >= face.width - right;
            bool magenta = face.At(x, y) == kMagenta;
            total += magenta ? 1 : 0;
            EXPECT_EQ(cut, magenta) << "pixel " << x << "," << y << " is " << face.At(x, y);
        }
    }
    // A second check that the table and the picture agree on the key's extent: 36 + 35.
    EXPECT_EQ(71, total);
}

// Every pixel of a rectangle (inclusive bounds) has exactly the colour.
void ExpectArea(const Picture& face, int left, int top, int right, int bottom, const Rgb& colour, const char* what)
{
    // Only the first three wrong pixels are reported one by one, so a wrong fill of a large area
    // does not flood the output; the count still reports them all.
    int wrong = 0;
    for (int y = top; y <= bottom; ++y)
    {
        for (int x = left; x <= right; ++x)
        {
            if (face.At(x, y) != colour && ++wrong <= 3)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << face.At(x, y) << ", not " << colour;
        }
    }
    EXPECT_EQ(0, wrong) << what;
}

TEST_F(ProgramResources, WindowFaceColoursWhereTheControlsLie)
{
    Picture face = LoadPicture(s_program, IDB_BACKGROUND);
    ASSERT_EQ(584, face.width);

    // The dark outline along the top and down both sides.
    for (int x = 8; x < 576; x += 37)
        EXPECT_EQ(kOutline, face.At(x, 0)) << "column " << x;
    // Samples every 29th row down both edge columns, 0 and 583.
    for (int y = 8; y < 403; y += 29)
    {
        EXPECT_EQ(kOutline, face.At(0, y)) << "row " << y;
        EXPECT_EQ(kOutline, face.At(583, y)) << "row " << y;
    }

    // The title strip behind the dark red title: light grey, fading down.
    for (int x : {14, 200, 400, 537})
    {
        Rgb top = face.At(x, 1), bottom = face.At(x, 29);
        // Near the top the green channel must sit within 3 of 237 and near row 29 within 3 of 217,
        // with the channels within 2 of each other.
        EXPECT_TRUE(IsNeutralGrey(top, 2) && std::abs(top.g - 237) <= 3) << "column " << x << ": " << top;
        EXPECT_TRUE(IsNeutralGrey(bottom, 2) && std::abs(bottom.g - 217) <= 3) << "column " << x << ": " << bottom;
        // Green may never rise from one row to the next, so the strip only darkens or stays level
        // going down.
        for (int y = 2; y <= 29; ++y)
            EXPECT_LE(face.At(x, y).g, face.At(x, y - 1).g) << "column " << x << " row " << y;
    }

    // The yellow-green tab and, where the close button lies, its green X.
    for (int y = 3; y <= 28; y += 5)
    {
        EXPECT_TRUE(IsYellowGreen(face.At(577, y))) << "row " << y << ": " << face.At(577, y);
        // Column 545 lies under the tab's rounded corner above row 8, so it is checked only from
        // there down.
        if (y >= 8)   // below the tab's rounded corner
        {
            EXPECT_TRUE(IsYellowGreen(face.At(545, y))) << "row " << y << ": " << face.At(545, y);
        }
    }
    EXPECT_TRUE(IsYellowGreen(face.At(553, 12))) << face.At(553, 12);
    // The close button is drawn at (552, 11) and is 20 by 17, so this is its middle pixel (10, 8),
    // the centre of the X.
    Rgb cross = face.At(552 + 10, 11 + 8);
    EXPECT_TRUE(cross.g > cross.r + 40 && cross.g > cross.b + 40 && cross.g < 160) << "centre of the X: " << cross;

    // The header band behind the white status headline.
    ExpectArea(face, 11, 44, 571, 90, kHeader, "header band");

    // The separator under it is light.
    for (int x = 11; x <= 571; x += 40)
    {
        // With kContent at 95, both separator rows must exceed 135.
        EXPECT_GT(Luminance(face.At(x, 91)), Luminance(kContent) + 40) << "column " << x;
        EXPECT_GT(Luminance(face.At(x, 92)), Luminance(kContent) + 40) << "column " << x;
    }

    // Plain blue behind the detail text, the check box and the progress bar:
    // the check box fills its own background with exactly this colour.
    ExpectArea(face, 190, 93, 571, 369, kContent, "content area");

    // The picture panel: lighter than the content, with a light edge, and a
    // picture on it rather than a plain fill.
    for (int y = 100; y <= 360; y += 52)
    {
        // Samples the panel at column 14, its light edge at column 188 and column 189 beside it.
        EXPECT_GT(Luminance(face.At(14, y)), Luminance(kContent)) << "row " << y;
        EXPECT_GT(Luminance(face.At(188, y)), Luminance(kContent) + 40) << "row " << y;
        EXPECT_GT(Luminance(face.At(189, y)), Luminance(kContent)) << "row " << y;
    }
    std::vector<DWORD> colours;
    // Gathers the 177 by 277 panel pixels and counts their distinct values after sorting; a plain
    // fill would give one.
    for (int y = 93; y <= 369; ++y)
        for (int x = 11; x <= 187; ++x)
            colours.push_back(face.pixels[static_cast<size_t>(y) * face.width + x]);
    std::sort(colours.begin(), colours.end());
    size_t distinct = static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
    EXPECT_GT(distinct, 500u) << "the panel shows pictures";

    // The dark grey bar behind the text buttons.
    for (int y = 380; y <= 401; ++y)
    {
        for (int x = 300; x <= 575; ++x)
        {
            Rgb c = face.At(x, y);
            // Every bar pixel must have r == g == b with a value from 80 to 100; the test stops at
            // the first wrong one to keep the output short.
            if (!IsNeutralGrey(c, 0) || c.g < 80 || c.g > 100)
            {
                ADD_FAILURE() << "bottom bar pixel " << x << "," << y << " is " << c;
                return;
            }
        }
    }
}

// The close button is drawn over the tab at the close button's place; all
// its states show the tab there, so the button does not stand out from it.
TEST_F(ProgramResources, CloseButtonPicturesMatchTheTab)
{
    Picture face = LoadPicture(s_program, IDB_BACKGROUND);
    Picture normal = LoadPicture(s_program, IDB_CLOSE_NORMAL);
    Picture hover = LoadPicture(s_program, IDB_CLOSE_HOVER);
    Picture disabled = LoadPicture(s_program, IDB_CLOSE_DISABLED);
    ASSERT_EQ(584, face.width);
    ASSERT_EQ(20, normal.width);
    ASSERT_EQ(20, hover.width);
    ASSERT_EQ(20, disabled.width);

    // Every pixel of the normal state must equal the face at the button's place; ASSERT_EQ stops
    // at the first difference.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(face.At(552 + x, 11 + y), normal.At(x, y)) << "pixel " << x << "," << y;

    for (const Picture* state : {&hover, &disabled})
    {
        // Only the 2 by 2 blocks at the four corners are compared, because the middle with the X
        // differs from state to state.
        for (int y : {0, 1, 15, 16})
            for (int x : {0, 1, 18, 19})
                EXPECT_EQ(normal.At(x, y), state->At(x, y)) << "pixel " << x << "," << y;
    }
    Rgb hot = hover.At(10, 8), grey = disabled.At(10, 8);
    EXPECT_TRUE(hot.r > 180 && hot.g < 130 && hot.b < 80) << "orange-red X: " << hot;
    EXPECT_TRUE(IsNeutralGrey(grey, 16) && grey.g > 90 && grey.g < 200) << "grey X: " << grey;
}

// The text buttons lie at (312, 380) and (451, 380); their corners take the
// bar's grey so the rounded ends blend into it.
TEST_F(ProgramResources, TextButtonsBlendIntoTheBottomBar)
{
    Picture face = LoadPicture(s_program, IDB_BACKGROUND);
    ASSERT_EQ(584, face.width);
    const UINT kButtons[] = {IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_HOVER};
    for (UINT id : kButtons)
    {
        Picture button = LoadPicture(s_program, id);
        ASSERT_EQ(111, button.width) << id;
        for (int placeX : {312, 451})
        {
            // The four corners (0,0), (110,0), (0,21) and (110,21) of the 111 by 22 button are
            // compared with the face at row 380 and each button's column.
            for (int y : {0, 21})
                for (int x : {0, 110})
                    EXPECT_EQ(face.At(placeX + x, 380 + y), button.At(x, y))
                        << "bitmap " << id << " corner " << x << "," << y << " at " << placeX;
        }
        // White captions are drawn on the face: it must stay darker than them.
        EXPECT_LT(Luminance(button.At(55, 11)), 200) << "bitmap " << id << ": " << button.At(55, 11);
    }
    Rgb normal = LoadPicture(s_program, IDB_BUTTON_NORMAL).At(55, 11);
    Rgb pressed = LoadPicture(s_program, IDB_BUTTON_PRESSED).At(55, 11);
    Picture hover = LoadPicture(s_program, IDB_BUTTON_HOVER);
    EXPECT_GT(normal.b, normal.r + 20) << "grey-blue: " << normal;
    EXPECT_TRUE(IsNeutralGrey(pressed, 10) && Luminance(pressed) > Luminance(normal)) << "light grey: " << pressed;
    EXPECT_GT(hover.At(55, 11).b, hover.At(55, 11).r + 20) << "blue-grey: " << hover.At(55, 11);
    // Two points far apart on the hover face must have the same colour.
    EXPECT_EQ(hover.At(20, 6), hover.At(90, 16)) << "the hover face is flat";
}

TEST_F(ProgramResources, CheckBoxPicturesSitOnTheContentBlue)
{
    Picture off = LoadPicture(s_program, IDB_CHECK_OFF);
    Picture on = LoadPicture(s_program, IDB_CHECK_ON);
    ASSERT_EQ(21, off.width);
    ASSERT_EQ(21, on.width);
    for (const Picture* box : {&off, &on})
    {
        // The whole outer ring of the 21 by 24 box must be the content blue.
        for (int x = 0; x < 21; ++x)
        {
            EXPECT_EQ(kContent, box->At(x, 0)) << "column " << x;
            EXPECT_EQ(kContent, box->At(x, 23)) << "column " << x;
        }
        for (int y = 0; y < 24; ++y)
        {
            EXPECT_EQ(kContent, box->At(0, y)) << "row " << y;
            EXPECT_EQ(kContent, box->At(20, y)) << "row " << y;
        }
    }
    // Counts the pixels whose brightest channel is below 60.
    auto darkPixels = [](const Picture& p) {
        int count = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                count += std::max({p.At(x, y).r, p.At(x, y).g, p.At(x, y).b}) < 60 ? 1 : 0;
        return count;
    };
    Rgb inside = off.At(10, 12);
    EXPECT_TRUE(inside.r >= 235 && inside.g >= 235 && inside.b >= 235) << "a white box: " << inside;
    EXPECT_EQ(0, darkPixels(off));
    EXPECT_GE(darkPixels(on), 12) << "a black tick";
}

// ---------------------------------------------------------------- icon

#pragma pack(push, 2)
struct GroupIconHeader
{
    WORD reserved, type, count;
};
struct GroupIconEntry
{
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, IconGroupHasItsThreeImages)
{
    Raw group = FindRaw(s_program, RT_GROUP_ICON, IDR_MAINFRAME);
    ASSERT_GE(group.size, sizeof(GroupIconHeader));
    GroupIconHeader header;
    memcpy(&header, group.data, sizeof(header));
    ASSERT_EQ(1, header.type);
    ASSERT_EQ(3, header.count);
    ASSERT_GE(group.size, sizeof(header) + 3 * sizeof(GroupIconEntry));
    // Each row is {edge in pixels, bits per pixel}, in the group's order.
    const int kSizes[][2] = {{48, 32}, {32, 32}, {16, 24}};
    for (int i = 0; i < 3; ++i)
    {
        GroupIconEntry entry;
        // Entries follow the 6-byte header, so entry i starts at 6 + i * 14.
        memcpy(&entry, group.data + sizeof(header) + i * sizeof(entry), sizeof(entry));
        SCOPED_TRACE(::testing::Message() << "image " << i);
        EXPECT_EQ(kSizes[i][0], entry.width);
        EXPECT_EQ(kSizes[i][0], entry.height);
        EXPECT_EQ(kSizes[i][1], entry.bitCount);
        // The entry's id names the RT_ICON resource that holds that image.
        Raw image = FindRaw(s_program, RT_ICON, entry.id);
        ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER info;
        memcpy(&info, image.data, sizeof(info));
        EXPECT_EQ(kSizes[i][0], info.biWidth);
        // An icon image stores its colour rows and then its mask rows, so the header's height is
        // twice the edge.
        EXPECT_EQ(2 * kSizes[i][0], info.biHeight) << "colour rows and mask rows";
        EXPECT_EQ(kSizes[i][1], info.biBitCount);
    }
}

// Drawn on white, each size shows its picture in the middle and leaves the
// corners transparent.
TEST_F(ProgramResources, IconDrawsWithTransparentCorners)
{
    for (int size : {48, 32, 16})
    {
        SCOPED_TRACE(::testing::Message() << size << " pixels");
        // Asking for the exact edge makes LoadImageW take that size from the group instead of
        // scaling another.
        HICON icon = static_cast<HICON>(LoadImageW(s_program, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size,
                                                   size, LR_DEFAULTCOLOR));
        ASSERT_NE(nullptr, icon);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = SelectObject(memory, canvas);
        RECT all = {0, 0, size, size};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_TRUE(DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
        // The mask must leave the top corners transparent so the white fill shows there, while the
        // centre must be covered by the picture.
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(memory, 0, 0));
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(memory, size - 1, 0));
        EXPECT_NE(RGB(255, 255, 255), GetPixel(memory, size / 2, size / 2));
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        DestroyIcon(icon);
    }
}

}  // namespace
