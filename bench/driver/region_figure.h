// The region figure: how long building the wizard's window region from
// bitmap 130 takes with the skin's own CRegionBitmap::GetRegion.
#pragma once

#include <string>

#include "bench/driver/bench_output.h"

// Loads bitmap 130 from module (a built setup.exe, loaded as data), times
// reps builds and checks the first region against the picture.
// Returns false when a region is wrong or the bitmap cannot be loaded.
bool RegionFigure(const std::wstring& module, int reps, const BenchOutput& out);
