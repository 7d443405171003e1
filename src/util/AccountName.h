#pragma once
// The names of accounts, for the removal log: who runs the program, who owns
// what stopped it.
#include <windows.h>

// "DOMAIN\name" of sid (just "name" without a domain), else its "S-1-..."
// form. FALSE, with out empty, when neither can be had.
BOOL DescribeAccount(PSID sid, wchar_t* out, int capacity);

// The same for the user of a token.
BOOL DescribeTokenUser(HANDLE token, wchar_t* out, int capacity);
