#include "util/WalkWindow.h"
#include "util/TickSource.h"

CWalkWindow::CWalkWindow(StartAt startAt)
    : start(startAt == WindowNow ? ReadTickCount() : 0)
{
}

void CWalkWindow::Restart()
{
    start = ReadTickCount();
}

BOOL CWalkWindow::HasRunOut() const
{
    return ReadTickCount() - start > kWindowMs;
}

void CWalkWindow::LogRestKept(RemovalKind kind, const wchar_t* what)
{
    LogRemoval(ActionKept, kind, what, RuleTimeWindowRanOut);
}

void CWalkWindow::LogRestKeptKey(HKEY root, REGSAM view, const wchar_t* key)
{
    LogRemovalKey(ActionKept, root, view, key, RuleTimeWindowRanOut);
}
