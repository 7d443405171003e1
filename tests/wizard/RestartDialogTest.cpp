// The restart prompt (dialog 105) as it is on the screen: a screenshot of the
// dialog, read against each text drawn whole, without a limit, in the
// control's own font and width. A text that wraps onto a line its control
// cannot show, or that another control covers, differs from its whole form.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "UiDriver.h"
#include "shell/ProgramState.h"
#include "wizard/Dialogs.h"
#include "wizard/resource.h"
#include <thread>

using namespace qxtest;

namespace {

// Pixels of a window or of a text drawn off the screen, as 32-bit values.
struct Pixels {
    int width;
    int height;
    std::vector<DWORD> data;
    DWORD At(int x, int y) const { return data[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

Pixels ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height)
{
    Pixels pixels = {width, height, std::vector<DWORD>(static_cast<size_t>(width) * height)};
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, height, &pixels.data[0], &info, DIB_RGB_COLORS);
    return pixels;
}

// The dialog's client area as the screen shows it.
Pixels Screenshot(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    HDC windowDc = GetDC(dialog);
    HDC memory = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, windowDc, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    Pixels pixels = ReadBitmap(memory, bitmap, client.right, client.bottom);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(dialog, windowDc);
    return pixels;
}

// A static control's text drawn as the control draws it (its font, its width,
// left-aligned with word breaks) on the dialog's colours, with room below
// for as many lines as the text needs.
Pixels WholeText(HWND control, const std::wstring& text, int width, int height)
{
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT all = {0, 0, width, height};
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    FillRect(memory, &all, face);
    SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(memory, TRANSPARENT);
    DrawTextW(memory, text.c_str(), -1, &all, DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    Pixels pixels = ReadBitmap(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return pixels;
}

struct TextOnScreen {
    std::wstring text;
    int linesNeeded;    // lines of the whole text
    int inkBelow;       // rows of the whole text's ink below the control's bottom
    int inkRows;        // rows with ink inside the control
    int differing;      // pixels inside the control where the screen differs from the whole text
};

TextOnScreen ReadText(HWND dialog, int id, const Pixels& screen)
{
    TextOnScreen seen = {ControlText(dialog, id), 0, 0, 0, 0};
    HWND control = GetDlgItem(dialog, id);
    RECT rect = ControlRect(dialog, id);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    Pixels whole = WholeText(control, seen.text, width, height * 4);
    const DWORD face = GetSysColor(COLOR_3DFACE) & 0xFFFFFF;
    const DWORD faceScreen = RGB(GetBValue(face), GetGValue(face), GetRValue(face));   // BGR in a DIB
    int lastInkRow = -1;
    for (int y = 0; y < whole.height; ++y) {
        bool ink = false;
        for (int x = 0; x < width && !ink; ++x)
            ink = whole.At(x, y) != faceScreen;
        if (ink)
            lastInkRow = y;
        if (ink && y < height)
            ++seen.inkRows;
        if (ink && y >= height)
            ++seen.inkBelow;
    }
    HDC dc = GetDC(control);
    TEXTMETRICW metrics;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    seen.linesNeeded = metrics.tmHeight > 0 ? (lastInkRow + metrics.tmHeight) / metrics.tmHeight : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (screen.At(rect.left + x, rect.top + y) != whole.At(x, y))
                ++seen.differing;
        }
    }
    return seen;
}

TEST(RestartPrompt, TheScreenShowsBothTextsWhole)
{
    g_hInstance = GetModuleHandleW(NULL);
    CRestartDlg prompt;
    g_pRestartDlg = &prompt;
    TextOnScreen first, second;
    RECT firstRect = {0, 0, 0, 0}, secondRect = {0, 0, 0, 0}, yes = {0, 0, 0, 0};
    bool found = false;
    std::thread driver([&]() {
        HWND shown = WaitForUninstallerDialog(GetCurrentProcessId(), RestartPrompt, 10000);
        found = shown != NULL;
        if (!shown)
            return;
        // Painted once its texts can be read and a moment has passed.
        Sleep(300);
        Pixels screen = Screenshot(shown);
        first = ReadText(shown, IDC_RESTART_TEXT, screen);
        second = ReadText(shown, IDC_RESTART_QUESTION, screen);
        firstRect = ControlRect(shown, IDC_RESTART_TEXT);
        secondRect = ControlRect(shown, IDC_RESTART_QUESTION);
        yes = ControlRect(shown, IDC_RESTART_YES);
        PressButton(shown, IDC_RESTART_LATER);
    });
    EXPECT_EQ(IDCANCEL, ShowRestartDialog());
    driver.join();
    g_pRestartDlg = NULL;
    ASSERT_TRUE(found);

    EXPECT_EQ(L"You must restart your computer to finish removing Zenqo Client.", first.text);
    EXPECT_EQ(L"Do you want to restart now?", second.text);
    // The first text wraps at the control's width: it needs its second line.
    EXPECT_EQ(2, first.linesNeeded);
    EXPECT_EQ(1, second.linesNeeded);
    for (const TextOnScreen* text : {&first, &second}) {
        SCOPED_TRACE(ToUtf8(text->text));
        EXPECT_EQ(0, text->inkBelow) << "the text needs more room than its control has";
        EXPECT_GT(text->inkRows, 0);
        EXPECT_EQ(0, text->differing) << "the screen does not show the whole text";
    }
    // Each below the one before, the buttons below both.
    EXPECT_LE(firstRect.bottom, secondRect.top);
    EXPECT_LE(secondRect.bottom, yes.top);
}

} // namespace
