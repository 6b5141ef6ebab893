// The program's own asset table: the built front end (dist/), generated at build time by
// src/gen/embed_assets into the library qorvex_assets, which defines this function.
#pragma once

#include "core/assets/asset_table.h"

namespace qorvex {

// Constant data; the reference is valid for the whole run.
const AssetTable& embedded_assets();

}  // namespace qorvex
