#pragma once
// The code page table lives in base/, below the writers that also need it.
#include "base/Cp437.h"
