#include "suitedata/RaKeyTable.h"
#include "suitedata/RaKeyTable.inc"

const char g_raKeyTable[] = QX_RA_KEY_TABLE;
const DWORD g_raScrambleSeed = QX_RA_SCRAMBLE_SEED;

// The settings file is checked by the build; this keeps the code's idea of the length honest.
static_assert(sizeof(QX_RA_KEY_TABLE) == kRaKeyTableLength + 1, "the key table has 992 characters");
