// Building an asset table from the files of the built front end: what the generator
// (src/gen/embed_assets) does at build time, kept in the core so tests can build a table in
// memory and look files up without running the tool.
#pragma once

#include "core/assets/asset_table.h"
#include "base/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

struct AssetFile {
  std::string key;    // "/path/below/root"
  std::string bytes;  // the file as served
};

// The layout a perfect-hash build chose: the hash key, the displacement pairs
// (ceil(n / 5) of them) and, for each key in input order, its slot.
struct PerfectHashLayout {
  uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<size_t> slots;
};

// Chooses a hash key and displacement pairs that give each key a slot of its own: keys are
// bucketed by g mod the number of pairs, the largest buckets are placed first, each with the
// first (d1, d2) that puts all its keys into free slots; a bucket that cannot be placed
// makes the build try the next hash key of a fixed sequence, so builds are reproducible.
// Fails for duplicate keys and when no hash key of the sequence works.
Result<PerfectHashLayout> build_perfect_hash(const std::vector<std::string_view>& keys);

// The table as plain data: byte ranges into one blob. The generator prints it as C++
// constants; `OwnedAssetTable` points a live table into it.
struct AssetTableData {
  struct Range {
    uint64_t offset = 0;
    uint64_t length = 0;
  };
  struct Entry {
    Range key;
    Range data;
  };

  std::string blob;  // the keys, then each distinct brotli stream once
  std::vector<Entry> files;  // slot order
  std::vector<Displacement> file_displacements;
  uint64_t file_hash_key = 0;
  std::vector<std::string> script_hashes;  // "'sha256-<base64>'", ascending byte value
  std::vector<std::string> pages;          // keys of the ".html" files, slot order
  std::vector<Displacement> page_displacements;
  uint64_t page_hash_key = 0;
  size_t distinct_streams = 0;
};

// Compresses every file (one brotli stream, quality 11, 22-bit window), checks that each
// stream decodes back to the file, stores byte-identical streams once, hashes every ".js"
// file for the policy, lists every ".html" file as a page without hashes of its own, and
// indexes the keys. Errors: DUPLICATE_KEY, COMPRESSION_FAILED, ROUND_TRIP_FAILED,
// NO_PERFECT_HASH.
Result<AssetTableData> build_asset_table_data(const std::vector<AssetFile>& files);

// The policy source of a script: "'sha256-" + base64 of its SHA-256 digest + "'".
std::string script_hash_source(std::string_view bytes);

// A table with storage of its own, for tests and tools. Moving it keeps the table valid.
class OwnedAssetTable {
 public:
  explicit OwnedAssetTable(AssetTableData data);
  OwnedAssetTable(OwnedAssetTable&&) noexcept;
  OwnedAssetTable& operator=(OwnedAssetTable&&) noexcept;
  ~OwnedAssetTable();

  const AssetTable& table() const { return table_; }
  const AssetTableData& data() const;

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
  AssetTable table_;
};

// build_asset_table_data followed by OwnedAssetTable.
Result<OwnedAssetTable> build_asset_table(const std::vector<AssetFile>& files);

}  // namespace qorvex
