#pragma once
// The dialogs' control ids, from the product's own resource header, for the
// tests that drive the dialogs from outside the program.
#include "wizard/resource.h"
