// Every drawing path of the controls gives back every GDI object and DC it
// takes. The platform's handle table is filled up to a known number of free
// entries, every path runs many times, and exactly as many objects must fit
// afterwards. (The platform's own count, GetGuiResources, is not kept under
// Wine: it always answers 0.)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls/bmp_btn_ctrl.h"
#include "controls/skin_label.h"
#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

const int kFreeEntries = 120;
const int kRounds = 60;

// Holds the handle table full but for a given number of entries.
class HandleTableFiller
{
public:
    explicit HandleTableFiller(int freeEntries)
    {
        for (HBRUSH b; (b = CreateSolidBrush(RGB(1, 2, 3))) != nullptr;)
            m_brushes.push_back(b);
        for (int i = 0; i < freeEntries && !m_brushes.empty(); ++i)
        {
            DeleteObject(m_brushes.back());
            m_brushes.pop_back();
        }
    }
    ~HandleTableFiller()
    {
        for (HBRUSH b : m_brushes)
            DeleteObject(b);
    }
    HandleTableFiller(const HandleTableFiller&) = delete;
    HandleTableFiller& operator=(const HandleTableFiller&) = delete;

    // How many more objects fit now (they are given back at once).
    static int FreeEntries()
    {
        std::vector<HBRUSH> probe;
        for (HBRUSH b; (b = CreateSolidBrush(RGB(4, 5, 6))) != nullptr;)
            probe.push_back(b);
        for (HBRUSH b : probe)
            DeleteObject(b);
        return static_cast<int>(probe.size());
    }

private:
    std::vector<HBRUSH> m_brushes;
};

}  // namespace

TEST(GdiObjects, EveryDrawingPathGivesBackWhatItTakes)
{
    HostWindow host;
    ASSERT_TRUE(host.Create(100, 100, 500, 300));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, L"Arial"));
    host.SetFont(font);

    auto button = [&](DWORD style, const wchar_t* caption, const RECT& rc) {
        auto b = std::make_unique<CBmpBtnCtrl>();
        EXPECT_TRUE(b->Create(caption, WS_CHILD | WS_VISIBLE | style, rc, &host, 100));
        return b;
    };
    auto push = button(BS_PUSHBUTTON | WS_TABSTOP, L"Push", RECT{10, 10, 120, 32});
    push->SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, IDB_PUSH_HOVER, 0, IDB_PUSH_DISABLED, 0);
    auto stretched = button(BS_PUSHBUTTON, L"Stretched", RECT{130, 10, 300, 40});
    stretched->SetBitmaps(IDB_GRID, 0, 0, 0, 0, 0);
    auto shaped = button(BS_PUSHBUTTON, L"", RECT{310, 10, 350, 30});
    auto check = button(BS_AUTOCHECKBOX | WS_TABSTOP, L"Check", RECT{10, 50, 210, 66});
    check->SetBitmaps(IDB_CHECK_OFF, 0, 0, IDB_CHECK_ON, 0, 0);
    check->SizeToBitmap(0, 0);
    auto radio = button(BS_AUTORADIOBUTTON, L"Radio", RECT{10, 90, 210, 106});
    radio->SetBitmaps(IDB_CHECK_OFF, 0, 0, IDB_CHECK_ON, 0, 0);
    radio->SizeToBitmap(0, 0);
    auto other = button(BS_GROUPBOX, L"", RECT{220, 90, 260, 110});
    other->SetBitmaps(IDB_CHECK_OFF, 0, 0, 0, 0, 0);

    std::vector<std::unique_ptr<CSkinLabel>> labels;
    auto label = [&](const wchar_t* text, int y) -> CSkinLabel& {
        labels.push_back(std::make_unique<CSkinLabel>());
        EXPECT_TRUE(labels.back()->Create(text, WS_CHILD | WS_VISIBLE, RECT{250, y, 450, y + 30}, &host, 200));
        return *labels.back();
    };
    CSkinLabel& solid = label(L"Solid", 50);
    CSkinLabel& gradient = label(L"Gradient", 90);
    gradient.SetBkColor(RGB(0, 0, 0), RGB(255, 255, 255), TRUE);
    CSkinLabel& transparent = label(L"Transparent", 130);
    transparent.SetTransparent(TRUE).SetText3D(TRUE, TRUE);
    CSkinLabel& rotated = label(L"Rotated", 170);
    rotated.SetRotation(90, TRUE);

    CRegionBitmap picture(IDB_KEY_ROWS);
    CRegionBitmap grid(IDB_GRID);
    Canvas canvas(300, 60, RGB(0, 0, 0));
    const RECT keep = {0, 0, 3, 3};

    const std::vector<std::function<void(int)>> paths = {
        [&](int i) {
            const UINT states[] = {0, ODS_SELECTED, ODS_DISABLED, ODS_FOCUS};
            for (CBmpBtnCtrl* b : {push.get(), stretched.get(), check.get(), radio.get(), other.get()})
            {
                DRAWITEMSTRUCT dis = ItemFor(*b, canvas.dc(), states[i % 4]);
                b->DrawItem(&dis);
            }
        },
        [&](int i) {
            push->SendMessage(i % 2 ? WM_MOUSEHOVER : WM_MOUSELEAVE);
            push->Invalidate(FALSE);
            push->UpdateWindow();
        },
        [&](int) {
            shaped->SetBitmaps(IDB_ROUND, 0, 0, 0, 0, 0);
            shaped->SetTransparentColor(RGB(255, 0, 255), RECT{0, 0, 0, 0});
            shaped->SizeToBitmap(0, 0);
        },
        [&](int i) {
            solid.SetBkColor(RGB(i, 0, 0)).SetFontSize(8 + i % 4).SetFontBold(i % 2).SetTextColor(RGB(0, i, 0));
            gradient.SetText(i % 2 ? L"Gradient" : L"Bands");
            transparent.SetFontItalic(i % 2).SetFontUnderline(i % 2);
            rotated.SetRotation(i % 2 ? 90 : 45, TRUE);
            solid.SendMessage(WM_SYSCOLORCHANGE);
            solid.SendMessage(WM_TIMER, CSkinLabel::kFlashTimer);
        },
        [&](int i) {
            picture.GetRegion(RGB(255, 0, 255), i % 2 ? &keep : nullptr);
            grid.Draw(canvas.dc(), 0, 0);
            grid.DrawStretched(canvas.dc(), RECT{0, 0, 222, 44});
            grid.DrawNineGrid(canvas.dc(), RECT{0, 0, 150, 30}, SIZE{5, 5});
            grid.DrawNineGrid(canvas.dc(), RECT{0, 0, 10, 30}, SIZE{5, 5});
            CSkinLabel::DrawGradient(canvas.dc(), RECT{0, 0, 150, 20}, RGB(0, 0, 0), RGB(9, 9, 9), 100);
        },
    };

    // First round outside the measurement: the platform makes some objects
    // of its own on first use and keeps them.
    for (const auto& path : paths)
        path(0);
    Pump(50);

    HandleTableFiller filler(kFreeEntries);
    ASSERT_EQ(kFreeEntries, HandleTableFiller::FreeEntries());
    for (size_t p = 0; p < paths.size(); ++p)
    {
        for (int i = 1; i <= kRounds; ++i)
            paths[p](i);
        EXPECT_EQ(kFreeEntries, HandleTableFiller::FreeEntries()) << "path " << p << " keeps GDI objects";
    }
}
