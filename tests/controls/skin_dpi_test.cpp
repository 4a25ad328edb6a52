// The skin controls on a screen of any DPI draw what they draw at 96: the
// skin is a picture of fixed pixels. The 96-DPI scenario keeps its pictures,
// the scenarios of other DPIs compare theirs with them:
//   TEST_DPI        the DPI of the scenario's screen
//   TEST_REFERENCE  where the 96-DPI pictures are kept
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "controls/bmp_btn_ctrl.h"
#include "controls/skin_font.h"
#include "controls/skin_label.h"
#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

const COLORREF kContentBlue = RGB(71, 93, 173);

std::wstring Variable(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = L"";
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length < MAX_PATH ? value : L"";
}

class SkinAtDpi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dpi = _wtoi(Variable(L"TEST_DPI").c_str());
        m_reference = Variable(L"TEST_REFERENCE");
        ASSERT_TRUE(m_dpi > 0 && !m_reference.empty()) << "TEST_DPI and TEST_REFERENCE name the situation";
        CreateDirectoryW(m_reference.c_str(), nullptr);
        HDC screen = GetDC(nullptr);
        const int seen = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(m_dpi, seen) << "the prefix does not give the scenario's DPI";
        ASSERT_TRUE(m_host.Create(100, 100, 500, 200));
    }

    // At 96 DPI the picture is kept. Elsewhere it must be the kept one; a
    // check box may be narrower, by what the platform's check mark grew
    // (its caption room stays), and then the kept one has only the fill of
    // the skin's blue beyond it.
    void ExpectAsAt96Dpi(const wchar_t* name, const Image& image)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const std::wstring file = m_reference + L"\\" + name + L".bmp";
        if (m_dpi == 96)
        {
            EXPECT_TRUE(SaveImage(image, file.c_str())) << testing::PrintToString(file);
            return;
        }
        Image kept;
        ASSERT_TRUE(ReadImage(file.c_str(), kept)) << "no picture of the 96-DPI scenario";
        ASSERT_EQ(kept.height, image.height);
        ASSERT_LE(image.width, kept.width);
        int differences = 0;
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x)
                differences += x < image.width ? image.At(x, y) != kept.At(x, y) : kept.At(x, y) != kContentBlue;
        EXPECT_EQ(0, differences) << "pixels differ from 96 DPI (" << image.width << " wide here, " << kept.width
                                  << " at 96 DPI)";
    }

    int m_dpi = 0;
    std::wstring m_reference;
    HostWindow m_host{kContentBlue};
};

}  // namespace

TEST_F(SkinAtDpi, LabelAndCheckBoxesDrawAsAt96Dpi)
{
    // The buttons' font: a dialog font as the dialog manager makes it for
    // this screen from 9 points, in the skin's copy.
    LOGFONTW lf = {};
    lf.lfHeight = -MulDiv(9, m_dpi, 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"System");
    CFont dialogFont;
    ASSERT_TRUE(dialogFont.CreateFontIndirect(&lf));
    CFont skinFont;
    ASSERT_TRUE(CreateSkinDialogFont(dialogFont, skinFont));
    LOGFONTW skin = {};
    skinFont.GetLogFont(&skin);
    EXPECT_EQ(-12, skin.lfHeight) << "9 points at 96 DPI";
    m_host.SetFont(skinFont);

    CSkinLabel label;
    ASSERT_TRUE(label.Create(L"The installation wizard has completed the installation successfully.",
                             WS_CHILD | WS_VISIBLE, RECT{10, 10, 490, 45}, &m_host, 200));
    label.SetTextColor(RGB(255, 255, 255)).SetFontName(L"Arial", 0).SetFontSize(10).SetFontBold(TRUE).SetTransparent(TRUE);
    ExpectAsAt96Dpi(L"label", CaptureWindow(label));

    // Check box and radio with the caption room the wizard gives in pixels.
    const struct
    {
        const wchar_t* name;
        DWORD type;
        int y;
    } boxes[] = {{L"check-box", BS_AUTOCHECKBOX, 60}, {L"radio", BS_AUTORADIOBUTTON, 110}};
    for (const auto& box : boxes)
    {
        CBmpBtnCtrl button;
        ASSERT_TRUE(button.Create(L"Launch the application now", WS_CHILD | WS_VISIBLE | WS_TABSTOP | box.type,
                                  RECT{10, box.y, 10 + 315, box.y + 20}, &m_host, 201));
        ASSERT_TRUE(button.SetBitmaps(IDB_BOX_OFF, IDB_BOX_OFF, IDB_BOX_OFF, IDB_BOX_ON, 0, 0));
        button.SizeToBitmap(0, 0);
        button.SetCheck(1);
        button.Invalidate(FALSE);
        button.UpdateWindow();
        ExpectAsAt96Dpi(box.name, CaptureWindow(button));
    }
}
