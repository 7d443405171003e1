#pragma once
// For the stand-ins built to import "qxdep.dll" by name (QX_RECORDING_IMPORTS_QXDEP),
// as the suite's components import their companion libraries: QX_USE_QXDEP()
// calls it, so that the import stays; in the other builds it does nothing.
#ifdef QX_RECORDING_IMPORTS_QXDEP
extern "C" __declspec(dllimport) int __stdcall QxDepValue();
#define QX_USE_QXDEP() ((void)QxDepValue())
#else
#define QX_USE_QXDEP() ((void)0)
#endif
