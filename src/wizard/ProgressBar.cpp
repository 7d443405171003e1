/*
 * Draws the removal's progress as a row of dark blue blocks by subclassing the bar on the main
 * page. ProgressBarProc gets the dialog object from the window's user data and paints from its
 * progress fields, so the bar keeps no position of its own. After changing progress, callers use
 * RepaintProgressBar to show it.
 */
#include "wizard/Dialogs.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <commctrl.h>

namespace {

const int kBlockWidth = 7;
const int kBlockStep = 9;   // a block and a 2-pixel gap

void PaintBlocks(HWND hwnd, const CUnInstallDlg* dlg)
{
    RECT client;
    GetClientRect(hwnd, &client);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    if (!dc)
        return;
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 100));
    HGDIOBJ previous = SelectObject(dc, brush);

    RECT inset = client;
    inset.left += 1;
    inset.top += 1;
    inset.bottom -= 1;
    int span = dlg->progressMax - dlg->progressMin;
    if (span > 0) {
        // With a client width of 100, a range of 0 to 100 and progress 50, end is 1 + 99 * 50 /
        // 100 = 50. Full blocks start at 1, 10, 19, 28 and 37, and the last one is cut to 46..50.
        int end = inset.left + (inset.right - inset.left) * dlg->progress / span;
        int x = inset.left;
        while (x + kBlockWidth < end) {
            RECT block = {x, inset.top, x + kBlockWidth, inset.bottom};
            FillRect(dc, &block, brush);
            x += kBlockStep;
        }
        if (x < end) {
            RECT last = {x, inset.top, end, inset.bottom};
            FillRect(dc, &last, brush);
        }
    }

    // A brush must not be deleted while it is selected into a device context.
    SelectObject(dc, previous);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
}

} // namespace

LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const CUnInstallDlg* dlg = reinterpret_cast<const CUnInstallDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Painting first validates the update region, so the original procedure, called next with the
    // same message, has no invalid area left to draw over the blocks.
    if (message == WM_PAINT && dlg)
        PaintBlocks(hwnd, dlg);
    LRESULT result = g_pfnProgressBarOrigProc
                         ? CallWindowProcW(g_pfnProgressBarOrigProc, hwnd, message, wParam, lParam)
                         : DefWindowProcW(hwnd, message, wParam, lParam);
    // Answers like a progress control, so that accessibility tools can read the position.
    if (message == PBM_GETPOS && dlg)
        return dlg->progress;
    return result;
}

void RepaintProgressBar(CUnInstallDlg* dlg)
{
    if (!dlg || !dlg->hwnd)
        return;
    HWND bar = GetDlgItem(dlg->hwnd, IDC_PROGRESS_BAR);
    if (!bar)
        return;
    PostMessageW(bar, WM_PAINT, 0, 0);
    // TRUE erases the background as well, so no old blocks remain if progress has gone down.
    InvalidateRect(bar, NULL, TRUE);
    // Paint now: during the installer-driven uninstall the thread does not
    // return to its message loop between steps.
    UpdateWindow(bar);
}
